/*
 * Serves automation requests against at most one live instance of a word processor's object model,
 * backed by documents opened through LoEngine. handle deals with create, attach and release itself
 * and passes get, put and call to dispatch, which finds the object's kind in objects_ and routes
 * to application, documents or document. Any RuntimeError thrown along the way becomes a failure
 * response carrying its number, description, kind, details and place. Ids come from one counter
 * that never resets, so an id kept from an ended instance is not found again and answers
 * "disconnected". The instance's PrintJob is waited on before a new print, a document close or the
 * instance's end, so a background export never overlaps them.
 */
#include "object_model.h"

#include <QFileInfo>

#include "lo_engine.h"
#include "platform/printer_list.h"
#include "platform/runtime_error.h"
#include "server_errors.h"
#include "virtual_printer.h"

namespace qn::server {

namespace {

// What COM answers for a call on an object whose server instance has gone.
constexpr int kDisconnected = -2147417848;

// The answer when the object's handler has no member of that name for the requested operation.
RuntimeError notSupported() {
    return RuntimeError(errc::kNotSupported,
                        QStringLiteral("Object doesn't support this property or method"));
}

// The answer when a member gets the wrong shape of arguments, such as two values for a property
// put.
RuntimeError wrongArguments() {
    return RuntimeError(errc::kWrongArguments,
                        QStringLiteral("Wrong number of arguments or invalid property assignment"));
}

// Thrown when the request's object id is not in objects_ or no instance is live, for example an id
// kept from an instance that has ended.
RuntimeError disconnected() {
    return RuntimeError(kDisconnected,
                        QStringLiteral("The object invoked has disconnected from its clients."));
}

// Member names match without regard to case, so "printout" and "PrintOut" select the same member.
bool is(const wire::Request& request, const char* member) {
    return request.name.compare(QLatin1String(member), Qt::CaseInsensitive) == 0;
}

// A property put takes exactly one positional value and no named ones; anything else is
// wrongArguments.
const Variant& onlyArgument(const wire::Request& request) {
    if (request.args.size() != 1 || !request.named.isEmpty()) throw wrongArguments();
    return request.args.front();
}

// The named arguments PrintOut takes, with the one type each must have.
struct PrintArgument {
    const char* name;
    Variant::Type type;
};
// printOut searches this table by name, ignoring case; a name not listed is error 448 and a value
// of any other type is a type mismatch, with no conversion between Int16 and Int32.
constexpr PrintArgument kPrintArguments[] = {
    {"fileName", Variant::Type::String},
    {"Range", Variant::Type::Int32},
    {"Item", Variant::Type::Int32},
    {"Copies", Variant::Type::Int16},
    {"Pages", Variant::Type::String},
    {"PageType", Variant::Type::Int32},
    {"ManualDuplexPrint", Variant::Type::Bool},
    {"Collate", Variant::Type::Bool},
    {"Background", Variant::Type::Bool},
    {"PrintToFile", Variant::Type::Bool},
    {"OutputFileName", Variant::Type::String},
    {"PrintZoomColumn", Variant::Type::Int16},
    {"PrintZoomRow", Variant::Type::Int16},
    {"PrintZoomPaperWidth", Variant::Type::Int16},
    {"PrintZoomPaperHeight", Variant::Type::Int16},
};

// Both what ActivePrinter reports and what printOut matches against installed printers: device "A"
// on port "B" gives "A on B".
QString printerText(const Printer& printer) {
    return printer.deviceName + QStringLiteral(" on ") + printer.port;
}

// Every refusal ends by saying that nothing was printed.
RuntimeError printRefused(const QString& why) {
    return RuntimeError(errc::kPrinterRefused, why + QStringLiteral("; nothing was printed."));
}

}  // namespace

// Only a reference is kept, so the engine must outlive this model.
ObjectModel::ObjectModel(LoEngine& engine) : engine_(engine) {}

// Ends a live instance, so its documents are closed and onInstanceChanged(false) is told.
ObjectModel::~ObjectModel() {
    endInstance();
}

wire::Response ObjectModel::handle(const wire::Request& request, bool fromOwner) {
    try {
        // A second create while an instance is live fails with 429; the application and its
        // Documents collection take two consecutive ids.
        if (request.op == QLatin1String("create")) {
            if (instance_)
                throw RuntimeError(429, QStringLiteral("ActiveX component can't create object"));
            instance_ = std::make_unique<Instance>();
            instance_->appId = nextId_++;
            instance_->documentsId = nextId_++;
            objects_.insert(instance_->appId, Kind::Application);
            objects_.insert(instance_->documentsId, Kind::Documents);
            if (onInstanceChanged) onInstanceChanged(true);
            return wire::Response::success(request.id, Variant::objectId(instance_->appId));
        }
        // Attach makes nothing: it hands out the live application's id, or fails with 429 when
        // there is none.
        if (request.op == QLatin1String("attach")) {
            if (!instance_)
                throw RuntimeError(429, QStringLiteral("ActiveX component can't create object"));
            return wire::Response::success(request.id, Variant::objectId(instance_->appId));
        }
        // A release from anyone else, or for any other object, only answers success.
        if (request.op == QLatin1String("release")) {
            // An instance its owner lets go of without Quit ends, as an invisible one would.
            if (fromOwner && instance_ && request.obj == instance_->appId) endInstance();
            return wire::Response::success(request.id);
        }
        // get, put and call go to dispatch, and its value becomes the result.
        return wire::Response::success(request.id, dispatch(request));
    } catch (const RuntimeError& e) {
        wire::Response failure =
            wire::Response::failure(request.id, e.number(), e.description(), e.kind());
        failure.details = e.details();
        failure.place = e.place();
        return failure;
    }
}

Variant ObjectModel::dispatch(const wire::Request& request) {
    // An unknown op is refused before any lookup, even when the object id is valid.
    if (request.op != QLatin1String("get") && request.op != QLatin1String("put") &&
        request.op != QLatin1String("call"))
        throw RuntimeError(errc::kWrongArguments,
                           QStringLiteral("Unknown request \"%1\".").arg(request.op));
    // The kind lookup comes first; the instance check is still needed because a released or quit
    // instance leaves no objects behind.
    const auto kind = objects_.constFind(request.obj);
    if (kind == objects_.constEnd() || !instance_) throw disconnected();

    // A background job that failed is reported once, by the next call after it ended; Quit
    // still quits.
    if (auto failure = instance_->job.takeFailure()) {
        // takeFailure clears the stored failure, and it is still thrown after Quit has ended the
        // instance.
        if (*kind == Kind::Application && is(request, "Quit")) quit();
        throw *failure;
    }
    switch (*kind) {
        case Kind::Application:
            return application(request);
        case Kind::Documents:
            return documents(request);
        case Kind::Document:
            // An id listed as a Document but no longer in the documents list answers
            // "disconnected" too.
            for (auto& doc : instance_->documents)
                if (doc.id == request.obj) return document(request, doc);
            throw disconnected();
    }
    // Reached only for a Kind value outside the switch.
    throw notSupported();
}

Variant ObjectModel::application(const wire::Request& request) {
    Instance& app = *instance_;
    const bool get = request.op == QLatin1String("get");
    const bool put = request.op == QLatin1String("put");
    // An empty name asks for the default property, which for the application is the same text as
    // Name.
    if (get && request.name.isEmpty()) return Variant(QStringLiteral("Microsoft Word"));
    if (get && is(request, "Name")) return Variant(QStringLiteral("Microsoft Word"));
    if (get && is(request, "Application")) return Variant::objectId(app.appId);
    if (get && is(request, "Documents")) return Variant::objectId(app.documentsId);
    // The print job's status, passed on as a 32-bit integer.
    if (get && is(request, "BackgroundPrintingStatus")) return Variant(qint32(app.job.status()));
    // LibreOffice's own version: it starts LibreOffice, so the answer proves it works.
    if (get && is(request, "Version")) return Variant(engine_.version());
    // Stored and reported only; the comma operator assigns first and then returns an empty
    // Variant. A "call" of this name falls through to notSupported.
    if (is(request, "DisplayAlerts")) {
        if (get) return Variant(app.displayAlerts);
        if (put) return app.displayAlerts = onlyArgument(request).toBool(), Variant();
    }
    if (is(request, "Visible")) {
        if (get) return Variant(app.visible);
        if (put) return app.visible = onlyArgument(request).toBool(), Variant();
    }
    // A put goes through setActivePrinter, which checks the name against the installed printers.
    if (is(request, "ActivePrinter")) {
        if (get) return Variant(app.activePrinter);
        if (put) return setActivePrinter(onlyArgument(request).toString()), Variant();
    }
    if (request.op == QLatin1String("call") && is(request, "PrintOut"))
        return printOut(request), Variant();
    // Positional arguments are accepted and ignored; any named one other than SaveChanges is error
    // 448.
    if (request.op == QLatin1String("call") && is(request, "Quit")) {
        // SaveChanges does not matter: documents are open read-only and never saved.
        for (const auto& named : request.named)
            if (named.name.compare(QLatin1String("SaveChanges"), Qt::CaseInsensitive) != 0)
                throw RuntimeError(448, QStringLiteral("Named argument not found"));
        return quit(), Variant();
    }
    throw notSupported();
}

Variant ObjectModel::documents(const wire::Request& request) {
    const bool get = request.op == QLatin1String("get");
    // The number of documents currently open in this instance.
    if (get && is(request, "Count")) return Variant(qint32(instance_->documents.size()));
    if (get && is(request, "Application")) return Variant::objectId(instance_->appId);
    if (request.op == QLatin1String("call") && is(request, "Open")) return open(request);
    throw notSupported();
}

Variant ObjectModel::document(const wire::Request& request, OpenDocument& doc) {
    const bool get = request.op == QLatin1String("get");
    // The document's default property is its absolute path; Name is the last part of it:
    // "/tmp/a/b.doc" gives "b.doc".
    if (get && (is(request, "FullName") || request.name.isEmpty())) return Variant(doc.path);
    if (get && is(request, "Name")) return Variant(QFileInfo(doc.path).fileName());
    if (get && is(request, "Application")) return Variant::objectId(instance_->appId);
    // The wait comes first, so the document is not closed while a background export may still be
    // using it.
    if (request.op == QLatin1String("call") && is(request, "Close")) {
        instance_->job.wait();
        closeDocument(doc.id);
        return {};
    }
    throw notSupported();
}

Variant ObjectModel::open(const wire::Request& request) {
    // The path comes first (by position or as FileName); other options do not apply: every
    // document opens read-only, hidden, without macros or link updates.
    QString path;
    // The first positional argument is the path; a named FileName, when given, replaces it.
    if (!request.args.isEmpty()) path = request.args.front().toString();
    for (const auto& named : request.named)
        if (named.name.compare(QLatin1String("FileName"), Qt::CaseInsensitive) == 0)
            path = named.value.toString();
    // Refused only when there is no positional argument and FileName is missing or empty.
    if (request.args.isEmpty() && path.isEmpty()) throw wrongArguments();
    // The document opens before an id is taken, so when the engine throws, no id or entry is left
    // behind.
    auto lo = engine_.open(path);
    OpenDocument doc;
    doc.id = nextId_++;
    // Stored as an absolute path, which FullName and Name report later.
    doc.path = QFileInfo(path).absoluteFilePath();
    doc.lo = std::move(lo);
    objects_.insert(doc.id, Kind::Document);
    instance_->documents.push_back(doc);
    return Variant::objectId(doc.id);
}

void ObjectModel::setActivePrinter(const QString& text) {
    if (text.isEmpty()) return;  // leaves the current printer
    const auto printers = InstalledPrinters();
    // Either the full "device on port" text or the device name alone, ignoring case, matches, and
    // the first match wins. The stored value is always the full text: "a" matches device "A" on
    // port "B" and stores "A on B".
    for (const auto& printer : printers) {
        if (printerText(printer) == text ||
            printer.deviceName.compare(text, Qt::CaseInsensitive) == 0) {
            instance_->activePrinter = printerText(printer);
            return;
        }
    }
    // An unknown name leaves the current printer as it was.
    throw RuntimeError(errc::kUnknownPrinter,
                       QStringLiteral("The printer \"%1\" is not installed.").arg(text));
}

void ObjectModel::printOut(const wire::Request& request) {
    // PrintOut takes named arguments only.
    if (!request.args.isEmpty()) throw wrongArguments();
    QHash<QString, Variant> given;
    for (const auto& named : request.named) {
        const PrintArgument* known = nullptr;
        // A name given twice keeps its last value, because insert replaces the earlier one in
        // `given`.
        for (const auto& argument : kPrintArguments)
            if (named.name.compare(QLatin1String(argument.name), Qt::CaseInsensitive) == 0)
                known = &argument;
        if (!known) throw RuntimeError(448, QStringLiteral("Named argument not found"));
        if (named.value.type() != known->type) throw err::typeMismatch();
        given.insert(QString::fromLatin1(known->name), named.value);
    }
    // A missing argument reads as a default-constructed Variant, since that is what QHash::value
    // returns for an absent key.
    const auto value = [&](const char* name) { return given.value(QString::fromLatin1(name)); };
    // Only what a whole-document PDF can honour; anything else is refused, not half done.
    if (value("Range").toInt32() != 0 || value("Item").toInt32() != 0 ||
        value("PageType").toInt32() != 0 || !value("Pages").toString().isEmpty())
        throw printRefused(QStringLiteral("Only the whole document can be printed"));
    if (!value("fileName").toString().isEmpty())
        throw printRefused(
            QStringLiteral("Printing another document than the active one is not "
                           "supported"));
    // A print to a file names its own output, so it does not depend on the shared record.
    const bool toFile = value("PrintToFile").toBool();
    const QString outputFile = value("OutputFileName").toString();
    if (toFile && outputFile.isEmpty())
        throw printRefused(QStringLiteral("Printing to a file needs an OutputFileName"));
    if (!toFile && !outputFile.isEmpty())
        throw printRefused(QStringLiteral("An OutputFileName is used only with PrintToFile"));
    // A zoom of 0 or 1 pages per column or row means no zoom; PrintZoomColumn 2 is refused.
    if (value("PrintZoomColumn").toInt16() > 1 || value("PrintZoomRow").toInt16() > 1 ||
        value("PrintZoomPaperWidth").toInt16() != 0 || value("PrintZoomPaperHeight").toInt16() != 0)
        throw printRefused(QStringLiteral("Zoomed printing is not supported"));
    // Background printing is the default; only an explicit false prints before the call returns.
    const bool background =
        !given.contains(QStringLiteral("Background")) || value("Background").toBool();

    // Checked after the arguments, so a bad argument is reported even when no document is open.
    if (instance_->documents.empty())
        throw RuntimeError(errc::kNoDocument,
                           QStringLiteral("This command is not available because no document is "
                                          "open."));
    // The program never prints on paper: only the virtual printer takes jobs.
    const QString printer = instance_->activePrinter;
    if (printer.isEmpty()) throw printRefused(QStringLiteral("No printer is selected"));
    // The loop does not stop at the first match, so when several printers give the same text the
    // last one decides whether it is virtual.
    bool installed = false;
    bool isVirtual = false;
    for (const auto& candidate : InstalledPrinters()) {
        if (printerText(candidate) != printer) continue;
        installed = true;
        isVirtual = candidate.port == QLatin1String(kVirtualPrinterPort);
    }
    if (!installed)
        throw printRefused(QStringLiteral("The printer \"%1\" is not installed").arg(printer));
    if (!isVirtual)
        throw printRefused(QStringLiteral("Printing to \"%1\" is refused: only the virtual printer "
                                          "on port %2 may be used")
                               .arg(printer, QLatin1String(kVirtualPrinterPort)));

    // Waits for the previous job to finish, so at most one print job runs at a time.
    instance_->job.wait();
    // The most recently opened document is printed. Its shared pointer is copied, so the job keeps
    // it alive even if it is closed in the meantime.
    auto lo = instance_->documents.back().lo;
    LoEngine* engine = &engine_;
    // Left empty unless printing to a file.
    std::optional<QString> target;
    if (toFile) target = outputFile;
    // Captures only copies, since the job may run after this call returns; the inner lambda's
    // references stay valid for the length of PrintToVirtualPrinter.
    auto work = [engine, lo, target] {
        PrintToVirtualPrinter(
            engine->printFolder(), [&](const QString& path) { engine->exportPdf(*lo, path); },
            target);
    };
    // Without background the work runs on this thread and any error it throws reaches the caller
    // here.
    if (background)
        instance_->job.startInBackground(std::move(work));
    else
        work();
}

// An id that is not open does nothing.
void ObjectModel::closeDocument(qint64 id) {
    auto& docs = instance_->documents;
    for (auto it = docs.begin(); it != docs.end(); ++it) {
        if (it->id != id) continue;
        // The engine closes the document before erase destroys its entry, and with it the entry's
        // pointer.
        engine_.close(*it->lo);
        objects_.remove(id);
        docs.erase(it);
        return;
    }
}

// Quit closes every document unsaved and ends the instance.
void ObjectModel::quit() {
    endInstance();
}

void ObjectModel::endInstance() {
    // With no instance this does nothing, so the destructor after a Quit is harmless.
    if (!instance_) return;
    // The job is waited on before any document is closed, for the same reason as in Close.
    instance_->job.wait();
    for (auto& doc : instance_->documents) {
        engine_.close(*doc.lo);
        objects_.remove(doc.id);
    }
    objects_.remove(instance_->appId);
    objects_.remove(instance_->documentsId);
    // The instance is gone before the listener is told, so hasLiveInstance() already answers false
    // inside the callback.
    instance_.reset();
    if (onInstanceChanged) onInstanceChanged(false);
}

}  // namespace qn::server
