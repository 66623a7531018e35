// The program takes no arguments: the main window is the start-up object.

#include <QApplication>

#include "app/widgets/quennivar_program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qn::QuennivarProgram program;
    program.form().Form_Load();
    program.form().show();
    return app.exec();
}
