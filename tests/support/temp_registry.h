#pragma once
// Points this process's registry (and that of any child it starts) at a fresh file in a
// temporary folder for the lifetime of the object, then restores the previous setting.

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
};

}  // namespace qn::test
