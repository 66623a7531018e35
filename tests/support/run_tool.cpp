/*
 * Starts a tool from QN_PROGRAM_DIR with stdin already closed and waits for it. A run that does
 * not end in time is killed and returns a default ToolResult. Otherwise the result holds the exit
 * code and decoded output.
 */
#include "run_tool.h"

#include <QProcess>

namespace qn::test {

ToolResult RunTool(const QString& name, const QStringList& arguments, int timeoutMs,
                   const QProcessEnvironment& environment) {
    QProcess process;
    // An empty environment means the child inherits this process's own.
    if (!environment.isEmpty()) process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QN_PROGRAM_DIR "/") + name, arguments);
    // Closing stdin gives a tool that reads it end-of-file at once instead of a wait until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace qn::test
