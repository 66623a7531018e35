// "Add Word File(s)" through Qt's own file dialog: the texts of its file-type box, the files each
// type lists, and a file without a dot in its name picked under "All Files".

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/widgets/qt_prompts.h"
#include "filelist/add_word_files.h"
#include "form1_fixture.h"

namespace qn::test {
namespace {

// The names the dialog lists in its folder, sorted.
QStringList listedNames(QFileDialog& dialog) {
    QStringList names;
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model()) return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

struct ShownDialog {
    bool found = false;
    QStringList types;          // the file-type box's entries
    QString firstType;          // the entry chosen when it opened
    QStringList underFirst;     // the files listed then
    QStringList underAllFiles;  // the files listed once the user chose "All Files (*.*)"
};

// Looks at the next file dialog in `folder`, chooses the second file type as a user does, then
// picks `pick`.
void answerNextDialog(ShownDialog& shown, const QString& folder, const QString& pick,
                      const QStringList& wordFiles, const QStringList& allFiles) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=, &shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (!types) return dialog->reject();
        shown.found = true;
        for (int i = 0; i < types->count(); ++i) shown.types << types->itemText(i);
        shown.firstType = types->currentText();
        dialog->setDirectory(folder);
        // The folder is read in the background: wait (bounded) for what it should list.
        (void)QTest::qWaitFor([&] { return listedNames(*dialog) == wordFiles; }, 5000);
        shown.underFirst = listedNames(*dialog);
        types->setCurrentIndex(1);
        Q_EMIT types->activated(1);
        (void)QTest::qWaitFor([&] { return listedNames(*dialog) == allFiles; }, 5000);
        shown.underAllFiles = listedNames(*dialog);
        // The user types the name and presses "Open".
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!name || !buttons || !buttons->button(QDialogButtonBox::Open)) return dialog->reject();
        name->setText(pick);
        buttons->button(QDialogButtonBox::Open)->click();
        // Refused (the button disabled): the dialog must not stay open, the test would hang.
        if (dialog->isVisible()) dialog->reject();
    });
    timer->start(10);
}

TEST(OpenFilesDialog, ShowsEachTypeOnceAndAllFilesListsNamesWithoutADot) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList wordFiles{"a.doc", "b.docx", "c.dot"};
    QStringList allFiles = wordFiles + QStringList{"Makefile", "README", "notes.txt"};
    allFiles.sort();
    for (const QString& name : allFiles) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QtPrompts prompts;
    MemoryFileList list;
    ShownDialog shown;
    answerNextDialog(shown, folder.path(), QStringLiteral("README"), wordFiles, allFiles);
    AddWordFiles(prompts, list);

    ASSERT_TRUE(shown.found) << "Qt's own dialog, with its file-type box";
    EXPECT_EQ(shown.types, (QStringList{"Word Documents (*.do*)", "All Files (*.*)"}));
    EXPECT_EQ(shown.firstType, "Word Documents (*.do*)");
    EXPECT_EQ(shown.underFirst, wordFiles);
    EXPECT_EQ(shown.underAllFiles, allFiles);
    EXPECT_EQ(ItemTexts(list), QStringList{folder.filePath("README")});
}

}  // namespace
}  // namespace qn::test
