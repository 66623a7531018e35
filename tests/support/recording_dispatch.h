#pragma once
// Automation objects served by an in-process handler, for tests of code that drives the word
// processor: every call is recorded in order, with its named arguments and their types.
//
//   qn::test::CallRecorder recorder;
//   qn::Dispatch app = recorder.object("app", [&](const qn::test::RecordedCall& c) -> qn::Variant {
//       if (c.name == "BackgroundPrintingStatus") return qint32(0);
//       return {};
//   });
//   ... code under test ...
//   EXPECT_EQ(recorder.lines(), QStringList{"app.put DisplayAlerts(bool:false)", ...});

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/automation_client.h"

namespace qn::test {

struct RecordedCall {
    QString object;  // the label given to CallRecorder::object
    DispatchOp op = DispatchOp::Call;
    QString name;
    QList<Variant> args;
    QList<NamedArg> named;

    // "app.call PrintOut(fileName:=str:\"\", Range:=i4:0)"; see Describe below.
    QString line() const;
};

// Answers a call: its result, or throw a qn::RuntimeError to fail it.
using CallHandler = std::function<Variant(const RecordedCall& call)>;

// A Dispatch whose calls go to `handler` (op, name, positional and named arguments).
using DispatchHandler = std::function<Variant(
    DispatchOp op, const QString& name, const QList<Variant>& args, const QList<NamedArg>& named)>;
Dispatch MakeHandlerDispatch(DispatchHandler handler);

// Records every call made on the objects it makes, in one list across objects, and when each
// object's last reference went ("<label>.release").
class CallRecorder {
  public:
    CallRecorder();

    // A new object; calls are recorded before the handler runs. No handler: every call returns
    // Empty.
    Dispatch object(const QString& label, CallHandler handler = {});

    const QList<RecordedCall>& calls() const;
    // Calls and releases as lines, in order.
    QStringList lines() const;
    void clear();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// "empty", "bool:true", "i2:1", "i4:0", "r8:1.5", "str:\"text\"", "obj".
QString Describe(const Variant& value);

}  // namespace qn::test
