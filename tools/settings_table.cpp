/*
 * Holds the fixed table of settings a user may change and the check each new value goes through.
 * Settings builds the table once, on its first call, so the desktop default is looked up then.
 * FindSetting and every other caller take entries from that same table, so the pointers it returns
 * last as long as the program. CheckValue turns a typed value into the text to store, normalised
 * by the setting's kind, or gives a refusal message in its place.
 */
#include "settings_table.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "fs/desktop_folder.h"

namespace qn::settings {

namespace {

// The window's own default; a machine with neither a desktop nor a home folder has none.
QString defaultOutputFolder() {
    // SpecialFolderPath can throw; the empty default then makes `get` print an empty line for an
    // unset OutputFolder.
    try {
        return SpecialFolderPath();
    } catch (const std::exception&) {
        return QString();
    }
}

}  // namespace

const std::vector<Setting>& Settings() {
    // Entries follow Setting's field order: name, stored key, kind, choices, default value,
    // default meaning, description. An entry with a default meaning leaves its default value
    // empty, and OutputFolder is stored under a key other than its name.
    static const std::vector<Setting> table = {
        {"OutputFolder",
         "Location",
         ValueKind::Folder,
         {},
         defaultOutputFolder(),
         {},
         "the folder the window writes its DjVu files to (the window's output folder)"},
        {"ConverterTimeout",
         "ConverterTimeout",
         ValueKind::PositiveNumber,
         {},
         "1800",
         {},
         "seconds one pdf2djvu conversion may take before the document fails as timed out"},
        {"RenderTimeout",
         "RenderTimeout",
         ValueKind::PositiveNumber,
         {},
         {},
         "fit the document: 120 s and 120 s per MB, at most 6 hours",
         "seconds LibreOffice may take to open a document, and again to write its PDF"},
        {"RenderMemoryLimit",
         "RenderMemoryLimit",
         ValueKind::PositiveNumber,
         {},
         {},
         "half the memory shared among the renders at once, at least 1024 MB",
         "MB of memory each LibreOffice may use"},
        {"PrintLockTimeout",
         "PrintLockTimeout",
         ValueKind::PositiveNumber,
         {},
         "300",
         {},
         "seconds the window's run waits for the printer while another run of yours prints"},
        {"Sandbox",
         "Sandbox",
         ValueKind::Choice,
         {"required"},
         {},
         "a sandbox where LibreOffice can run in one",
         "required: refuse to convert where LibreOffice cannot run in its sandbox"},
        {"ErrorBoxes",
         "ErrorBoxes",
         ValueKind::Choice,
         {"each", "summary"},
         "each",
         {},
         "each: a box for each failed document; summary: the window's run goes on, one box at the "
         "end"},
        {"ReportFile",
         "ReportFile",
         ValueKind::FilePath,
         {},
         {},
         "no report",
         "a file the window's runs write their report to (the TSV of quennivar-convert --report)"},
    };
    return table;
}

// The first entry whose name matches ignoring case wins, so "convertertimeout" finds
// ConverterTimeout; no match gives nullptr.
const Setting* FindSetting(const QString& name) {
    for (const Setting& setting : Settings())
        if (setting.name.compare(name, Qt::CaseInsensitive) == 0) return &setting;
    return nullptr;
}

Checked CheckValue(const Setting& setting, const QString& value, const QString& workingFolder) {
    // Only numbers and choices use the trimmed text, so " 60 " is stored as "60"; paths keep the
    // value exactly as typed, and refusals quote it unchanged.
    const QString text = value.trimmed();
    switch (setting.kind) {
        case ValueKind::PositiveNumber: {
            bool ok = false;
            // toInt fails on "1.5", "abc" or a number beyond int's range; "0" and "-5" parse but
            // are refused below. The number is written back out, so "007" is stored as "7".
            const int number = text.toInt(&ok);
            if (!ok || number <= 0)
                return {std::nullopt,
                        QStringLiteral("%1 takes a whole number above 0, not \"%2\"; unset it "
                                       "for the default")
                            .arg(setting.name, value)};
            return {QString::number(number), {}};
        }
        case ValueKind::Folder: {
            // Only a truly empty value is caught here; a value of spaces goes on to the folder
            // test.
            if (value.isEmpty())
                return {std::nullopt, QStringLiteral("%1 takes a folder").arg(setting.name)};
            // A relative value is taken from workingFolder and an absolute one stands alone: with
            // /home/u as the working folder, "out/../docs" is stored as /home/u/docs after
            // cleanPath.
            const QFileInfo folder(QDir(workingFolder), value);
            if (!folder.isDir())
                return {std::nullopt, QStringLiteral("%1 takes an existing folder; \"%2\" is not "
                                                     "one")
                                          .arg(setting.name, folder.absoluteFilePath())};
            return {QDir::cleanPath(folder.absoluteFilePath()), {}};
        }
        case ValueKind::FilePath: {
            if (value.isEmpty())
                return {std::nullopt, QStringLiteral("%1 takes a file name").arg(setting.name)};
            const QFileInfo file(QDir(workingFolder), value);
            if (file.isDir())
                return {std::nullopt, QStringLiteral("%1 takes a file, and \"%2\" is a folder")
                                          .arg(setting.name, file.absoluteFilePath())};
            // The file itself need not exist yet, but the folder it would sit in must.
            if (!QFileInfo(file.absolutePath()).isDir())
                return {std::nullopt, QStringLiteral("%1: the folder \"%2\" does not exist")
                                          .arg(setting.name, file.absolutePath())};
            return {QDir::cleanPath(file.absoluteFilePath()), {}};
        }
        // The table's own spelling is stored, so "SUMMARY" is stored as "summary".
        case ValueKind::Choice:
            for (const QString& choice : setting.choices)
                if (choice.compare(text, Qt::CaseInsensitive) == 0) return {choice, {}};
            return {std::nullopt, QStringLiteral("%1 takes %2, not \"%3\"")
                                      .arg(setting.name, setting.choices.join(" or "), value)};
    }
    return {std::nullopt, {}};
}

}  // namespace qn::settings
