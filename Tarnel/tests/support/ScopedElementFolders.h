// The user's and the machine's element folders (XDG_DATA_HOME, XDG_DATA_DIRS) inside a temporary
// folder for one test; the variables are put back as they were.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

struct ScopedElementFolders {
    ScopedElementFolders() : before{qgetenv(kNames[0]), qgetenv(kNames[1])}
    {
        qputenv(kNames[0], home.filePath("user").toUtf8());
        qputenv(kNames[1], home.filePath("machine").toUtf8());
    }
    ~ScopedElementFolders()
    {
        for (int i = 0; i < 2; ++i)
            if (before[i].isEmpty())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], before[i]);
    }
    ScopedElementFolders(const ScopedElementFolders&) = delete;
    ScopedElementFolders& operator=(const ScopedElementFolders&) = delete;

    // The program's folder of a kind ("Templates", "Patches" …) for the machine or the user, made.
    QString machine(const QString& kind) const { return made("machine/Vantaro/" + kind); }
    QString user(const QString& kind) const { return made("user/Vantaro/" + kind); }

    static constexpr const char* kNames[2] = {"XDG_DATA_HOME", "XDG_DATA_DIRS"};
    QTemporaryDir home;
    QByteArray before[2];

private:
    QString made(const QString& relative) const
    {
        const QString path = home.filePath(relative);
        QDir().mkpath(path);
        return path;
    }
};
