#pragma once
// Qt strings to UNO strings and back, and a local path as LibreOffice's file URL.

#include <rtl/ustring.hxx>

#include <QString>

namespace qn::server {

rtl::OUString toOU(const QString& s);
QString toQ(const rtl::OUString& s);
// The file:// URL of `path`, or empty when it cannot be written as one.
QString fileUrl(const QString& path);

}  // namespace qn::server
