// A record written into a sequential archive as one typed value: its type description (the
// record's name and one letter per field: i I Q d c) and then its fields in the order of the
// description, each with the archive's tag for its letter. The field types are checked against
// the description when the code is compiled, and the description against the archive when read,
// so a record that changes shape can never be read as the old one.
#pragma once

#include "Runtime/Exception.h"
#include "Runtime/SequentialArchive.h"

#include <QString>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace DVDTypedRecord {

template <class T>
constexpr char letterOf()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return 'i';
    else if constexpr (std::is_same_v<T, uint32_t>)
        return 'I';
    else if constexpr (std::is_same_v<T, uint64_t>)
        return 'Q';
    else if constexpr (std::is_same_v<T, double>)
        return 'd';
    else if constexpr (std::is_same_v<T, bool>)
        return 'c';
    else
        static_assert(sizeof(T) == 0, "field type without a letter");
}

// The letters between '=' and '}' of "{name=letters}".
constexpr std::string_view lettersOf(std::string_view description)
{
    const size_t eq = description.find('=');
    return description.substr(eq + 1, description.size() - eq - 2);
}

template <class... F>
constexpr bool matches(std::string_view description)
{
    constexpr char letters[] = {letterOf<F>()..., '\0'};
    return lettersOf(description) == std::string_view(letters, sizeof...(F));
}

inline void encodeField(Platform::SequentialArchiver& coder, int32_t v) { coder.encodeInt(v); }
inline void encodeField(Platform::SequentialArchiver& coder, uint32_t v) { coder.encodeUnsignedInt(v); }
inline void encodeField(Platform::SequentialArchiver& coder, uint64_t v) { coder.encodeUnsignedLongLong(v); }
inline void encodeField(Platform::SequentialArchiver& coder, double v) { coder.encodeDouble(v); }
inline void encodeField(Platform::SequentialArchiver& coder, bool v) { coder.encodeChar(int8_t(v ? 1 : 0)); }

inline void decodeField(Platform::SequentialUnarchiver& coder, int32_t& v) { v = coder.decodeInt(); }
inline void decodeField(Platform::SequentialUnarchiver& coder, uint32_t& v) { v = coder.decodeUnsignedInt(); }
inline void decodeField(Platform::SequentialUnarchiver& coder, uint64_t& v) { v = coder.decodeUnsignedLongLong(); }
inline void decodeField(Platform::SequentialUnarchiver& coder, double& v) { v = coder.decodeDouble(); }
inline void decodeField(Platform::SequentialUnarchiver& coder, bool& v) { v = coder.decodeChar() != 0; }

// The description travels as the record's first value.
template <class... F>
void encode(Platform::SequentialArchiver& coder, std::string_view description, const F&... fields)
{
    coder.encodeString(QString::fromLatin1(description.data(), qsizetype(description.size())));
    (encodeField(coder, fields), ...);
}

// Throws Platform::Exception (an inconsistent archive) when the archive holds another record.
template <class... F>
void decode(Platform::SequentialUnarchiver& coder, std::string_view description, F&... fields)
{
    const QString found = coder.decodeString();
    if (found != QString::fromLatin1(description.data(), qsizetype(description.size())))
        throw Platform::Exception(Platform::kInconsistentArchiveException,
                                  QStringLiteral("archived record %1 where %2 was expected")
                                      .arg(found, QString::fromLatin1(description.data(), qsizetype(description.size()))));
    (decodeField(coder, fields), ...);
}

} // namespace DVDTypedRecord
