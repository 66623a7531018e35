#include "reg_recover.h"

#include <fcntl.h>
#include <stdio.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/guarded_main.h"
#include "platform/registry.h"

namespace qn::reg {

namespace {

constexpr const char* kCompanions[] = {"-wal", "-shm"};

// 0, or the errno of a rename that would replace nothing.
int MoveWithoutReplacing(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

// Why the file cannot be used as a registry, with whether moving it aside is the cure.
struct Fault {
    bool damaged = false;
    QString cause;  // empty: the file is sound
};

Fault FaultOf(const QString& path) {
    try {
        Registry registry(path);
        registry.keyExists(QStringLiteral("Software"));
        return {};
    } catch (const std::exception& error) {
        return {IsDamagedRegistry(error), TopLevelCause(error)};
    }
}

}  // namespace

Recovery RecoverRegistry(const QString& path, const QDateTime& now) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return {0,
                QStringLiteral("There is no settings file %1; the next run starts one.").arg(path)};
    const Fault fault = FaultOf(path);
    if (fault.cause.isEmpty())
        return {0,
                QStringLiteral("The settings file %1 is sound; it was left as it is.").arg(path)};
    if (!fault.damaged)
        return {1, QStringLiteral("%1; the file is not damaged, so it was left as it is.")
                       .arg(fault.cause)};

    const QString stem = path + now.toString(QStringLiteral("'.corrupt-'yyyyMMdd-HHmmss"));
    QString aside = stem;
    int error = 0;
    for (int n = 2; (error = MoveWithoutReplacing(path, aside)) == EEXIST && n < 100; ++n)
        aside = stem + QStringLiteral("-%1").arg(n);
    if (error != 0)
        return {1, QStringLiteral("%1; it could not be moved aside to %2 (%3).")
                       .arg(fault.cause, aside, QString::fromLocal8Bit(std::strerror(error)))};
    // What SQLite kept beside it belongs to it, not to the new file.
    for (const char* suffix : kCompanions)
        MoveWithoutReplacing(path + QLatin1String(suffix), aside + QLatin1String(suffix));

    // The new file, made as every registry is: private to the user.
    try {
        Registry(path).createKey(QStringLiteral("Software"));
    } catch (const std::exception& made) {
        return {1, QStringLiteral("%1; it is now %2, but a new one could not be made: %3")
                       .arg(fault.cause, aside, TopLevelCause(made))};
    }
    QString cause = fault.cause;
    if (!cause.isEmpty()) cause[0] = cause[0].toUpper();
    return {0, QStringLiteral("%1.\nIt is now %2, kept as it was, and a new, empty settings file "
                              "took its place.")
                   .arg(cause, aside)};
}

}  // namespace qn::reg
