#pragma once
// The sandbox our soffice runs in. Of the user's files it sees only the server's private folder
// (read-write, at its own path); the private folder's temporary folder is also its /tmp, where
// LibreOffice makes its pipe sockets. Documents are copied into the private folder to be opened,
// and PDFs are written there.

#include <QString>
#include <QStringList>

namespace qn::server {

// The command that runs `program` in the sandbox, to put before the program and its arguments.
QStringList SofficeSandboxCommand(const QString& bwrap, const QString& privateFolder,
                                  const QString& tmp, const QString& program);

}  // namespace qn::server
