// The program takes no arguments: the main window is the start-up object.

#include <QApplication>

#include "app/end_program.h"
#include "app/widgets/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qn::Form1 form;
    // Closing the window ends the program at once, also in the middle of a wait.
    form.onClose = [] { qn::EndProgram(0); };
    form.Form_Load();
    form.show();
    return app.exec();
}
