#include "UDFBridge/UI/BufferedProgressDisplay.h"

namespace {

BufferedProgressDisplay::ReportGate& reportGate()
{
    static BufferedProgressDisplay::ReportGate gate;
    return gate;
}

} // namespace

void BufferedProgressDisplay::setReportGate(ReportGate gate)
{
    reportGate() = std::move(gate);
}

void BufferedProgressDisplay::passGate()
{
    const ReportGate& gate = reportGate();
    if (!gate)
        return;
    QString field1;
    int32_t part = 0, total = 0;
    {
        const std::lock_guard lock(mMutex);
        field1 = mField1;
        part = mPart;
        total = mTotal;
    }
    // Without the lock: the main thread applies the report meanwhile.
    gate(field1, part, total);
}

void BufferedProgressDisplay::setTextOfField_1(const QString& text)
{
    {
        std::unique_lock lock(mMutex);
        if (mField1 != text || mField1Set) {
            mField1 = text;
            mField1Set = true;
            changed(lock);
        }
    }
    passGate();
}

void BufferedProgressDisplay::setTextOfField_2(const QString& text)
{
    std::unique_lock lock(mMutex);
    if (mField2 == text && !mField2Set)
        return;
    mField2 = text;
    mField2Set = true;
    changed(lock);
}

void BufferedProgressDisplay::setProgress(int32_t part, int32_t total)
{
    std::unique_lock lock(mMutex);
    mPart = part;
    mTotal = total;
    mProgressSet = true;
    changed(lock);
}

void BufferedProgressDisplay::setChangeNotice(std::function<void()> notice)
{
    const std::lock_guard lock(mMutex);
    mNotice = std::move(notice);
    mNoticeOut = false;
}

void BufferedProgressDisplay::changed(std::unique_lock<std::mutex>& lock)
{
    if (!mNotice || mNoticeOut)
        return;
    mNoticeOut = true;
    const std::function<void()> notice = mNotice;
    // Called without the lock: the notice may apply at once on this thread.
    lock.unlock();
    notice();
}

void BufferedProgressDisplay::applyTo(ModalProgressDisplay& display)
{
    QString field1, field2;
    int32_t part = 0, total = 0;
    bool field1Set, field2Set, progressSet;
    {
        // Copied out first: the display is called without the lock, so a report never waits on a widget.
        const std::lock_guard lock(mMutex);
        mNoticeOut = false;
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
