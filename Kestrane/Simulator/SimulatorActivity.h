// Keeping the screen awake while a simulation plays: the screen saver of the desktop session is
// inhibited over the session bus (org.freedesktop.ScreenSaver Inhibit) and released again when the
// simulation stops playing or goes away. Without a session bus nothing is inhibited; that is
// logged once per object.
//
//   auto activity = SimulatorActivity::createScreenSaverInhibitor();
//   activity->UpdateSystemActivity(); // while playing, at most every 29 s
//   activity->Release();              // playback stopped
#pragma once

#include <QString>
#include <memory>

class SimulatorActivity {
public:
    virtual ~SimulatorActivity() = default;
    // Playback goes on: make sure the screen saver stays off.
    virtual void UpdateSystemActivity() = 0;
    // Playback stopped: let the screen saver run again.
    virtual void Release() = 0;

    // The session bus's screen saver. An empty address means the session's own bus
    // ($DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus when that socket exists).
    static std::unique_ptr<SimulatorActivity> createScreenSaverInhibitor(const QString& busAddress = QString());
};
