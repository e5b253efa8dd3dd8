#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr double kClockRate = 27000000.0;

struct FormatInfo {
    int nominal;
    double actual;
    bool drop;
};

constexpr FormatInfo kFormats[11] = {
    {30, 30000.0 / 1001.0, false}, {30, 30000.0 / 1001.0, true}, {30, 30.0, false}, {30, 30.0, true},
    {25, 25.0, false},             {24, 24.0, false},            {60, 60000.0 / 1001.0, false},
    {60, 60000.0 / 1001.0, true},  {60, 60.0, false},            {60, 60.0, true},
    {50, 50.0, false},
};

const FormatInfo& info(int32_t format)
{
    return (format >= 0 && format <= 10) ? kFormats[format] : kFormats[0];
}

uint8_t toBCD(unsigned value) { return uint8_t(((value / 10) << 4) + value % 10); }
unsigned fromBCD(uint8_t bcd) { return unsigned(bcd >> 4) * 10 + (bcd & 0x0F); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Labels per second for typed texts.
int textRate(int32_t format)
{
    switch (format) {
    case 4: return 25;
    case 5: return 24;
    case 10: return 50;
    case 6: case 7: case 8: case 9: return 60;
    default: return 30;
    }
}

} // namespace

CTimeCode::CTimeCode(ETimeCodeFormat format) : format(format) {}

int CTimeCode::NominalRate(int32_t format) { return info(format).nominal; }
double CTimeCode::ActualRate(int32_t format) { return info(format).actual; }
bool CTimeCode::IsDropFrameFormat(int32_t format) { return format >= 0 && format <= 10 && kFormats[format].drop; }

int64_t CTimeCode::DropFrames(int64_t labels)
{
    if (labels < 0)
        return labels;
    int64_t q = labels / 18000, b = labels % 18000;
    int64_t k = b / 1800, r = b % 1800;
    int64_t d = 0;
    if (k != 0)
        d = r >= 2 ? 2 * k : 2 * (k - 1) + r;
    return labels - 18 * q - d;
}

int64_t CTimeCode::UnDropFrames(int64_t frames)
{
    if (frames < 0)
        return frames;
    int64_t q = frames / 17982, f = frames % 17982;
    int64_t u = f < 1800 ? 0 : 2 * (1 + (f - 1800) / 1798);
    return frames + 18 * q + u;
}

int64_t CTimeCode::FramesToClock(int64_t frameCount, int32_t format)
{
    return int64_t(double(frameCount) / info(format).actual * kClockRate + 0.5);
}

int64_t CTimeCode::ClockToFrames(int64_t clock, int32_t format)
{
    return int64_t(info(format).actual * double(clock) / kClockRate + 0.49);
}

int64_t CTimeCode::GetLabelCount() const
{
    int64_t n = info(format).nominal;
    return n * (3600 * int64_t(hours) + 60 * int64_t(minutes) + int64_t(seconds)) + int64_t(frames);
}

int64_t CTimeCode::GetTotalFrames() const
{
    int64_t labels = GetLabelCount();
    return IsDropFrameFormat(format) ? DropFrames(labels) : labels;
}

CTimeCode& CTimeCode::SetFromTotalFrames(int64_t count)
{
    if (count < 0)
        count = 0;
    if (IsDropFrameFormat(format))
        count = UnDropFrames(count);
    const int64_t n = info(format).nominal;
    // The hours byte ends at 255: larger counts stop at the last label of that hour.
    const int64_t lastLabel = 256 * 3600 * n - 1;
    if (count > lastLabel)
        count = lastLabel;
    hours = uint8_t(count / (3600 * n));
    int64_t rest = count % (3600 * n);
    minutes = uint8_t(rest / (60 * n));
    rest %= 60 * n;
    seconds = uint8_t(rest / n);
    frames = uint8_t(rest % n);
    return *this;
}

CTimeCode& CTimeCode::RecalculateTimecode() { return SetFromTotalFrames(GetTotalFrames()); }

uint32_t CTimeCode::GetTotalSeconds() const
{
    return uint32_t(double(GetTotalFrames()) / info(format).actual);
}

uint32_t CTimeCode::GetTotalMinutes() const { return GetTotalSeconds() / 60; }
uint32_t CTimeCode::GetTotalHours() const { return GetTotalSeconds() / 3600; }

CTimeCode& CTimeCode::SetFromTotalSeconds(uint32_t total)
{
    hours = uint8_t(total / 3600);
    uint32_t rest = total % 3600;
    minutes = uint8_t(rest / 60);
    seconds = uint8_t(rest % 60);
    frames = 0;
    return *this;
}

uint32_t CTimeCode::GetBCDEncodedTimeCodeHMSF() const
{
    return (uint32_t(toBCD(hours)) << 24) | (uint32_t(toBCD(minutes)) << 16) | (uint32_t(toBCD(seconds)) << 8) |
           toBCD(frames);
}

CTimeCode& CTimeCode::SetFromBCDEncodedTimeCodeHMSF(uint32_t bcd)
{
    hours = uint8_t(fromBCD(uint8_t(bcd >> 24)));
    minutes = uint8_t(fromBCD(uint8_t(bcd >> 16)));
    seconds = uint8_t(fromBCD(uint8_t(bcd >> 8)));
    frames = uint8_t(fromBCD(uint8_t(bcd)));
    return *this;
}

void CTimeCode::FillPBTimeStruct(PB_TIME_STRUCT* out) const
{
    if (!out)
        return;
    const uint8_t rate = (format == kTimeCode25 || format == kTimeCode50) ? 0x40 : 0xC0;
    out->hours = toBCD(hours);
    out->minutes = toBCD(minutes);
    out->seconds = toBCD(seconds);
    out->frames = uint8_t(rate | (((frames / 10) & 0x03) << 4) | (frames % 10));
}

CTimeCode& CTimeCode::SetPBTimeStruct(const PB_TIME_STRUCT& time)
{
    hours = uint8_t(fromBCD(time.hours));
    minutes = uint8_t(fromBCD(time.minutes));
    seconds = uint8_t(fromBCD(time.seconds));
    frames = uint8_t(((time.frames >> 4) & 0x03) * 10 + (time.frames & 0x0F));
    format = (time.frames >> 6) == 1 ? kTimeCode25 : kTimeCode2997;
    return *this;
}

void CTimeCode::FillHDPBTimeStruct(HD_PB_TIME_STRUCT* out) const
{
    if (!out)
        return;
    const bool highRate = format >= kTimeCode5994 && format <= kTimeCode50;
    const bool thirtyBased = !(format == kTimeCode25 || format == kTimeCode50);
    auto field = [](unsigned value) { return uint8_t((((value / 10) & 0x07) << 4) | (value % 10)); };
    out->hours = toBCD(hours);
    out->minutes = uint8_t((highRate ? 0x80 : 0) | field(minutes));
    out->seconds = uint8_t((thirtyBased ? 0x80 : 0) | field(seconds));
    out->frames = uint8_t(0x80 | field(frames));
}

CTimeCode& CTimeCode::SetHDPBTimeStruct(const HD_PB_TIME_STRUCT& time)
{
    auto field = [](uint8_t b) { return uint8_t(((b >> 4) & 0x07) * 10 + (b & 0x0F)); };
    hours = uint8_t(fromBCD(time.hours));
    minutes = field(time.minutes);
    seconds = field(time.seconds);
    frames = field(time.frames);
    const bool highRate = time.minutes & 0x80;
    const bool thirtyBased = time.seconds & 0x80;
    format = highRate ? (thirtyBased ? kTimeCode5994 : kTimeCode50) : (thirtyBased ? kTimeCode2997 : kTimeCode25);
    return *this;
}

void CTimeCode::TimeCodeToString(char* out, uint8_t separators) const
{
    if (!out)
        return;
    const bool drop = IsDropFrameFormat(format);
    unsigned shownFrames = frames;
    if (drop && frames == 0 && seconds == 0 && minutes % 10 != 0)
        shownFrames = 2;
    // Hours past 99 do not fit the two digits of the form; they are cut, never written past 12 bytes.
    char text[32];
    if (separators)
        std::snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", unsigned(hours) % 100, unsigned(minutes) % 100,
                      unsigned(seconds) % 100, drop ? ';' : ':', shownFrames % 100);
    else
        std::snprintf(text, sizeof text, "%02u%02u%02u%02u", unsigned(hours) % 100, unsigned(minutes) % 100,
                      unsigned(seconds) % 100, shownFrames % 100);
    std::memcpy(out, text, std::strlen(text) + 1);
}

std::string CTimeCode::TimeCodeToString(bool separators) const
{
    char text[12];
    TimeCodeToString(text, separators ? 1 : 0);
    return text;
}

int CTimeCode::IsValidTCString(const char* text)
{
    if (!text || std::strlen(text) < 11)
        return 0;
    for (int i : {0, 1, 3, 4, 6, 7, 9, 10})
        if (!isDigit(text[i]))
            return 0;
    return (text[2] == ':' && text[5] == ':' && text[8] == ':') ? 1 : 0;
}

CTimeCode& CTimeCode::SetFromString(const char* text)
{
    if (!text)
        return SetFromTotalFrames(0);
    const int64_t n = textRate(format);
    const size_t available = std::strlen(text);
    const bool separated = available > 2 && (text[2] == ':' || text[2] == ';');
    // Place weights counted from the last character of the form.
    const int64_t withSeparators[11] = {1, 10, 0, n, 10 * n, 0, 60 * n, 600 * n, 0, 3600 * n, 36000 * n};
    const int64_t without[8] = {1, 10, n, 10 * n, 60 * n, 600 * n, 3600 * n, 36000 * n};
    const size_t length = separated ? 11 : 8;
    const int64_t* weights = separated ? withSeparators : without;
    int64_t sum = 0;
    for (size_t i = 0; i < length && i < available; ++i)
        if (isDigit(text[i]))
            sum += int64_t(text[i] - '0') * weights[length - 1 - i];
    if (IsDropFrameFormat(format))
        sum = DropFrames(sum);
    return SetFromTotalFrames(sum);
}

void CTimeCode::ValidateString(char* text, int32_t format)
{
    if (!text)
        return;
    const size_t length = std::strlen(text);
    const bool separated = length > 2 && (text[2] == ':' || text[2] == ';');
    const size_t hoursUnits = 1, minutesTens = separated ? 3 : 2, minutesUnits = separated ? 4 : 3,
                 secondsTens = separated ? 6 : 4, secondsUnits = separated ? 7 : 5, framesTens = separated ? 9 : 6,
                 framesUnits = separated ? 10 : 7;
    auto clamp = [&](size_t at, char most) {
        if (at < length && isDigit(text[at]) && text[at] > most)
            text[at] = most;
    };
    auto digit = [&](size_t at) { return at < length ? text[at] : '\0'; };

    clamp(0, digit(hoursUnits) >= '4' ? '1' : '2');
    clamp(minutesTens, '5');
    clamp(secondsTens, '5');
    // Frames tens stop at '2' in every format, the 50 and 60 fps ones included (their text counts
    // frames as up to 30 pairs); the 24 and 25 fps formats also stop the units at their last label.
    clamp(framesTens, '2');
    const int rate = textRate(format);
    if (rate < 30 && digit(framesTens) == '2')
        clamp(framesUnits, char('0' + (rate - 1) % 10));
    if (format >= 10 || !IsDropFrameFormat(format))
        return;
    if (digit(minutesUnits) != '0' && digit(secondsTens) == '0' && digit(secondsUnits) == '0' &&
        digit(framesTens) == '0' && (digit(framesUnits) == '0' || digit(framesUnits) == '1') && framesUnits < length)
        text[framesUnits] = '2';
}

CTimeCode& CTimeCode::SetFromStringAndValidate(const char* text)
{
    std::string copy = text ? text : "";
    ValidateString(copy.data(), format);
    return SetFromString(copy.c_str());
}

CTimeCode& CTimeCode::AddTo(const CTimeCode& other) { return SetFromTotalFrames(GetTotalFrames() + other.GetTotalFrames()); }

CTimeCode& CTimeCode::SubtractFrom(const CTimeCode& other)
{
    int64_t result = GetTotalFrames() - other.GetTotalFrames();
    return SetFromTotalFrames(result < 1 ? 0 : result);
}

CTimeCode& CTimeCode::AddTo(uint32_t count) { return SetFromTotalFrames(GetTotalFrames() + int64_t(count)); }

CTimeCode& CTimeCode::SubtractFrom(uint32_t count)
{
    int64_t result = GetTotalFrames() - int64_t(count);
    return SetFromTotalFrames(result < 1 ? 0 : result);
}

CTimeCode& CTimeCode::AddTo(uint64_t clock)
{
    int64_t result = FramesToClock(GetTotalFrames(), format) + int64_t(clock);
    return SetFromTotalFrames(result <= 0 ? 0 : ClockToFrames(result, format));
}

CTimeCode& CTimeCode::SubtractFrom(uint64_t clock)
{
    int64_t result = FramesToClock(GetTotalFrames(), format) - int64_t(clock);
    return SetFromTotalFrames(result <= 0 ? 0 : ClockToFrames(result, format));
}
