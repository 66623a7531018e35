#include "app/widgets/quennivar_program.h"

#include "app/end_program.h"
#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "filelist/drop_paths.h"
#include "platform/exit_cleanup.h"
#include "platform/running_objects.h"

namespace qn {

QuennivarProgram::QuennivarProgram(QString programFolder, Prompts* prompts)
    : form_(std::move(programFolder), prompts),
      run_(form_),
      windowWatch_(form_, [] { EndProgram(0); }) {
    // What killed runs left in the temporary folder and the running-object table goes now;
    // their leftovers in an output folder go when a run next writes there.
    SweepScratchFolders();
    SweepRunningObjects();
    form_.startConverting = [this] { run_.PushButton3_Click(); };
    form_.checkWordInstalled = [this] {
        if (!CheckWordInstalled(form_.prompts())) EndProgram(0);
    };
    form_.checkPdfWriterInstalled = [this] { CheckPdfWriterInstalled(form_.prompts()); };
    // Closing the window ends the program at once, also in the middle of a wait: the children
    // end, and the run's unfinished files (the intermediate PDF, the DjVu being written) go.
    form_.onClose = [] { EndProgram(0); };
}

void QuennivarProgram::openPaths(const QStringList& paths) {
    DropPaths(form_.listView(), paths, form_.prompts());
}

}  // namespace qn
