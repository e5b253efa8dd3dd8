#include "UDFBridge/UI/BufferedProgressDisplay.h"

void BufferedProgressDisplay::setTextOfField_1(const QString& text)
{
    const std::lock_guard lock(mMutex);
    mField1 = text;
    mField1Set = true;
}

void BufferedProgressDisplay::setTextOfField_2(const QString& text)
{
    const std::lock_guard lock(mMutex);
    mField2 = text;
    mField2Set = true;
}

void BufferedProgressDisplay::setProgress(int32_t part, int32_t total)
{
    const std::lock_guard lock(mMutex);
    mPart = part;
    mTotal = total;
    mProgressSet = true;
}

void BufferedProgressDisplay::applyTo(ModalProgressDisplay& display)
{
    QString field1, field2;
    int32_t part = 0, total = 0;
    bool field1Set, field2Set, progressSet;
    {
        // Copied out first: the display is called without the lock, so a report never waits on a widget.
        const std::lock_guard lock(mMutex);
        field1Set = std::exchange(mField1Set, false);
        field2Set = std::exchange(mField2Set, false);
        progressSet = std::exchange(mProgressSet, false);
        if (field1Set)
            field1 = mField1;
        if (field2Set)
            field2 = mField2;
        part = mPart;
        total = mTotal;
    }
    if (progressSet)
        display.setProgress(part, total);
    if (field1Set)
        display.setTextOfField_1(field1);
    if (field2Set)
        display.setTextOfField_2(field2);
}
