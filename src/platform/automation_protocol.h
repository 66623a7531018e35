#pragma once
// The automation wire protocol shared by the client and the word-processor server.
//
// Each message is a 4-byte big-endian length followed by a compact UTF-8 JSON object.
// Request:  {"id":N,"op":"create|get|put|call|release|attach","obj":OBJ,"name":"Member",
//            "args":[V...],"named":[["Name",V],...]}
// Response: {"id":N,"ok":true,"result":V} or {"id":N,"ok":false,"number":INT,"description":"..."}
// Value V:  {"t":"empty"} | {"t":"bool","v":b} | {"t":"i2","v":n} | {"t":"i4","v":n} |
//           {"t":"r8","v":x} | {"t":"str","v":"s"} | {"t":"obj","v":OBJ_ID}
// Values are typed so that an Integer and a Long stay distinct on the wire.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/runtime_error.h"

namespace qn {

class Dispatch;
class DispatchTarget;

// A typed automation value. An object is either a bare id (as decoded from the wire, or as the
// server hands it out) or a live client-side Dispatch.
class Variant {
  public:
    enum class Type { Empty, Bool, Int16, Int32, Double, String, Object };

    Variant() = default;
    Variant(bool value) : type_(Type::Bool), number_(value ? 1 : 0) {}
    Variant(qint16 value) : type_(Type::Int16), number_(value) {}
    Variant(qint32 value) : type_(Type::Int32), number_(value) {}
    Variant(double value) : type_(Type::Double), number_(value) {}
    Variant(QString value) : type_(Type::String), text_(std::move(value)) {}
    // Keeps string literals from turning into bool.
    Variant(const char* utf8) : Variant(QString::fromUtf8(utf8)) {}
    // Client side: an object reference held by a Dispatch (defined with Dispatch).
    Variant(const Dispatch& object);

    // Wire and server side: an object by its id within one server connection.
    static Variant objectId(qint64 id);

    Type type() const { return type_; }
    bool isEmpty() const { return type_ == Type::Empty; }
    bool isObject() const { return type_ == Type::Object; }

    // Conversions follow the automation rules loosely: numbers widen, Empty reads as 0 / "" /
    // false; anything else throws qn::RuntimeError 13 "Type mismatch".
    bool toBool() const;
    qint16 toInt16() const;
    qint32 toInt32() const;
    double toDouble() const;
    QString toString() const;

    // The object's id on the wire (-1 for a Dispatch not backed by a server connection).
    qint64 objectId() const;
    // The live object, throwing 424 "Object required" for a non-object value. Defined with
    // Dispatch (automation_client.cpp).
    Dispatch toObject() const;
    const std::shared_ptr<DispatchTarget>& target() const { return target_; }

    // Type and value equal; objects compare by id and target.
    bool operator==(const Variant& other) const;

    static const char* typeTag(Type type);

  private:
    template <typename Integer>
    Integer toInteger() const;

    Type type_ = Type::Empty;
    double number_ = 0;
    QString text_;
    qint64 objectId_ = -1;
    std::shared_ptr<DispatchTarget> target_;

    friend class Dispatch;
};

struct NamedArg {
    QString name;
    Variant value;
    bool operator==(const NamedArg& other) const = default;
};

namespace wire {

constexpr qsizetype kMaxMessageSize = 16 * 1024 * 1024;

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

    static Response success(qint64 id, Variant result = {});
    static Response failure(qint64 id, int number, QString description);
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

// --- Framing over a file descriptor (socket or pipe) ---

// The 4-byte big-endian length prefix followed by the payload.
QByteArray Frame(const QByteArray& payload);

// Writes one whole framed message, retrying on EINTR and short writes; blocks on a blocking fd,
// waits with poll() on a non-blocking one, for at most `timeoutMs` in all (-1: no bound). No
// SIGPIPE on a closed socket. False on any failure, the bound, or an oversized payload.
bool WriteMessage(int fd, const QByteArray& payload, int timeoutMs = -1);

// Reads exactly one message, blocking. nullopt on end of file, error or an oversized length.
// Reads no byte beyond the message, so it may be mixed with MessageReader only before it.
std::optional<QByteArray> ReadMessage(int fd);

// Incremental reader for event-driven use: feed bytes as they arrive, take complete messages.
class MessageReader {
  public:
    enum class Status { Data, WouldBlock, Closed, Failed };

    void append(const char* data, qsizetype size);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }

    // One read() from fd into the buffer: Data when bytes came, WouldBlock on EAGAIN, Closed
    // at end of file, Failed on an error.
    Status readFrom(int fd);

    // The next complete message, if buffered. Once an oversized length is seen the reader is
    // failed and returns nothing more.
    std::optional<QByteArray> takeMessage();
    bool failed() const { return failed_; }

  private:
    QByteArray buffer_;
    bool failed_ = false;
};

}  // namespace wire
}  // namespace qn
