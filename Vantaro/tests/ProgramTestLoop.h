// Waiting in the program's window tests. The event loop runs as the program's own does: it waits for
// events, so every turn ends and the work queued for the end of a turn (undo groups closed, outline
// reloads, parked floating windows let go) is done. processEvents with a time limit never waits, and
// no turn ends in it.
//
// A test waits for what it needs next: programAwait / programWaitFor on a condition read from the
// program or the X server, or programRunUntilIdle where all it needs is that the work already set off
// is done (events posted, zero-time timers, the end of the turn, and the X server's answers to what the
// program and xdotool sent it). Nothing here waits a fixed time.
#pragma once

#include "Runtime/MainThread.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <xcb/xcb.h>

inline void programRunLoop(int ms = 200)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace program_test_loop {

// What a round of programRunUntilIdle saw happen: the events delivered in the main thread (leaving out
// its own and the ticks of timers that run at an interval, which come whether or not anything is left
// to do) and the X server's events.
class IdleWatch : public QObject, public QAbstractNativeEventFilter {
public:
    static IdleWatch& instance()
    {
        static QPointer<IdleWatch> watch;
        if (!watch || watch->m_app != QCoreApplication::instance()) {
            // A later application object of the same process gets a watch of its own; the old one went
            // with its application's filters.
            watch = new IdleWatch;
        }
        return *watch;
    }

    // Sends the X server a request whose answer comes back as an event after the events of every
    // request it handled before it, xdotool's included once xdotool has ended; how many were sent.
    // None without an X connection (the offscreen platform).
    quint64 sendMarker()
    {
        xcb_connection_t* c = connection();
        if (!c)
            return m_received;
        const quint32 value = quint32(++m_sent);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, m_atom, XCB_ATOM_CARDINAL, 32, 1, &value);
        xcb_flush(c);
        return m_sent;
    }
    quint64 received() const { return m_received; }
    quint64 sent() const { return m_sent; }

    int activity() const { return m_activity; }
    void startRound(const QObject* loop, const QObject* guard)
    {
        m_activity = 0;
        m_loop = loop;
        m_guard = guard;
        m_seen.clear();
    }
    void setOwnLoop(QEventLoop* loop) { m_quitOnMarker = loop; m_waitedMarker = m_sent; }
    std::string seen() const
    {
        std::string text;
        for (const auto& [what, count] : m_seen)
            text += (text.empty() ? "" : ", ") + what + " x" + std::to_string(count);
        return text.empty() ? std::string("nothing") : text;
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (receiver == m_loop || receiver == m_guard || receiver == this)
            return false;
        if (event->type() == QEvent::Timer && !zeroTimeTimer(receiver, static_cast<QTimerEvent*>(event)->timerId()))
            return false;
        ++m_activity;
        if (m_seen.size() < 40)
            ++m_seen[std::string(receiver->metaObject()->className()) + ":" + std::to_string(int(event->type()))];
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (m_window && property->window == m_window && property->atom == m_atom) {
                ++m_received;
                if (m_quitOnMarker && m_received >= m_waitedMarker)
                    m_quitOnMarker->quit();
                return true;
            }
        }
        ++m_activity;
        if (m_seen.size() < 40)
            ++m_seen["X:" + std::to_string(int(event->response_type & 0x7f))];
        return false;
    }

private:
    IdleWatch() : m_app(QCoreApplication::instance())
    {
        if (m_app) {
            setParent(m_app);
            m_app->installEventFilter(this);
            m_app->installNativeEventFilter(this);
        }
    }

    static bool zeroTimeTimer(QObject* receiver, int id)
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(receiver->thread());
        if (!dispatcher)
            return false;
        for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(receiver))
            if (timer.timerId == id)
                return timer.interval == 0;
        return false;
    }

    xcb_connection_t* connection()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c || c == m_connection)
            return c;
        // An unmapped input-only window of the test's own, told to report its property changes.
        m_connection = c;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_window = xcb_generate_id(c);
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "VANTARO_TEST_IDLE_MARK";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        m_atom = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return c;
    }

    QCoreApplication* m_app;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    quint64 m_sent = 0, m_received = 0, m_waitedMarker = 0;
    QPointer<QEventLoop> m_quitOnMarker;
    const QObject* m_loop = nullptr;
    const QObject* m_guard = nullptr;
    int m_activity = 0;
    std::map<std::string, int> m_seen;
};

} // namespace program_test_loop

// Runs the event loop until the program is idle: a round in which the X server has answered a
// marker sent after everything before it (so the input xdotool sent has been delivered and handled,
// and the server's answers to the program's own requests have come), and no event was delivered but
// the round's own and the ticks of timers with an interval (posted events, zero-time timers, the work
// queued for the end of a turn, X events) are all done. A window manager's answers are its own
// client's and come when they come: wait for them on a condition. A failure when the program was not
// idle within the milliseconds.
inline ::testing::AssertionResult programIdle(int ms = 20000)
{
    using program_test_loop::IdleWatch;
    IdleWatch& watch = IdleWatch::instance();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        watch.startRound(&loop, &guard);
        const quint64 marker = watch.sendMarker();
        if (watch.received() < marker) {
            // Turns of the loop as the program's own: each waits for what comes next, the marker at last.
            watch.setOwnLoop(&loop);
            guard.start(int(std::max<qint64>(1, ms - waited.elapsed())));
            loop.exec();
            guard.stop();
            watch.setOwnLoop(nullptr);
        }
        // One turn more for what became ready with the marker.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
        if (watch.received() >= marker && watch.activity() == 0 &&
            Platform::EndOfTurnQueue::instance().pendingCount() == 0)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the program was still busy after " << ms << " ms with " << watch.seen()
                                         << (watch.received() < watch.sent() ? "; the X server had not answered" : "");
}

// programIdle as a step of a test: its failure is the test's.
inline void programRunUntilIdle(int ms = 20000)
{
    EXPECT_TRUE(programIdle(ms));
}

// The user's own pause, part of the input and not a wait for the program: a double click's interval
// let pass between two clicks that must not make one, a menu let play a moment before it is stopped.
// The loop runs meanwhile, as it does while the user waits.
inline void programUserPause(int ms)
{
    programRunLoop(ms);
}

// Runs the loop until done() holds or the milliseconds have passed; whether it holds.
template <class Done>
bool programWaitFor(Done done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        programRunLoop(20);
    return done();
}

// Runs the loop until done() holds or the milliseconds have passed; a failure naming what was awaited
// when it did not come: ASSERT_TRUE(programAwait("the panel shows the menu", [&] { … })).
template <class Done>
::testing::AssertionResult programAwait(const char* what, Done done, int ms = 20000)
{
    if (programWaitFor(done, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << ms << " ms for: " << what;
}
