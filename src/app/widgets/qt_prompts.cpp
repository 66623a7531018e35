/*
 * Turns the program's prompt requests into Qt dialogs parented to the owner window. Stored CR and
 * CR LF texts become LF, and filter strings in the "label|patterns" form become Qt name filters.
 * Each dialog runs its own loop through exec(). A refused dialog yields an empty list or an empty
 * string, and any Yes/No result other than Yes yields No.
 */
#include "app/widgets/qt_prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include "base/app_title.h"

namespace qn {

namespace {
// An empty caption falls back to the shared product title from AppTitle().
QString captionOr(const QString& caption) {
    return caption.isEmpty() ? AppTitle() : caption;
}
}  // namespace

QString DisplayText(const QString& stored) {
    QString text = stored;
    // CR LF is replaced first; replacing the lone CR first would turn each CR LF into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QStringList DialogNameFilters(const QString& filter) {
    // Static, so the pattern is built once; any run of semicolons and whitespace splits patterns,
    // so "*.doc; *.docx" gives two.
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts pair up as label, then patterns; the i + 1 bound drops an unpaired trailing label, so
    // "A|*.a|B" yields only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(separators, Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        filters << parts[i] + " (" + patterns.join(u' ') + ")";
    }
    return filters;
}

Answer QtPrompts::messageBox(const MessageBoxRequest& request) {
    QMessageBox box(owner_);
    box.setWindowTitle(captionOr(request.caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(request.text));
    if (!request.details.isEmpty()) box.setDetailedText(DisplayText(request.details));
    // Only Exclamation gets an icon; every other requested icon shows none.
    box.setIcon(request.icon == Icon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    if (request.buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // ApplicationModal blocks input to every window of the program, not just the owner.
    box.setWindowModality(Qt::ApplicationModal);
    const int result = box.exec();
    // Any result other than Yes counts as No.
    if (request.buttons == Buttons::YesNo)
        return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
    return Answer::Ok;
}

QStringList QtPrompts::openFiles(const OpenFilesRequest& request) {
    QFileDialog dialog(owner_, captionOr(request.title), request.initialFolder);
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Set before the filters: it decides the texts the file-type box is filled with.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = DialogNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1; zero or an index past the list leaves the dialog's own choice
        // of filter.
        const int index = request.filterIndex - 1;
        if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString QtPrompts::pickFolder(const QString& title, const QString& startFolder) {
    QFileDialog dialog(owner_, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // A start folder that is gone leaves the dialog at its own first folder.
    if (!startFolder.isEmpty() && QDir(startFolder).exists()) dialog.setDirectory(startFolder);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    // An empty selection or a chosen path that is not a folder gives an empty string; cleanPath
    // drops trailing slashes and resolves . and .. parts.
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir()) return {};
    return QDir::cleanPath(chosen.first());
}

QString QtPrompts::inputBox(const QString& prompt, const QString& title,
                            const QString& defaultText) {
    bool accepted = false;
    const QString text = QInputDialog::getText(owner_, captionOr(title), DisplayText(prompt),
                                               QLineEdit::Normal, defaultText, &accepted);
    // Cancel yields an empty string whatever the field held, so the caller cannot tell it from
    // accepted empty input.
    return accepted ? text : QString();
}

}  // namespace qn
