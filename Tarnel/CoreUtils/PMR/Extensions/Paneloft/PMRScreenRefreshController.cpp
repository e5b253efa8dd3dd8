#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshController.h"

#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshReporter.h"
#include "CoreUtils/PMR/Extensions/Paneloft/PMRWidgetRefreshSource.h"
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRContext.h"
#include "Runtime/Log.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

PMRScreenRefreshController* PMRScreenRefreshController::sharedInstance()
{
    const QVariant enabled = pmrUserDefaults()
                                 .dictionaryForKey(QStringLiteral("PMR"))
                                 .value(QStringLiteral("screenRefreshReporterEnabled"));
    const bool on = enabled.typeId() == QMetaType::Bool ? enabled.toBool()
                    : (enabled.typeId() == QMetaType::Int || enabled.typeId() == QMetaType::LongLong) ? enabled.toLongLong() != 0
                                                                                                      : false;
    if (!on)
        return nullptr;
    static PMRScreenRefreshController controller;
    return &controller;
}

void PMRScreenRefreshController::_registerForNotifications()
{
    if (!m_observers.isEmpty())
        return;
    m_observers.add(PMRScreenRefreshReporterNoMoreDrawing, &PMRScreenRefreshReporter::sharedInstance(),
                    [this](const Platform::Notification&) { _PMRScreenRefreshReporterNoMoreDrawing(); });
}

void PMRScreenRefreshController::startWatchingForInstrument(const QString& instrument, const QString& name,
                                                            const QString& comment)
{
    PMRScreenRefreshReporter& reporter = PMRScreenRefreshReporter::sharedInstance();
    if (reporter.isTiming()) {
        Platform::systemLogFormat(
            QStringLiteral("Warning: Screen refresh reporter already in use by %@. Timing for %@ will not be recorded."), m_name,
            name);
        return;
    }
    if (!PMRScreenRefreshReporter::refreshSource())
        PMRScreenRefreshReporter::setRefreshSource(PMRWidgetRefreshSource::shared()); // the application's windows
    if (!PMRScreenRefreshReporter::refreshSource()) {
        Platform::systemLogFormat(
            QStringLiteral("Screen refresh reporter: no screen-refresh notices on this display. Timing for %@ will not be recorded."),
            name);
        return;
    }
    _registerForNotifications();
    m_instrument = instrument;
    m_name = name;
    m_comment = comment;
    m_timeout = reporter.timeout();
    m_startTime = QDateTime::currentDateTimeUtc();
    reporter.startWatching();
}

void PMRScreenRefreshController::_PMRScreenRefreshReporterNoMoreDrawing()
{
    const double elapsed = double(m_startTime.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
    pmrInstrument_logDouble(pmrContext_instrument(m_instrument), m_name, elapsed - m_timeout, m_comment);
    m_name.clear();
    m_comment.clear();
}
