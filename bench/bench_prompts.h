/*
 * Gives fixed replies so commands run unattended: folder and text prompts return the constructor's
 * strings, file pickers return an empty list, and each message box is counted in boxes.
 */
#pragma once
// Answers for the benchmarks: an extension, a folder, and No to every question.

#include <QString>

#include "platform/prompts.h"

namespace qn::bench {

class FixedPrompts : public Prompts {
  public:
    FixedPrompts(QString extension, QString folder)
        : extension_(std::move(extension)), folder_(std::move(folder)) {}
    Answer messageBox(const MessageBoxRequest& request) override {
        ++boxes;
        // A box offering only Ok gets Ok; every other button set gets No.
        return request.buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QStringList openFiles(const OpenFilesRequest&) override { return {}; }
    QString pickFolder(const QString&, const QString&) override { return folder_; }
    QString inputBox(const QString&, const QString&, const QString&) override { return extension_; }
    int boxes = 0;

  private:
    QString extension_;
    QString folder_;
};

}  // namespace qn::bench
