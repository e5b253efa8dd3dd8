#include "DataObjects/DVDGuiApplicationActivity.h"

#include <QGuiApplication>

DVDGuiApplicationActivity::DVDGuiApplicationActivity()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    m_connection = QObject::connect(app, &QGuiApplication::applicationStateChanged, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        // A handler may remove itself: walk a copy.
        const auto handlers = m_handlers;
        for (const auto& [token, handler] : handlers)
            if (m_handlers.count(token))
                handler(active);
    });
}

DVDGuiApplicationActivity::~DVDGuiApplicationActivity()
{
    QObject::disconnect(m_connection);
    if (DVDBundleMarker::applicationActivity() == this)
        DVDBundleMarker::setApplicationActivity(nullptr);
}

uint64_t DVDGuiApplicationActivity::addActivityObserver(Handler handler)
{
    const uint64_t token = m_next++;
    m_handlers.emplace(token, std::move(handler));
    return token;
}

void DVDGuiApplicationActivity::removeActivityObserver(uint64_t token) { m_handlers.erase(token); }
