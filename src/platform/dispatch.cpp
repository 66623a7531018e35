// Member calls through a Dispatch, and the object side of Variant.
#include "platform/dispatch.h"

namespace qn {

namespace {

RuntimeError objectNotSet() {
    return RuntimeError(91, QStringLiteral("Object variable or With block variable not set"));
}

}  // namespace

const char* DispatchOpName(DispatchOp op) {
    switch (op) {
        case DispatchOp::Get:
            return "get";
        case DispatchOp::Put:
            return "put";
        case DispatchOp::Call:
            return "call";
    }
    // Reached only for a value outside the enumerators.
    return "call";
}

// --- Variant's object side ---

Variant::Variant(const Dispatch& object) : type_(Type::Object), target_(object.target()) {
    // A Dispatch with no target, or with a target that is not a server object, gets -1, matching
    // remoteId()'s default.
    objectId_ = target_ ? target_->remoteId() : -1;
}

Dispatch Variant::toObject() const {
    if (type_ != Type::Object) throw RuntimeError(424, QStringLiteral("Object required"));
    // An id-only object, which has no target, gives a Nothing Dispatch, whose member calls then
    // throw 91 rather than 424.
    return Dispatch(target_);
}

// --- Dispatch ---

DispatchTarget& Dispatch::checkedTarget() const {
    if (!target_) throw objectNotSet();
    return *target_;
}

Variant Dispatch::get(const QString& name, const QList<Variant>& args) const {
    return checkedTarget().invoke(DispatchOp::Get, name, args, {});
}

void Dispatch::put(const QString& name, const Variant& value) const {
    // The value goes as the sole positional argument with no named ones, the form
    // DispatchTarget::invoke expects for Put.
    checkedTarget().invoke(DispatchOp::Put, name, {value}, {});
}

Variant Dispatch::call(const QString& name, const QList<Variant>& args,
                       const QList<NamedArg>& named) const {
    return checkedTarget().invoke(DispatchOp::Call, name, args, named);
}

}  // namespace qn
