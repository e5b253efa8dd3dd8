// The sheet that asks for a disc or a tape while an output job (or the tape reader) waits on its
// worker thread. The bridge lives on the worker's stack; InsertMediaSheet forwards each request to
// the main thread through OCThreadCommunicator; ThreadInsertMediaSheet owns the window there. A
// one-second timer asks the media actor whether the medium is usable; a true answer closes the
// sheet with success, Cancel closes it with failure.
#pragma once

#include "Burning/Devices/CDevice.h"
#include "Burning/Devices/CMediaActor.h"
#include "UDFBridge/Utils/OCThreadCommunicator.h"

#include <QDialog>
#include <QString>

class InsertMediaSheet;
class QLabel;
class QPushButton;
class QTimer;

class InsertMediaSheetBridge {
public:
    InsertMediaSheetBridge(CMediaActor* actor, int nthTime, int layer, EFormatterDeviceType type);
    virtual ~InsertMediaSheetBridge();
    InsertMediaSheetBridge(const InsertMediaSheetBridge&) = delete;
    InsertMediaSheetBridge& operator=(const InsertMediaSheetBridge&) = delete;

    // Shows the sheet and waits; true when the actor accepted a medium.
    bool doMediaSheet();
    void visualActor(EVisualStage stage);
    bool mediaActor();
    InsertMediaSheet* sheet() const { return mSheet; }

private:
    CMediaActor* mActor;
    InsertMediaSheet* mSheet = nullptr;
    int mNthTime;
    int mLayer;
    EFormatterDeviceType mDeviceType;
};

class ThreadInsertMediaSheet;

// Worker side: every call goes to the main thread's sheet.
class InsertMediaSheet {
public:
    explicit InsertMediaSheet(InsertMediaSheetBridge* bridge);
    ~InsertMediaSheet();
    InsertMediaSheet(const InsertMediaSheet&) = delete;
    InsertMediaSheet& operator=(const InsertMediaSheet&) = delete;

    bool doMediaInsertionDialog(int nthTime, int layer, EFormatterDeviceType type);
    void invalidateTimer();
    void visualActor(EVisualStage stage);
    int getNthTime() const { return mNthTime; }
    int getLayer() const { return mLayer; }
    EFormatterDeviceType getDeviceType() const { return mDeviceType; }
    ThreadInsertMediaSheet* threadSheet() const { return mThreadInsertMediaSheet; }

private:
    ThreadInsertMediaSheet* mThreadInsertMediaSheet;
    int mNthTime = 0;
    int mLayer = 0;
    EFormatterDeviceType mDeviceType = kDeviceTypeNonDVDRecorder;
};

// Main-thread side: the window, its texts and the timer.
class ThreadInsertMediaSheet : public OCThreadCommunicatorClient {
public:
    static constexpr uint32_t kShowSelector = 0;
    static constexpr uint32_t kInvalidateTimerSelector = 1;
    static constexpr int kTimerIntervalMs = 1000;

    explicit ThreadInsertMediaSheet(InsertMediaSheetBridge* bridge);
    ~ThreadInsertMediaSheet() override;

    int32_t threadCommunicatorClient(uint32_t selector, void* param) override;
    bool doMediaInsertionDialog(int nthTime, int layer, EFormatterDeviceType type);
    void checkMediaInsertion();
    void cancelAction();
    void invalidateTimer();
    void visualActor(int stage);

    // The window the sheets attach to (the application's main window); none gives a free dialog.
    static QWidget* MainWindow();

    // What the sheet shows now (tests and accessibility).
    QDialog* panel() const { return mPanel; }
    QString titleText() const;
    QString messageText() const;
    QString cancelTitle() const;
    bool timerArmed() const { return mDoTimer; }

private:
    void loadPanel();

    QDialog* mPanel = nullptr;
    QLabel* mTitleField = nullptr;
    QLabel* mTextField = nullptr;
    QPushButton* mCancelButton = nullptr;
    QTimer* mTimer = nullptr;
    InsertMediaSheetBridge* mBridge;
    bool mDoTimer = false;
    bool mAccepted = false;
    EFormatterDeviceType mDeviceType = kDeviceTypeNonDVDRecorder;
    QString mPleaseInsert;
    QString mPleaseInsertNext;
    QString mPleaseInsertNextRecorder;
    QString mPleaseInsertTape;
    QString mPleaseInsertNextTape;
    QString mTapeWriteProtected;
    QString mNoDisc;
    QString mWrongDisc;
    QString mButtonFirst;
    QString mWaiting;
};
