/*
 * Splits a Windows-style command line into arguments, and quotes single arguments so that the
 * splitter gives them back exactly. SplitCommandLine reads the text once, tracking the quote state
 * with a counter. QuoteCommandLineArgument is its inverse and relies on the same rule that
 * backslashes escape only when they stand before a quote.
 */
#include "platform/command_line.h"

namespace qn {

namespace {
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
}  // namespace

QStringList SplitCommandLine(const QString& commandLine) {
    QStringList arguments;
    const qsizetype size = commandLine.size();
    qsizetype i = 0;
    while (i < size && IsBlank(commandLine[i])) ++i;
    while (i < size) {
        QString argument;
        // Within a run of quotes this counts up. At 3 it emits a literal quote and resets, so from
        // outside, four quotes count 1, 2, 3 (emit), 1: one literal quote, and the argument is
        // still inside a group.
        int quotes = 0;  // 1 while inside a quoted group
        while (i < size && !(quotes == 0 && IsBlank(commandLine[i]))) {
            const QChar c = commandLine[i];
            if (c == u'\\') {
                qsizetype run = 0;
                while (i < size && commandLine[i] == u'\\') ++run, ++i;
                if (i < size && commandLine[i] == u'"') {
                    // Two backslashes then a quote give one backslash, and i stays on the quote,
                    // so the quote-group branch below handles it. Three backslashes then a quote
                    // give one backslash and a literal quote.
                    argument.append(QString(run / 2, u'\\'));
                    if (run % 2 == 1) {
                        argument.append(u'"');
                        ++i;
                        // Quotes right after an escaped one still count towards the run rule.
                        while (i < size && commandLine[i] == u'"') {
                            if (++quotes == 3) argument.append(u'"'), quotes = 0;
                            ++i;
                        }
                        if (quotes == 2) quotes = 0;
                    }
                } else {
                    // No quote follows, so every backslash is kept: a\\b stays a\\b.
                    argument.append(QString(run, u'\\'));
                }
                continue;
            }
            if (c == u'"') {
                ++quotes;
                ++i;
                while (i < size && commandLine[i] == u'"') {
                    if (++quotes == 3) argument.append(u'"'), quotes = 0;
                    ++i;
                }
                if (quotes == 2) quotes = 0;
                continue;
            }
            argument.append(c);
            ++i;
        }
        // An argument made only of an empty group, as in "", is still added as an empty string.
        // Trailing blanks are skipped below, so they add no argument.
        arguments.append(argument);
        while (i < size && IsBlank(commandLine[i])) ++i;
    }
    return arguments;
}

QString QuoteCommandLineArgument(const QString& argument) {
    QString quoted(u'"');
    qsizetype backslashes = 0;
    for (QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Doubles the n backslashes before a quote and adds one more to escape it, giving
            // 2n+1.
            quoted.append(QString(backslashes * 2 + 1, u'\\'));
        } else {
            quoted.append(QString(backslashes, u'\\'));
        }
        backslashes = 0;
        quoted.append(c);
    }
    quoted.append(QString(backslashes * 2, u'\\'));
    quoted.append(u'"');
    return quoted;
}

}  // namespace qn
