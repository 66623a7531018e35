#pragma once
// Files of ours that must not outlive an early end of the program: intermediate PDFs,
// half-written results and the temporary folders of the programs we run (removed whole). Whoever
// makes such a file lists it here and takes it off once it has been renamed into place or removed;
// ending the program removes what is still listed.

#include <QString>
#include <QTemporaryDir>

namespace qn {

void RemoveAtExit(const QString& path);
void KeepAtExit(const QString& path);
// Removes every listed file. Called when the program ends, after its children are gone.
void RemovePendingFiles();

// A private temporary folder for a program we run ("<temp>/<prefix>-XXXXXX"), removed with this
// object, or when the program ends if that comes first or the removal fails.
class ScratchFolder {
  public:
    explicit ScratchFolder(const QString& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    QString path() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
};

}  // namespace qn
