#pragma once
// Names for the files of ours that stand beside a user's files only for a while: the
// intermediate PDF and a result being written.

#include <QString>

namespace qn {

// A hidden name of our own in `folder` that does not exist yet: ".quennivar-<random><suffix>".
// Short, so that every legal result name still works beside it.
QString HiddenTemporaryPath(const QString& folder, const QString& suffix);

}  // namespace qn
