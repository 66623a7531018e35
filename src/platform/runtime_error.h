#pragma once
// An error as the program reports it: the runtime's number and its description, and, where it
// failed a document, the failure's kind, which is data and never read back from the text. A
// failure may also name the folder it concerns (where a full disk is) and carry the words of the
// program that failed (LibreOffice's), for a verbose log only.

#include <QString>
#include <exception>

#include "platform/failure_kind.h"

namespace qn {

class RuntimeError : public std::exception {
  public:
    RuntimeError(int number, QString description, FailureKind kind = FailureKind::None,
                 QString details = {})
        : number_(number),
          description_(std::move(description)),
          what_(description_.toUtf8()),
          kind_(kind),
          details_(std::move(details)) {}

    int number() const { return number_; }
    const QString& description() const { return description_; }
    FailureKind kind() const { return kind_; }
    const QString& details() const { return details_; }
    const QString& place() const { return place_; }
    RuntimeError& setPlace(QString place) {
        place_ = std::move(place);
        return *this;
    }
    const char* what() const noexcept override { return what_.constData(); }

  private:
    int number_;
    QString description_;
    QByteArray what_;
    FailureKind kind_;
    QString details_;
    QString place_;
};

namespace err {
constexpr int kInvalidCall = 5;
constexpr int kOverflow = 6;
constexpr int kTypeMismatch = 13;
constexpr int kFileNotFound = 53;
constexpr int kPermissionDenied = 70;
constexpr int kPathNotFound = 76;
constexpr int kOpenDialogBufferTooSmall = 20476;
// Errors defined by an automation object are numbered from this base.
constexpr int kObjectErrorBase = -2147221504;

RuntimeError invalidCall();
RuntimeError overflow();
RuntimeError typeMismatch();
RuntimeError fileNotFound();
RuntimeError permissionDenied();
RuntimeError pathNotFound();
}  // namespace err

}  // namespace qn
