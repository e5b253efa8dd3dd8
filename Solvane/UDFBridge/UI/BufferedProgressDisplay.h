// A progress display that the build and asset threads write to and the main thread reads: each
// report only replaces the latest values under a lock, and the main thread applies what changed to
// the real display (at the progress sheet's idle tick, and as soon as it can once the change notice
// has told it). No widget is touched off the main thread, and however many reports come, one notice
// at a time is outstanding: the next goes out only once the main thread has applied the last.
//
//     BufferedProgressDisplay buffer;     // given to the controller as its display
//     buffer.setChangeNotice([&] { queue buffer.applyTo(sheet) to the main thread });
//     buffer.setProgress(3, 10);          // any thread
//     buffer.applyTo(sheet);              // main thread
#pragma once

#include "UDFBridge/UI/ModalProgressDisplay.h"

#include <functional>
#include <mutex>
#include <utility>

class BufferedProgressDisplay : public ModalProgressDisplay {
public:
    void setTextOfField_1(const QString& text) override;
    void setTextOfField_2(const QString& text) override;
    void setProgress(int32_t part, int32_t total) override;

    // Hands the values set since the last call to display; nothing when none changed.
    void applyTo(ModalProgressDisplay& display);
    // Called on the reporting thread by the first change after an applyTo (or after this is set); set
    // and cleared only while nothing reports.
    void setChangeNotice(std::function<void()> notice);

    // A test seam, not a part of the program, which installs no gate. Called on the reporting thread
    // after each report of the first line, with the line and the bar as the display is to show them.
    // By then the report has been handed on exactly as without a gate: the change notice (or the
    // sheet's idle tick) applies it on the main thread, so a gate only holds the reporting thread and
    // never stands in for the program's own path to the sheet. Window tests install one to hold a
    // build at a given moment until their real click on the sheet has been delivered, which no timer of
    // theirs could promise on a loaded machine. Installed and removed only while nothing reports.
    using ReportGate = std::function<void(const QString& field1, int32_t part, int32_t total)>;
    static void setReportGate(ReportGate gate);

private:
    void changed(std::unique_lock<std::mutex>& lock);
    void passGate();

    std::function<void()> mNotice;
    bool mNoticeOut = false;
    std::mutex mMutex;
    QString mField1, mField2;
    int32_t mPart = 0, mTotal = 0;
    bool mField1Set = false, mField2Set = false, mProgressSet = false;
};
