#include "DataObjects/adapter/DVDNotificationInterface.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "Runtime/MainThread.h"

QString DVDNotificationInterface::requestKey(const QString& selector, const void* argument)
{
    return selector + QLatin1Char('|') + QString::number(reinterpret_cast<quintptr>(argument), 16);
}

DVDOID DVDNotificationInterface::projectID() const
{
    const DVDProject* project = getProjectObject();
    return project ? project->getID() : 0;
}

void DVDNotificationInterface::sendComplexChangeNotification(DVDOID oid)
{
    if (DVDProject* project = getProjectObject())
        project->beginComplexChange(oid);
}

bool DVDNotificationInterface::addObserverForComplexChangeNotification(Platform::ObserverGroup& observers,
                                                                       Platform::NotificationHandler handler)
{
    const DVDOID project = projectID();
    return project && addDVDObserver(observers, std::move(handler), eMESSAGE_START_COMPLEX_CHANGE, project);
}

void DVDNotificationInterface::removeObserverForComplexChangeNotification(Platform::ObserverGroup& observers)
{
    if (const DVDOID project = projectID())
        removeDVDObserver(observers, eMESSAGE_START_COMPLEX_CHANGE, project);
}

void DVDNotificationInterface::requestForEndOfComplexChangeNotification(const void* target, const QString& selector,
                                                                        const void* argument, Request request)
{
    if (!request)
        return;
    Platform::EndOfTurnQueue::instance().perform([request = std::move(request), argument] { request(argument); },
                                                 kEndOfComplexChangeOrder, target, requestKey(selector, argument));
}

void DVDNotificationInterface::cancelRequestForEndOfComplexChangeNotification(const void* target,
                                                                              const QString& selector,
                                                                              const void* argument)
{
    // A null target would name every request queued without one.
    if (target)
        Platform::EndOfTurnQueue::instance().cancel(target, requestKey(selector, argument));
}

void DVDNotificationInterface::cancelAllRequests(const void* target)
{
    if (target)
        Platform::EndOfTurnQueue::instance().cancel(target);
}

bool DVDNotificationInterface::hasRequestForEndOfComplexChangeNotification(const void* target,
                                                                           const QString& selector,
                                                                           const void* argument) const
{
    return target && Platform::EndOfTurnQueue::instance().isPending(target, requestKey(selector, argument));
}
