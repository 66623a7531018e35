#pragma once
// The word processor's automation objects as the server hands them out: Application (one live
// instance at a time), its Documents collection and each open Document. Requests name objects
// by small ids, unique within this process; the ids of an instance die with it.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/automation_codec.h"
#include "platform/automation_value.h"
#include "print_job.h"

namespace qn::server {

class LoEngine;
class LoDocument;

class ObjectModel {
  public:
    explicit ObjectModel(LoEngine& engine);
    ~ObjectModel();
    ObjectModel(const ObjectModel&) = delete;
    ObjectModel& operator=(const ObjectModel&) = delete;

    // Answers one request. `fromOwner` is true for the channel of the process that started us
    // (its "release" of the application ends an instance left without Quit), false for
    // connections made through the running-object table.
    wire::Response handle(const wire::Request& request, bool fromOwner);

    bool hasLiveInstance() const { return instance_ != nullptr; }
    // Ends the live instance as Quit would (documents closed unsaved).
    void endInstance();

    // Told when an instance starts (true) or ends (false).
    std::function<void(bool live)> onInstanceChanged;

  private:
    enum class Kind { Application, Documents, Document };
    struct OpenDocument {
        qint64 id = 0;
        QString path;
        std::shared_ptr<LoDocument> lo;
    };
    struct Instance {
        qint64 appId = 0;
        qint64 documentsId = 0;
        bool displayAlerts = true;
        bool visible = false;
        QString activePrinter;
        std::vector<OpenDocument> documents;
        PrintJob job;
    };

    Variant dispatch(const wire::Request& request);
    Variant application(const wire::Request& request);
    Variant documents(const wire::Request& request);
    Variant document(const wire::Request& request, OpenDocument& doc);
    Variant open(const wire::Request& request);
    void printOut(const wire::Request& request);
    void setActivePrinter(const QString& text);
    void quit();
    void closeDocument(qint64 id);

    LoEngine& engine_;
    std::unique_ptr<Instance> instance_;
    QHash<qint64, Kind> objects_;
    qint64 nextId_ = 1;
};

}  // namespace qn::server
