// The application's activity for the openers marker, read from QGuiApplication's state changes.
// The user interface makes one after its application object and installs it:
//
//   DVDGuiApplicationActivity activity;
//   DVDBundleMarker::setApplicationActivity(&activity);
#pragma once

#include "DataObjects/DVDBundleMarker.h"

#include <QMetaObject>
#include <map>

class DVDGuiApplicationActivity : public DVDApplicationActivityP {
public:
    DVDGuiApplicationActivity();
    ~DVDGuiApplicationActivity() override;
    uint64_t addActivityObserver(Handler handler) override;
    void removeActivityObserver(uint64_t token) override;

private:
    std::map<uint64_t, Handler> m_handlers;
    uint64_t m_next = 1;
    QMetaObject::Connection m_connection;
};
