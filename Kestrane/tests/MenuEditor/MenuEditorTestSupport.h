// What the menu editor's tests share: user defaults taken away for a test and put back after it, and
// a wait on a condition while events are handled.
#pragma once

#include "Runtime/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariantMap>

class MenuEditorSavedDefaults {
public:
    explicit MenuEditorSavedDefaults(QStringList keys) : m_keys(std::move(keys))
    {
        auto& d = Platform::UserDefaults::standard();
        for (const QString& key : m_keys) {
            m_saved.insert(key, d.objectForKey(key));
            d.removeObjectForKey(key);
        }
    }
    ~MenuEditorSavedDefaults()
    {
        auto& d = Platform::UserDefaults::standard();
        for (const QString& key : m_keys) {
            if (m_saved.value(key).isValid())
                d.setObject(m_saved.value(key), key);
            else
                d.removeObjectForKey(key);
        }
    }
    MenuEditorSavedDefaults(const MenuEditorSavedDefaults&) = delete;
    MenuEditorSavedDefaults& operator=(const MenuEditorSavedDefaults&) = delete;

private:
    QStringList m_keys;
    QVariantMap m_saved;
};

template <class Done>
bool menuEditorWaitFor(Done done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
