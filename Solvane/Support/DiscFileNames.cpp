#include "Support/DiscFileNames.h"

#include "Support/LException.h"

#include <QString>
#include <algorithm>
#include <cstdio>

namespace {

struct MangleLimits {
    uint32_t namePart;
    uint32_t whole;
    bool trailingDotIsExtension;
};

bool LimitsForKey(const std::u16string& key, MangleLimits& limits)
{
    if (key == u"ISO1")
        limits = {8, 12, true};
    else if (key == u"ISO2")
        limits = {31, 31, true};
    else if (key == u"JOLIET")
        limits = {64, 64, true};
    else if (key == u"UDF")
        limits = {255, 255, true};
    else if (key == u"ZVPLUS")
        limits = {255, 255, false};
    else
        return false;
    return true;
}

std::u16string ToU16(const ZVLUniStr255& b) { return std::u16string(b.unicode, b.length); }

QString ToQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

std::u16string FromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// The ISO level-1 table: 0 for a dropped code unit, else the character written.
char16_t ISOLevelOneChar(char16_t c)
{
    if (c >= 127)
        return 0;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_')
        return c;
    if (c >= 'a' && c <= 'z')
        return char16_t(c - 'a' + 'A');
    if (c == '-')
        return '_';
    return 0;
}

// Where the extension of n units starts (index of its "."), or -1. Only a lone trailing "." counts
// when trailingDot is set.
int FindExtension(const char16_t* u, int n, bool trailingDot)
{
    if (n < 2)
        return -1;
    int k = n - 1;
    if (u[k] == '.')
        return trailingDot ? k : -1;
    for (int i = 0;; ++i) {
        char16_t c = u[k - i];
        if (c < 0x21 || c > 0x7E)
            return -1;
        if (i == k - 1 || i == 25)
            return -1;
        if (u[k - i - 1] == '.')
            return k - i - 1;
    }
}

// The composed (NFC) form of at most the first 255 code units.
std::u16string Composed(const std::u16string& name)
{
    return FromQString(ToQString(name.substr(0, 255)).normalized(QString::NormalizationForm_C));
}

} // namespace

// ---- UniqueNameGenerator ----

UniqueNameGenerator::UniqueNameGenerator(const std::u16string& key) : mKey(key) {}

UniqueNameGenerator::~UniqueNameGenerator() = default;

void UniqueNameGenerator::Reset() { mTakenNames = std::make_unique<std::set<std::u16string>>(); }

void InitStringConversion() {}

void UniqueNameGenerator::CFStringToZVLUniStr255(const std::u16string& name, ZVLUniStr255& buffer, int mode)
{
    std::u16string units = name.substr(0, 255);
    if (mode == 2 || mode == 3) {
        units = FromQString(ToQString(units).normalized(QString::NormalizationForm_D));
        // The decomposed name must fit the converter's 510 bytes.
        if (units.size() > 255)
            throw LException(kParamErr);
    }
    buffer.length = uint16_t(units.size());
    std::copy(units.begin(), units.end(), buffer.unicode);
}

bool UniqueNameGenerator::ExtractExtension(ZVLUniStr255& buffer, ZVLUniStr255& extension, bool trailingDotIsExtension)
{
    extension.length = 0;
    int at = FindExtension(buffer.unicode, buffer.length, trailingDotIsExtension);
    if (at < 0)
        return false;
    extension.length = uint16_t(buffer.length - at);
    std::copy(buffer.unicode + at, buffer.unicode + buffer.length, extension.unicode);
    buffer.length = uint16_t(at);
    return true;
}

void UniqueNameGenerator::RemapBadNames(ZVLUniStr255& buffer)
{
    bool bad = buffer.length == 0 || (buffer.length == 1 && buffer.unicode[0] == '.') ||
               (buffer.length == 2 && buffer.unicode[0] == '.' && buffer.unicode[1] == '.');
    if (bad) {
        buffer.length = 1;
        buffer.unicode[0] = '_';
    }
}

void UniqueNameGenerator::AppendMangleCode(ZVLUniStr255& buffer, uint32_t number, uint32_t longestNamePart,
                                           uint32_t longestWhole, bool trailingDotIsExtension)
{
    char code[16];
    int codeLength = std::snprintf(code, sizeof code, "_%03lu", (unsigned long)number);
    ZVLUniStr255 extension;
    ExtractExtension(buffer, extension, trailingDotIsExtension);
    uint32_t e = extension.length;
    uint32_t room = longestNamePart + e <= longestWhole ? longestNamePart : (longestWhole > e ? longestWhole - e : 0);
    if (room < uint32_t(codeLength))
        throw LException(kParamErr);
    if (buffer.length + uint32_t(codeLength) > room)
        buffer.length = uint16_t(room - codeLength);
    for (int i = 0; i < codeLength && buffer.length < 255; ++i)
        buffer.unicode[buffer.length++] = char16_t(code[i]);
    for (uint32_t i = 0; i < e && buffer.length < 255; ++i)
        buffer.unicode[buffer.length++] = extension.unicode[i];
}

std::u16string UniqueNameGenerator::MangleName(const std::u16string& name, const std::u16string& key, uint32_t number)
{
    MangleLimits limits;
    if (!LimitsForKey(key, limits))
        throw LException(kParamErr);
    ZVLUniStr255 buffer;
    CFStringToZVLUniStr255(name, buffer, 0);
    AppendMangleCode(buffer, number, limits.namePart, limits.whole, limits.trailingDotIsExtension);
    return ToU16(buffer);
}

std::u16string UniqueNameGenerator::ProcessFilename(const std::u16string& name, const void* context, unsigned char)
{
    if (!mTakenNames || context != mContext) {
        Reset();
        mContext = context;
    }
    // Under the native scheme every name is a different object and never collides.
    bool identity = mKey == u"ZVPLUS";
    std::u16string candidate = name;
    for (uint32_t k = 2; !identity && mTakenNames->count(candidate); ++k) {
        if (k >= 0x7FFFFFFFu)
            throw LException(kUniqueNameExhaustedErr);
        candidate = MangleName(name, mKey, k);
    }
    mTakenNames->insert(candidate);
    return candidate;
}

// ---- name classes ----

std::u16string ISOLevelOneName::GenerateFromCFString(const std::u16string& name, bool isDirectory)
{
    ZVLUniStr255 buffer;
    UniqueNameGenerator::CFStringToZVLUniStr255(name, buffer, 2);
    return GenerateFromZVLUniStr255(buffer, isDirectory);
}

std::u16string ISOLevelOneName::GenerateFromZVLUniStr255(const ZVLUniStr255& buffer, bool isDirectory)
{
    int n = buffer.length;
    int dot = isDirectory ? -1 : FindExtension(buffer.unicode, n, true);
    int nameEnd = dot < 0 ? n : dot;
    std::u16string result;
    for (int i = 0; i < nameEnd && result.size() < 8; ++i)
        if (char16_t c = ISOLevelOneChar(buffer.unicode[i]))
            result.push_back(c);
    if (result.empty())
        result = u"_";
    if (isDirectory)
        return result;
    result.push_back('.');
    size_t extChars = 0;
    for (int i = dot < 0 ? n : dot + 1; i < n && extChars < 3; ++i) {
        if (char16_t c = ISOLevelOneChar(buffer.unicode[i])) {
            result.push_back(c);
            ++extChars;
        }
    }
    return result;
}

std::u16string ISOLevelOneName::MangleName(const std::u16string& name, uint32_t number)
{
    return UniqueNameGenerator::MangleName(name, u"ISO1", number);
}
std::u16string ISOLevelTwoName::MangleName(const std::u16string& name, uint32_t number)
{
    return UniqueNameGenerator::MangleName(name, u"ISO2", number);
}
std::u16string JolietName::MangleName(const std::u16string& name, uint32_t number)
{
    return UniqueNameGenerator::MangleName(name, u"JOLIET", number);
}
std::u16string UDFName::MangleName(const std::u16string& name, uint32_t number)
{
    return UniqueNameGenerator::MangleName(name, u"UDF", number);
}
std::u16string ZVLPlusName::MangleName(const std::u16string& name, uint32_t number)
{
    return UniqueNameGenerator::MangleName(name, u"ZVPLUS", number);
}

std::u16string ZVLPlusName::GenerateFromCFString(const std::u16string& name)
{
    ZVLUniStr255 buffer;
    UniqueNameGenerator::CFStringToZVLUniStr255(name, buffer, 3);
    return GenerateFromZVLUniStr255(buffer);
}

std::u16string ZVLPlusName::GenerateFromZVLUniStr255(const ZVLUniStr255& buffer)
{
    std::u16string result = ToU16(buffer);
    std::replace(result.begin(), result.end(), u':', u'/');
    if (result.empty() || result == u"." || result == u"..")
        result = u"_";
    return result;
}

// ---- UUnicodeNormalizer ----

void UUnicodeNormalizer::AsciiToFixedUnicode(char* out, unsigned long outBytes, const char* text,
                                             unsigned long textLength, char pad)
{
    if (!out)
        return;
    if (!text)
        textLength = 0;
    unsigned long pos = 0;
    for (unsigned long i = 0; i < textLength && pos + 2 <= outBytes; ++i) {
        out[pos++] = 0;
        out[pos++] = text[i];
    }
    while (pos + 2 <= outBytes) {
        out[pos++] = 0;
        out[pos++] = pad;
    }
    if (pos < outBytes)
        out[pos] = 0;
}

void UUnicodeNormalizer::FixupJolietString(std::u16string& out, const std::u16string& name)
{
    std::u16string mapped;
    for (char16_t c : name.substr(0, 255)) {
        if (c >= 128) {
            mapped.push_back(c);
            continue;
        }
        if (c < 32 || c == '*' || c == ',' || c == ':' || c == ';' || c == '<' || c == '>' || c == '?' ||
            c == '\\' || c == '|' || c == 127)
            continue;
        mapped.push_back(c == '/' ? u'-' : c);
    }
    size_t lastDot = mapped.rfind(u'.');
    out.clear();
    for (size_t i = 0; i < mapped.size(); ++i)
        if (mapped[i] != '.' || i == lastDot)
            out.push_back(mapped[i]);
}

void UUnicodeNormalizer::UnicodeNormalize(char* out, unsigned long& length, const std::u16string& name,
                                          unsigned long maxBytes)
{
    length = 0;
    if (name.empty())
        return;
    std::u16string composed = Composed(name);
    unsigned long bytes = (unsigned long)composed.size() * 2;
    if (maxBytes != 0 && bytes > maxBytes)
        bytes = maxBytes & ~1UL;
    for (unsigned long i = 0; i < bytes / 2; ++i) {
        out[2 * i] = char(composed[i] >> 8);
        out[2 * i + 1] = char(composed[i] & 0xFF);
    }
    length = bytes;
}

void UUnicodeNormalizer::UnicodeNormalizeAndCompressName(uint8_t* out, unsigned long& length,
                                                         const std::u16string& name)
{
    unsigned long room = length;
    length = 0;
    if (name.empty() || room == 0)
        return;
    std::u16string composed = Composed(name);
    unsigned long even = (room - 1) & ~1UL;
    bool narrow = std::all_of(composed.begin(), composed.end(), [](char16_t c) { return c < 256; });
    unsigned long m;
    if (narrow) {
        out[0] = 8;
        m = std::min<unsigned long>(composed.size(), even);
        for (unsigned long i = 0; i < m; ++i)
            out[1 + i] = uint8_t(composed[i]);
    } else {
        out[0] = 16;
        m = std::min<unsigned long>(composed.size() * 2, even);
        for (unsigned long i = 0; i < m / 2; ++i) {
            out[1 + 2 * i] = uint8_t(composed[i] >> 8);
            out[2 + 2 * i] = uint8_t(composed[i]);
        }
    }
    length = m + 1;
}
