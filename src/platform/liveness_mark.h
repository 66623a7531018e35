#pragma once
// A small file that tells whether its owner is alive: the owner holds an flock on it for as long
// as the thing it guards (a temporary file or folder of ours) may exist. The kernel drops the
// lock however the owner ends, SIGKILL and crashes included, so a later run can tell a leftover
// from a file a live run is still making, without guessing by age.
//
// Order keeps it race-free: the owner makes the mark before what it guards, and removes what it
// guards before the mark. What a sweeper finds without a mark was left by an ended owner.

#include <QString>
#include <functional>
#include <memory>

namespace qn {

class LivenessMark {
  public:
    // Makes the mark at `path`, which must not exist, and holds it. Null when the name is taken or
    // a sweeper took it as it was made (try another name), or the folder cannot be written.
    static std::unique_ptr<LivenessMark> Create(const QString& path);
    // Removes the mark and lets go of it.
    ~LivenessMark();
    LivenessMark(const LivenessMark&) = delete;
    LivenessMark& operator=(const LivenessMark&) = delete;

    const QString& path() const { return path_; }

  private:
    LivenessMark(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

    QString path_;
    int fd_ = -1;
};

// When nobody holds the mark at `path`, runs `removeGuarded` while holding it, then removes the
// mark; true then. A mark whose owner lives, or that another sweeper removes first, is left.
bool SweepIfOwnerGone(const QString& path, const std::function<void()>& removeGuarded);

}  // namespace qn
