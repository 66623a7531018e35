// The typed automation value: its conversions, equality and wire tags.
#include "platform/automation_value.h"

#include <cmath>
#include <limits>

namespace qn {

namespace {

// Throws err::overflow() for NaN, infinity or a rounded value outside [low, high]. For example,
// for Int16, 32767.4 rounds to 32767 and passes, while 32767.5 rounds to 32768 and throws.
double checkedInteger(double value, double low, double high) {
    const double rounded = std::nearbyint(value);  // round half to even, as the runtime does
    if (!std::isfinite(rounded) || rounded < low || rounded > high) throw err::overflow();
    return rounded;
}

}  // namespace

Variant Variant::objectId(qint64 id) {
    Variant v;
    v.type_ = Type::Object;
    v.objectId_ = id;
    return v;
}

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

double Variant::toDouble() const {
    switch (type_) {
        case Type::Empty:
            return 0;
        case Type::Bool:
            // True reads as -1, not 1, so toInt16() and toInt32() of True also give -1.
            return number_ != 0 ? -1 : 0;
        case Type::Int16:
        case Type::Int32:
        case Type::Double:
            return number_;
        default:
            throw err::typeMismatch();
    }
}

QString Variant::toString() const {
    switch (type_) {
        case Type::Empty:
            return QString();
        case Type::Bool:
            return number_ != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Int16:
        case Type::Int32:
            // Int16 and Int32 values are whole numbers in number_, so the cast prints no fraction:
            // 42 gives "42".
            return QString::number(static_cast<qint64>(number_));
        case Type::Double:
            // Uses 15 significant digits in %g form, so 0.1 prints as "0.1" rather than its binary
            // expansion, and 1e20 prints as "1e+20".
            return QString::number(number_, 'g', 15);
        case Type::String:
            return text_;
        case Type::Object:
            break;
    }
    // An Object leaves the switch and lands here, as does any value outside the enum.
    throw err::typeMismatch();
}

qint64 Variant::objectId() const {
    return type_ == Type::Object ? objectId_ : -1;
}

bool Variant::operator==(const Variant& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::Empty:
            return true;
        case Type::String:
            return text_ == other.text_;
        case Type::Object:
            // An id-only object from objectId() has a null target, so it never equals a
            // Dispatch-backed value with the same id.
            return objectId_ == other.objectId_ && target_ == other.target_;
        default:
            // The types already match here, so Int16 5 and Int32 5 are unequal even though their
            // number_ values agree.
            return number_ == other.number_;
    }
}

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
    // Reached only for a Type value outside the enumerators.
    return "empty";
}

}  // namespace qn
