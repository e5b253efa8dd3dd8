#include "DataObjects/adapter/DVDDialogManagerInterface.h"

#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/OZRTextReporter.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
template <typename Call>
void withText(Call&& call)
{
    if (const auto context = OZR::theContext())
        if (OZRTextReporter* reporter = context->textReporter())
            call(*reporter);
}

template <typename Call>
bool withProgress(Call&& call)
{
    if (const auto context = OZR::theContext())
        if (OZRProgressReporter* reporter = context->progressReporter())
            return call(*reporter);
    return false;
}

QString errorMessage(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("ErrorMessages"));
}
} // namespace

// ---- Dialogs and errors ----

int32_t DVDDialogManagerInterface::sendOpenMissingAssetDialog(DVDOID project, const QList<DVDOID>& missingAssets)
{
    int32_t answer = 0;
    withText([&](OZRTextReporter& r) { answer = r.openMissingAssetDialog(project, missingAssets); });
    return answer;
}

void DVDDialogManagerInterface::sendShowErrorDialog(const QString& message)
{
    withText([&](OZRTextReporter& r) { r.errorDialog(message); });
}

void DVDDialogManagerInterface::sendShowErrorDialog(const QString& message, const QString& title)
{
    withText([&](OZRTextReporter& r) { r.errorDialog(message, title); });
}

int32_t DVDDialogManagerInterface::sendRunAlert(const QString& message, const QString& title, const QStringList& buttons)
{
    int32_t answer = 0;
    withText([&](OZRTextReporter& r) { answer = r.alertDialog(message, title, buttons); });
    return answer;
}

void DVDDialogManagerInterface::sendShowErrCodeDialog(uint32_t code)
{
    withText([&](OZRTextReporter& r) { r.errorDialogWithCode(code); });
}

void DVDDialogManagerInterface::sendShowErrCodeDialog(uint32_t code, const QString& title)
{
    withText([&](OZRTextReporter& r) { r.errorDialogWithCode(code, title); });
}

void DVDDialogManagerInterface::sendShowErrCodeDialog(uint32_t code, const QString& title, const QString& string,
                                                      const QString& string2)
{
    withText([&](OZRTextReporter& r) { r.errorDialogWithCode(code, title, string, string2); });
}

void DVDDialogManagerInterface::showError(const QString& message)
{
    showError(message, QString());
}

void DVDDialogManagerInterface::showError(const QString& message, const QString& title)
{
    withText([&](OZRTextReporter& r) { r.showError(message, title); });
}

// ---- Project log ----

void DVDDialogManagerInterface::sendLogString(const QString& text, int32_t log, int32_t flag, bool delayed)
{
    const auto context = OZR::theContext();
    if (!context || !context->textReporter())
        return;
    if (!delayed || !QCoreApplication::instance()) {
        context->textReporter()->logString(text, log, flag);
        return;
    }
    // The timer lives on the main thread, so the line is written even when the asking thread has
    // no event loop; the context stays alive until it has been written.
    Platform::performOnMainThread([context, text, log, flag] {
        QTimer::singleShot(kLogDelayMs, QCoreApplication::instance(), [context, text, log, flag] {
            if (OZRTextReporter* reporter = context->textReporter())
                reporter->logString(text, log, flag);
        });
    });
}

void DVDDialogManagerInterface::sendLogStringForProject(const QString& text, const DVDProject*, int32_t log,
                                                        int32_t flag, bool delayed)
{
    sendLogString(text, log, flag, delayed);
}

void DVDDialogManagerInterface::sendLogStringForProject(const QString& text, const DVDProject* project, int32_t log,
                                                        int32_t flag)
{
    sendLogStringForProject(text, project, log, flag, false);
}

void DVDDialogManagerInterface::sendLogStringForProjectToLog(const QString& text, const DVDProject* project,
                                                             int32_t log)
{
    sendLogStringForProject(text, project, log, 0);
}

void DVDDialogManagerInterface::sendLogStringForProjectWithFlag(const QString& text, const DVDProject* project,
                                                                int32_t flag)
{
    sendLogStringForProject(text, project, 0, flag);
}

void DVDDialogManagerInterface::sendLogStringForProject(const QString& text, const DVDProject* project)
{
    sendLogStringForProject(text, project, 0, 0);
}

// ---- Progress dialog ----

void DVDDialogManagerInterface::sendStartProgressDialog()
{
    withProgress([](OZRProgressReporter& r) {
        r.startProgressDialog();
        return true;
    });
}

void DVDDialogManagerInterface::sendStartProgressDialogNoCancelButton()
{
    withProgress([](OZRProgressReporter& r) {
        r.startProgressDialogNoCancelButton();
        return true;
    });
}

bool DVDDialogManagerInterface::sendStopProgressDialog()
{
    return withProgress([](OZRProgressReporter& r) { return r.stopProgressDialog(); });
}

void DVDDialogManagerInterface::sendSetProgress(uint32_t thousandths)
{
    withProgress([&](OZRProgressReporter& r) { return r.setProgress(thousandths); });
}

void DVDDialogManagerInterface::sendSetProgressText1(const QString& text)
{
    withProgress([&](OZRProgressReporter& r) { return r.setProgressText1(text); });
}

void DVDDialogManagerInterface::sendSetProgressText2(const QString& text)
{
    withProgress([&](OZRProgressReporter& r) { return r.setProgressText2(text); });
}

void DVDDialogManagerInterface::sendSetProgressToBarberPole()
{
    withProgress([](OZRProgressReporter& r) { return r.setProgressToBarberPole(); });
}

void DVDDialogManagerInterface::sendSetProgressToNormal()
{
    withProgress([](OZRProgressReporter& r) { return r.setProgressToNormal(); });
}

void DVDDialogManagerInterface::setProgressUsesThreadedAnimation(bool threaded)
{
    withProgress([&](OZRProgressReporter& r) { return r.setProgressUsesThreadedAnimation(threaded); });
}

void DVDDialogManagerInterface::sendSetProgressFinishingLoadingText()
{
    sendSetProgressText1(errorMessage("LoadProject"));
    sendSetProgressText2(errorMessage("FinishLoad"));
}
