/*
 * Walks the document's text fields and picks those offering the FileName field service. It reads
 * each one's display format and fixes the field first, then sets its shown text to that format's
 * form of the given path. shownAs maps the format to a QFileInfo part. Fields without the service
 * are skipped, and an unknown format shows the full absolute path.
 */
#include "file_name_fields.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/FilenameDisplayFormat.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>

#include <QFileInfo>

#include "uno_strings.h"

namespace qn::server {

using namespace css;

namespace {

// As LibreOffice words each format for a local file.
QString shownAs(sal_Int16 format, const QString& path) {
    const QFileInfo info(path);
    switch (format) {
        case text::FilenameDisplayFormat::PATH:
            // PATH shows the folder with a trailing slash: /docs/a.doc gives /docs/.
            return info.absolutePath() + QLatin1Char('/');
        case text::FilenameDisplayFormat::NAME:
            // completeBaseName drops only the last suffix: report.v2.docx gives report.v2.
            return info.completeBaseName();
        case text::FilenameDisplayFormat::NAME_AND_EXT:
            return info.fileName();
        default:
            return info.absoluteFilePath();
    }
}

}  // namespace

void ShowOwnFileName(const uno::Reference<lang::XComponent>& document, const QString& path) {
    uno::Reference<text::XTextFieldsSupplier> supplier(document, uno::UNO_QUERY);
    if (!supplier.is()) return;
    uno::Reference<container::XEnumeration> fields = supplier->getTextFields()->createEnumeration();
    while (fields->hasMoreElements()) {
        uno::Reference<lang::XServiceInfo> field(fields->nextElement(), uno::UNO_QUERY);
        if (!field.is() ||
            !field->supportsService(rtl::OUString("com.sun.star.text.textfield.FileName")))
            continue;
        uno::Reference<beans::XPropertySet> properties(field, uno::UNO_QUERY_THROW);
        // If FileFormat cannot be extracted as a short, FULL stays and the whole path is shown.
        sal_Int16 format = text::FilenameDisplayFormat::FULL;
        properties->getPropertyValue(rtl::OUString("FileFormat")) >>= format;
        // Fixed first: a fixed field shows what it is given, and printing does not update it.
        properties->setPropertyValue(rtl::OUString("IsFixed"), uno::Any(true));
        properties->setPropertyValue(rtl::OUString("CurrentPresentation"),
                                     uno::Any(toOU(shownAs(format, path))));
    }
}

}  // namespace qn::server
