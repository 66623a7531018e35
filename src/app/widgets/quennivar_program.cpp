#include "app/widgets/quennivar_program.h"

#include "app/end_program.h"
#include "convert/pdf_writer_record.h"
#include "convert/word1.h"

namespace qn {

QuennivarProgram::QuennivarProgram(QString programFolder, Prompts* prompts)
    : form_(std::move(programFolder), prompts), run_(form_) {
    form_.startConverting = [this] { run_.PushButton3_Click(); };
    form_.checkWordInstalled = [this] {
        if (!CheckWordInstalled(form_.prompts())) EndProgram(0);
    };
    form_.checkPdfWriterInstalled = [this] { CheckPdfWriterInstalled(form_.prompts()); };
    // Closing the window ends the program at once, also in the middle of a wait.
    form_.onClose = [] { EndProgram(0); };
}

}  // namespace qn
