// A run of quennivar-convert leaves nothing once it has exited, whatever ended its document: the
// server's call bound on a LibreOffice that stopped answering, the program's call bound on a
// server that did not answer, a LibreOffice that crashed, a stop of the run. At once after the exit
// there is no private folder in the cache, nothing of ours in TMPDIR or the shared /tmp, and no
// entry in the running-object table. LibreOffice is the real one, run by a small script that
// freezes (SIGSTOP) or kills it once the document has been handed to it, and says so in a file.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/printer_list.h"
#include "process_probe.h"
#include "stored_zip.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

// The server's bound on a call to LibreOffice; the program's on a call to the server (shorter than
// the server's, so the server itself overruns); a crash of LibreOffice; a stop of the run.
enum class Ending { CallBound, ClientBound, Crash, Stop };

struct Case {
    Ending ending;
    const char* name;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// soffice, frozen or killed with the signal `signal` once a document is in the private folder
// for it (a sandboxed one opens a copy there) or it has one open.
QByteArray officeScript(const char* signal) {
    return QByteArray(
               "#!/bin/sh\n"
               "/usr/lib/libreoffice/program/soffice.bin \"$@\" &\n"
               "office=$!\n"
               "while kill -0 $office 2>/dev/null; do\n"
               "  if [ -n \"$(ls \"$TMPDIR/../documents\" 2>/dev/null)\" ] ||\n"
               "     ls -l /proc/$office/fd 2>/dev/null | grep -q '\\.docx$'; then\n"
               "    sleep 0.5; kill -") +
           signal +
           " $office; break\n"
           "  fi\n"
           "  sleep 0.02\n"
           "done\n"
           "wait $office\n";
}

// A docx long enough that LibreOffice is still loading it when it is frozen or killed.
bool writeLongDocument(const QString& path) {
    QByteArray body;
    for (int i = 0; i < 20000; ++i)
        body += "<w:p><w:r><w:t>Paragraph " + QByteArray::number(i) +
                " of a document that takes LibreOffice a while to lay out.</w:t></w:r></w:p>";
    return test::WriteStoredDocx(path, body);
}

// Whether a soffice under the run `run` (under its server, in its sandbox) is frozen.
bool officeFrozen(pid_t run) {
    for (pid_t server : test::ChildrenOf(run)) {
        const pid_t office = test::OfficeOf(server);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(office));
        if (office > 0 && stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            if (text.mid(text.lastIndexOf(')') + 2, 1) == "T") return true;
        }
    }
    return false;
}

// What is in `folder`, as one line.
std::string entriesOf(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(u' ')
        .toStdString();
}

// Links in /tmp into `folder` (a sandboxed soffice's pipe was once reached by one). Sockets of
// an unsandboxed soffice cannot be told from other runs' by their names.
QStringList linksInTmpInto(const QString& folder) {
    QStringList found;
    for (const QFileInfo& entry :
         QDir(QStringLiteral("/tmp")).entryInfoList({QStringLiteral("OSL_PIPE_*")}, QDir::System))
        if (entry.isSymLink() && entry.symLinkTarget().startsWith(folder + QLatin1Char('/')))
            found << entry.filePath();
    return found;
}

class ConvertRunLeftoversTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        test::RegisterWordServer();
        AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));
        for (const char* sub : {"cache", "tmp", "runtime", "in", "out"})
            ASSERT_TRUE(QDir(dir_.path()).mkdir(QString::fromLatin1(sub)));
        ASSERT_TRUE(writeLongDocument(path("in/frozen.docx")));
        QFile script(path("office.sh"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(officeScript(GetParam().ending == Ending::Crash ? "KILL" : "STOP"));
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        env.insert(QStringLiteral("QN_SOFFICE"), path("office.sh"));
        if (GetParam().ending == Ending::CallBound)
            env.insert(QStringLiteral("QN_WORDSERVER_CALL_TIMEOUT_MS"), QStringLiteral("3000"));
        if (GetParam().ending == Ending::ClientBound)
            env.insert(QStringLiteral("QN_CALL_TIMEOUT_MS"), QStringLiteral("12000"));
        return env;
    }

    test::TempRegistry registry_;
    QTemporaryDir dir_;
};

TEST_P(ConvertRunLeftoversTest, NothingIsLeftOnceTheRunHasExited) {
    QProcess run;
    run.setProcessEnvironment(environment());
    run.start(QStringLiteral(QN_PROGRAM_DIR "/quennivar-convert"),
              {QStringLiteral("--output-folder"), path("out"), path("in/frozen.docx")});
    ASSERT_TRUE(run.waitForStarted(10000));
    if (GetParam().ending == Ending::Stop) {
        const QDeadlineTimer deadline(120000);
        const pid_t pid = static_cast<pid_t>(run.processId());
        while (!officeFrozen(pid) && !deadline.hasExpired()) QThread::msleep(100);
        ASSERT_TRUE(officeFrozen(pid)) << "LibreOffice was never frozen";
        ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
    }
    ASSERT_TRUE(run.waitForFinished(180000)) << "the run did not end";
    const QString said =
        QString::fromLocal8Bit(run.readAllStandardOutput() + run.readAllStandardError());
    EXPECT_NE(run.exitCode(), 0) << said.toStdString();
    if (GetParam().ending != Ending::Stop) {
        EXPECT_TRUE(said.contains(QStringLiteral("FAILED ") + path("in/frozen.docx")))
            << said.toStdString();
    }

    // At once: nothing waits for a later run to sweep it.
    EXPECT_EQ(entriesOf(path("cache/quennivar")), "") << said.toStdString();
    EXPECT_EQ(entriesOf(path("tmp")), "");
    EXPECT_EQ(entriesOf(path("runtime/quennivar/rot")), "");
    EXPECT_EQ(entriesOf(path("out")), "");
    EXPECT_EQ(linksInTmpInto(dir_.path()).join(u' ').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Endings, ConvertRunLeftoversTest,
                         ::testing::Values(Case{Ending::CallBound, "CallBound"},
                                           Case{Ending::ClientBound, "ClientBound"},
                                           Case{Ending::Crash, "Crash"},
                                           Case{Ending::Stop, "Stop"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qn
