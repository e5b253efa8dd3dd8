#include "CoreUtils/PMR/Extensions/Paneloft/PMRWidgetRefreshSource.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QThread>
#include <QWidget>

PMRWidgetRefreshSource* PMRWidgetRefreshSource::shared()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || !QGuiApplication::primaryScreen())
        return nullptr;
    static PMRWidgetRefreshSource* source = [app] {
        auto* s = new PMRWidgetRefreshSource;
        s->moveToThread(app->thread());
        s->setParent(app); // goes with the application
        return s;
    }();
    return source;
}

bool PMRWidgetRefreshSource::mainDisplaySize(float* width, float* height)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    *width = float(screen->geometry().width());
    *height = float(screen->geometry().height());
    return true;
}

void PMRWidgetRefreshSource::onMainThread(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void PMRWidgetRefreshSource::start(Callback callback)
{
    {
        std::lock_guard lock(mMutex);
        mCallback = std::move(callback);
    }
    // The filter sees every paint event of the application; it belongs to the main thread.
    onMainThread([this] {
        if (!mFiltering && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(this);
            mFiltering = true;
        }
    });
}

void PMRWidgetRefreshSource::stop()
{
    {
        std::lock_guard lock(mMutex);
        mCallback = nullptr;
    }
    onMainThread([this] {
        if (mFiltering && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
        mFiltering = false;
    });
}

bool PMRWidgetRefreshSource::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    Callback callback;
    {
        std::lock_guard lock(mMutex);
        callback = mCallback;
    }
    if (!callback)
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    std::vector<PMRScreenRect> rects;
    for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
        const QPoint global = widget->mapToGlobal(r.topLeft()) - origin;
        rects.push_back({float(global.x()), float(global.y()), float(r.width()), float(r.height())});
    }
    if (!rects.empty())
        callback(rects);
    return false;
}
