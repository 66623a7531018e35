#pragma once
// Prompts answered in advance; every request is recorded with its exact text.

#include <QList>
#include <deque>

#include "platform/prompts.h"

namespace qn::test {

class ScriptedPrompts : public Prompts {
  public:
    Answer messageBox(const MessageBoxRequest& request) override;
    QStringList openFiles(const OpenFilesRequest& request) override;
    QString pickFolder(const QString& title, const QString& startFolder) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;

    // Queued answers; a box with no queued answer gets Ok or Yes.
    std::deque<Answer> answers;
    std::deque<QStringList> files;
    std::deque<QString> folders;
    std::deque<QString> inputs;

    QList<MessageBoxRequest> boxes;
    QList<OpenFilesRequest> fileRequests;
    QList<QPair<QString, QString>> folderRequests;  // title, start folder
    QList<QStringList> inputRequests;               // prompt, title, default
};

}  // namespace qn::test
