// A timecode label as an object of the model and the user interface: it owns a CTimeCode and converts
// between its label and DVD time (a 27 MHz count, the SCR unit of every position in a project), frame
// counts, seconds and BCD words.
//
// One frame lasts 900900 units at 29.97 fps, 900000 at 30, 1080000 at 25, 1125000 at 24, 450450 at
// 59.94, 450000 at 60 and 540000 at 50; the conversions are exact for every frame count.
#pragma once

#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "Runtime/SequentialArchive.h"

#include <QString>
#include <cstdint>
#include <memory>

class DVDTimecode : public Platform::SequentialCodable {
public:
    static constexpr int32_t kUnknownFormat = 11;

    static std::unique_ptr<DVDTimecode> createTimecode(int32_t format);
    static std::unique_ptr<DVDTimecode> createTimecode(int32_t format, uint64_t scrTime);
    static std::unique_ptr<DVDTimecode> createTimecodeTotalSeconds(int32_t format, uint32_t totalSeconds);
    // 24, 25, 29.97…, 30, 50, 59.94… and 60 fps give their format; any other rate logs a failed
    // assertion and gives 11.
    static int32_t formatFromFrameRate(double rate);

    explicit DVDTimecode(int32_t format = kTimeCode2997);
    DVDTimecode(int32_t format, uint64_t scrTime);
    static std::unique_ptr<DVDTimecode> initNumFrames(int32_t format, int64_t frames);
    static std::unique_ptr<DVDTimecode> initTimeCodeBCD(int32_t format, uint32_t bcd);
    static std::unique_ptr<DVDTimecode> initTotalSeconds(int32_t format, uint32_t seconds);
    DVDTimecode(int32_t format, uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames);
    DVDTimecode(const DVDTimecode& other); // the other's format and four fields, as they are
    DVDTimecode& operator=(const DVDTimecode& other) = default;

    uint8_t getHours() const { return m_timecode.hours; }
    uint8_t getMinutes() const { return m_timecode.minutes; }
    uint8_t getSeconds() const { return m_timecode.seconds; }
    uint8_t getFrames() const { return m_timecode.frames; }
    int32_t getTimeCodeFormat() const { return m_timecode.format; }
    // Direct stores: nothing is recalculated.
    void setHours(uint8_t value) { m_timecode.hours = value; }
    void setMinutes(uint8_t value) { m_timecode.minutes = value; }
    void setSeconds(uint8_t value) { m_timecode.seconds = value; }
    void setFrames(uint8_t value) { m_timecode.frames = value; }
    void setTimeCodeFormat(int32_t format) { m_timecode.format = ETimeCodeFormat(format); }
    void setFromTimecode(const DVDTimecode& other);

    bool isDropFrame() const;
    double getFramesPerSecond() const;
    int64_t getTotalFrames() const;
    void setFromTotalFrames(int64_t frames);
    uint64_t getSCR() const;
    void setFromSCR(uint64_t time);
    void setFromSCR(uint64_t time, bool roundToNearestFrame);
    uint32_t getTotalSeconds() const { return m_timecode.GetTotalSeconds(); }
    uint32_t getTotalMinutes() const { return m_timecode.GetTotalMinutes(); }
    uint32_t getTotalHours() const { return m_timecode.GetTotalHours(); }
    uint32_t getBCDTimeCode() const { return m_timecode.GetBCDEncodedTimeCodeHMSF(); }
    void recalculateTimecode() { m_timecode.RecalculateTimecode(); }

    void addFromTimeCode(const DVDTimecode& other);
    void addFromSCRTime(uint64_t time);
    void addFromFrames(int64_t frames);
    void subtractFromTimeCode(const DVDTimecode& other);
    void subtractFromSCRTime(uint64_t time);
    void subtractFromFrames(int64_t frames);

    // -1, 0 or 1 by DVD time.
    int compare(const DVDTimecode& other) const;
    bool isEqual(const DVDTimecode* other) const { return other && compare(*other) == 0; }
    bool operator==(const DVDTimecode& other) const { return compare(other) == 0; }

    // hh:mm:ss:ff, with ';' before the frames in drop-frame formats.
    QString stringValue() const;
    QString description() const { return stringValue(); }
    // The same with a word joiner (U+2060) after each separator, so the text never breaks.
    QString stringValueNoBreak() const;

    // A copy normalised through DVD time.
    std::unique_ptr<DVDTimecode> copy() const;

    // Sequential archive form: the format as an unsigned 16-bit value ("S"), then the DVD time as
    // an unsigned 64-bit value ("Q"). Reading goes through DVD time, so the fields come back normalised.
    static constexpr int32_t kArchiveVersion = 1;
    QString archiveClassName() const override { return QStringLiteral("DVDTimecode"); }
    int32_t archiveClassVersion() const override { return kArchiveVersion; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<DVDTimecode> initWithCoder(Platform::SequentialUnarchiver& coder);
    // Lets archives create timecodes. Idempotent.
    static void registerArchiveClass();

    const CTimeCode& timeCode() const { return m_timecode; }
    CTimeCode& timeCode() { return m_timecode; }

private:
    CTimeCode m_timecode;
};
