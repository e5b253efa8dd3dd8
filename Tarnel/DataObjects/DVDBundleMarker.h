// DVDBundleMarker: notices that somebody else opened or saved the same project bundle. Our own
// mark is "Openers.plist" in the bundle's resource folder, {"Openers": [{"User", "Machine"}]},
// written when the marker starts; every 90 seconds while the application is active, and at once
// when it becomes active, the marker compares the file's modification stamp with the one it saw
// last and tells its delegate once per change made by another writer.
//
// The application's activation reaches Tarnel through DVDApplicationActivityP, which the user
// interface installs (over QGuiApplication::applicationStateChanged), so Tarnel needs no GUI
// library. Without one the timer alone checks.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class DVDBundleMarker;

// What the marker needs of the application: activation and deactivation.
class DVDApplicationActivityP {
public:
    using Handler = std::function<void(bool active)>;
    virtual ~DVDApplicationActivityP() = default;
    virtual uint64_t addActivityObserver(Handler handler) = 0;
    virtual void removeActivityObserver(uint64_t token) = 0;
};

class DVDBundleMarkerDelegate {
public:
    virtual ~DVDBundleMarkerDelegate() = default;
    virtual void bundleMarkedByAnotherUser(DVDBundleMarker& marker) = 0;
};

class DVDBundleMarker {
public:
    static constexpr int kCheckIntervalMs = 90 * 1000;

    // The application's activity source for every marker made from now on (none: timer only).
    static void setApplicationActivity(DVDApplicationActivityP* activity);
    static DVDApplicationActivityP* applicationActivity();
    // The user's full name (the first field of the account's comment), else the login name.
    static QString fullUserName();
    static QString machineName();

    // Marks the bundle, observes the application and starts the timer.
    explicit DVDBundleMarker(const QString& bundlePath);
    ~DVDBundleMarker();
    DVDBundleMarker(const DVDBundleMarker&) = delete;
    DVDBundleMarker& operator=(const DVDBundleMarker&) = delete;

    const QString& markerFile() const { return mMarkerFile; }
    // The marker file read as a dictionary (empty when unreadable).
    QVariantMap dictionary() const;
    void setDelegate(DVDBundleMarkerDelegate* delegate) { mDelegate = delegate; }
    DVDBundleMarkerDelegate* delegate() const { return mDelegate; }
    // Stops the timer and forgets the delegate.
    void invalidate();
    bool isTimerRunning() const;

    void timerFired() { _checkBundleMark(); }
    void applicationDidBecomeActiveHandler();
    void applicationDidResignActiveHandler() { _stopTimer(); }
    // Whether the mark was written (false: the resource folder is not writable).
    bool isMarked() const { return mMarked; }

private:
    // The file's identity and modification time: a rename over it by another writer changes the
    // identity even within the file system's time resolution.
    struct Stamp {
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    void _markBundle();
    bool _createMarkerFile();
    std::optional<Stamp> _markerDate() const;
    void _checkBundleMark();
    void _startTimer();
    void _stopTimer();

    QString mBundle;
    QString mMarkerFile;
    std::optional<Stamp> mMyDateStamp;
    std::unique_ptr<QTimer> mTimer;
    DVDBundleMarkerDelegate* mDelegate = nullptr;
    uint64_t mActivityToken = 0;
    DVDApplicationActivityP* mActivity = nullptr;
    bool mMarked = false;
};
