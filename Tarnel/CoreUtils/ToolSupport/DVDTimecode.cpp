#include "CoreUtils/ToolSupport/DVDTimecode.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

std::unique_ptr<DVDTimecode> DVDTimecode::createTimecode(int32_t format)
{
    return std::make_unique<DVDTimecode>(format);
}

std::unique_ptr<DVDTimecode> DVDTimecode::createTimecode(int32_t format, uint64_t scrTime)
{
    return std::make_unique<DVDTimecode>(format, scrTime);
}

std::unique_ptr<DVDTimecode> DVDTimecode::createTimecodeTotalSeconds(int32_t format, uint32_t totalSeconds)
{
    return initTotalSeconds(format, totalSeconds);
}

int32_t DVDTimecode::formatFromFrameRate(double rate)
{
    if (rate == 24.0)
        return kTimeCode24;
    if (rate == 25.0)
        return kTimeCode25;
    if (rate == 29.97002997002997)
        return kTimeCode2997;
    if (rate == 30.0)
        return kTimeCode30;
    if (rate == 50.0)
        return kTimeCode50;
    if (rate == 59.94005994005994)
        return kTimeCode5994;
    if (rate == 60.0)
        return kTimeCode60;
    TSAssert(!"a known frame rate");
    return kUnknownFormat;
}

DVDTimecode::DVDTimecode(int32_t format) : m_timecode(ETimeCodeFormat(format)) {}

DVDTimecode::DVDTimecode(int32_t format, uint64_t scrTime) : m_timecode(ETimeCodeFormat(format))
{
    setFromSCR(scrTime, true);
}

std::unique_ptr<DVDTimecode> DVDTimecode::initNumFrames(int32_t format, int64_t frames)
{
    auto timecode = std::make_unique<DVDTimecode>(format);
    timecode->setFromTotalFrames(frames);
    return timecode;
}

std::unique_ptr<DVDTimecode> DVDTimecode::initTimeCodeBCD(int32_t format, uint32_t bcd)
{
    auto timecode = std::make_unique<DVDTimecode>(format);
    timecode->m_timecode.SetFromBCDEncodedTimeCodeHMSF(bcd);
    return timecode;
}

std::unique_ptr<DVDTimecode> DVDTimecode::initTotalSeconds(int32_t format, uint32_t seconds)
{
    auto timecode = std::make_unique<DVDTimecode>(format);
    timecode->m_timecode.SetFromTotalSeconds(seconds);
    return timecode;
}

DVDTimecode::DVDTimecode(int32_t format, uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames)
    : m_timecode(ETimeCodeFormat(format))
{
    m_timecode.hours = hours;
    m_timecode.minutes = minutes;
    m_timecode.seconds = seconds;
    m_timecode.frames = frames;
}

DVDTimecode::DVDTimecode(const DVDTimecode& other) : Platform::SequentialCodable(), m_timecode(other.m_timecode) {}

void DVDTimecode::setFromTimecode(const DVDTimecode& other)
{
    setTimeCodeFormat(other.getTimeCodeFormat());
    setHours(other.getHours());
    setMinutes(other.getMinutes());
    setSeconds(other.getSeconds());
    setFrames(other.getFrames());
}

bool DVDTimecode::isDropFrame() const { return CTimeCode::IsDropFrameFormat(m_timecode.format); }

double DVDTimecode::getFramesPerSecond() const { return CTimeCode::ActualRate(m_timecode.format); }

int64_t DVDTimecode::getTotalFrames() const { return m_timecode.GetTotalFrames(); }

void DVDTimecode::setFromTotalFrames(int64_t frames) { m_timecode.SetFromTotalFrames(frames); }

uint64_t DVDTimecode::getSCR() const
{
    return uint64_t(CTimeCode::FramesToClock(getTotalFrames(), m_timecode.format));
}

void DVDTimecode::setFromSCR(uint64_t time) { setFromSCR(time, true); }

void DVDTimecode::setFromSCR(uint64_t time, bool roundToNearestFrame)
{
    const double frames = CTimeCode::ActualRate(m_timecode.format) * double(int64_t(time)) / 27000000.0;
    const int64_t count = int64_t(roundToNearestFrame ? frames + 0.49 : frames);
    m_timecode.SetFromTotalFrames(count < 0 ? 0 : count);
}

void DVDTimecode::addFromTimeCode(const DVDTimecode& other) { setFromSCR(getSCR() + other.getSCR(), true); }

void DVDTimecode::addFromSCRTime(uint64_t time) { setFromSCR(getSCR() + time); }

void DVDTimecode::addFromFrames(int64_t frames) { setFromTotalFrames(getTotalFrames() + frames); }

void DVDTimecode::subtractFromTimeCode(const DVDTimecode& other) { subtractFromSCRTime(other.getSCR()); }

void DVDTimecode::subtractFromSCRTime(uint64_t time)
{
    const int64_t own = int64_t(getSCR());
    if (own == int64_t(time)) {
        setFromSCR(0);
        return;
    }
    const int64_t difference = own - int64_t(time);
    setFromSCR(difference < 0 ? 0 : uint64_t(difference));
}

void DVDTimecode::subtractFromFrames(int64_t frames)
{
    const int64_t difference = getTotalFrames() - frames;
    if (difference > 0)
        setFromTotalFrames(difference);
    else
        setFromSCR(0);
}

int DVDTimecode::compare(const DVDTimecode& other) const
{
    const int64_t own = int64_t(getSCR()), theirs = int64_t(other.getSCR());
    return own < theirs ? -1 : (own > theirs ? 1 : 0);
}

QString DVDTimecode::stringValue() const
{
    return QString::fromLatin1(m_timecode.TimeCodeToString(true));
}

QString DVDTimecode::stringValueNoBreak() const
{
    QString text = stringValue();
    if (text.length() != 11) {
        TSAssert(text.length() == 11);
        return text;
    }
    const QChar joiner(0x2060);
    text.insert(9, joiner);
    text.insert(6, joiner);
    text.insert(3, joiner);
    return text;
}

std::unique_ptr<DVDTimecode> DVDTimecode::copy() const
{
    return std::make_unique<DVDTimecode>(getTimeCodeFormat(), getSCR());
}

void DVDTimecode::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeUnsignedShort(uint16_t(getTimeCodeFormat()));
    coder.encodeUnsignedLongLong(getSCR());
}

std::shared_ptr<DVDTimecode> DVDTimecode::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    const uint16_t format = coder.decodeUnsignedShort();
    const uint64_t time = coder.decodeUnsignedLongLong();
    return std::make_shared<DVDTimecode>(int32_t(format), time);
}

void DVDTimecode::registerArchiveClass()
{
    Platform::registerSequentialClass(QStringLiteral("DVDTimecode"), [](Platform::SequentialUnarchiver& coder) {
        return std::static_pointer_cast<Platform::SequentialCodable>(DVDTimecode::initWithCoder(coder));
    });
}
