// A progress window for long work: a main text, a sub text, a bar (determinate or a barber pole)
// and a Cancel button. It appears only when the work has not ended within its opening pause
// (1,000,020 µs), so short work shows nothing.
//
// Application-modal mode: the main thread calls doProgress() and a worker does the work, feeds the
// setters and calls endProgress() when done. Sheet mode: openSheetProgress() on a document window,
// the work runs on the main thread and each setter lets the window draw; closeSheet() at the end.
//
// The setters may be called from any thread: texts and values are kept behind a mutex and the
// window is only touched on the main thread.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QDialog;
class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class ModalProgressController;

class ModalProgressCaller {
public:
    virtual ~ModalProgressCaller() = default;
    // true closes the window at once; false leaves it to the worker to notice isCanceled() and
    // call endProgress().
    virtual bool cancelCalledInProgress(ModalProgressController* controller) = 0;
};

class ModalProgressController : public QObject {
public:
    static constexpr int kOpeningPauseMicroseconds = 1000020;
    static constexpr int kClosingPauseMilliseconds = 200;

    explicit ModalProgressController(ModalProgressCaller* caller);
    ~ModalProgressController() override;

    // Any thread.
    void setMainText(const QString& text);
    void setSubText(const QString& text);
    void setProgress(float value, float total);
    void setGranularity(float granularity) { m_granularity = granularity; }

    // Main thread: pauses, then (if the work goes on) shows the window modally until stopProgress.
    // Work that ends within the pause ends the pause with it: doProgress returns at once and no
    // window is shown. The delay argument does not change the pause.
    void doProgress(const QString& title, double delay);
    // Worker: marks the end and has stopProgress run on the main thread, waiting for it.
    void endProgress();
    void stopProgress();

    void openSheetProgress(QWidget* parentWindow);
    void openBarberPoleSheet(QWidget* parentWindow, const QString& title);
    void closeSheet();

    void doCancel();
    bool isCanceled() const { return m_canceled; }

    void setProgressToBarberPole();
    void setProgressToNormal();
    void enableCancelButton();
    void disableCancelButton();

    // The window and its parts; none until it was shown.
    QDialog* window() const { return m_window; }
    QLabel* mainTextField() const { return m_mainText; }
    QLabel* subTextField() const { return m_subText; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // Process-wide counts: the windows doProgress showed, and the opening pauses that the work's end
    // cut short (the work ended before the window was due).
    static uint32_t windowsShown();
    static uint32_t openingPausesEndedByWork();
    // How many redraws the setters handed to the main thread.
    uint32_t scheduledRedraws() const { return m_scheduledRedraws; }
    QString currentMainText() const;
    QString currentSubText() const;
    double currentValue() const;

    // Whether the application may ask for the user's attention while the window is up (false when
    // it opens, true when it closes): the flag goes to the application's attention delegate, and the
    // handler, when set, is told as well.
    static void setAttentionHandler(std::function<void(bool)> handler);

private:
    void doSetMainText();
    void doSetSubText();
    void doSetProgress();
    void schedule(void (ModalProgressController::*step)());
    void pumpModalSession();
    // Returns early when the opening loop is given and stopProgress quits it.
    void pause(int microseconds, QEventLoop* opening = nullptr);
    void openingPause();
    bool loadInterface();
    void fillWindow();
    // Switches the flag as this window opens (false) and goes (true), once each.
    void askForAttention(bool allowed);

    // Outlets.
    QPointer<QDialog> m_window;
    QLabel* m_mainText = nullptr;
    QLabel* m_subText = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancelButton = nullptr;

    mutable std::mutex m_mutex; // the stored texts and values
    double m_currentValue = 0;
    double m_maxValue = 100;
    QString m_currentMainText;
    QString m_currentSubText;
    bool m_hasMainText = false;
    bool m_hasSubText = false;

    ModalProgressCaller* m_notified;
    QDateTime m_dateWindowOpened;
    QEventLoop* m_openingLoop = nullptr; // main thread: the opening pause's loop while it runs
    std::atomic<bool> m_interfaceLoaded{false};
    std::atomic<bool> m_inRunLoop{false};
    std::atomic<bool> m_endCalled{false};
    std::atomic<bool> m_canceled{false};
    std::atomic<float> m_granularity{1.0f};
    std::atomic<uint32_t> m_scheduledRedraws{0};
    bool m_modalRunning = false;
    bool m_holdsAttention = false; // the window is up holding the attention flag off
    bool m_barberPole = false;
};
