/*
 * Builds the --version text by joining adjacent literals, so QUENNIVAR_VERSION must expand to a
 * string literal at compile time; only the program name is joined at run time.
 */
#include "base/version_text.h"

namespace qn {

QString VersionText(const QString& program) {
    return program +
           QStringLiteral(" " QUENNIVAR_VERSION
                          "\n"
                          "Copyright (C) 2026 the Quennivar developers\n"
                          "License GPLv3+: GNU GPL version 3 or later "
                          "<https://gnu.org/licenses/gpl.html>\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace qn
