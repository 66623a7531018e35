#pragma once
// Names for the files of ours that stand beside a user's files only for a while: the
// intermediate PDF and a result being written. Each carries its owner's mark beside it
// (".quennivar-<tag>.lock"), held while the owner lives, because others write the file itself
// (the printer moves the PDF in, pdf2djvu writes the DjVu): a later run that uses the folder
// removes what a killed run left, and never a file a live run is making.

#include <QString>
#include <memory>

namespace qn {

class LivenessMark;

// A hidden name of our own in `folder` that does not exist yet: ".quennivar-<random><suffix>".
// Short, so that every legal result name still works beside it.
QString HiddenTemporaryPath(const QString& folder, const QString& suffix);

// A hidden name as above, with its owner's mark. The file, if still there, goes with this object,
// then the mark. Where no mark can be made (a folder we cannot write in) the name still serves,
// and the write itself reports why it fails.
class HiddenTemporary {
  public:
    HiddenTemporary(const QString& folder, const QString& suffix);
    ~HiddenTemporary();
    HiddenTemporary(const HiddenTemporary&) = delete;
    HiddenTemporary& operator=(const HiddenTemporary&) = delete;

    const QString& path() const { return path_; }

  private:
    QString path_;
    std::unique_ptr<LivenessMark> mark_;
};

// Removes the hidden temporary files in `folder` whose owners have ended, with their marks.
void SweepHiddenTemporaries(const QString& folder);

}  // namespace qn
