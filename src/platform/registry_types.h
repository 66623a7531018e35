#pragma once
// The registry's value types and data, and the Windows error codes its faults carry.

#include <QByteArray>
#include <QtGlobal>

namespace qn {

enum RegType : quint32 {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// Windows error codes, as the registry calls return them.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_DISK_FULL = 112;
constexpr long ERROR_BAD_PATHNAME = 161;
constexpr long ERROR_BUSY = 170;
constexpr long ERROR_BADDB = 1009;
constexpr long ERROR_CANTOPEN = 1011;
constexpr long ERROR_REGISTRY_CORRUPT = 1015;
constexpr long ERROR_REGISTRY_IO_FAILED = 1016;

struct RegValue {
    RegType type = REG_NONE;
    QByteArray data;
    friend bool operator==(const RegValue&, const RegValue&) = default;
};

}  // namespace qn
