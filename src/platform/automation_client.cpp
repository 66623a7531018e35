// Creating and attaching to automation objects by ProgID: in-process stand-ins first, then a
// registered server process (from the pool) or a live instance in the running-object table.
#include "platform/automation_client.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "platform/automation_channel.h"
#include "platform/machine_registry.h"
#include "platform/running_objects.h"
#include "platform/server_pool.h"

namespace qn {

namespace {

// Attaching must not hang GetObject on a wedged server for the whole call bound.
constexpr int kAttachTimeoutMs = 10000;

// The server executable registered for progId by this user, else machine-wide; or empty.
QString registeredServer(const QString& progId) {
    if (progId.isEmpty()) return {};
    try {
        const auto value = QueryUserThenMachine(
            QStringLiteral("Software\\Classes\\%1\\LocalServer").arg(progId), QString());
        if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return {};
        QByteArray bytes = value->data;
        while (bytes.endsWith('\0')) bytes.chop(1);
        return QString::fromUtf8(bytes).trimmed();
    } catch (const RuntimeError&) {
        return {};
    }
}

QHash<QString, std::function<Dispatch()>>& classObjects() {
    static QHash<QString, std::function<Dispatch()>> registered;
    return registered;
}
QHash<QString, std::function<Dispatch()>>& activeObjects() {
    static QHash<QString, std::function<Dispatch()>> registered;
    return registered;
}
void registerIn(QHash<QString, std::function<Dispatch()>>& table, const QString& progId,
                std::function<Dispatch()> factory) {
    if (factory)
        table.insert(progId.toCaseFolded(), std::move(factory));
    else
        table.remove(progId.toCaseFolded());
}

}  // namespace

void RegisterClassObject(const QString& progId, std::function<Dispatch()> factory) {
    registerIn(classObjects(), progId, std::move(factory));
}

void RegisterActiveObject(const QString& progId, std::function<Dispatch()> running) {
    registerIn(activeObjects(), progId, std::move(running));
}

Dispatch CreateObject(const QString& progId) {
    if (const auto local = classObjects().constFind(progId.toCaseFolded());
        local != classObjects().cend())
        return (*local)();
    const QString server = registeredServer(progId);
    const QFileInfo info(server);
    if (server.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable())
        throw rpc::cannotCreate();
    return ServerPool::instance().createInstance(server);
}

Dispatch GetObject(const QString& path, const QString& progId) {
    if (!path.isEmpty() || progId.isEmpty()) throw rpc::cannotCreate();
    if (const auto local = activeObjects().constFind(progId.toCaseFolded());
        local != activeObjects().cend())
        return (*local)();
    for (const RotEntry& entry : RotEntries(progId)) {
        bool stale = false;
        const int fd = ConnectRotEntry(entry.path, kAttachTimeoutMs, &stale);
        if (fd < 0) {
            if (stale) QFile::remove(entry.path);
            continue;
        }
        auto channel = std::make_shared<AutomationChannel>(fd);
        channel->timeoutMs = std::min(kAttachTimeoutMs, CallTimeoutMs());
        try {
            const Variant app = channel->request(QStringLiteral("attach"), 0, QString());
            channel->timeoutMs = 0;
            if (app.isObject()) return app.toObject();
        } catch (const RuntimeError&) {
            // An instance that is quitting or wedged is not a running one; try the next.
        }
    }
    throw rpc::cannotCreate();
}

}  // namespace qn
