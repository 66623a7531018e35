/*
 * Printers are the value names and data of one registry key, read from the user's registry and
 * then from the machine-wide one. Adding and removing write only the user's registry.
 */
#include "platform/printer_list.h"

#include <algorithm>

#include "platform/machine_registry.h"
#include "platform/registry.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {
const QString kPrintersKey = QStringLiteral("Software\\Quennivar\\Printers");

QList<Printer> PrintersIn(Registry& registry) {
    QList<Printer> printers;
    for (const QString& name : registry.valueNames(kPrintersKey)) {
        std::optional<RegValue> port = registry.queryValue(kPrintersKey, name);
        // Removed by another process between the two reads.
        if (!port) continue;
        // The port is the value's raw bytes read as UTF-8.
        printers.append({name, QString::fromUtf8(port->data)});
    }
    return printers;
}
}  // namespace

QList<Printer> InstalledPrinters() {
    Registry user;
    QList<Printer> printers = PrintersIn(user);
    const QString machinePath = MachineRegistryPath();
    // With no machine-wide registry, the user's list stands alone.
    if (machinePath.isEmpty()) return printers;
    Registry machine(machinePath);
    for (const Printer& printer : PrintersIn(machine)) {
        const QString name = printer.deviceName.toCaseFolded();
        const bool userHasIt =
            std::any_of(printers.cbegin(), printers.cend(),
                        [&](const Printer& p) { return p.deviceName.toCaseFolded() == name; });
        if (!userHasIt) printers.append(printer);
    }
    return printers;
}

void AddPrinter(const QString& deviceName, const QString& port) {
    // The empty value name is the key's default value, not a printer.
    if (deviceName.isEmpty()) throw err::invalidCall();
    Registry().setValue(kPrintersKey, deviceName, REG_SZ, port.toUtf8());
}

bool RemovePrinter(const QString& deviceName) {
    // An empty name is refused without touching the registry, as AddPrinter refuses it.
    if (deviceName.isEmpty()) return false;
    return Registry().deleteValue(kPrintersKey, deviceName);
}

}  // namespace qn
