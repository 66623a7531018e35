/* Quennivar skin: a Qt style sheet for the main window.
   Calm slate and teal. The window, option buttons and frames keep the button-face colour
   that the program gives them; this sheet dresses the controls on top of it. */

QPushButton {
    color: #1f2a37;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fbfcfd, stop: 1 #e7edf0);
    border: 1px solid #a9b8c1;
    border-radius: 4px;
    padding: 1px 6px;
}
QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f2fafa, stop: 1 #d9eeef);
    border-color: #2e868c;
}
QPushButton:pressed {
    background-color: #cbe5e7;
    border-color: #246b70;
}
QPushButton:focus {
    border: 1px solid #2e868c;
}
QPushButton:disabled {
    color: #8d9aa4;
    background-color: #eef1f3;
    border-color: #c9d2d8;
}
QPushButton#PushButton3 {
    color: #ffffff;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #3a9aa0, stop: 1 #2e868c);
    border-color: #246b70;
}
QPushButton#PushButton3:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #43a6ac, stop: 1 #348f95);
}
QPushButton#PushButton3:pressed {
    background-color: #246b70;
}

QTreeView {
    color: #1f2a37;
    background-color: #ffffff;
    border: 1px solid #a9b8c1;
    border-radius: 3px;
    selection-background-color: #2e868c;
    selection-color: #ffffff;
}
QHeaderView::section {
    color: #1f2a37;
    background-color: #e7edf0;
    border: none;
    border-right: 1px solid #c9d2d8;
    border-bottom: 1px solid #a9b8c1;
    padding: 2px 4px;
}

QLineEdit {
    color: #1f2a37;
    background-color: #ffffff;
    border: 1px solid #a9b8c1;
    border-radius: 3px;
    padding: 0px 4px;
    selection-background-color: #2e868c;
}
QLineEdit:focus {
    border-color: #2e868c;
}
QLineEdit:disabled {
    color: #8d9aa4;
    background-color: #eef1f3;
    border-color: #c9d2d8;
}

QGroupBox {
    border: 1px solid #b6c4cc;
    border-radius: 5px;
}
QGroupBox#Frame4 {
    margin-top: 3px;
}
QGroupBox::title {
    subcontrol-origin: border;
    subcontrol-position: top left;
    left: 8px;
    top: -1px;
    padding: 0px 4px;
    color: #246b70;
}
QRadioButton {
    color: #1f2a37;
}
QRadioButton:disabled {
    color: #8d9aa4;
}

QProgressBar {
    color: #1f2a37;
    background-color: #ffffff;
    border: 1px solid #a9b8c1;
    border-radius: 4px;
    text-align: center;
}
QProgressBar::chunk {
    background-color: #8fd0d3;
    border-radius: 3px;
}

QToolTip {
    color: #1f2a37;
    background-color: #fdfdf6;
    border: 1px solid #a9b8c1;
}
