// The modal progress display of the builds and of the formatter: a window-modal sheet with two text
// lines, a bar and a Cancel button. While it runs, a 0.5-second timer calls the callback object's
// idleProgress (which polls the work and serves OCThreadCommunicator), and Cancel asks its
// cancelProgress: an answer of 0 closes the sheet, any other keeps it until the work has stopped.
// The setters may be called from any thread: off the main thread they are queued to it.
#pragma once

#include "UDFBridge/UI/ModalProgressDisplay.h"
#include "UDFBridge/Utils/OCThreadCommunicator.h"

#include <QDialog>

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class ModalProgressCallback {
public:
    virtual ~ModalProgressCallback() = default;
    virtual void idleProgress() = 0;
    // 0: the sheet may close now.
    virtual int32_t cancelProgress() = 0;
};

class ModalProgressSheet : public QDialog, public OCThreadCommunicatorClient, public ModalProgressDisplay {
public:
    static constexpr uint32_t kSuspendSelector = 0x73757370; // 'susp'
    static constexpr uint32_t kResumeSelector = 0x72657375;  // 'resu'
    static constexpr int kIdleIntervalMs = 500;
    // Width of the two text fields (the sheet is that plus its margins).
    static constexpr int kTextWidth = 400;

    explicit ModalProgressSheet(QWidget* parent = nullptr);
    ~ModalProgressSheet() override;

    // Shows the sheet on window (window-modal; application-modal without a window).
    void show(QWidget* window);
    using QDialog::show;
    // Shows the sheet and runs it until stopModalSession; answers the modal result. Hiding the sheet
    // meanwhile (suspendProgress, while a media prompt takes its place) does not end the run.
    int runModalSession(QWidget* window);
    void stopModalSession();
    // The Cancel button's action.
    void cancelProgress();
    // The window's close button: ignored while the modal run lasts (only the work, or Cancel through
    // the callback, ends it); otherwise the dialog's own. Escape presses Cancel while the run lasts;
    // Return presses nothing.
    void reject() override;

    void setCallback(ModalProgressCallback* callback) { mCallback = callback; }
    // From any thread: the callback's idleProgress runs on the main thread at once (queued) rather than
    // at the timer's next turn, for work that has just ended; nothing while no modal run lasts.
    void wake();
    void setProgress(int32_t part, int32_t total) override;
    void setTextOfField_1(const QString& text) override;
    void setTextOfField_2(const QString& text) override;
    void enableCancelButton(bool enable);

    // From any thread: hand the window over to another sheet and back.
    void suspendProgress();
    void resumeProgress();
    int32_t threadCommunicatorClient(uint32_t selector, void* param) override;

    // What the sheet shows now.
    QString textOfField_1() const;
    QString textOfField_2() const;
    // The bar's percentage, cut to one decimal ("33.3").
    QString percentText() const;
    bool isCancelEnabled() const;
    // The window the sheet is shown on; none for a free sheet.
    QWidget* parentWindow() const { return mParentWindow; }

protected:

    void keyPressEvent(QKeyEvent* event) override;

private:
    void idleTimeCallback();
    void applyProgress(int32_t part, int32_t total);
    void applyText(QLabel* field, const QString& text);

    QLabel* mField1;
    QLabel* mField2;
    QProgressBar* mBar;
    QPushButton* mCancel;
    QTimer* mTimer = nullptr;
    QEventLoop* mSession = nullptr; // the modal run, while it lasts
    QWidget* mParentWindow = nullptr;
    ModalProgressCallback* mCallback = nullptr;
    int32_t mLastPart = 0;
    int32_t mLastTotal = 0;
    bool mRunning = false;
};
