/*
 * Converts Variant values between types, encodes requests, responses and values as JSON, and
 * frames each message with a length prefix on a file descriptor. A sender turns Variants into JSON
 * with EncodeVariant, EncodeRequest and EncodeResponse, then frames them with Frame and
 * WriteMessage. A receiver takes whole payloads from ReadMessage or MessageReader and rebuilds
 * them with DecodeRequest and DecodeResponse. A conversion that cannot hold a value throws the
 * runtime's overflow or type-mismatch error, while a decoder returns nullopt with a reason.
 * Payloads larger than kMaxMessageSize are refused both when writing and when reading.
 */
#include "platform/automation_protocol.h"

#include "platform/runtime_error.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <limits>

namespace qn {

namespace {

// Rounds to the nearest whole number, halves to even under the default rounding mode: 2.5 gives 2,
// 3.5 gives 4 and -2.5 gives -2. The range check runs after rounding, so 32767.6 becomes 32768 and
// overflows qint16. NaN and infinities are not finite and also throw overflow.
double checkedInteger(double value, double low, double high) {
    const double rounded = std::nearbyint(value);  // round half to even, as the runtime does
    if (!std::isfinite(rounded) || rounded < low || rounded > high) throw err::overflow();
    return rounded;
}

}  // namespace

// Sets only the type and the id, and leaves every other member at its default; DecodeVariant
// builds every decoded object reference this way.
Variant Variant::objectId(qint64 id) {
    Variant v;
    v.type_ = Type::Object;
    v.objectId_ = id;
    return v;
}

// Any nonzero number is true, so 1, -1 and 0.5 all give true, and Empty gives false. A String or
// an Object throws type mismatch; text is never parsed into a truth value.
bool Variant::toBool() const {
    switch (type_) {
        case Type::Empty:
            return false;
        case Type::Bool:
        case Type::Int16:
        case Type::Int32:
        case Type::Double:
            return number_ != 0;
        default:
            throw err::typeMismatch();
    }
}

template <typename Integer>
Integer Variant::toInteger() const {
    return static_cast<Integer>(checkedInteger(toDouble(), std::numeric_limits<Integer>::min(),
                                               std::numeric_limits<Integer>::max()));
}

qint16 Variant::toInt16() const {
    return toInteger<qint16>();
}
qint32 Variant::toInt32() const {
    return toInteger<qint32>();
}

// Every numeric kind keeps its value in number_ as a double, so Int16 and Int32 come back exactly.
// True maps to -1, not 1. A String or an Object throws instead of converting.
double Variant::toDouble() const {
    switch (type_) {
        case Type::Empty:
            return 0;
        case Type::Bool:
            return number_ != 0 ? -1 : 0;
        case Type::Int16:
        case Type::Int32:
        case Type::Double:
            return number_;
        default:
            throw err::typeMismatch();
    }
}

// Integers go through qint64 so they print with no decimal point. A Double keeps up to 15
// significant digits in 'g' form, so 0.1 prints as "0.1" and 1e20 as "1e+20". Empty gives a null
// QString. An Object breaks out of the switch and throws type mismatch.
QString Variant::toString() const {
    switch (type_) {
        case Type::Empty:
            return QString();
        case Type::Bool:
            return number_ != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Int16:
        case Type::Int32:
            return QString::number(static_cast<qint64>(number_));
        case Type::Double:
            return QString::number(number_, 'g', 15);
        case Type::String:
            return text_;
        case Type::Object:
            break;
    }
    throw err::typeMismatch();
}

// Any other type gives -1, which is outside the 0 to 2^53-1 range that DecodeVariant accepts for
// an object id.
qint64 Variant::objectId() const {
    return type_ == Type::Object ? objectId_ : -1;
}

// Types must match exactly, so an Int16 of 5, an Int32 of 5 and a Double of 5 are all unequal to
// each other. Objects need both the id and target_ to match. Numeric kinds compare number_, so a
// NaN Double never equals itself.
bool Variant::operator==(const Variant& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::Empty:
            return true;
        case Type::String:
            return text_ == other.text_;
        case Type::Object:
            return objectId_ == other.objectId_ && target_ == other.target_;
        default:
            return number_ == other.number_;
    }
}

// These strings are the "t" tags that DecodeVariant matches, so a tag changed here must change
// there as well. The return after the switch covers a value outside the enum.
const char* Variant::typeTag(Type type) {
    switch (type) {
        case Type::Empty:
            return "empty";
        case Type::Bool:
            return "bool";
        case Type::Int16:
            return "i2";
        case Type::Int32:
            return "i4";
        case Type::Double:
            return "r8";
        case Type::String:
            return "str";
        case Type::Object:
            return "obj";
    }
    return "empty";
}

namespace wire {

// The result defaults to Empty, and EncodeResponse still writes it as {"t":"empty"}.
Response Response::success(qint64 id, Variant result) {
    Response r;
    r.id = id;
    r.ok = true;
    r.result = std::move(result);
    return r;
}

// Sets only id, ok, number and description; every other field keeps its default.
Response Response::failure(qint64 id, int number, QString description) {
    Response r;
    r.id = id;
    r.ok = false;
    r.number = number;
    r.description = std::move(description);
    return r;
}

// The "t" tag comes from typeTag, and "v" is written for every type except Empty. An Int16 is
// widened through toInt32 without loss, so only the tag tells i2 from i4 on the wire. An Object
// writes its numeric id, not the object itself.
QJsonObject EncodeVariant(const Variant& value) {
    QJsonObject json{{"t", QLatin1String(Variant::typeTag(value.type()))}};
    switch (value.type()) {
        case Variant::Type::Empty:
            break;
        case Variant::Type::Bool:
            json["v"] = value.toBool();
            break;
        case Variant::Type::Int16:
        case Variant::Type::Int32:
            json["v"] = value.toInt32();
            break;
        case Variant::Type::Double:
            json["v"] = value.toDouble();
            break;
        case Variant::Type::String:
            json["v"] = value.toString();
            break;
        case Variant::Type::Object:
            json["v"] = value.objectId();
            break;
    }
    return json;
}

namespace {

// An integral JSON number within [low, high].
std::optional<qint64> integerIn(const QJsonValue& v, double low, double high) {
    // JSON has one kind of number, so a fraction or an out-of-range value is rejected here rather
    // than truncated. With the qint16 range, 3.5 and 40000 both give nullopt, while -32768 is
    // accepted.
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < low || d > high) return std::nullopt;
    return static_cast<qint64>(d);
}

// Above this limit a double skips integers, so 2^53+1 would read back as 2^53; ids and object ids
// are therefore held to this limit.
constexpr double kMaxSafeInteger = 9007199254740991.0;  // 2^53 - 1: exact in a JSON number

}  // namespace

// Tags are compared exactly and are case-sensitive. A missing or non-string "t" matches no tag and
// gives nullopt. "empty" needs no "v" and ignores one that is present. "r8" accepts any JSON
// number with no range check.
std::optional<Variant> DecodeVariant(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    const QString tag = o.value("t").toString();
    const QJsonValue v = o.value("v");
    if (tag == "empty") return Variant();
    if (tag == "bool") {
        if (!v.isBool()) return std::nullopt;
        return Variant(v.toBool());
    }
    if (tag == "i2") {
        auto n =
            integerIn(v, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
        if (!n) return std::nullopt;
        return Variant(static_cast<qint16>(*n));
    }
    if (tag == "i4") {
        auto n =
            integerIn(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        if (!n) return std::nullopt;
        return Variant(static_cast<qint32>(*n));
    }
    if (tag == "r8") {
        if (!v.isDouble()) return std::nullopt;
        return Variant(v.toDouble());
    }
    if (tag == "str") {
        if (!v.isString()) return std::nullopt;
        return Variant(v.toString());
    }
    if (tag == "obj") {
        auto n = integerIn(v, 0, kMaxSafeInteger);
        if (!n) return std::nullopt;
        return Variant::objectId(*n);
    }
    return std::nullopt;
}

// All six fields are always written, even a zero obj, an empty name and empty arrays. Each named
// argument goes out as a two-element array holding the name and the value.
QByteArray EncodeRequest(const Request& request) {
    QJsonArray args;
    for (const Variant& a : request.args) args.append(EncodeVariant(a));
    QJsonArray named;
    for (const NamedArg& n : request.named)
        named.append(QJsonArray{n.name, EncodeVariant(n.value)});
    const QJsonObject json{{"id", request.id},     {"op", request.op}, {"obj", request.obj},
                           {"name", request.name}, {"args", args},     {"named", named}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// A success always carries "result". A failure carries only "number" and "description".
QByteArray EncodeResponse(const Response& response) {
    QJsonObject json{{"id", response.id}, {"ok", response.ok}};
    if (response.ok) {
        json["result"] = EncodeVariant(response.result);
    } else {
        json["number"] = response.number;
        json["description"] = response.description;
    }
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

namespace {

// Malformed bytes and valid JSON that is not an object, such as an array, both end here. In the
// second case the parse error is NoError, so the text after the colon reports no error.
std::optional<QJsonObject> parseObject(const QByteArray& bytes, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error) *error = QStringLiteral("not a JSON object: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    return doc.object();
}

template <typename T>
std::optional<T> fail(QString* error, const QString& why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

// Fields are checked in order, and the first bad one ends decoding with its reason. id and op are
// required. obj, name, args and named are optional and default to 0, empty and empty lists. One
// undecodable argument rejects the whole request.
std::optional<Request> DecodeRequest(const QByteArray& json, QString* error) {
    const auto o = parseObject(json, error);
    if (!o) return std::nullopt;
    Request r;
    const auto id = integerIn(o->value("id"), 0, kMaxSafeInteger);
    if (!id) return fail<Request>(error, "bad id");
    r.id = *id;
    if (!o->value("op").isString()) return fail<Request>(error, "bad op");
    r.op = o->value("op").toString();
    if (o->contains("obj")) {
        const auto obj = integerIn(o->value("obj"), 0, kMaxSafeInteger);
        if (!obj) return fail<Request>(error, "bad obj");
        r.obj = *obj;
    }
    if (o->contains("name")) {
        if (!o->value("name").isString()) return fail<Request>(error, "bad name");
        r.name = o->value("name").toString();
    }
    if (o->contains("args")) {
        if (!o->value("args").isArray()) return fail<Request>(error, "bad args");
        for (const QJsonValue& a : o->value("args").toArray()) {
            auto v = DecodeVariant(a);
            if (!v) return fail<Request>(error, "bad argument value");
            r.args.append(*v);
        }
    }
    if (o->contains("named")) {
        if (!o->value("named").isArray()) return fail<Request>(error, "bad named");
        for (const QJsonValue& pair : o->value("named").toArray()) {
            // A non-array element turns into an empty array here, so it fails the size check as
            // "bad named argument".
            const QJsonArray p = pair.toArray();
            if (p.size() != 2 || !p.at(0).isString())
                return fail<Request>(error, "bad named argument");
            auto v = DecodeVariant(p.at(1));
            if (!v) return fail<Request>(error, "bad named argument value");
            r.named.append({p.at(0).toString(), *v});
        }
    }
    return r;
}

// A success without "result" decodes as Empty. A failure needs a number within qint32 and a string
// description, or it is rejected as "bad error fields".
std::optional<Response> DecodeResponse(const QByteArray& json, QString* error) {
    const auto o = parseObject(json, error);
    if (!o) return std::nullopt;
    Response r;
    const auto id = integerIn(o->value("id"), 0, kMaxSafeInteger);
    if (!id) return fail<Response>(error, "bad id");
    r.id = *id;
    if (!o->value("ok").isBool()) return fail<Response>(error, "bad ok");
    r.ok = o->value("ok").toBool();
    if (r.ok) {
        if (o->contains("result")) {
            auto v = DecodeVariant(o->value("result"));
            if (!v) return fail<Response>(error, "bad result");
            r.result = *v;
        }
    } else {
        const auto number = integerIn(o->value("number"), std::numeric_limits<qint32>::min(),
                                      std::numeric_limits<qint32>::max());
        if (!number || !o->value("description").isString())
            return fail<Response>(error, "bad error fields");
        r.number = static_cast<int>(*number);
        r.description = o->value("description").toString();
    }
    return r;
}

// --- Framing ---

QByteArray Frame(const QByteArray& payload) {
    // A 5-byte payload gets the prefix 00 00 00 05. The cast to 32 bits is exact because
    // WriteMessage refuses any payload above 16 MiB.
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), out.data());
    out.append(payload);
    return out;
}

namespace {

// Writes all of `bytes`; a socket gets MSG_NOSIGNAL so a vanished peer is an error, not a signal.
bool writeAll(int fd, const char* data, qsizetype size, int timeoutMs) {
    // With a negative timeout there is no deadline; remainingTime() then returns -1, which poll()
    // treats as waiting forever.
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    bool socket = true;
    while (size > 0) {
        // send() is tried first. The first ENOTSOCK, as on a pipe, switches to write() for the
        // rest of the call, and the same pass retries at once with write().
        ssize_t n = socket ? ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL) : -1;
        if (socket && n < 0 && errno == ENOTSOCK) socket = false;
        if (!socket) n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            // The deadline is checked only when the fd would block. A poll() that times out
            // returns 0 and loops back; the next EAGAIN then finds the deadline expired and
            // returns false.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (deadline.hasExpired()) return false;
                pollfd p{fd, POLLOUT, 0};
                const qint64 left = deadline.remainingTime();
                if (::poll(&p, 1, left < 0 ? -1 : static_cast<int>(left)) < 0 && errno != EINTR)
                    return false;
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Reaching end of file before size bytes counts as failure, so a peer closing mid-message never
// yields a short message. On a non-blocking fd it waits in poll() with no time bound.
bool readExactly(int fd, char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, static_cast<size_t>(size));
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

bool WriteMessage(int fd, const QByteArray& payload, int timeoutMs) {
    if (payload.size() > kMaxMessageSize) return false;
    const QByteArray framed = Frame(payload);
    return writeAll(fd, framed.constData(), framed.size(), timeoutMs);
}

// The length is checked before the buffer is allocated, so a bad prefix cannot make it reserve up
// to 4 GiB. Exactly 16 MiB is accepted; one byte more is refused.
std::optional<QByteArray> ReadMessage(int fd) {
    char prefix[4];
    if (!readExactly(fd, prefix, 4)) return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(prefix);
    if (size > static_cast<quint32>(kMaxMessageSize)) return std::nullopt;
    QByteArray payload(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!readExactly(fd, payload.data(), payload.size())) return std::nullopt;
    return payload;
}

void MessageReader::append(const char* data, qsizetype size) {
    buffer_.append(data, size);
}

// Makes one read() of at most 64 KiB per call. A caller drains a non-blocking fd by calling until
// WouldBlock. After each Data it should call takeMessage until nullopt, since one chunk can hold
// several messages or only part of one.
MessageReader::Status MessageReader::readFrom(int fd) {
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            append(chunk, n);
            return Status::Data;
        }
        if (n == 0) return Status::Closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Status::WouldBlock;
        return Status::Failed;
    }
}

// With fewer than 4 bytes buffered, the length is not yet known.
std::optional<QByteArray> MessageReader::takeMessage() {
    if (failed_ || buffer_.size() < 4) return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(buffer_.constData());
    // Once a length is too large, later message boundaries can no longer be found, so the buffer
    // is dropped and the failed state stays set.
    if (size > static_cast<quint32>(kMaxMessageSize)) {
        failed_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    // Waits for the whole payload: with a prefix of 10 and only 7 bytes after it, nothing is taken
    // yet. The subtraction cannot go negative because at least 4 bytes are known to be present.
    if (buffer_.size() - 4 < static_cast<qsizetype>(size)) return std::nullopt;
    QByteArray payload = buffer_.mid(4, size);
    buffer_.remove(0, 4 + static_cast<qsizetype>(size));
    return payload;
}

}  // namespace wire
}  // namespace qn
