#pragma once
// Prompts shown with Qt's own dialogs, modal to the main window.

#include <QPointer>
#include <QWidget>

#include "platform/prompts.h"

namespace qn {

// Stored texts break lines with CR LF or with CR alone; a dialog wants LF.
QString DisplayText(const QString& stored);

// "Word Documents|*.doc;*.docx|All|*.*" as the list of name filters a file dialog takes:
// "Word Documents (*.doc *.docx)", "All (*)". The dialog shows only the label before the
// patterns (QFileDialog::HideNameFilterDetails), so a label that names its patterns already is
// not repeated. "*.*" matches every name, also one without a dot, as it does on Windows. A
// trailing label without a pattern is dropped.
QStringList DialogNameFilters(const QString& filter);

class QtPrompts : public Prompts {
  public:
    explicit QtPrompts(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    Answer messageBox(const MessageBoxRequest& request) override;
    QStringList openFiles(const OpenFilesRequest& request) override;
    QString pickFolder(const QString& title, const QString& startFolder) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;

  private:
    QPointer<QWidget> owner_;
};

}  // namespace qn
