/*
 * Converts between QString and rtl::OUString by copying their UTF-16 code units, and turns a
 * system path into an osl file URL, giving an empty string on failure.
 */
#include "uno_strings.h"

#include <osl/file.hxx>

namespace qn::server {

rtl::OUString toOU(const QString& s) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size());
}

QString toQ(const rtl::OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

QString fileUrl(const QString& path) {
    rtl::OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(toOU(path), url) != osl::FileBase::E_None)
        return {};
    return toQ(url);
}

}  // namespace qn::server
