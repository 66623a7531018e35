#pragma once
// The installed printers of this user (device name and port), in the order they were added.
//
// Kept in the registry under HKEY_CURRENT_USER\Software\Quennivar\Printers: one REG_SZ value
// per printer, the value name is the device name and the data the port (UTF-8). The values'
// insertion order is the list order. Like the registry's names, device names compare
// case-insensitively and keep the spelling first added. The printers of the machine-wide
// registry (platform/machine_registry.h) follow this user's, except those this user's list
// names too; they are changed only by installing.

#include <QList>
#include <QString>

namespace qn {

struct Printer {
    QString deviceName;
    QString port;
    friend bool operator==(const Printer&, const Printer&) = default;
};

// Throws RuntimeError when the registry cannot be read.
QList<Printer> InstalledPrinters();
// Adds a printer at the end; a printer of that name already there gets the new port and keeps
// its place. An empty name throws err::invalidCall().
void AddPrinter(const QString& deviceName, const QString& port);
// Answers whether a printer of that name was in this user's list.
bool RemovePrinter(const QString& deviceName);

}  // namespace qn
