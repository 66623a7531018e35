#pragma once
// The per-user lock on the virtual printer's redirection record. The record is one slot per
// user, so a run holds this lock from writing the record until its PDF is complete, and two
// runs, in this process or another, never swap PDFs. It is flock(2) on a file in the user's
// runtime folder (runtime_folder.h), named after the registry whose record it guards, so the
// kernel releases it when the holder dies. The holder removes the file as it lets go, and the
// runtime folder with it when that leaves it empty.

#include <QString>

namespace qn {

class PrintLock {
  public:
    PrintLock();
    ~PrintLock();
    PrintLock(const PrintLock&) = delete;
    PrintLock& operator=(const PrintLock&) = delete;

    // Takes the lock when it is free; never waits. False when another holder has it, or when
    // the lock file cannot be opened or locked (error() then says why).
    bool tryLock();
    void unlock();
    bool isLocked() const { return locked_; }

    // The file locked: "<runtime folder>/print-lock.<hash of the registry's path>".
    static QString lockFilePath();
    // Why the last tryLock() failed other than by finding the lock held, or empty.
    QString error() const { return error_; }

  private:
    QString path_;
    int fd_ = -1;
    bool locked_ = false;
    QString error_;
};

}  // namespace qn
