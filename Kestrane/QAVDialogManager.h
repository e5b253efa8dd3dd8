// QAVDialogManager: the application's text and progress reporter. The reporting context hands
// every call to the main thread and waits, so all of this runs there, also for workers: errors
// become application-modal alerts (whose event loop keeps serving other workers' reports), log
// lines become notifications for the project log, progress goes to one progress panel.
//
//   auto manager = QAVDialogManager::createQAVDialogManager();
//   OZR::theContext()->setTextReporter(manager);
//   OZR::theContext()->setProgressReporter(manager);
#pragma once

#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/OZRTextReporter.h"
#include "ErrorManagement/DVDError.h"
#include "Utilities/QAVAdditions.h"
#include "Utilities/VEZIProgress.h"

#include <QPointer>
#include <functional>
#include <memory>

inline const QString VEZIAppGeneralDidProduceOutputNotification = QStringLiteral("VEZIAppGeneralDidProduceOutputNotification");
inline const QString VEZIEncodeDidProduceOutputNotification = QStringLiteral("VEZIEncodeDidProduceOutputNotification");
inline const QString VEZIBuildDidProduceOutputNotification = QStringLiteral("VEZIBuildDidProduceOutputNotification");
inline const QString VEZISimulateDidProduceOutputNotification = QStringLiteral("VEZISimulateDidProduceOutputNotification");

class QAVDialogManager : public OZRAppTextReporter, public OZRAppProgressReporter, public NSObjectQAVAdditions {
public:
    // Log line flags.
    enum : int32_t { kPlainText = 0, kWarningText = 1, kErrorText = 2 };

    static std::shared_ptr<QAVDialogManager> createQAVDialogManager();
    // Sets the detail level of the aspect "QAVDialogManager" from $QuenvelLogLevel (1 when unset).
    QAVDialogManager();
    ~QAVDialogManager() override; // closes a panel still shown

    QString className() const override { return QStringLiteral("QAVDialogManager"); }

    // ---- Text reporter ----
    void logString(const QString& text, int32_t log, int32_t flag) override { showLog(text, log, flag); }
    // Targets 1-3 post their notification with the line; 0 and others post nothing.
    void showLog(const QString& text, int32_t target, int32_t flag);
    // Targets 0-3 post their notification with a time-stamp request.
    void showTimestampForTarget(int32_t target, int32_t flag);
    static QString notificationStringFromLogTarget(int32_t target); // null for other targets
    void errorDialog(const QString& message) override { showErrorDialog(message); }
    void errorDialog(const QString& message, const QString& title) override { showErrorDialog(message, title); }
    void showErrorDialog(const QString& message);
    void showErrorDialog(const QString& message, const QString& title);
    void showError(const QString& message, const QString& title) override { showErrorDialog(message, title); }
    int32_t alertDialog(const QString& message, const QString& title, const QStringList& buttons) override;
    // The error's own message in the alert; the message and its coalesced errors (one line each,
    // with the file name when the error has one) in the log.
    void showError(const DVDError& error);
    void showError(const DVDError& error, const QString& title);
    // The log text of showError: the message, then one indented line per folded error, led by the
    // file it names when it names one.
    static QString errorLogText(const DVDError& error);
    int32_t openMissingAssetDialog(DVDOID project, const QList<DVDOID>& missingAssets) override;

    // The missing-files dialog (made by the later dialog's code); without one loading is cancelled.
    using MissingFilesDialog = std::function<int32_t(DVDOID project, const QList<DVDOID>& missing)>;
    static void setMissingFilesDialog(MissingFilesDialog dialog);

    // ---- Progress reporter: false without a panel or after the author pressed Cancel ----
    void startProgressDialog() override { startProgressDialog(true); }
    void startProgressDialogNoCancelButton() override { startProgressDialog(false); }
    void startProgressDialog(bool withCancel);
    bool stopProgressDialog() override;
    bool setProgress(uint32_t thousandths) override;
    bool setText1(const QString& text);
    bool setText2(const QString& text);
    bool setProgressText1(const QString& text) override { return setText1(text); }
    bool setProgressText2(const QString& text) override { return setText2(text); }
    bool setProgressToBarberPole() override;
    bool setProgressToNormal() override;
    bool enableCancelButton();
    bool disableCancelButton();
    bool setProgressEnableCancel() override { return enableCancelButton(); }
    bool setProgressDisableCancel() override { return disableCancelButton(); }
    bool setProgressUsesThreadedAnimation(bool threaded) override;

    VEZIProgress* progressDialog() const { return m_ProgressDialog.data(); }

private:
    // Runs fn on the panel; false without one or after Cancel.
    bool withPanel(const std::function<void(VEZIProgress&)>& fn);
    void closePanel();

    QPointer<VEZIProgress> m_ProgressDialog;
};
