// An application progress reporter for tests: every request becomes one line ("start",
// "start without cancel", "progress 250", "text1 …", "text2 …", "barber pole", "normal",
// "threaded 1", "stop").
#pragma once

#include "DataObjects/OZRProgressReporter.h"

#include <QStringList>

class RecordingProgressReporter : public OZRAppProgressReporter {
public:
    void startProgressDialog() override { lines << "start"; }
    void startProgressDialogNoCancelButton() override { lines << "start without cancel"; }
    bool stopProgressDialog() override
    {
        lines << "stop";
        return true;
    }
    bool setProgress(uint32_t v) override
    {
        lines << QStringLiteral("progress %1").arg(v);
        return true;
    }
    bool setProgressText1(const QString& t) override
    {
        lines << "text1 " + t;
        return true;
    }
    bool setProgressText2(const QString& t) override
    {
        lines << "text2 " + t;
        return true;
    }
    bool setProgressToBarberPole() override
    {
        lines << "barber pole";
        return true;
    }
    bool setProgressToNormal() override
    {
        lines << "normal";
        return true;
    }
    bool setProgressUsesThreadedAnimation(bool on) override
    {
        lines << QStringLiteral("threaded %1").arg(on);
        return true;
    }
    QStringList lines;
};
