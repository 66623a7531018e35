#pragma once
// The program as the user starts it: the main window joined to the conversion run and to the
// start-up checks of the word processor and the virtual printer. The program lives as long as
// its window: closing it, or losing it to the window system, ends the program.

#include "app/widgets/form1.h"
#include "app/widgets/window_loss_watch.h"
#include "convert/conversion_run.h"

namespace qn {

class QuennivarProgram {
  public:
    explicit QuennivarProgram(QString programFolder = {}, Prompts* prompts = nullptr);

    Form1& form() { return form_; }
    ConversionRun& run() { return run_; }

    // The paths of `quennivar PATH...` go into the list as if dropped on the window: a file as
    // given, a folder with the files of its whole tree. Run after Form_Load.
    void openPaths(const QStringList& paths);

  private:
    Form1 form_;
    ConversionRun run_;
    // Declared last, so it is gone before the window: the window's own end at destruction is
    // not a loss.
    WindowLossWatch windowWatch_;
};

}  // namespace qn
