// A progress display that the build and asset threads write to and the main thread reads: each
// report only replaces the latest values under a lock, and the main thread applies what changed to
// the real display on its own time (the progress sheet's idle tick). No widget is touched off the
// main thread and no event is queued per report.
//
//     BufferedProgressDisplay buffer;     // given to the controller as its display
//     buffer.setProgress(3, 10);          // any thread
//     buffer.applyTo(sheet);              // main thread
#pragma once

#include "UDFBridge/UI/ModalProgressDisplay.h"

#include <mutex>
#include <utility>

class BufferedProgressDisplay : public ModalProgressDisplay {
public:
    void setTextOfField_1(const QString& text) override;
    void setTextOfField_2(const QString& text) override;
    void setProgress(int32_t part, int32_t total) override;

    // Hands the values set since the last call to display; nothing when none changed.
    void applyTo(ModalProgressDisplay& display);

private:
    std::mutex mMutex;
    QString mField1, mField2;
    int32_t mPart = 0, mTotal = 0;
    bool mField1Set = false, mField2Set = false, mProgressSet = false;
};
