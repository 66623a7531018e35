#pragma once
// Runs one of our command-line tools from the program folder and collects what it said.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qn::test {

struct ToolResult {
    int exitCode = -1;  // -1 when it crashed or did not end in time
    QString out;
    QString err;
};

// `environment`, when given, replaces the inherited one.
ToolResult RunTool(const QString& name, const QStringList& arguments, int timeoutMs = 60000,
                   const QProcessEnvironment& environment = {});

}  // namespace qn::test
