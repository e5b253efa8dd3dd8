// The motion menu compiler: a menu whose background moves. Its VOB plays a video asset from the
// menu's motion start for the menu's motion duration (a clip shorter than that plays again from the
// motion start until the duration is filled), or holds a picture for that duration, with the menu's
// audio repeated to the same length. A menu with a loop point gets an intro cell and a loop cell; the
// PGC commands, cells, still times and loop commands are the still-menu compiler's.
//
//   CDVDMotionMenuCompiler compiler(project, mapper, muxPassValue, &info.progressCall);
//   compiler.DoCompileMenu(menuIndex, &info, cellsAdded);
#pragma once

#include "Compiler/CDVDMenuCompiler.h"

#include <memory>

class DVDAsset;
class DVDVirtualVideoAsset;

// The motion background's rules, shared with the HD DVD motion menus (HDCompiler/CHDDVDMotionMenuCompiler).
// The background of the language unit: its own, or the first language's when its own is no video.
DVDOID MotionMenuBackground(const DVDCompileProject& project, DVDOID menu, unsigned char languageIndex);
// The menu's audio in the language unit: the one asset of its stream, or the whole stream; none
// without a stream.
std::shared_ptr<DVDAsset> MotionMenuAudio(const DVDCompileProject& project, DVDOID menu, unsigned char languageIndex);
// The frame of the laid-out background at which the loop cell starts (0 without a loop point).
uint32_t MotionMenuLoopFrame(const DVDCompileProject& project, DVDOID menu, DVDVirtualVideoAsset* background);
// The clip from the GOP of the motion start to its end, again and again, into `out` until the motion
// duration is filled; the last span's last picture is held for the rest of the duration and one
// frame more. COMP_MENU_STILL_ERR, with the menu named, when nothing of the clip lies after the motion
// start; an append's failure.
uint32_t LayMotionMenuClip(const DVDCompileProject& project, DVDOID menu, DVDVideoAsset& clip,
                           DVDVirtualVideoAsset& out, CDVDCompileMessenger& messenger);
// The encoded still held in `out` for the duration.
uint32_t HoldMotionMenuStill(DVDVideoAsset& still, uint64_t duration, DVDVirtualVideoAsset& out);

class CDVDMotionMenuCompiler : public CDVDMenuCompiler {
public:
    CDVDMotionMenuCompiler(DVDCompileProject* project, CDVDMapper& mapper, unsigned long muxPassValue,
                           const GeneralCallStruct* call);
    ~CDVDMotionMenuCompiler() override;

    uint32_t Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex) override;
    // The background over the motion duration as video input 0 of the multiplexer: the video asset
    // from the motion start, repeated, or the picture (none: the background colour) encoded as a
    // still and held.
    uint32_t AttachMenuVideoAsset(DVDOID backgroundID, CDVDMuxer* muxer, const QString& videoTsFolder);

    // The background the multiplexer reads (after AttachMenuVideoAsset).
    const DVDVirtualVideoAsset* MenuVideo() const { return mMenuVideo.get(); }

protected:
    // What the multiplexer reads lives as long as the compiler.
    std::shared_ptr<DVDVirtualVideoAsset> mMenuVideo;
    std::shared_ptr<DVDVideoAsset> mMenuStill;
    std::shared_ptr<DVDAsset> mMenuAudioSource;
};
