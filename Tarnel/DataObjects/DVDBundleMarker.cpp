#include "DataObjects/DVDBundleMarker.h"

#include "DataObjects/DVDProjectBundle.h"
#include "Runtime/PropertyList.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTimer>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
DVDApplicationActivityP* gActivity = nullptr;
}

void DVDBundleMarker::setApplicationActivity(DVDApplicationActivityP* activity) { gActivity = activity; }
DVDApplicationActivityP* DVDBundleMarker::applicationActivity() { return gActivity; }

QString DVDBundleMarker::fullUserName()
{
    if (const passwd* pw = getpwuid(getuid())) {
        const QString gecos = QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "").section(QLatin1Char(','), 0, 0);
        if (!gecos.trimmed().isEmpty())
            return gecos.trimmed();
        if (pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
    }
    return QString::fromLocal8Bit(qgetenv("USER"));
}

QString DVDBundleMarker::machineName() { return QSysInfo::machineHostName(); }

DVDBundleMarker::DVDBundleMarker(const QString& bundlePath)
    : mBundle(bundlePath), mMarkerFile(DVDProjectBundle::resourceItemPath(bundlePath, DVDProjectBundle::kOpenersFile))
{
    _markBundle();
    mActivity = gActivity;
    if (mActivity)
        mActivityToken = mActivity->addActivityObserver([this](bool active) {
            if (active)
                applicationDidBecomeActiveHandler();
            else
                applicationDidResignActiveHandler();
        });
    _startTimer();
}

DVDBundleMarker::~DVDBundleMarker()
{
    if (mActivity && gActivity == mActivity)
        mActivity->removeActivityObserver(mActivityToken);
    _stopTimer();
}

QVariantMap DVDBundleMarker::dictionary() const
{
    const auto plist = Platform::readPropertyListFile(mMarkerFile);
    return plist ? plist->toMap() : QVariantMap();
}

void DVDBundleMarker::invalidate()
{
    _stopTimer();
    mDelegate = nullptr;
}

bool DVDBundleMarker::isTimerRunning() const { return mTimer && mTimer->isActive(); }

void DVDBundleMarker::applicationDidBecomeActiveHandler()
{
    _checkBundleMark();
    _startTimer();
}

bool DVDBundleMarker::_createMarkerFile()
{
    const QVariantMap opener{{QStringLiteral("User"), fullUserName()}, {QStringLiteral("Machine"), machineName()}};
    const QVariantMap marker{{QStringLiteral("Openers"), QVariantList{opener}}};
    // Inside the bundle only: a bundle from someone else may hold a link under the marker's name. It
    // is written again at every open and save, so the write does not wait for the disk.
    return DVDProjectBundle::writeBundlePropertyList(mBundle, DVDProjectBundle::resourceItemName(DVDProjectBundle::kOpenersFile),
                                                     marker, Platform::PropertyListFormat::XML, nullptr,
                                                     Platform::WriteSync::None);
}

void DVDBundleMarker::_markBundle()
{
    mMarked = _createMarkerFile();
    mMyDateStamp = _markerDate();
}

std::optional<DVDBundleMarker::Stamp> DVDBundleMarker::_markerDate() const
{
    struct stat st {};
    if (::stat(QFile::encodeName(mMarkerFile).constData(), &st) != 0)
        return std::nullopt;
    return Stamp{int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), uint64_t(st.st_ino)};
}

void DVDBundleMarker::_checkBundleMark()
{
    const auto now = _markerDate();
    if (!now || !mMyDateStamp || *now == *mMyDateStamp)
        return;
    mMyDateStamp = now;
    if (mDelegate)
        mDelegate->bundleMarkedByAnotherUser(*this);
}

void DVDBundleMarker::_startTimer()
{
    _stopTimer();
    // Timers need the application's event loop; without one only activation checks.
    if (!QCoreApplication::instance())
        return;
    mTimer = std::make_unique<QTimer>();
    mTimer->setInterval(kCheckIntervalMs);
    QObject::connect(mTimer.get(), &QTimer::timeout, [this] { timerFired(); });
    mTimer->start();
}

void DVDBundleMarker::_stopTimer()
{
    if (mTimer)
        mTimer->stop();
    mTimer.reset();
}
