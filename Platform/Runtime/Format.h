// One string formatter for the whole system: printf-style conversions plus %@ for objects and
// positional places (%1$@, %2$d). Arguments are typed, so a wrong argument never reads garbage.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Platform {

// Objects that print themselves with %@ implement this.
class Describable {
public:
    virtual ~Describable() = default;
    virtual QString description() const = 0;
};

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Double, String, Pointer, Null };

    FormatArg() : m_kind(Kind::Null) {}
    FormatArg(std::nullptr_t) : m_kind(Kind::Null) {}
    FormatArg(bool v) : m_kind(Kind::Signed), m_int(v ? 1 : 0) {}
    FormatArg(char v) : m_kind(Kind::Signed), m_int(static_cast<unsigned char>(v)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T v) : m_kind(Kind::Signed), m_int(static_cast<int64_t>(v)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>, int> = 0>
    FormatArg(T v) : m_kind(Kind::Unsigned), m_uint(static_cast<uint64_t>(v)) {}
    template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(float v) : m_kind(Kind::Double), m_double(v) {}
    FormatArg(const char* s) : m_kind(s ? Kind::String : Kind::Null), m_string(s ? QString::fromUtf8(s) : QString()) {}
    FormatArg(const std::string& s) : m_kind(Kind::String), m_string(QString::fromStdString(s)) {}
    FormatArg(std::string_view s) : m_kind(Kind::String), m_string(QString::fromUtf8(s.data(), qsizetype(s.size()))) {}
    FormatArg(const QString& s) : m_kind(s.isNull() ? Kind::Null : Kind::String), m_string(s) {}
    FormatArg(const QByteArray& s) : m_kind(Kind::String), m_string(QString::fromUtf8(s)) {}
    FormatArg(const QVariant& v);
    FormatArg(const Describable& d) : m_kind(Kind::String), m_string(d.description()) {}
    FormatArg(const Describable* d) : m_kind(d ? Kind::String : Kind::Null), m_string(d ? d->description() : QString()) {}
    FormatArg(const void* p) : m_kind(p ? Kind::Pointer : Kind::Null), m_uint(reinterpret_cast<uintptr_t>(p)) {}

    Kind kind() const { return m_kind; }
    int64_t asSigned() const;
    uint64_t asUnsigned() const;
    double asDouble() const;
    QString asString() const; // what %@ and %s print

private:
    Kind m_kind;
    int64_t m_int = 0;
    uint64_t m_uint = 0;
    double m_double = 0;
    QString m_string;
};

using FormatArgList = std::vector<FormatArg>;

// Formats with an argument list. Conversions without a length modifier are 32 bits wide,
// as in the 32-bit program the formats were written for; "ll", "q", "j" and "z" are 64 bits.
// A place without an argument prints as "(null)" for strings and 0 for numbers.
QString formatString(const QString& format, const FormatArgList& args);

template <typename... Args>
QString stringWithFormat(const QString& format, const Args&... args)
{
    return formatString(format, FormatArgList{FormatArg(args)...});
}

} // namespace Platform
