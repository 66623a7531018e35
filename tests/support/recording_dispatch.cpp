/*
 * Supplies in-process automation objects for tests. HandlerTarget passes each call straight to a
 * function. RecordingTarget first appends the call and its text line to lists in the State that
 * its CallRecorder shares, then asks the handler. Each RecordingTarget adds a release line to the
 * same list when its last Dispatch reference goes.
 */
#include "recording_dispatch.h"

namespace qn::test {

namespace {

class HandlerTarget : public DispatchTarget {
  public:
    explicit HandlerTarget(DispatchHandler handler) : handler_(std::move(handler)) {}
    Variant invoke(DispatchOp op, const QString& name, const QList<Variant>& args,
                   const QList<NamedArg>& named) override {
        // Without a handler, every call answers with an empty Variant.
        return handler_ ? handler_(op, name, args, named) : Variant();
    }

  private:
    DispatchHandler handler_;
};

}  // namespace

// Int16 and Int32 are both read through toInt32 and told apart only by their prefix; a type
// missing from the switch yields an empty string.
QString Describe(const Variant& value) {
    switch (value.type()) {
        case Variant::Type::Empty:
            return QStringLiteral("empty");
        case Variant::Type::Bool:
            return value.toBool() ? QStringLiteral("bool:true") : QStringLiteral("bool:false");
        case Variant::Type::Int16:
            return QStringLiteral("i2:%1").arg(value.toInt32());
        case Variant::Type::Int32:
            return QStringLiteral("i4:%1").arg(value.toInt32());
        case Variant::Type::Double:
            return QStringLiteral("r8:%1").arg(value.toString());
        case Variant::Type::String:
            return QStringLiteral("str:\"%1\"").arg(value.toString());
        case Variant::Type::Object:
            return QStringLiteral("obj");
    }
    return QString();
}

// Positional arguments come first, then named ones as "name:=value", all joined by ", ". Object
// "doc", op call, name Close with one named Int32 0 gives "doc.<op name>
// Close(SaveChanges:=i4:0)".
QString RecordedCall::line() const {
    QStringList parts;
    for (const Variant& a : args) parts.append(Describe(a));
    for (const NamedArg& n : named) parts.append(n.name + QStringLiteral(":=") + Describe(n.value));
    return QStringLiteral("%1.%2 %3(%4)")
        .arg(object, QLatin1String(DispatchOpName(op)), name, parts.join(QStringLiteral(", ")));
}

Dispatch MakeHandlerDispatch(DispatchHandler handler) {
    return Dispatch(std::make_shared<HandlerTarget>(std::move(handler)));
}

struct CallRecorder::State {
    QList<RecordedCall> calls;
    QStringList lines;
};

namespace {

// The raw list pointers point into the State that `keepAlive_` also owns, so they stay valid after
// the CallRecorder is destroyed, for as long as any object it made lives.
class RecordingTarget : public DispatchTarget {
  public:
    RecordingTarget(std::shared_ptr<void> keepAlive, QList<RecordedCall>* calls, QStringList* lines,
                    QString label, CallHandler handler)
        : keepAlive_(std::move(keepAlive)),
          calls_(calls),
          lines_(lines),
          label_(std::move(label)),
          handler_(std::move(handler)) {}
    ~RecordingTarget() override { lines_->append(label_ + QStringLiteral(".release")); }

    Variant invoke(DispatchOp op, const QString& name, const QList<Variant>& args,
                   const QList<NamedArg>& named) override {
        // The call is recorded before the handler runs, so a handler that throws still leaves it
        // in both lists.
        RecordedCall call{label_, op, name, args, named};
        calls_->append(call);
        lines_->append(call.line());
        return handler_ ? handler_(call) : Variant();
    }

  private:
    std::shared_ptr<void> keepAlive_;  // the recorder's state outlives every object
    QList<RecordedCall>* calls_;
    QStringList* lines_;
    QString label_;
    CallHandler handler_;
};

}  // namespace

CallRecorder::CallRecorder() : state_(std::make_shared<State>()) {}

Dispatch CallRecorder::object(const QString& label, CallHandler handler) {
    // `state_` converts to shared_ptr<void> and shares ownership of the same State.
    return Dispatch(std::make_shared<RecordingTarget>(state_, &state_->calls, &state_->lines, label,
                                                      std::move(handler)));
}

const QList<RecordedCall>& CallRecorder::calls() const {
    return state_->calls;
}
// Returns a copy, whereas calls() returns a reference into the State that clear() empties.
QStringList CallRecorder::lines() const {
    return state_->lines;
}
// Objects still alive keep recording afterwards, and their later release lines land in the emptied
// lists.
void CallRecorder::clear() {
    state_->calls.clear();
    state_->lines.clear();
}

}  // namespace qn::test
