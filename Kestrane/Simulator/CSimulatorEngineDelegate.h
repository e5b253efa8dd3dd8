// What the simulated player tells the simulator window: what to show, playback starting, pausing
// and stopping, the time code, the selection and the alerts. The simulator module implements it;
// tests record the calls.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QImage>
#include <QUrl>
#include <cstdint>
#include <memory>

namespace Platform {
class Image;
}

class CSimulatorEngineDelegate {
public:
    virtual ~CSimulatorEngineDelegate() = default;

    virtual void showVideoView() = 0;
    virtual void showMenuView() = 0;
    virtual void simulatorDidStartVideoPlayback() = 0;
    virtual void simulatorWillStartMenuPlayback() = 0;
    virtual void simulatorDidPause() = 0;
    // false when only playback stopped, true when the whole simulation stopped.
    virtual void simulatorDidStop(bool simulationStopped) = 0;
    // Asked right after every simulatorDidStop.
    virtual QImage jacketPictureImage() = 0;
    virtual void setTimecodeSCR(uint64_t scr) = 0;
    virtual void setTimecodeFormat(int32_t format) = 0;
    virtual void simulatorSelectionChanged(DVDOID oid) = 0;
    virtual void simulatorTrackAngleError() = 0;
    virtual void showMissingAssetsAlertPanel() = 0;
    // The user operations the current title, chapter or menu prohibits (the disc's 32-bit flags),
    // for the remote control to enable its keys; isTrack is false for a menu.
    virtual void handleUserOperations(uint32_t prohibited, bool isTrack)
    {
        (void)prohibited;
        (void)isTrack;
    }
    // The subtitle display switched on or off by a stream setting.
    virtual void setSubtitleState(bool on) { (void)on; }
    // The output's display mode (0 4:3, 1 16:9 letterbox, 2 16:9 wide), for the stop picture.
    virtual int32_t simulatorDisplayMode() { return 0; }
    // The picture shown while the simulation is stopped (none: the plain stop picture).
    virtual void setJacketPictureImage(const std::shared_ptr<Platform::Image>& image) { (void)image; }
    // A marker's or menu's web link, for the user's browser or the file's application.
    virtual void openWebLink(const QUrl& url);
};
