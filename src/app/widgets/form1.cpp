/*
 * Builds the main window from fixed geometry, pairs the two option buttons by hand instead of
 * through Qt's exclusivity, and keeps the pointer mode that doubles as the busy marker. The
 * constructor builds the controls before the tab order, pointer watching and button wiring, which
 * all use them. Setting the hourglass makes isBusy() true. While it is set, the move handlers
 * leave the pointer alone; otherwise buttons show the hand and other controls the default pointer.
 * Option changes go through Option_Click, which stores them.
 */
#include "app/widgets/form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/widgets/qt_prompts.h"
#include "base/app_title.h"
#include "base/error_report.h"
#include "base/pointer_mode.h"
#include "base/twips.h"

namespace qn {

namespace {
QFont windowFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

QFont buttonFont() {
    QFont font = windowFont();
    font.setPointSizeF(11.25);
    return font;
}

template <typename Widget>
Widget* place(QWidget* parent, const char* name, QRect twipsGeometry) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(twipsGeometry);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* b = place<QPushButton>(parent, name, geometry);
    b->setText(QString::fromUtf8(caption));
    b->setFont(buttonFont());
    b->setAutoDefault(false);
    return b;
}
}  // namespace

Form1::Form1(QString programFolder, Prompts* prompts, QWidget* parent)
    : QWidget(parent), programFolder_(std::move(programFolder)), prompts_(prompts) {
    // An empty folder means the executable's folder, so programFolder_ is never empty after this.
    if (programFolder_.isEmpty()) programFolder_ = QCoreApplication::applicationDirPath();
    // Without caller prompts the window makes its own; ownPrompts_ keeps them alive with the
    // window, and prompts_ is what every caller uses.
    if (!prompts_) {
        ownPrompts_ = std::make_unique<QtPrompts>(this);
        prompts_ = ownPrompts_.get();
    }
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(windowFont());
    setFixedSize(TwipsSize(8040, 7200));
    buildControls();
    setTabOrder();
    watchPointer();
    wireButtons();
}

Form1::~Form1() = default;

void Form1::buildControls() {
    PushButton5 = button(this, "PushButton5", "Help", TwipsRect(120, 120, 7800, 405));
    ListView1 = new FileListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(TwipsRect(120, 630, 7800, 2535));
    ListView1->setFont(windowFont());
    // The list asks whether a run is in progress through the same hourglass test as isBusy().
    ListView1->setBusyTest([this] { return isBusy(); });
    ListView1->setProgramFolder(programFolder_);
    ListView1->setPrompts(prompts_);

    PushButton1 = button(this, "PushButton1", "Add Word File(s)", TwipsRect(120, 3250, 3840, 405));
    PushButton4 = button(this, "PushButton4", "Add All Word File(s) In Folder",
                         TwipsRect(4080, 3250, 3840, 405));
    PushButton6 = button(this, "PushButton6", "Clear List", TwipsRect(120, 3760, 3840, 405));
    PushButton2 =
        button(this, "PushButton2", "Load Sample/Example Files", TwipsRect(4080, 3760, 3840, 405));

    Frame3 = place<QGroupBox>(this, "Frame3", TwipsRect(120, 4215, 7800, 1815));
    Frame3->setTitle(QStringLiteral("Save Option"));
    Option1 = place<OptionButton>(Frame3, "Option1", TwipsRect(240, 300, 3615, 255));
    Option1->setText(QStringLiteral("Save results to this folder:"));
    Frame4 = place<QGroupBox>(Frame3, "Frame4", TwipsRect(480, 510, 6840, 810));
    Text1 = place<QLineEdit>(Frame4, "Text1", TwipsRect(240, 300, 5670, 345));
    PushButton7 = button(Frame4, "PushButton7", "...", TwipsRect(6000, 300, 600, 345));
    Option2 = place<OptionButton>(Frame3, "Option2", TwipsRect(240, 1410, 3615, 255));
    Option2->setText(QStringLiteral("Save results in folder of original file"));
    // Qt's auto-exclusivity is off; the click handlers below and setOptionValue uncheck the other
    // button themselves.
    for (OptionButton* option : {Option1, Option2}) {
        option->setAutoExclusive(false);
        // A caption wider than its box at this font runs on to the right, where the frame
        // leaves room, instead of being cut.
        option->resize(std::max(option->width(), option->sizeHint().width()), option->height());
    }
    Option1->setChecked(true);

    PushButton3 = button(this, "PushButton3", "Start Converting", TwipsRect(120, 6150, 7800, 405));
    ProgressBar1 = place<CaptionProgressBar>(this, "ProgressBar1", TwipsRect(120, 6670, 7800, 405));
    progress_ = std::make_unique<ProgressBarDisplay>(ProgressBar1);

    // The other option is unchecked before Option_Click, so the settings it writes and Frame4's
    // state match the pair as it now stands.
    connect(Option1, &QAbstractButton::clicked, this, [this] {
        Option2->setChecked(false);
        Option_Click();
    });
    connect(Option2, &QAbstractButton::clicked, this, [this] {
        Option1->setChecked(false);
        Option_Click();
    });
    // textChanged also fires for text set by code, as Form_Load and the folder browser do, so each
    // change is stored.
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
}

void Form1::setTabOrder() {
    // ListView1 0, buttons 1 to 6 in their tab positions, then the frame's controls.
    const QList<QWidget*> order = {ListView1,   PushButton1, PushButton4, PushButton6,
                                   PushButton2, PushButton3, PushButton5, Text1,
                                   PushButton7, Option1,     Option2};
    // Each widget is chained to the next, giving the Tab order of the list; the progress bar never
    // takes focus.
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);
}

void Form1::watchPointer() {
    setMouseTracking(true);
    for (QWidget* w : std::initializer_list<QWidget*>{PushButton1, PushButton2, PushButton3,
                                                      PushButton4, PushButton5, PushButton6,
                                                      PushButton7, Frame3, Frame4, Text1}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
        // Each move is handled where it happens; passed on to the frame or window underneath
        // it would undo a button's hand.
        w->setAttribute(Qt::WA_NoMousePropagation);
    }
    // Moves over these have no rule of their own and must not reach the frame or window.
    for (QWidget* w : std::initializer_list<QWidget*>{Option1, Option2, ProgressBar1}) {
        w->setMouseTracking(true);
        w->setAttribute(Qt::WA_NoMousePropagation);
    }
    // Moves over the list arrive as the view's signal, not through the filter; outside a run they
    // reset the pointer.
    connect(ListView1, &FileListView::pointerMovedOverList, this, [this] {
        if (!isBusy()) setPointerMode(pointer::kDefault);
    });
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // While busy the hourglass is kept; otherwise a push button shows the custom hand and the
    // frames or text box the default.
    if (event->type() == QEvent::MouseMove && !isBusy()) {
        const bool overButton = qobject_cast<QPushButton*>(watched) != nullptr;
        setPointerMode(overButton ? pointer::kCustom : pointer::kDefault);
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    if (!isBusy()) setPointerMode(pointer::kDefault);
    QWidget::mouseMoveEvent(event);
}

// pointerMode_ is stored first, so isBusy() follows the mode even for values that fall to the
// default case.
void Form1::setPointerMode(int mode) {
    pointerMode_ = mode;
    switch (mode) {
        case pointer::kHourglass:
            setCursor(Qt::WaitCursor);
            break;
        case pointer::kCustom:
            // Without the picture the custom mode shows the default pointer.
            if (handPointer_)
                setCursor(*handPointer_);
            else
                unsetCursor();
            break;
        case pointer::kArrow:
            setCursor(Qt::ArrowCursor);
            break;
        default:
            unsetCursor();
            break;
    }
}

bool Form1::isBusy() const {
    return pointerMode_ == pointer::kHourglass;
}

QString Form1::outputFolderText() {
    return Text1->text();
}
bool Form1::option1() {
    return Option1->isChecked();
}
bool Form1::option2() {
    return Option2->isChecked();
}

void Form1::setOption1Value(bool value) {
    setOptionValue(Option1, Option2, value);
}
void Form1::setOption2Value(bool value) {
    setOptionValue(Option2, Option1, value);
}

// Nothing happens when the button already has the value. Example: setOption1Value(true) with only
// Option2 checked checks Option1, unchecks Option2 and runs Option_Click; setOption1Value(false)
// only unchecks Option1.
void Form1::setOptionValue(OptionButton* button, OptionButton* other, bool value) {
    if (button->isChecked() == value) return;
    button->setChecked(value);
    if (!value) return;
    other->setChecked(false);
    Option_Click();
}

void Form1::reportUntrapped(const RuntimeError& error) {
    // These handlers have no numbered steps; the box names the failure and the program goes on.
    prompts_->messageBox({error.description(), Buttons::Ok, Icon::Exclamation, kErrorCaption});
}

// The close is always accepted, then the onClose hook runs if set.
void Form1::closeEvent(QCloseEvent* event) {
    event->accept();
    if (onClose) onClose();
}

}  // namespace qn
