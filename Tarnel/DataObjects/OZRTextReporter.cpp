#include "DataObjects/OZRTextReporter.h"

#include "CoreUtils/ToolSupport/ErrorTable.h"
#include "DataObjects/DVDMainThread.h"
#include "DataObjects/DVDModelAssert.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

namespace {
constexpr const char* kOZRTextReporterSource = "DataObjects/DVDMainThread";
}

// ---- The application's side: what it leaves out ----

int32_t OZRAppTextReporter::openMissingAssetDialog(DVDOID, const QList<DVDOID>&)
{
    DVDModelAssertText("respondsToSelector:openMissingAssetDialog:missingAssets:", kOZRTextReporterSource);
    return 0;
}
void OZRAppTextReporter::errorDialog(const QString&)
{
    DVDModelAssertText("respondsToSelector:errorDialog:", kOZRTextReporterSource);
}
void OZRAppTextReporter::errorDialog(const QString&, const QString&)
{
    DVDModelAssertText("respondsToSelector:errorDialog:withTitle:", kOZRTextReporterSource);
}
void OZRAppTextReporter::logString(const QString&, int32_t, int32_t)
{
    DVDModelAssertText("respondsToSelector:logString:toLog:withFlag:", kOZRTextReporterSource);
}
void OZRAppTextReporter::showError(const QString&, const QString&)
{
    DVDModelAssertText("respondsToSelector:showError:withTitle:", kOZRTextReporterSource);
}
int32_t OZRAppTextReporter::alertDialog(const QString&, const QString&, const QStringList&)
{
    DVDModelAssertText("respondsToSelector:alertDialog:withTitle:buttons:", kOZRTextReporterSource);
    return 0;
}

// ---- Forwarding ----

void OZRTextReporter::setAppTextReporter(std::shared_ptr<OZRAppTextReporter> reporter)
{
    std::shared_ptr<OZRAppTextReporter> old;
    std::lock_guard lock(m_mutex);
    old = std::exchange(mAppTextReporter, std::move(reporter));
}

std::shared_ptr<OZRAppTextReporter> OZRTextReporter::appTextReporter() const
{
    std::lock_guard lock(m_mutex);
    return mAppTextReporter;
}

int32_t OZRTextReporter::openMissingAssetDialog(DVDOID project, const QList<DVDOID>& missingAssets)
{
    const auto reporter = appTextReporter();
    if (!reporter)
        return 0;
    return DVDMainThread::invokeMethodOnTarget(reporter.get()).invoke([&](OZRAppTextReporter& r) {
        return r.openMissingAssetDialog(project, missingAssets);
    });
}

void OZRTextReporter::errorDialog(const QString& message)
{
    if (const auto reporter = appTextReporter())
        DVDMainThread::invokeMethodOnTarget(reporter.get()).invoke([&](OZRAppTextReporter& r) { r.errorDialog(message); });
}

void OZRTextReporter::errorDialog(const QString& message, const QString& title)
{
    if (const auto reporter = appTextReporter())
        DVDMainThread::invokeMethodOnTarget(reporter.get()).invoke([&](OZRAppTextReporter& r) {
            r.errorDialog(message, title);
        });
}

void OZRTextReporter::logString(const QString& text, int32_t log, int32_t flag)
{
    if (const auto reporter = appTextReporter())
        DVDMainThread::invokeMethodOnTarget(reporter.get()).invoke([&](OZRAppTextReporter& r) {
            r.logString(text, log, flag);
        });
}

void OZRTextReporter::showError(const QString& message, const QString& title)
{
    if (const auto reporter = appTextReporter())
        DVDMainThread::invokeMethodOnTarget(reporter.get()).invoke([&](OZRAppTextReporter& r) {
            r.showError(message, title);
        });
}

int32_t OZRTextReporter::alertDialog(const QString& message, const QString& title, const QStringList& buttons)
{
    const auto reporter = appTextReporter();
    if (!reporter)
        return 0;
    return DVDMainThread::invokeMethodOnTarget(reporter.get()).invoke([&](OZRAppTextReporter& r) {
        return r.alertDialog(message, title, buttons);
    });
}

void OZRTextReporter::errorDialogWithCode(uint32_t code)
{
    errorDialog(mapErrCodeToNSString(code));
}

void OZRTextReporter::errorDialogWithCode(uint32_t code, const QString& title)
{
    errorDialog(mapErrCodeToNSString(code), title);
}

void OZRTextReporter::errorDialogWithCode(uint32_t code, const QString& title, const QString& string,
                                          const QString& string2)
{
    errorDialog(formatErrorMessage(mapErrCodeToNSString(code), string, string2), title);
}

void OZRTextReporter::logString(const QString& text) { logString(text, 0, 0); }
void OZRTextReporter::logString(const QString& text, int32_t log) { logString(text, log, 0); }
void OZRTextReporter::logStringWithFlag(const QString& text, int32_t flag) { logString(text, 0, flag); }
void OZRTextReporter::showError(const QString& message) { showError(message, QString()); }

QString OZRTextReporter::mapErrCodeToNSString(uint32_t code)
{
    if (code == 0)
        return QString();
    const ErrorTableEntry* entry = FindErrorTableEntry(code);
    if (!entry)
        return QString();
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QString::fromLatin1(entry->name), QStringLiteral(""), QStringLiteral("KolvarErrors"));
}

QString OZRTextReporter::formatErrorMessage(const QString& text, const QString& string, const QString& string2)
{
    // The texts are our own resources; the strings are arguments, never formats.
    if (string.isNull())
        return text;
    if (string2.isNull())
        return Platform::stringWithFormat(text, string);
    return Platform::stringWithFormat(text, string, string2);
}
