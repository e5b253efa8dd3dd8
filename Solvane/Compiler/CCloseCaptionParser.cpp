#include "Compiler/CCloseCaptionParser.h"
#include "Runtime/FileAccess.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDVideoAsset.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool IsBreak(uint8_t c)
{
    return c == 0 || c == '\n' || c == '\r';
}

bool IsSeparator(uint8_t c)
{
    return c == ' ' || c == '\t' || c == 0x08;
}

int HexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr double kCCloseCaptionParserClock = 27000000.0;

} // namespace

// One line of the file without its break characters; number counts the file's lines as an editor
// does (blank lines included), for messages.
struct CCloseCaptionParser::Line {
    const uint8_t* text = nullptr;
    size_t length = 0;
    uint32_t number = 0;

    // The line without leading spaces, tabs and backspaces.
    Line Trimmed() const
    {
        Line out = *this;
        while (out.length > 0 && IsSeparator(out.text[0])) {
            ++out.text;
            --out.length;
        }
        return out;
    }
    bool IsCaption() const
    {
        const Line t = Trimmed();
        return t.length > 11 && t.text[2] == ':' && t.text[5] == ':' && (t.text[8] == ':' || t.text[8] == ';') &&
               IsSeparator(t.text[11]);
    }
};

CCloseCaptionParser::CCloseCaptionParser(DVDCompileProject* project, const char* path) : mProject(project)
{
    if (path)
        Open(path);
}

CCloseCaptionParser::~CCloseCaptionParser() = default;

uint32_t CCloseCaptionParser::Open(const char* path)
{
    mData.clear();
    mPath = path ? path : "";
    if (!path || !Platform::isRegularFile(QFile::decodeName(path)))
        return 0;
    std::FILE* file = Platform::openRegularFileStream(path, "rb");
    if (!file)
        return 0;
    uint32_t status = 0;
    uint8_t chunk[65536];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        mData.insert(mData.end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            if (std::ferror(file))
                status = COMP_FILE_ERR;
            break;
        }
    }
    std::fclose(file);
    if (status != 0)
        mData.clear();
    return status;
}

void CCloseCaptionParser::SetData(const void* data, size_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes && length > 0)
        mData.assign(bytes, bytes + length);
    else
        mData.clear();
}

template <typename Visit>
bool CCloseCaptionParser::ForEachLine(Visit&& visit) const
{
    const uint8_t* data = mData.data();
    const size_t size = mData.size();
    uint32_t number = 1;
    size_t at = 0;
    while (at < size) {
        // A run of break characters ends a line; LF, or CR without LF, starts the editor's next line.
        while (at < size && IsBreak(data[at])) {
            if (data[at] == '\n' || (data[at] == '\r' && (at + 1 >= size || data[at + 1] != '\n')))
                ++number;
            ++at;
        }
        if (at >= size)
            break;
        const size_t begin = at;
        while (at < size && !IsBreak(data[at]))
            ++at;
        if (!visit(Line{data + begin, at - begin, number}))
            return false;
    }
    return true;
}

uint32_t CCloseCaptionParser::FramesOf(uint64_t time) const
{
    const double frames = std::floor(CTimeCode::ActualRate(mFormat) * double(time) / kCCloseCaptionParserClock + 0.49);
    return frames >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(frames);
}

bool CCloseCaptionParser::LineFrame(const Line& line, uint32_t& frame)
{
    const Line t = line.Trimmed();
    char text[12];
    std::memcpy(text, t.text, 11);
    text[11] = 0;
    CTimeCode code(mFormat);
    code.SetFromString(text);
    const uint64_t time =
        uint64_t(double(code.GetTotalFrames()) / CTimeCode::ActualRate(mFormat) * kCCloseCaptionParserClock + 0.5);
    if (time < mStartTime) {
        mOutOfBounds = true;
        return false;
    }
    frame = FramesOf(time - mStartTime);
    return true;
}

uint32_t CCloseCaptionParser::DoParse(DVDVideoAsset* asset, uint64_t start, uint64_t duration)
{
    _VideoAttributes attributes;
    const ETimeCodeFormat format =
        asset && asset->getVideoAttributes(&attributes) ? ETimeCodeFormat(attributes.timeCodeFormat) : kTimeCode2997;
    return DoParse(format, start, duration);
}

uint32_t CCloseCaptionParser::DoParse(ETimeCodeFormat format, uint64_t start, uint64_t duration)
{
    mStartTime = start;
    mEndTime = start + duration;
    mFormat = format >= kTimeCode2997 && format <= kTimeCode50 ? format : kTimeCode2997;
    mOutOfBounds = false;
    mLineCount = 0;
    mTable.clear();
    mTaken.clear();
    mStartFrame = mStopFrame = 0;
    if (mData.empty()) {
        mCursor = 0;
        return kNoData;
    }

    // Table skeleton: from the first line's frame to the last line's frame and a tail for its words.
    bool any = false;
    ForEachLine([&](const Line& line) {
        uint32_t frame = 0;
        if (!line.IsCaption() || !LineFrame(line, frame))
            return true;
        mStartFrame = any ? std::min(mStartFrame, frame) : frame;
        mStopFrame = any ? std::max(mStopFrame, frame) : frame;
        any = true;
        return true;
    });
    mStopFrame = mStopFrame > UINT32_MAX - kTableTail ? UINT32_MAX : mStopFrame + kTableTail;
    try {
        mTable.assign(size_t(mStopFrame - mStartFrame), Entry{});
        mTaken.assign(mTable.size(), false);
    } catch (const std::bad_alloc&) {
        mTable.clear();
        mTaken.clear();
        return kNoTable;
    }

    const uint32_t videoFrames = FramesOf(duration);
    mOutOfBounds = false;
    uint32_t status = 0;
    ForEachLine([&](const Line& line) {
        mLineCount = line.number;
        if (line.length > kMaxLineLength) {
            status = COMP_CC_SYNTAX_ERR;
            return false;
        }
        uint32_t frame = 0;
        if (!line.IsCaption() || !LineFrame(line, frame))
            return true;
        const Line t = line.Trimmed();
        std::vector<uint16_t> words;
        size_t at = 12;
        while (at < t.length && words.size() < kMaxWordsPerLine) {
            if (IsSeparator(t.text[at])) {
                ++at;
                continue;
            }
            if (at + 4 > t.length || (at + 4 < t.length && !IsSeparator(t.text[at + 4]))) {
                status = COMP_CC_SYNTAX_ERR;
                return false;
            }
            uint16_t word = 0;
            for (size_t i = 0; i < 4; ++i) {
                const int digit = HexDigit(t.text[at + i]);
                if (digit < 0) {
                    status = COMP_CC_SYNTAX_ERR;
                    return false;
                }
                word = uint16_t(word << 4 | digit);
            }
            words.push_back(word);
            at += 4;
        }
        if (words.empty())
            return true;
        if (uint64_t(frame) + words.size() >= videoFrames)
            mOutOfBounds = true;
        // Words the table cannot hold are refused, never written past it.
        if (frame < mStartFrame || uint64_t(frame) + words.size() > mStopFrame) {
            status = COMP_CC_OUT_OF_RANGE;
            return false;
        }
        for (size_t i = 0; i < words.size(); ++i) {
            const size_t index = size_t(frame - mStartFrame) + i;
            if (mTaken[index]) {
                status = COMP_CC_TC_ERR;
                return false;
            }
            mTaken[index] = true;
            mTable[index].field1 = words[i];
        }
        return true;
    });
    if (status == 0 || status == COMP_CC_SYNTAX_ERR)
        mCursor = 0;
    return status;
}

const CCloseCaptionParser::Entry* CCloseCaptionParser::EntryAt(uint32_t frame) const
{
    if (frame < mStartFrame || frame >= mStopFrame || size_t(frame - mStartFrame) >= mTable.size())
        return nullptr;
    return &mTable[frame - mStartFrame];
}

uint16_t CCloseCaptionParser::GetField0Data(uint32_t frame) const
{
    const Entry* entry = EntryAt(frame);
    return entry ? entry->field1 : kEmptyWord;
}

uint16_t CCloseCaptionParser::GetField1Data(uint32_t frame) const
{
    const Entry* entry = EntryAt(frame);
    return entry ? entry->field2 : kEmptyWord;
}

uint32_t CCloseCaptionParser::BuildUserData(uint32_t first, uint8_t field2First, uint32_t count, uint8_t* buffer,
                                            uint32_t size, uint32_t& written)
{
    written = 0;
    if (mData.empty())
        return kNoData;
    if (mTable.empty())
        return kNoTable;
    const uint64_t needed = 9 + 3 * uint64_t(count);
    written = needed > UINT32_MAX ? UINT32_MAX : uint32_t(needed);
    if (!buffer || size < needed)
        return kNoTable;
    const uint8_t header[9] = {0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8,
                               uint8_t(count + (field2First ? 0 : 0x80))};
    std::memcpy(buffer, header, sizeof header);
    mCursor = first;
    bool field1 = !field2First;
    uint8_t* out = buffer + 9;
    for (uint32_t i = 0; i < count; ++i, out += 3) {
        const uint16_t word = field1 ? GetField0Data(mCursor) : GetField1Data(mCursor);
        out[0] = field1 ? 0xFF : 0xFE;
        out[1] = uint8_t(word >> 8);
        out[2] = uint8_t(word);
        if (!field1)
            ++mCursor;
        field1 = !field1;
    }
    return 0;
}

void CCloseCaptionParser::FillErrorStrings(CDVDCompileMessenger& messenger) const
{
    messenger.SetSupplementalErrorString(QFile::decodeName(mPath.c_str()));
    messenger.SetSupplementalErrorString2(QString::number(mLineCount));
}
