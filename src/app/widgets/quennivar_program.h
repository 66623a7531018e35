#pragma once
// The program as the user starts it: the main window joined to the conversion run and to the
// start-up checks of the word processor and the virtual printer.

#include "app/widgets/form1.h"
#include "convert/conversion_run.h"

namespace qn {

class QuennivarProgram {
  public:
    explicit QuennivarProgram(QString programFolder = {}, Prompts* prompts = nullptr);

    Form1& form() { return form_; }
    ConversionRun& run() { return run_; }

  private:
    Form1 form_;
    ConversionRun run_;
};

}  // namespace qn
