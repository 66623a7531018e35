#pragma once
// The typed automation value that calls take and return: empty, a boolean, a 16- or 32-bit
// integer, a double, a text or an object. Values are typed so that an Integer and a Long stay
// distinct on the wire.

#include <QString>
#include <memory>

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
    // Dispatch (dispatch.cpp).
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

}  // namespace qn
