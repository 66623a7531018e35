#pragma once
// Tells when a window is gone without being closed: its platform window was destroyed
// (QWindow::destroy()), or the X server destroyed it on another client's request
// (XDestroyWindow). Qt sends no closeEvent then, and the program would live on without a window.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

class QWidget;

namespace qn {

class WindowLossWatch : public QObject, public QAbstractNativeEventFilter {
  public:
    // Watches the top-level window of `widget`, from the moment its platform window exists.
    // `onLoss` is called once; destroying the watch first (as the owner's normal end does)
    // calls nothing.
    WindowLossWatch(QWidget& widget, std::function<void()> onLoss);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void attach();
    void lost();

    QPointer<QWidget> widget_;
    std::function<void()> onLoss_;
    QPointer<QWindow> window_;
    quintptr nativeId_ = 0;  // kept: the platform window no longer tells it once destroyed
    bool told_ = false;
};

}  // namespace qn
