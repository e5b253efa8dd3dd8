// Timecode text for DVD-time values (27 MHz counts). The formatter shows a value as hh:mm:ss:ff in
// one of the timecode formats 0 to 10 (";" before the frames in drop-frame formats) and reads typed
// text back: fields split by ":", ";" or ".", plain digit strings read from the right (1234 is
// 12 seconds 34 frames), "+" and "-" as the first character for entries relative to the value
// before. Parsed values are clamped to an optional minimum and maximum and below 24 hours.
//
// An offset is added to every value before it is shown and taken off every parsed value; minimum
// and maximum bound the shown value.
#pragma once

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "Glaze/Glaze.h"

#include <QString>
#include <cstdint>
#include <memory>

class DVDTimecodeFormatter : public Glaze::Formatter {
public:
    DVDTimecodeFormatter() : DVDTimecodeFormatter(kTimeCode2997Drop) {}
    explicit DVDTimecodeFormatter(int32_t format);
    ~DVDTimecodeFormatter() override;

    // "0123456789+-:;." and ":;.".
    static const QString& validCharacterSet();
    static const QString& separatorCharacterSet();

    // A number (DVD time): the value plus the offset, set as the current timecode. Anything else: none.
    QString stringForObjectValue(const QVariant& value) override;
    // A timecode shows as itself: no offset, the current timecode untouched.
    QString stringForTimecode(const DVDTimecode& timecode);
    // Every text converts; the value (a qulonglong of DVD time) is the parsed timecode less the
    // offset. Only a missing value place fails.
    bool getObjectValue(QVariant* value, const QString& string, QString* error) override;
    using Glaze::Formatter::isPartialStringValid;
    bool isPartialStringValid(const QString& partial, QString* newEditingString, QString* error) override;
    bool isValidCharacter(char16_t c) const;
    // Whether a value is a number (what the field's object value must be).
    static bool isNumberValue(const QVariant& value);

    // Clamps to the minimum, the maximum and 23:59:59 and the last frame, in place.
    void validateWithRange(DVDTimecode& timecode) const;
    // A digit string read from the right: ff, ss, mm, hh; more than eight digits: the last eight.
    void initTimecodeFromNumber(uint32_t number);
    // Digit runs only (no signs, no empty fields, no clamping), for importers and scripts: with two
    // or more numbers the last sets the frames, then seconds, minutes, hours (at most five read);
    // units without a number keep their value.
    void initTimecodeFromString(const QString& string);
    QString getTimecodeString() const { return m_currTimecode->stringValue(); }

    void setTimecodeFormat(int32_t format);
    int32_t timecodeFormat() const { return m_timeCodeFormat; }
    void setOffsetSCR(uint64_t offset) { m_OffsetSCR = offset; }
    uint64_t offsetSCR() const { return m_OffsetSCR; }
    void setRoundsSCRToNearestFrame(bool round) { m_roundSCRToFrame = round; }
    bool roundsSCRToNearestFrame() const { return m_roundSCRToFrame; }
    void setDisplaysFrame(bool displays) { m_displaysFrame = displays; }
    bool displaysFrame() const { return m_displaysFrame; }
    void setEstimatedFlag(bool estimated) { m_EstimatedFlag = estimated; }
    bool getEstimatedFlag() const { return m_EstimatedFlag; }

    void setTimecode(const DVDTimecode& timecode);
    void setFromSCR(uint64_t time);
    DVDTimecode& getTimecode() { return *m_currTimecode; }
    const DVDTimecode& getLastTimecode() const { return *m_lastTimecode; }
    void setMinTimecode(uint64_t time);
    void setMaxTimecode(uint64_t time);
    void removeMinTimecode() { m_minTimecode.reset(); }
    void removeMaxTimecode() { m_maxTimecode.reset(); }
    const QString& currentString() const { return m_currString; }

private:
    void _setCurrString(const QString& s) { m_currString = s; }

    int32_t m_timeCodeFormat;
    uint64_t m_OffsetSCR = 0;
    bool m_roundSCRToFrame = true;
    std::unique_ptr<DVDTimecode> m_minTimecode;
    std::unique_ptr<DVDTimecode> m_maxTimecode;
    std::unique_ptr<DVDTimecode> m_currTimecode;
    std::unique_ptr<DVDTimecode> m_lastTimecode;
    QString m_currString{QLatin1String("")};
    bool m_EstimatedFlag = false;
    bool m_displaysFrame = true;
};
