// Progress reports of model code, importers and worker threads. The application installs its own
// progress reporter (an OZRAppProgressReporter); every report is run on it on the main thread
// while the reporting thread waits. Without an installed reporter reports go nowhere and answer
// false. Callers go on with their work while an answer is true (false: the user cancelled).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

// What the application implements. An operation it does not implement is reported as a failed
// assertion and answers false.
class OZRAppProgressReporter {
public:
    virtual ~OZRAppProgressReporter() = default;
    virtual void startProgressDialog();
    virtual void startProgressDialogNoCancelButton();
    virtual bool stopProgressDialog();
    virtual bool setProgress(uint32_t thousandths);
    virtual bool setProgressText1(const QString& text);
    virtual bool setProgressText2(const QString& text);
    virtual bool setProgressToBarberPole();
    virtual bool setProgressToNormal();
    virtual bool setProgressEnableCancel();
    virtual bool setProgressDisableCancel();
    virtual bool setProgressUsesThreadedAnimation(bool threaded);
};

class OZRProgressReporter {
public:
    // Keeps the new object and lets go of the old one.
    void setAppProgressReporter(std::shared_ptr<OZRAppProgressReporter> reporter);
    std::shared_ptr<OZRAppProgressReporter> appProgressReporter() const;

    void startProgressDialog();
    void startProgressDialogNoCancelButton();
    bool stopProgressDialog();
    bool setProgress(uint32_t thousandths);
    bool setProgressText1(const QString& text);
    bool setProgressText2(const QString& text);
    bool setProgressToBarberPole();
    bool setProgressToNormal();
    bool setProgressEnableCancel();
    bool setProgressDisableCancel();
    bool setProgressUsesThreadedAnimation(bool threaded);

private:
    template <typename Call>
    bool forward(Call&& call) const;

    mutable std::mutex m_mutex; // reporters are installed on the main thread, read by any thread
    std::shared_ptr<OZRAppProgressReporter> mAppProgressReporter;
};
