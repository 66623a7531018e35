#pragma once
// Whether a folder's file system has run out of room. A program that failed on a full disk has
// often removed its partial file by the time we look, so a disk counts as full when it has less
// room left than the failed work needed (at least kLowSpaceBytes), no free inode, or, for our
// own folders, refuses a small write (a quota shows no other way).

#include <QString>

namespace qn {

constexpr qint64 kLowSpaceBytes = 16 * 1024 * 1024;

// The room left for us on the file system of `folder`; -1 when it cannot be told.
qint64 FreeBytes(const QString& folder);

// True when the file system of `folder` cannot take `neededBytes` more (kLowSpaceBytes at least)
// or has no inode left.
bool SpaceRunsShort(const QString& folder, qint64 neededBytes = 0);

// SpaceRunsShort(), or a small file written and synced in `folder` fails for want of room.
// Only for folders of ours: the probe's file is removed at once.
bool OwnFolderRunsShort(const QString& folder, qint64 neededBytes = 0);

// Writes, syncs and removes a small file in `folder`; the errno of the first step that failed,
// else 0.
int ProbeWrite(const QString& folder);

}  // namespace qn
