// quennivar-printers: the installed-printer list of this user.
//   quennivar-printers list               one "NAME<TAB>PORT" line per printer, in list order
//   quennivar-printers add NAME PORT      adds it, or gives an installed one the new port
//   quennivar-printers remove NAME
// Exit status 0 on success, 1 with a message on stderr otherwise (a settings file that cannot be
// used among them).

#include <cstdio>
#include <cstring>

#include "platform/guarded_main.h"
#include "platform/printer_list.h"
#include "platform/runtime_error.h"

namespace {

int usage() {
    std::fputs("Usage: quennivar-printers list | add NAME PORT | remove NAME\n", stderr);
    return 1;
}

int fail(const QString& message) {
    std::fprintf(stderr, "quennivar-printers: %s\n", message.toUtf8().constData());
    return 1;
}

int run(int argc, char** argv) {
    const char* operation = argc > 1 ? argv[1] : "";
    try {
        if (std::strcmp(operation, "list") == 0 && argc == 2) {
            for (const qn::Printer& printer : qn::InstalledPrinters())
                std::printf("%s\t%s\n", printer.deviceName.toUtf8().constData(),
                            printer.port.toUtf8().constData());
            return 0;
        }
        if (std::strcmp(operation, "add") == 0 && argc == 4) {
            if (argv[2][0] == '\0') return fail(QStringLiteral("the printer name is empty"));
            qn::AddPrinter(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
            return 0;
        }
        if (std::strcmp(operation, "remove") == 0 && argc == 3) {
            if (!qn::RemovePrinter(QString::fromUtf8(argv[2])))
                return fail(QStringLiteral("no printer named \"%1\"").arg(argv[2]));
            return 0;
        }
    } catch (const qn::RuntimeError& error) {
        QString text = error.description();
        if (qn::IsDamagedRegistry(error)) text = qn::WithRecoverHint(text);
        return fail(text);
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    return qn::GuardedMain("quennivar-printers", 1, [&] { return run(argc, argv); });
}
