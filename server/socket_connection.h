#pragma once
// A UNO connection over a Unix socket we connect ourselves, by a path we choose: LibreOffice's
// own pipe connector looks for the socket only in the shared /tmp, where another user can take
// the name first. The socket is reached through its folder's descriptor, so a long folder path
// still fits a socket address.

#include <com/sun/star/connection/XConnection.hpp>

#include <QString>

namespace qn::server {

// Connects to the socket `name` in `folder`. It must be a socket of this user's (a link or
// anything else someone put there is refused). Returns null while nobody listens there yet.
css::uno::Reference<css::connection::XConnection> ConnectToSocket(const QString& folder,
                                                                  const QString& name);

}  // namespace qn::server
