#pragma once
// Settings of the output-folder options, with the defaults their readers use.

namespace qn {

inline constexpr const char* kLocationSetting = "Location";
inline constexpr const char* kOption1Setting = "Option1";
inline constexpr const char* kOption2Setting = "Option2";
inline constexpr const char* kLastFolderDotSetting = "LastFolderDot";

// Read defaults: the integers 1 and 0 as text.
inline constexpr const char* kOption1Default = "1";
inline constexpr const char* kOption2Default = "0";

// How an option's state is stored.
inline const char* BoolSettingText(bool value) {
    return value ? "True" : "False";
}

}  // namespace qn
