#pragma once
// The main window's mouse-pointer modes. The hourglass doubles as the window's busy marker.

namespace qn::pointer {

inline constexpr int kDefault = 0;
inline constexpr int kArrow = 1;
inline constexpr int kHourglass = 11;
inline constexpr int kCustom = 99;

}  // namespace qn::pointer
