#pragma once
// The user's folders a command-line run needs before it starts: a home for the settings and
// LibreOffice's private folder, a temporary folder for pdf2djvu, and the cache folder that holds
// the private folder. Each check names the real cause when one cannot be used.

#include <QString>

namespace qn::cli {

// Why a file cannot be made in `folder` (the system's words), or empty when one can.
QString WhyFolderIsNotWritable(const QString& folder);

// Without HOME and the XDG folders that stand for it, the settings would be looked for under
// "/": why the run cannot start, or empty.
QString HomeProblem();

// An unusable TMPDIR (missing, not a folder, not writable) is replaced by /tmp for this run and
// its children, with `warning` saying so. Why no temporary folder is usable, or empty.
QString PrepareTemporaryFolder(QString* warning);

// The folder the word-processor server makes LibreOffice's private folder in
// ($XDG_CACHE_HOME/quennivar, or ~/.cache/quennivar).
QString PrivateFolderBase();

// Why the private folder cannot be made there, or empty.
QString CacheProblem();

}  // namespace qn::cli
