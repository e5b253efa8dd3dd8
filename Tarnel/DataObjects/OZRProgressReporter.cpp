#include "DataObjects/OZRProgressReporter.h"

#include "DataObjects/DVDMainThread.h"
#include "DataObjects/DVDModelAssert.h"

namespace {
constexpr const char* kOZRProgressReporterSource = "DataObjects/DVDMainThread";
}

// ---- The application's side: what it leaves out ----

void OZRAppProgressReporter::startProgressDialog() { DVDModelAssertText("respondsToSelector:startProgressDialog", kOZRProgressReporterSource); }
void OZRAppProgressReporter::startProgressDialogNoCancelButton()
{
    DVDModelAssertText("respondsToSelector:startProgressDialogNoCancelButton", kOZRProgressReporterSource);
}
#define OZR_UNIMPLEMENTED_BOOL(name, params)                                                                 \
    bool OZRAppProgressReporter::name params                                                                 \
    {                                                                                                        \
        DVDModelAssertText("respondsToSelector:" #name, kOZRProgressReporterSource);                                   \
        return false;                                                                                        \
    }
OZR_UNIMPLEMENTED_BOOL(stopProgressDialog, ())
OZR_UNIMPLEMENTED_BOOL(setProgress, (uint32_t))
OZR_UNIMPLEMENTED_BOOL(setProgressText1, (const QString&))
OZR_UNIMPLEMENTED_BOOL(setProgressText2, (const QString&))
OZR_UNIMPLEMENTED_BOOL(setProgressToBarberPole, ())
OZR_UNIMPLEMENTED_BOOL(setProgressToNormal, ())
OZR_UNIMPLEMENTED_BOOL(setProgressEnableCancel, ())
OZR_UNIMPLEMENTED_BOOL(setProgressDisableCancel, ())
OZR_UNIMPLEMENTED_BOOL(setProgressUsesThreadedAnimation, (bool))
#undef OZR_UNIMPLEMENTED_BOOL

// ---- Forwarding ----

void OZRProgressReporter::setAppProgressReporter(std::shared_ptr<OZRAppProgressReporter> reporter)
{
    std::shared_ptr<OZRAppProgressReporter> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::exchange(mAppProgressReporter, std::move(reporter));
    }
    // old is released here, outside the lock.
}

std::shared_ptr<OZRAppProgressReporter> OZRProgressReporter::appProgressReporter() const
{
    std::lock_guard lock(m_mutex);
    return mAppProgressReporter;
}

template <typename Call>
bool OZRProgressReporter::forward(Call&& call) const
{
    // The reference taken here keeps the application's object alive while the call runs.
    const auto reporter = appProgressReporter();
    if (!reporter)
        return false;
    return DVDMainThread::invokeMethodOnTarget(reporter.get()).invoke(call);
}

void OZRProgressReporter::startProgressDialog()
{
    forward([](OZRAppProgressReporter& r) { r.startProgressDialog(); return true; });
}
void OZRProgressReporter::startProgressDialogNoCancelButton()
{
    forward([](OZRAppProgressReporter& r) { r.startProgressDialogNoCancelButton(); return true; });
}
bool OZRProgressReporter::stopProgressDialog()
{
    return forward([](OZRAppProgressReporter& r) { return r.stopProgressDialog(); });
}
bool OZRProgressReporter::setProgress(uint32_t thousandths)
{
    return forward([thousandths](OZRAppProgressReporter& r) { return r.setProgress(thousandths); });
}
bool OZRProgressReporter::setProgressText1(const QString& text)
{
    return forward([&text](OZRAppProgressReporter& r) { return r.setProgressText1(text); });
}
bool OZRProgressReporter::setProgressText2(const QString& text)
{
    return forward([&text](OZRAppProgressReporter& r) { return r.setProgressText2(text); });
}
bool OZRProgressReporter::setProgressToBarberPole()
{
    return forward([](OZRAppProgressReporter& r) { return r.setProgressToBarberPole(); });
}
bool OZRProgressReporter::setProgressToNormal()
{
    return forward([](OZRAppProgressReporter& r) { return r.setProgressToNormal(); });
}
bool OZRProgressReporter::setProgressEnableCancel()
{
    return forward([](OZRAppProgressReporter& r) { return r.setProgressEnableCancel(); });
}
bool OZRProgressReporter::setProgressDisableCancel()
{
    return forward([](OZRAppProgressReporter& r) { return r.setProgressDisableCancel(); });
}
bool OZRProgressReporter::setProgressUsesThreadedAnimation(bool threaded)
{
    return forward([threaded](OZRAppProgressReporter& r) { return r.setProgressUsesThreadedAnimation(threaded); });
}
