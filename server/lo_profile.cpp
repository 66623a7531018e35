/*
 * Writes the settings of the private LibreOffice profile. The user subfolder is made under the
 * given profile folder, and registrymodifications.xcu is written into it with the fixed items
 * below, each fusing one value into soffice's configuration.
 */
#include "lo_profile.h"

#include <QDir>
#include <QFile>

namespace qn::server {

namespace {

// Settings of our private profile: no macros, no links to untrusted places, no lock files.
const char kRegistryModifications[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseLocking" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

}  // namespace

void WriteLibreOfficeProfile(const QString& profileDir) {
    // mkpath makes every missing folder on the way and does nothing when the folder already
    // exists.
    QDir().mkpath(profileDir + QStringLiteral("/user"));
    QFile xcu(profileDir + QStringLiteral("/user/registrymodifications.xcu"));
    // WriteOnly truncates a file already there, so these settings replace it whole; when the file
    // cannot be opened nothing is written and the call still returns normally.
    if (xcu.open(QIODevice::WriteOnly)) xcu.write(kRegistryModifications);
}

}  // namespace qn::server
