#pragma once
// The running-object table: one Unix socket per live automation instance, named
// "<progId>.<pid>" in a private folder, so GetObject can find and attach to it.
//
// The folder is "rot" in the user's runtime folder (runtime_folder.h):
// $XDG_RUNTIME_DIR/quennivar/rot, or /tmp/quennivar-<uid>/rot. Folders we create are mode 0700; the
// last program to leave the folder empty removes it.

#include <QList>
#include <QString>

namespace qn {

QString RotFolder();
// Creates the folder when missing. False (with the reason) when it cannot be made, or when the
// /tmp fallback exists but is not a real folder owned by this user.
bool EnsureRotFolder(QString* error = nullptr);

// "Word.Application.1234"
QString RotEntryName(const QString& progId, qint64 pid);
QString RotEntryPath(const QString& progId, qint64 pid);

struct RotEntry {
    QString path;
    qint64 pid = 0;
};
// The sockets in the folder registered for `progId` (compared case-insensitively), newest
// (highest modification time) first.
QList<RotEntry> RotEntries(const QString& progId);

// Makes the folder, replaces any old socket at `path`, binds, sets mode 0600 and listens.
// Returns the listening fd (close-on-exec), or -1 with the reason.
int ListenOnRotEntry(const QString& path, QString* error = nullptr);

// Instances of ours. A process of ours that creates instances for its conversions marks itself
// ("creator.<pid>" in the folder, locked while it lives); the pool starts its servers as its
// children. An instance whose server's parent holds a live mark was created by one of our runs,
// in this process or another, and is not one the user opened.
//
// Marks this process (once per folder). False, with the reason, when the mark cannot be made.
// The mark goes when the process exits, or with ReleaseCreatorMark().
bool MarkAsCreator(QString* error = nullptr);
// Removes this process's marks, and the folder when that leaves it empty; for an end by _exit,
// after the servers are gone.
void ReleaseCreatorMark();
// Whether the entry's server process is a child of a live process that made the mark. A mark
// left by an ended process is removed.
bool IsOurInstance(const RotEntry& entry);

// Removes what ended processes left in the folder: creator marks nobody holds, and sockets
// nobody listens on whose process is gone.
void SweepRunningObjects();

// Connects to an entry within `timeoutMs`. Returns the connected fd (close-on-exec, blocking),
// or -1; `stale` is set when nobody listens there (the entry is left over).
int ConnectRotEntry(const QString& path, int timeoutMs, bool* stale = nullptr);

}  // namespace qn
