#pragma once
// Files of ours that must not outlive an early end of the program: intermediate PDFs,
// half-written results and the temporary folders of the programs we run (removed whole). Whoever
// makes such a file lists it here and takes it off once it has been renamed into place or removed;
// ending the program removes what is still listed.

#include <QString>
#include <memory>

namespace qn {

class LivenessMark;

// Owners' marks go last, after the files they guard.
enum class ExitRemoval { First, Last };

void RemoveAtExit(const QString& path, ExitRemoval when = ExitRemoval::First);
void KeepAtExit(const QString& path);
// Removes every listed file. Called when the program ends, after its children are gone.
void RemovePendingFiles();

// A private temporary folder for a program we run ("<temp>/<prefix>-XXXXXX"), removed with this
// object, or when the program ends if that comes first or the removal fails. Its owner's mark
// ("<temp>/<prefix>-XXXXXX.lock") lies beside it, so a later run removes it when its owner was
// killed. The path is empty when no folder could be made.
class ScratchFolder {
  public:
    explicit ScratchFolder(const QString& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    QString path() const { return path_; }

  private:
    QString path_;
    std::unique_ptr<LivenessMark> mark_;
};

// Removes the scratch folders of ours in the temporary folder whose owners have ended.
void SweepScratchFolders();

}  // namespace qn
