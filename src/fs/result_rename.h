#pragma once
// Giving a finished result its final name. Two runs may convert documents of the same name into
// one folder at once; a run that guards its results never replaces a file that another one made
// meanwhile, only one from before it started.

#include <QString>
#include <ctime>
#include <optional>

#include "platform/failure_kind.h"

namespace qn {

// A run's start, on the clock the kernel stamps files with: a file written after it has an mtime
// or ctime at or after it.
struct ResultGuard {
    timespec since{};
};

ResultGuard ResultGuardFromNow();

// Moves `temporary` onto `djvu`. Without a guard an existing file is replaced. With one, a
// missing name is taken without replacing whatever appears there meanwhile (RENAME_NOREPLACE),
// a file from before `guard.since` is replaced, and a newer one is left as it is: the failure is
// then ResultRaced, and `temporary` stays for its owner to remove.
DocumentFailure RenameResult(const QString& temporary, const QString& djvu,
                             const std::optional<ResultGuard>& guard = std::nullopt);

}  // namespace qn
