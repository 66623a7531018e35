#pragma once
// The product name and the title that message boxes show when they name no caption.

#include <QString>

namespace qn {

inline constexpr const char* kProductName = "Quennivar";
inline constexpr const char* kSupportAddress = "support@quennivar.example.com";
inline constexpr const char* kContactPage = "https://quennivar.example.com/contact";

// Cuts the name before its last space, then again while longer than 40 characters.
// A name without a space is the title as it stands.
QString AppTitleFor(const QString& productName);

const QString& AppTitle();
void SetAppTitle();

}  // namespace qn
