// Automation messages to and from their JSON bytes.
#include "platform/automation_codec.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace qn::wire {

// The result defaults to Empty, which EncodeResponse still writes as {"t":"empty"} rather than
// leaving the key out.
Response Response::success(qint64 id, Variant result) {
    Response r;
    r.id = id;
    r.ok = true;
    r.result = std::move(result);
    return r;
}

// details and place stay empty here. EncodeResponse omits both of them, and it omits kind when
// kind is None.
Response Response::failure(qint64 id, int number, QString description, FailureKind kind) {
    Response r;
    r.id = id;
    r.ok = false;
    r.number = number;
    r.description = std::move(description);
    r.kind = kind;
    return r;
}

// The "t" tag comes from Variant::typeTag, and "v" is added for every type except Empty. An Int16
// goes through toInt32, which widens it without loss, so only the tag keeps i2 apart from i4. An
// Object writes its objectId() number.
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
    // A fraction or an out-of-range number is rejected here rather than truncated. With the qint16
    // range, 3.5 and 40000 both give nullopt, while -32768 gives -32768.
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < low || d > high) return std::nullopt;
    return static_cast<qint64>(d);
}

// Ids and object ids are held to this limit because above it a double skips integers: 2^53+1 would
// read back as 2^53.
constexpr double kMaxSafeInteger = 9007199254740991.0;  // 2^53 - 1: exact in a JSON number

}  // namespace

// Tags are compared exactly and are case-sensitive. A missing or non-string "t" matches no tag and
// falls through to nullopt.
std::optional<Variant> DecodeVariant(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    const QString tag = o.value("t").toString();
    const QJsonValue v = o.value("v");
    // This case needs no "v" and ignores one that is present.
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
    // Any JSON number is accepted with no range check, so an integral 5 sent as r8 stays a Double,
    // not an integer.
    if (tag == "r8") {
        if (!v.isDouble()) return std::nullopt;
        return Variant(v.toDouble());
    }
    if (tag == "str") {
        if (!v.isString()) return std::nullopt;
        return Variant(v.toString());
    }
    // Object ids are whole numbers from 0 up to kMaxSafeInteger. Variant::objectId(qint64) builds
    // an Object variant with only its id set.
    if (tag == "obj") {
        auto n = integerIn(v, 0, kMaxSafeInteger);
        if (!n) return std::nullopt;
        return Variant::objectId(*n);
    }
    return std::nullopt;
}

// Every field is written, even a zero obj, an empty name and empty arrays. Each named argument
// goes out as a two-element array holding the name and then the value.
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

// A success carries only "result". A failure carries number and description, and adds kind,
// details and place only when they hold something, so a None kind or an empty string leaves no
// key.
QByteArray EncodeResponse(const Response& response) {
    QJsonObject json{{"id", response.id}, {"ok", response.ok}};
    if (response.ok) {
        json["result"] = EncodeVariant(response.result);
    } else {
        json["number"] = response.number;
        json["description"] = response.description;
        if (response.kind != FailureKind::None) json["kind"] = FailureKindToken(response.kind);
        if (!response.details.isEmpty()) json["details"] = response.details;
        if (!response.place.isEmpty()) json["place"] = response.place;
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

// Lets each decoder set the reason and return an empty optional of its own type in a single
// statement.
template <typename T>
std::optional<T> fail(QString* error, const QString& why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

// Fields are checked in order, and the first bad one ends decoding with its reason. id and op are
// required. obj, name, args and named are optional and keep 0, empty and empty lists when absent.
// One bad argument rejects the whole request.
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
            // A non-array element becomes an empty array here, so it fails the size check as "bad
            // named argument".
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

// id and ok are required. A success without "result" decodes as Empty. A failure needs a number
// within qint32 and a string description. kind, details and place may be absent, but each must be
// a string when present.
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
        if (o->contains("kind")) {
            if (!o->value("kind").isString()) return fail<Response>(error, "bad kind");
            // A kind this side does not know still failed the document: it is not lost.
            r.kind = FailureKindFromToken(o->value("kind").toString()).value_or(FailureKind::Other);
        }
        // Walks the two optional string fields as name and destination pointer, so both get the
        // same presence and type check. A present non-string value fails with "bad details" or
        // "bad place".
        for (auto [name, field] : {std::pair{"details", &r.details}, {"place", &r.place}}) {
            if (!o->contains(QLatin1String(name))) continue;
            if (!o->value(QLatin1String(name)).isString())
                return fail<Response>(error, QStringLiteral("bad %1").arg(QLatin1String(name)));
            *field = o->value(QLatin1String(name)).toString();
        }
    }
    return r;
}

}  // namespace qn::wire
