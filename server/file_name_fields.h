#pragma once
// A sandboxed LibreOffice opens a copy of the document in the server's private folder, so its
// file-name fields (Word's FILENAME, with or without \p) would show that copy's path. They are
// set to show the document's own path and name instead, fixed so printing keeps them.

#include <com/sun/star/lang/XComponent.hpp>

#include <QString>

namespace qn::server {

// Sets every file-name field of `document` to what it shows for a document at `path`: the path
// with the name, the folder, the name with or without its extension. Runs on soffice's main
// thread; throws what LibreOffice throws.
void ShowOwnFileName(const css::uno::Reference<css::lang::XComponent>& document,
                     const QString& path);

}  // namespace qn::server
