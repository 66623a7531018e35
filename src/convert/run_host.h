#pragma once
// What a conversion run needs from whoever starts it: the window, or the command line.

#include <QString>

#include "convert/progress_display.h"
#include "filelist/file_list.h"
#include "platform/prompts.h"

namespace qn {

class RunHost {
  public:
    virtual ~RunHost() = default;

    // Read afresh for every document: the user may change them during a run.
    virtual FileList& list() = 0;
    virtual QString outputFolderText() = 0;
    virtual bool option1() = 0;
    virtual bool option2() = 0;

    virtual ProgressDisplay& progressBar() = 0;
    virtual void setPointer(int mode) = 0;
    virtual Prompts& prompts() = 0;
    virtual QString programFolder() = 0;

    // Told once per document, after its converter ran or was skipped.
    virtual void documentDone(const QString& source, const QString& djvu, bool converted) {
        Q_UNUSED(source);
        Q_UNUSED(djvu);
        Q_UNUSED(converted);
    }
};

}  // namespace qn
