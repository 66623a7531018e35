#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include "lo_engine.h"
#include "platform/runtime_error.h"
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qn::server::LoEngine engine;
    const QStringList a = app.arguments();
    for (int i = 2; i < a.size(); ++i) {
        try {
            auto doc = engine.open(a[i]);
            engine.exportPdf(*doc, a[1] + "/" + QFileInfo(a[i]).completeBaseName() + ".pdf");
            engine.close(*doc);
            std::printf("OK %s\n", qPrintable(a[i]));
        } catch (const qn::RuntimeError& e) {
            std::printf("FAIL %s: %d %s\n", qPrintable(a[i]), e.number(), e.what());
        }
        std::fflush(stdout);
    }
}
