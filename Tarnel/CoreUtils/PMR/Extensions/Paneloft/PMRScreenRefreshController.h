// Measures how long the screen takes to settle after an action (opening, creating or closing a
// document, zooming): the time from the start of the action to the last significant redraw, logged
// under the caller's instrument, key and comment. Switched on by "screenRefreshReporterEnabled" in
// the performance settings (the user default "PMR"); costs nothing when off.
#pragma once

#include "Runtime/NotificationCenter.h"

#include <QDateTime>
#include <QString>

class PMRScreenRefreshController {
public:
    // Null unless the performance settings switch the reporter on.
    static PMRScreenRefreshController* sharedInstance();

    void startWatchingForInstrument(const QString& instrument, const QString& name, const QString& comment);

private:
    PMRScreenRefreshController() = default;
    void _registerForNotifications();
    void _PMRScreenRefreshReporterNoMoreDrawing();

    QDateTime m_startTime;
    QString m_instrument;
    QString m_name;
    QString m_comment;
    double m_timeout = 0;
    Platform::ObserverGroup m_observers{this};
};
