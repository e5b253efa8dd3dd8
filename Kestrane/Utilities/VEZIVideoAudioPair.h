// A video asset and the audio that belongs to it, for making a track of both. Dropped files are
// imported into the project's main asset folder on the way; when only a video comes, its audio is
// looked for: a file of the same short name next to the video file (an audio-only file), else an
// audio asset the project already has. The search is on when "FindMatchingAudio" is (default yes),
// the other way round while Ctrl is held.
//
//   if (auto pair = VEZIVideoAudioPair::pairWithPathArray({"/media/intro_PAL_.m2v"}, project))
//       ... pair->videoID(), pair->audioID() (intro.ac3 beside it, imported)
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QList>
#include <QStringList>
#include <optional>

class VEZIProject;
class VEZIProjectItem;

// What the asset classes make of a dropped file (their quick type test, with the project's disc
// standard), and importing one into the project's main asset folder.
namespace VEZIDroppedFile {
bool isVideo(const QString& path, VEZIProject& project, bool quickCheck = true);
bool isAudio(const QString& path, VEZIProject& project, bool quickCheck = true);
bool isPicture(const QString& path, VEZIProject& project, bool quickCheck = true);
// The asset of that type (1 video, 2 audio, 3 picture) made of the file, parsed at once when
// asked; all ones unless the import made an asset of that kind. second receives the other asset
// the file gave (the sound of a movie), when asked for.
DVDOID importAsset(const QString& path, VEZIProject& project, int32_t assetType, bool synchParse,
                   DVDOID* second = nullptr);
// Whether the id names an asset of that type.
bool isAssetOfType(DVDOID oid, VEZIProject& project, int32_t assetType);
} // namespace VEZIDroppedFile

class VEZIVideoAudioPair {
public:
    // Either id may be invalid.
    VEZIVideoAudioPair(DVDOID videoID, DVDOID audioID) : m_VideoID(videoID), m_AudioID(audioID) {}
    // The video with the matching audio asset of the project.
    static VEZIVideoAudioPair pairWithVideoID(DVDOID videoID, VEZIProject& project);
    // Imports the files (a later file of a kind replaces an earlier one; other files are skipped);
    // none when neither a video nor an audio asset came out of them. Refused imports leave their
    // errors in the error context.
    static std::optional<VEZIVideoAudioPair> pairWithPathArray(const QStringList& paths, VEZIProject& project);
    static std::optional<VEZIVideoAudioPair> pairWithVideoPath(const QString& path, VEZIProject& project)
    {
        return pairWithPathArray({path}, project);
    }
    // From the video and audio asset items (a later item of a kind wins); none without either.
    static std::optional<VEZIVideoAudioPair> pairWithProjectItemArray(const QList<VEZIProjectItem>& items,
                                                                      VEZIProject& project);

    DVDOID videoID() const { return m_VideoID; }
    DVDOID audioID() const { return m_AudioID; }

    // The asset's name cut to its short name (stem before "_PAL_" or "_NTSC_").
    static QString shortNameForAssetID(DVDOID assetID, VEZIProject& project);
    // The audio-only file of the video's short name in the video's folder, first in listing order;
    // empty when none or while the search is off.
    static QString findMatchingAudioPathForVideoPath(const QString& videoPath, VEZIProject& project);
    static bool findsMatchingAudio();

private:
    static std::optional<VEZIVideoAudioPair> pairWithFoundAudio(DVDOID videoID, DVDOID audioID,
                                                                const QString& videoPath, VEZIProject& project);
    // Imports the matching audio file; all ones when none.
    static DVDOID _findMatchingAudioForVideoPath(const QString& videoPath, VEZIProject& project);
    // The matching audio asset already in the project; all ones when none.
    static DVDOID _findMatchingAudioForVideoAssetID(DVDOID videoID, VEZIProject& project);

    DVDOID m_VideoID;
    DVDOID m_AudioID;
};
