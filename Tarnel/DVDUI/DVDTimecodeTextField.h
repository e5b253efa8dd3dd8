// A text field for a DVD-time value: its object value is a qulonglong of DVD time (the value, not
// the shown value; the offset is the formatter's business), shown and read by its own
// DVDTimecodeFormatter (format 1, 29.97 drop frame, to begin with).
#pragma once

#include "DVDUI/DVDTimecodeFormatter.h"
#include "Glaze/Glaze.h"

#include <memory>

class DVDTimecodeTextField : public Glaze::TextField {
public:
    explicit DVDTimecodeTextField(QWidget* parent = nullptr);

    DVDTimecodeFormatter* timecodeFormatter() const { return static_cast<DVDTimecodeFormatter*>(formatter()); }

    void setFromSCR(uint64_t time);
    // 0 when the object value is no number.
    uint64_t scrTime() const;
    double doubleValue() const { return double(scrTime()); }
    void setDoubleValue(double value) { setFromSCR(uint64_t(value)); }
    void setTimecode(const DVDTimecode& timecode);
    std::unique_ptr<DVDTimecode> getTimecode() const;
    // A new format shows the same DVD time in that format; the same format changes nothing.
    void setTimecodeFormat(int32_t format);
    int32_t getTimecodeFormat() const { return timecodeFormatter()->timecodeFormat(); }
    void setOffsetSCR(uint64_t offset);
    uint64_t offsetSCR() const { return timecodeFormatter()->offsetSCR(); }
    void setMinTimecode(uint64_t time) { timecodeFormatter()->setMinTimecode(time); }
    void setMaxTimecode(uint64_t time) { timecodeFormatter()->setMaxTimecode(time); }
    void removeMinTimecode() { timecodeFormatter()->removeMinTimecode(); }
    void removeMaxTimecode() { timecodeFormatter()->removeMaxTimecode(); }
    void setEstimatedFlag(bool estimated);
    bool getEstimatedFlag() const { return timecodeFormatter()->getEstimatedFlag(); }

private:
    void redisplay();
};
