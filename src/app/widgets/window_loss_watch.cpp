/*
 * Detects the loss of a widget's top-level window by two paths. One is a Qt PlatformSurface event
 * sent before the platform window is destroyed. The other is an X11 DestroyNotify for the
 * remembered native id, seen through the application's native event filter. Both paths go through
 * lost(), which calls the callback at most once. attach() runs again on Show and WinIdChange
 * because the QWindow and its native id appear only once the widget is shown.
 */
#include "app/widgets/window_loss_watch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QPlatformSurfaceEvent>
#include <QWidget>

namespace qn {

WindowLossWatch::WindowLossWatch(QWidget& widget, std::function<void()> onLoss)
    : widget_(&widget), onLoss_(std::move(onLoss)) {
    widget.installEventFilter(this);
    // Without an application object, only the Qt-event path can report a loss.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
    attach();
}

void WindowLossWatch::attach() {
    QWindow* window = widget_ ? widget_->windowHandle() : nullptr;
    if (!window) return;
    if (window != window_) {
        window_ = window;
        window->installEventFilter(this);
    }
    // handle() is null until the platform window exists; winId() would create it, so the id is
    // read only once it is there.
    if (window->handle()) nativeId_ = window->winId();
}

bool WindowLossWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_.data() &&
        (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show))
        attach();
    if (watched == window_.data() && event->type() == QEvent::PlatformSurface) {
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            lost();
        else
            attach();
    }
    return QObject::eventFilter(watched, event);
}

bool WindowLossWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Only XCB events are examined, and none before a native id is known; returning false lets Qt
    // go on handling every event as usual.
    if (nativeId_ == 0 || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by another client, so it is masked off
    // before the type is compared.
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
    if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == nativeId_) lost();
    return false;
}

void WindowLossWatch::lost() {
    // Both detection paths can fire for the same loss, so only the first one counts.
    if (told_) return;
    told_ = true;
    if (onLoss_) onLoss_();
}

}  // namespace qn
