// What the track-playing tools share: a project of one NTSC track whose video stream holds one clip
// of the given stream, made through the model as the editors make it.
#pragma once

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"

#include <QString>

#include <memory>

struct OneClipTrackProject {
    std::shared_ptr<DVDProject> project;
    DVDTrack* track = nullptr;
    // Why the project could not be made (null when it was).
    const char* error = nullptr;
};

inline OneClipTrackProject makeOneClipTrackProject(const QString& clipPath)
{
    OneClipTrackProject made;
    const auto fail = [&made](const char* text) {
        made.error = text;
        made.track = nullptr;
        return made;
    };
    made.project = DVDProject::createProject();
    DVDProject* project = made.project.get();
    project->createNewEmptyDisk();
    DVDDisk* disk = project->getDisk();
    if (!disk)
        return fail("no disc");
    DVDDiskInterface(*project).setNTSC(1);
    auto* assets = dynamic_cast<DVDAssetArray*>(project->getMainAssetArray());
    auto* tracks = dynamic_cast<DVDTrackArray*>(disk->getDVDTrackArray());
    if (!assets || !tracks)
        return fail("the project has no asset or track folder");
    auto asset = DVDAsset::createAsset(project, assets, clipPath);
    if (!asset)
        return fail("the clip is no asset");
    assets->addCreatedChild(asset);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    if (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED)
        return fail("the clip does not parse");

    MethodsFromInterfaceLayer ui(*project);
    auto* track = dynamic_cast<DVDTrack*>(project->getObjectByID(ui.sendAddChild(tracks->getID())));
    if (!track)
        return fail("no track");
    track->createEmptyStreamsFor();
    Platform::EndOfTurnQueue::instance().drain();
    DVDStream* video = track->getVideoStream(0);
    if (!video)
        return fail("the track has no video stream");
    auto add = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, video->getClipFolder()->getID());
    add->appendUInt64Value(asset->getID());
    add->appendUInt64Value(0);
    project->getDataDispatcher()->sendMessage(add.get());
    Platform::EndOfTurnQueue::instance().drain();
    if (video->numberOfClips() != 1)
        return fail("the clip was not placed");
    made.track = track;
    return made;
}
