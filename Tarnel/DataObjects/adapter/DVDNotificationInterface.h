// The project's complex-change notification: beginning one, observing it, and asking for work to
// run once the change is over. Such a request runs at the end of the current event-loop turn,
// after the turn's other end-of-turn work of lower order (order 1000), and can be cancelled
// before then, one by one or for a whole target.
//
//   DVDNotificationInterface notes(*project);
//   notes.addObserverForComplexChangeNotification(m_observers, [this](const Platform::Notification&) { dirty = true;
//   }); notes.requestForEndOfComplexChangeNotification(this, "rebuild", nullptr, [this](const void*) { rebuild(); });
//   notes.sendComplexChangeNotification();
#pragma once

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class DVDNotificationInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;
    using MethodsFromInterfaceLayer::sendComplexChangeNotification;

    static constexpr int kEndOfComplexChangeOrder = 1000;
    using Request = std::function<void(const void* argument)>;

    // Begins a complex change whose announcement carries the id.
    void sendComplexChangeNotification(DVDOID oid);
    // The project's announcements of a complex change (message 3400 from the project); false without a project.
    bool addObserverForComplexChangeNotification(Platform::ObserverGroup& observers,
                                                 Platform::NotificationHandler handler);
    void removeObserverForComplexChangeNotification(Platform::ObserverGroup& observers);

    // Runs request(argument) at the end of the turn. A request with the same target, selector and
    // argument already waiting is not queued twice.
    void requestForEndOfComplexChangeNotification(const void* target, const QString& selector, const void* argument,
                                                  Request request);
    void cancelRequestForEndOfComplexChangeNotification(const void* target, const QString& selector,
                                                        const void* argument);
    // Every waiting request of the target.
    void cancelAllRequests(const void* target);
    bool hasRequestForEndOfComplexChangeNotification(const void* target, const QString& selector,
                                                     const void* argument) const;

private:
    static QString requestKey(const QString& selector, const void* argument);
    DVDOID projectID() const;
};
