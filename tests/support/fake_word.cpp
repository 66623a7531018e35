#include "fake_word.h"

#include <QFile>
#include <memory>

#include "convert/pdf_writer_record.h"
#include "platform/registry.h"

namespace qn::test {

namespace {
QByteArray onePagePdf() {
    QFile file(QStringLiteral(QN_SOURCE_DIR "/tests/fixtures/one_page.pdf"));
    // Returns an empty array when the fixture cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString recordText(const char* name) {
    const auto value = Registry().queryValue(PdfWriterKeyPath(), name);
    // Returns an empty string when the PDF writer's record has no such value.
    return value ? QString::fromUtf8(value->data) : QString();
}
}  // namespace

FakeWord::FakeWord() : printedBytes(onePagePdf()) {
    RegisterClassObject("Word.Application", [this] { return newInstance(); });
}

FakeWord::~FakeWord() {
    // Both registrations capture this, so they are revoked before the object is gone.
    RegisterClassObject("Word.Application", {});
    RegisterActiveObject("Word.Application", {});
}

void FakeWord::setRunning(bool running) {
    if (!running) return RegisterActiveObject("Word.Application", {});
    RegisterActiveObject("Word.Application", [this] {
        // Calls on the running instance bypass answer(): neither onCall nor failWhen reaches them,
        // and any member but the default one yields an empty Variant.
        return recorder_.object("running", [](const RecordedCall& call) -> Variant {
            return call.name.isEmpty() ? Variant("Microsoft Word") : Variant();
        });
    });
}

void FakeWord::failWhen(const QString& member, std::function<bool(const QString&)> when, int number,
                        const QString& description) {
    // A second failure for the same member replaces the first.
    failures_.insert(member, {std::move(when), number, description});
}

Dispatch FakeWord::newInstance() {
    // Labels count up as app1, app2 and so on, and they also name this instance's Documents
    // object.
    const QString label = QString("app%1").arg(++created_);
    // The application and its Documents object share this, so failure predicates on either see the
    // path last passed to Open.
    auto document = std::make_shared<QString>();
    auto pending = std::make_shared<int>(0);  // status reads left before spooling ends
    // The application answers "Application" with itself. It holds only a weak pointer, so its own
    // handler does not keep it alive. The pointer is filled in after creation, once the target
    // exists.
    auto self = std::make_shared<std::weak_ptr<DispatchTarget>>();
    Dispatch documents = recorder_.object(label + ".Documents", [=, this](const RecordedCall& c) {
        // The path is stored before answer() runs, so a failure on "Open" is tested against the
        // file being opened.
        if (c.name == "Open" && !c.args.isEmpty()) *document = c.args[0].toString();
        return answer(c, *document);
    });
    Dispatch app = recorder_.object(label, [=, this](const RecordedCall& c) -> Variant {
        // This runs first for every member. A failing PrintOut therefore throws before anything is
        // printed, and Documents or Application can be made to fail as well.
        const Variant failed = answer(c, *document);
        if (c.name == "Documents") return documents;
        if (c.name == "Application") return Dispatch(self->lock());
        if (c.name == "PrintOut") {
            *pending = 1;  // one read still says "spooling"
            const QString pdf = recordText("OutputFile");
            // The file is written only when the record asks to bypass Save As and names an output
            // file; onPrinted is called after the write attempt, whether or not it worked.
            if (recordText("BypassSaveAs") == "1" && !pdf.isEmpty()) {
                QFile out(pdf);
                if (out.open(QIODevice::WriteOnly)) out.write(printedBytes);
                out.close();
                if (onPrinted) onPrinted(pdf);
            }
        }
        // After PrintOut sets pending to 1, the first read returns 1 and leaves 0. Every later
        // read returns 0 while pending keeps falling below zero.
        if (c.name == "BackgroundPrintingStatus") return qint32((*pending)-- > 0 ? 1 : 0);
        if (c.name.isEmpty()) return "Microsoft Word";
        return failed;
    });
    *self = app.target();
    return app;
}

Variant FakeWord::answer(const RecordedCall& call, const QString& document) {
    // onCall sees the call even when it then fails.
    if (onCall) onCall(call);
    const auto failure = failures_.constFind(call.name);
    if (failure != failures_.cend() && failure->when(document))
        throw RuntimeError(failure->number, failure->description);
    return {};
}

}  // namespace qn::test
