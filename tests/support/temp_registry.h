#pragma once
// A fresh user for one test: points this process's registry (and that of any child it starts)
// at a new file in a temporary folder, and its runtime folder (XDG_RUNTIME_DIR, where live
// word-processor instances are listed) at an empty one; restores both afterwards.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace qn::test {

class TempRegistry {
  public:
    TempRegistry();
    ~TempRegistry();
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    // The registry file; it does not exist until the first write.
    QString path() const;
    QString folder() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
    bool hadPrevious_;
    QByteArray previous_;
    bool hadRuntime_;
    QByteArray previousRuntime_;
};

}  // namespace qn::test
