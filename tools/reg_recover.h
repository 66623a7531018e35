#pragma once
// `quennivar-reg recover`: a settings file that cannot be read as a registry (damaged, cut
// short, random bytes, another database) is moved aside to a dated name beside it, kept as it
// was, and a new, empty one takes its place. A sound file, or one that fails for another cause
// (say, permissions), is left as it is.

#include <QDateTime>
#include <QString>

namespace qn::reg {

struct Recovery {
    int status = 0;   // 0: done or nothing to do; 1: left as it is, see `message`
    QString message;  // one or two lines for the user
};

// `now` names the moved file: "<path>.corrupt-YYYYMMDD-HHMMSS" (with "-2", "-3", ... should
// that name be taken). SQLite's "-wal" and "-shm" files beside it go with it.
Recovery RecoverRegistry(const QString& path, const QDateTime& now);

}  // namespace qn::reg
