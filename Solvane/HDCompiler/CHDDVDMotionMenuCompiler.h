// The HD DVD motion menu compiler: a menu whose background moves. Its VOB in the title set's
// "HV%03dM01.EVO" plays a video asset from the menu's motion start for the menu's motion duration (a
// clip shorter than that plays again from the GOP of the motion start until the duration is filled),
// or holds a picture for that duration, with the menu's audio repeated to the same length. A menu with
// a loop point gets an intro cell and a loop cell. Everything but the multiplexing is the still-menu
// compiler's (CHDDVDMenuCompiler); the background's rules are the DVD-Video motion menu's
// (Compiler/CDVDMotionMenuCompiler.h).
//
//     CHDDVDMotionMenuCompiler compiler(project, mapper, muxRefCon, &info.callStruct);
//     compiler.DoCompileMenu(menuIndex, &info, cellsAdded);
#pragma once

#include "HDCompiler/CHDDVDMenuCompiler.h"

#include <memory>
#include <optional>

class DVDAsset;
class DVDVirtualVideoAsset;

class CHDDVDMotionMenuCompiler : public CHDDVDMenuCompiler {
public:
    CHDDVDMotionMenuCompiler(DVDCompileProject* project, CHDDVDMapper& mapper, unsigned long muxRefCon,
                             const GeneralCallStruct* call);
    ~CHDDVDMotionMenuCompiler() override;

    uint32_t Mux(const QString& folder, CHDVobuTable& table, unsigned char languageIndex) override;
    // The background over the motion duration as the engine's video input: the video asset from the
    // motion start, repeated, or the picture (none: the background colour) encoded as a still and held.
    uint32_t AttachMenuVideoAsset(DVDOID assetID, CHDDVDMuxer* muxer, const QString& folder);

    // The background the engine reads (after AttachMenuVideoAsset).
    const DVDVirtualVideoAsset* MenuVideo() const { return mMenuVideo.get(); }

protected:
    // The menu's cells in the engine: the intro cell from the first picture and, given a loop frame, the
    // loop cell from that picture; the menu's user operations.
    void AddMenuCells(CHDDVDMuxer& muxer, std::optional<uint32_t> loopFrame) const;

    // What the engine reads lives as long as the compiler (or the next language).
    std::shared_ptr<DVDVirtualVideoAsset> mMenuVideo;
    std::shared_ptr<DVDAsset> mMenuAudioSource;
};
