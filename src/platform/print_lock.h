#pragma once
// The per-user lock on the virtual printer's redirection record. The record is one slot per
// user, so a run holds this lock from writing the record until its PDF is complete, and two
// runs, in this process or another, never swap PDFs. It is flock(2) on a file beside the
// registry, so the kernel releases it when the holder dies.

#include <QString>

namespace qn {

class PrintLock {
  public:
    PrintLock();
    ~PrintLock();
    PrintLock(const PrintLock&) = delete;
    PrintLock& operator=(const PrintLock&) = delete;

    // Takes the lock when it is free; never waits. False when another holder has it, or when
    // the lock file cannot be opened or locked (error() then says why). The file is the one of
    // lockFilePath() at the first call.
    bool tryLock();
    void unlock();
    bool isLocked() const { return locked_; }

    // The file locked: "<registry file>.print-lock".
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
