#pragma once
// Every message box, file dialog, folder picker and input box goes through this interface.
// The window shows Qt dialogs; tests answer in advance and record what was asked.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace qn {

enum class Buttons { Ok, YesNo };
enum class Icon { None, Exclamation };
enum class Answer { Ok, Yes, No };

struct MessageBoxRequest {
    MessageBoxRequest() = default;
    MessageBoxRequest(QString text, Buttons buttons, Icon icon, QString caption,
                      QString details = {})
        : text(std::move(text)),
          buttons(buttons),
          icon(icon),
          caption(std::move(caption)),
          details(std::move(details)) {}

    QString text;  // line breaks as stored: CR LF, or CR alone
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    QString caption;
    QString details;  // when set, a scrolling text the box shows on request
};

struct OpenFilesRequest {
    QString title;
    QString filter;  // "Label|pattern|Label|pattern" as the dialog's filter text
    int filterIndex = 1;
    bool multiSelect = true;
    QString initialFolder;
};

class Prompts {
  public:
    virtual ~Prompts() = default;
    virtual Answer messageBox(const MessageBoxRequest& request) = 0;
    // Chosen paths, or empty when cancelled.
    virtual QStringList openFiles(const OpenFilesRequest& request) = 0;
    // A real folder, or empty when cancelled.
    virtual QString pickFolder(const QString& title, const QString& startFolder) = 0;
    // The typed answer; an empty text when cancelled, as an input box gives.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;
};

}  // namespace qn
