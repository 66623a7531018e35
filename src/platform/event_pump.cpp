/*
 * Lets pending Qt events run, either once or for a fixed time, and falls back to a plain sleep
 * when no application object exists.
 */
#include "platform/event_pump.h"

#include <chrono>
#include <thread>

namespace qn {

void LetEventsRun() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RunEventsFor(int ms) {
    if (ms <= 0) return LetEventsRun();
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace qn
