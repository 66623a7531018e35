#pragma once
// The automation messages and their encoding: each message is a compact UTF-8 JSON object.
// Request:  {"id":N,"op":"create|get|put|call|release|attach","obj":OBJ,"name":"Member",
//            "args":[V...],"named":[["Name",V],...]}
// Response: {"id":N,"ok":true,"result":V} or
//           {"id":N,"ok":false,"number":INT,"description":"...","kind":"password-protected"}
//           ("kind" only for a failure of a document, as FailureKindToken gives it)
// Value V:  {"t":"empty"} | {"t":"bool","v":b} | {"t":"i2","v":n} | {"t":"i4","v":n} |
//           {"t":"r8","v":x} | {"t":"str","v":"s"} | {"t":"obj","v":OBJ_ID}

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "platform/automation_value.h"
#include "platform/failure_kind.h"

namespace qn::wire {

struct Request {
    qint64 id = 0;
    QString op;  // create, get, put, call, release, attach
    qint64 obj = 0;
    QString name;  // "" is the default property
    QList<Variant> args;
    QList<NamedArg> named;
};

struct Response {
    qint64 id = 0;
    bool ok = true;
    Variant result;
    int number = 0;
    QString description;
    FailureKind kind = FailureKind::None;
    QString details;  // the failing program's own words, for a verbose log
    QString place;    // the folder the failure concerns, where its kind needs one

    static Response success(qint64 id, Variant result = {});
    static Response failure(qint64 id, int number, QString description,
                            FailureKind kind = FailureKind::None);
};

// Values: Dispatch-backed objects encode as their objectId().
QJsonObject EncodeVariant(const Variant& value);
// nullopt for an unknown tag, a missing value, or a number out of the tag's range.
std::optional<Variant> DecodeVariant(const QJsonValue& json);

QByteArray EncodeRequest(const Request& request);
QByteArray EncodeResponse(const Response& response);
// nullopt for malformed JSON or fields of the wrong type; `error` says what was wrong.
std::optional<Request> DecodeRequest(const QByteArray& json, QString* error = nullptr);
std::optional<Response> DecodeResponse(const QByteArray& json, QString* error = nullptr);

}  // namespace qn::wire
