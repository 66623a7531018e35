#pragma once
// Registry types and data as quennivar-reg shows them, like reg.exe.

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/registry_types.h"

namespace qn {

// "REG_SZ" and the like; RegTypeFromName accepts them case-insensitively.
QString RegTypeName(RegType type);
std::optional<RegType> RegTypeFromName(const QString& name);
// The data as reg.exe shows it: texts as text with every byte that is not printable shown as
// \xNN (and "\" as "\\"), so a scrambled value stays visible; numbers in hex; binary as hex.
QString RegDataDisplay(RegType type, const QByteArray& data);

}  // namespace qn
