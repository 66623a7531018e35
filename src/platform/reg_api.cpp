// The Windows registry calls, each on its own Registry connection, faults turned into codes.

#include "platform/reg_api.h"

#include <new>
#include <optional>

#include "platform/registry.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

// Returned by RegCreateKeyEx and RegOpenKeyEx when `key` is null. No registry is opened in that
// case.
constexpr long ERROR_INVALID_PARAMETER = 87;

// Kept per thread, so RegLastErrorText() reports the last call made on the calling thread and
// never one made on another thread.
thread_local QString lastErrorText;

// Runs the call with every fault turned into its Windows error code; its words are kept for
// RegLastErrorText().
template <typename Call>
long guarded(Call call) {
    // Cleared before the call, so a success that follows a failure reports no words.
    lastErrorText.clear();
    try {
        return call();
    } catch (const RegistryError& error) {
        lastErrorText = error.cause();
        return error.number();
    } catch (const RuntimeError& error) {
        lastErrorText = error.description();
        return error.number();
    } catch (const std::bad_alloc&) {
        lastErrorText = QStringLiteral("out of memory");
        return 14;  // ERROR_OUTOFMEMORY
    } catch (...) {
        // Any other exception gets a generic text and the registry I/O code rather than escaping,
        // because these calls never throw.
        lastErrorText = QStringLiteral("the settings could not be read or written");
        return ERROR_REGISTRY_IO_FAILED;
    }
}

}  // namespace

long RegCreateKeyEx(const QString& subKey, RegKey* key) {
    if (!key) return ERROR_INVALID_PARAMETER;
    *key = RegKey{};
    // *key was reset to a closed handle above, so when the lambda throws, the caller is left with
    // no open key.
    return guarded([&] {
        // A new Registry on the default path is made for each call. The handle keeps only the file
        // path and key path, and each later call builds its own Registry on that file.
        Registry registry;
        registry.createKey(subKey);
        *key = RegKey{registry.databasePath(), subKey, true};
        return ERROR_SUCCESS;
    });
}

long RegOpenKeyEx(const QString& subKey, RegKey* key) {
    if (!key) return ERROR_INVALID_PARAMETER;
    *key = RegKey{};
    return guarded([&] {
        Registry registry;
        // keyExists is also false when the file itself is missing, so opening a key in a registry
        // that does not exist yet gives ERROR_FILE_NOT_FOUND and creates no file.
        if (!registry.keyExists(subKey)) return ERROR_FILE_NOT_FOUND;
        *key = RegKey{registry.databasePath(), subKey, true};
        return ERROR_SUCCESS;
    });
}

long RegSetValueEx(const RegKey& key, const QString& valueName, RegType type,
                   const QByteArray& data) {
    // This check runs before guarded(), so lastErrorText still holds the previous call's words.
    if (!key.open) return ERROR_INVALID_HANDLE;
    return guarded([&] {
        Registry registry(key.databasePath);
        // setValue creates the key path when it is missing, so a key deleted after it was opened
        // is recreated by this write.
        registry.setValue(key.path, valueName, type, data);
        return ERROR_SUCCESS;
    });
}

long RegQueryValueEx(const RegKey& key, const QString& valueName, RegType* type, QByteArray* data) {
    if (!key.open) return ERROR_INVALID_HANDLE;
    return guarded([&] {
        Registry registry(key.databasePath);
        std::optional<RegValue> value = registry.queryValue(key.path, valueName);
        // A missing file, a missing key and a missing value all end here, because queryValue
        // returns nullopt for each.
        if (!value) return ERROR_FILE_NOT_FOUND;
        if (type) *type = value->type;
        if (data) *data = value->data;
        return ERROR_SUCCESS;
    });
}

long RegDeleteValue(const RegKey& key, const QString& valueName) {
    if (!key.open) return ERROR_INVALID_HANDLE;
    return guarded([&] {
        Registry registry(key.databasePath);
        // false covers a missing file, key or value alike.
        return registry.deleteValue(key.path, valueName) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

QString RegLastErrorText() {
    return lastErrorText;
}

long RegCloseKey(RegKey& key) {
    if (!key.open) return ERROR_INVALID_HANDLE;
    // Only the flag changes: RegKey holds no connection, so there is nothing else to release.
    key.open = false;
    return ERROR_SUCCESS;
}

}  // namespace qn
