#include "DVDUI/DVDTimecodeTextField.h"

DVDTimecodeTextField::DVDTimecodeTextField(QWidget* parent) : Glaze::TextField(parent)
{
    setFormatter(std::make_unique<DVDTimecodeFormatter>());
    setFromSCR(0);
}

void DVDTimecodeTextField::setFromSCR(uint64_t time)
{
    setObjectValue(QVariant::fromValue<qulonglong>(time));
}

uint64_t DVDTimecodeTextField::scrTime() const
{
    const QVariant v = objectValue();
    return DVDTimecodeFormatter::isNumberValue(v) ? v.toULongLong() : 0;
}

void DVDTimecodeTextField::setTimecode(const DVDTimecode& timecode)
{
    timecodeFormatter()->setTimecodeFormat(timecode.getTimeCodeFormat());
    setFromSCR(timecode.getSCR());
}

std::unique_ptr<DVDTimecode> DVDTimecodeTextField::getTimecode() const
{
    return DVDTimecode::createTimecode(getTimecodeFormat(), scrTime());
}

void DVDTimecodeTextField::setTimecodeFormat(int32_t format)
{
    if (format == getTimecodeFormat())
        return;
    timecodeFormatter()->setTimecodeFormat(format);
    setFromSCR(scrTime());
    update();
}

void DVDTimecodeTextField::setOffsetSCR(uint64_t offset)
{
    if (offset == offsetSCR())
        return;
    timecodeFormatter()->setOffsetSCR(offset);
    redisplay();
}

void DVDTimecodeTextField::setEstimatedFlag(bool estimated)
{
    timecodeFormatter()->setEstimatedFlag(estimated);
    redisplay();
}

void DVDTimecodeTextField::redisplay()
{
    setObjectValue(objectValue());
    update();
}
