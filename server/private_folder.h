#pragma once
// The server's private folder, one per server process, in the user's cache
// ($XDG_CACHE_HOME/quennivar/wordserver-PID-XXXXXX; in the temporary folder when the cache cannot
// be written). It holds LibreOffice's profile, the temporary folder soffice runs with (so its
// luNNNN.tmp go there; a sandboxed soffice's /tmp), the copies of the documents a sandboxed
// soffice opens, the folder PDFs are written in before they are moved to their target, and the
// list of soffice's pipe sockets. The server holds a lock on it while it lives, so a
// folder whose lock is free belongs to a server that has ended, however it ended.

#include <QSet>
#include <QString>

namespace qn::server {

class PrivateFolder {
  public:
    // Makes a new folder and locks it. Throws RuntimeError errc::kEngineFailed when no folder
    // can be made.
    PrivateFolder();
    // Removes the folder.
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    QString path() const { return path_; }
    // LibreOffice's user profile, its temporary folder, where documents are copied for it, and
    // where PDFs are written first.
    QString profile() const;
    QString temp() const;
    QString documents() const;
    QString printing() const;
    // False once someone has removed it.
    bool exists() const;

    // Remembers soffice's pipe sockets, for whoever finds this folder abandoned.
    void recordPipes(const QSet<QString>& paths);

  private:
    QString path_;
    int lockFd_ = -1;
};

// Removes the private folders of servers that have ended, and the pipe sockets they list that
// nobody listens on any more.
void SweepAbandonedFolders();

}  // namespace qn::server
