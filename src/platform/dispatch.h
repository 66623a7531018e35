#pragma once
// Late-bound automation objects: a Dispatch reaches its object's members by name at run time,
// with typed values and named arguments. A Dispatch is a shared reference; what it talks to (a
// server object or an in-process stand-in) is its DispatchTarget.

#include <QList>
#include <QString>
#include <memory>

#include "platform/automation_value.h"

namespace qn {

class AutomationChannel;

enum class DispatchOp { Get, Put, Call };
// "get", "put" or "call", as the wire protocol names them.
const char* DispatchOpName(DispatchOp op);

// What a Dispatch talks to: an object in a server process, or an in-process handler in tests.
class DispatchTarget {
  public:
    virtual ~DispatchTarget() = default;
    // Put passes the new value as the only positional argument. Throws RuntimeError.
    virtual Variant invoke(DispatchOp op, const QString& name, const QList<Variant>& args,
                           const QList<NamedArg>& named) = 0;
    // Only server objects have these: their connection and their id on it.
    virtual AutomationChannel* channel() const { return nullptr; }
    virtual qint64 remoteId() const { return -1; }
};

class Dispatch {
  public:
    // Nothing: every member call throws 91.
    Dispatch() = default;
    explicit Dispatch(std::shared_ptr<DispatchTarget> target) : target_(std::move(target)) {}

    bool isNothing() const { return !target_; }

    // Member names are sent as written; the server compares them case-insensitively.
    Variant get(const QString& name, const QList<Variant>& args = {}) const;
    void put(const QString& name, const Variant& value) const;
    Variant call(const QString& name, const QList<Variant>& args = {},
                 const QList<NamedArg>& named = {}) const;
    Variant defaultProperty() const { return get(QString()); }

    const std::shared_ptr<DispatchTarget>& target() const { return target_; }
    bool operator==(const Dispatch& other) const { return target_ == other.target_; }

  private:
    DispatchTarget& checkedTarget() const;
    std::shared_ptr<DispatchTarget> target_;
};

}  // namespace qn
