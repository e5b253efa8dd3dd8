// Short MPEG-2 movies made by ffmpeg at test time, and putting one into a new project's track.
#pragma once

#include "DataObjects/DVDAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <chrono>
#include <set>
#include <thread>

namespace MovieTestSupport {

// ffmpeg run quietly with the arguments, overwriting its output; false when it failed.
inline bool runFFmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// An NTSC 720x480 MPEG-2 elementary stream of `frames` frames in closed GOPs of 15; false when
// ffmpeg failed.
inline bool makeMPEG2(const QString& path, int frames)
{
    return runFFmpeg({"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v", QString::number(frames),
                      "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000",
                      "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", path});
}

// Waits (at most a minute) until the asset is parsed and its results are in the model: the project's
// parser thread may hold it, else its stages run here; true when it is ready for use.
inline bool waitUntilParsed(DVDAsset& asset)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!asset.isReadyForUse() && asset.isAcceptableDVDAssetError() && std::chrono::steady_clock::now() < deadline) {
        if (asset.getParsingState() != DVDAsset::ePARSESTATE_PARSED)
            asset.doParse();
        QCoreApplication::processEvents();
        Platform::EndOfTurnQueue::instance().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QCoreApplication::processEvents();
    Platform::EndOfTurnQueue::instance().drain();
    return asset.isReadyForUse();
}

// The stream at path as an asset of the bin, parsed; none when the bin refused it.
inline DVDAsset* addParsedAsset(VEZIProject& project, const QString& path)
{
    DVDOID asset = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(path, &asset, &unused, 0, 0, false);
    auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(asset));
    if (parsed)
        waitUntilParsed(*parsed);
    return parsed;
}

// A new project's only track gets the asset as its video (and its streams when it has none); its id.
inline DVDOID putAssetInFirstTrack(VEZIProject& project, DVDOID asset)
{
    DVDTrackInterface tracks(project);
    const DVDOID track = tracks.getDiskTrackID(0);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    tracks.PopulateTrackWithVideoAsset(track, asset, true, false);
    Platform::EndOfTurnQueue::instance().drain();
    return track;
}

// A new project's only track gets the stream at path (60 frames unless the file exists): the
// compiler reads the open project, and a title without video is refused. Use with
// ASSERT_NO_FATAL_FAILURE.
inline void addMovieToFirstTrack(VEZIProject& project, const QString& path, int frames = 60)
{
    ASSERT_TRUE(makeMPEG2(path, frames));
    DVDAsset* asset = addParsedAsset(project, path);
    ASSERT_NE(asset, nullptr);
    DVDTrackInterface tracks(project);
    ASSERT_EQ(tracks.getNumDiskTracks(), 1u);
    const DVDOID track = putAssetInFirstTrack(project, asset->getID());
    ASSERT_EQ(tracks.getNumTrackVideoStreams(track, true), 1u);
}

// The frame numbers of the key frames of a movie, as ffprobe lists them.
inline std::set<uint64_t> keyFrames(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_frames", "-show_entries", "frame=key_frame",
                                        "-of", "csv=p=1", file});
    std::set<uint64_t> keys;
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return keys;
    // One "frame,<key_frame>,..." line a frame, in display order; side data has lines of its own.
    uint64_t frame = 0;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QStringLiteral("frame,")))
            continue;
        if (line.section(QLatin1Char(','), 1, 1) == QStringLiteral("1"))
            keys.insert(frame);
        ++frame;
    }
    return keys;
}

} // namespace MovieTestSupport
