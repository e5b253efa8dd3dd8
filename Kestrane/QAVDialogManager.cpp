#include "QAVDialogManager.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/VEZIProgress.h"
#include "VEZIShellPanels.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
const QString kDialogManagerAspect = QStringLiteral("QAVDialogManager");

QString appGeneral(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("AppGeneral"));
}

QAVDialogManager::MissingFilesDialog& missingFilesDialog()
{
    static QAVDialogManager::MissingFilesDialog dialog;
    return dialog;
}

QString fileNameOf(const DVDError& error)
{
    const auto* named = dynamic_cast<const QAVErrorNamingFile*>(&error);
    return named ? named->filename() : QString();
}
} // namespace

std::shared_ptr<QAVDialogManager> QAVDialogManager::createQAVDialogManager()
{
    return std::make_shared<QAVDialogManager>();
}

QAVDialogManager::QAVDialogManager()
{
    bool ok = false;
    const int level = qEnvironmentVariable("QuenvelLogLevel").toInt(&ok, 10);
    TSSetLogDetailLevelForAspect(kDialogManagerAspect, ok ? level : 1);
}

QAVDialogManager::~QAVDialogManager()
{
    closePanel();
}

QString QAVDialogManager::notificationStringFromLogTarget(int32_t target)
{
    switch (target) {
    case 0:
        return VEZIAppGeneralDidProduceOutputNotification;
    case 1:
        return VEZIEncodeDidProduceOutputNotification;
    case 2:
        return VEZIBuildDidProduceOutputNotification;
    case 3:
        return VEZISimulateDidProduceOutputNotification;
    default:
        return QString();
    }
}

void QAVDialogManager::showLog(const QString& text, int32_t target, int32_t flag)
{
    if (target < 1 || target > 3)
        return; // the application's own target has no log window
    const QVariantMap info{{QStringLiteral("OutputModule"), QVariant::fromValue(quintptr(this))},
                           {QStringLiteral("OutputText"), text},
                           {QStringLiteral("OutputTextTypeFlag"), int(flag)},
                           {QStringLiteral("OutputTextNeedsNewline"), true}};
    Platform::NotificationCenter::defaultCenter().postNotification(notificationStringFromLogTarget(target), this, info);
}

void QAVDialogManager::showTimestampForTarget(int32_t target, int32_t flag)
{
    const QString name = notificationStringFromLogTarget(target);
    if (name.isNull())
        return;
    const QVariantMap info{{QStringLiteral("OutputModule"), QVariant::fromValue(quintptr(this))},
                           {QStringLiteral("OutputTextTypeFlag"), int(flag)},
                           {QStringLiteral("OutputTimestamp"), 1},
                           {QStringLiteral("OutputTextNeedsNewline"), true}};
    Platform::NotificationCenter::defaultCenter().postNotification(name, this, info);
}

void QAVDialogManager::showErrorDialog(const QString& message)
{
    showErrorDialog(message, appGeneral(QStringLiteral("ErrorTitleString")));
}

void QAVDialogManager::showErrorDialog(const QString& message, const QString& title)
{
    VEZIShellPanels::shared().runAlert(VEZIAlert{title, message, {appGeneral(QStringLiteral("ErrorOK"))}});
}

int32_t QAVDialogManager::alertDialog(const QString& message, const QString& title, const QStringList& buttons)
{
    return VEZIShellPanels::shared().runAlert(VEZIAlert{title, message, buttons});
}

void QAVDialogManager::showError(const DVDError& error)
{
    showError(error, appGeneral(QStringLiteral("ErrorTitleString")));
}

QString QAVDialogManager::errorLogText(const DVDError& error)
{
    QString log = error.message();
    for (const DVDErrorPtr& c : error.coalescedErrors()) {
        if (!c)
            continue;
        log += QLatin1String("\n          ");
        const QString file = fileNameOf(*c);
        log += file.isEmpty() ? c->message() : file + QLatin1String(": ") + c->message();
    }
    return log + u'\n';
}

void QAVDialogManager::showError(const DVDError& error, const QString& title)
{
    QString dialog = error.message();
    if (!error.coalescedErrors().isEmpty())
        dialog += u'\n';
    dialog += u'\n';
    showLog(errorLogText(error), 0, kErrorText);
    showErrorDialog(dialog, title);
}

void QAVDialogManager::setMissingFilesDialog(MissingFilesDialog dialog)
{
    missingFilesDialog() = std::move(dialog);
}

int32_t QAVDialogManager::openMissingAssetDialog(DVDOID project, const QList<DVDOID>& missingAssets)
{
    if (!missingFilesDialog()) {
        // Until the missing-files dialog exists the project opens with its files marked missing
        // (0 would abandon every such project); the log says which.
        showLog(Platform::stringWithFormat(QStringLiteral("%d files of the project are missing"), int(missingAssets.size())),
                0, kWarningText);
        return 1;
    }
    return missingFilesDialog()(project, missingAssets);
}

void QAVDialogManager::closePanel()
{
    if (VEZIProgress* panel = m_ProgressDialog.data()) {
        m_ProgressDialog.clear();
        panel->close();
        delete panel;
    }
}

void QAVDialogManager::startProgressDialog(bool withCancel)
{
    closePanel();
    m_ProgressDialog = new VEZIProgress;
    m_ProgressDialog->showWithCancelButton(withCancel);
}

bool QAVDialogManager::stopProgressDialog()
{
    if (!m_ProgressDialog)
        return false;
    const bool cancelled = m_ProgressDialog->didUserCancel();
    closePanel();
    return !cancelled;
}

bool QAVDialogManager::withPanel(const std::function<void(VEZIProgress&)>& fn)
{
    VEZIProgress* panel = m_ProgressDialog.data();
    if (!panel)
        return false;
    fn(*panel);
    return !panel->didUserCancel();
}

bool QAVDialogManager::setProgress(uint32_t thousandths)
{
    return withPanel([&](VEZIProgress& p) { p.incrementProgress(thousandths, 1000); });
}

bool QAVDialogManager::setText1(const QString& text)
{
    return withPanel([&](VEZIProgress& p) { p.setText1(text); });
}

bool QAVDialogManager::setText2(const QString& text)
{
    return withPanel([&](VEZIProgress& p) { p.setText2(text); });
}

bool QAVDialogManager::setProgressToBarberPole()
{
    return withPanel([](VEZIProgress& p) { p.setBarberPole(); });
}

bool QAVDialogManager::setProgressToNormal()
{
    return withPanel([](VEZIProgress& p) { p.setNormal(); });
}

bool QAVDialogManager::enableCancelButton()
{
    return withPanel([](VEZIProgress& p) { p.enableCancelButton(); });
}

bool QAVDialogManager::disableCancelButton()
{
    return withPanel([](VEZIProgress& p) { p.disableCancelButton(); });
}

bool QAVDialogManager::setProgressUsesThreadedAnimation(bool threaded)
{
    VEZIProgress* panel = m_ProgressDialog.data();
    return panel && panel->setUsesThreadedAnimation(threaded);
}
