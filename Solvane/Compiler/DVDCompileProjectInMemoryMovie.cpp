#include "Compiler/DVDCompileProjectInMemory.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"

#include <QCryptographicHash>
#include <QFileInfo>

uint32_t DVDCompileProjectInMemory::getStreamContinuity(DVDOID id) const
{
    const auto it = streamContinuity.find(id);
    if (it != streamContinuity.end())
        return it->second;
    return DVDCompileProject::getStreamContinuity(id);
}

uint64_t DVDCompileProjectInMemory::getStreamLength(DVDOID id) const
{
    const auto it = streamLengths.find(id);
    if (it != streamLengths.end() && it->second != 0)
        return it->second;
    // A used stream runs as long as its track.
    for (const auto& [oid, object] : objects)
        for (const VideoStream& s : object.videoStreams)
            if (s.id == id)
                return s.clips.empty() ? 0 : object.duration;
    return 0;
}

uint32_t DVDCompileProjectInMemory::getTrackCompatibilityFlags(DVDOID track) const
{
    const auto it = compatibilityFlags.find(track);
    return it == compatibilityFlags.end() ? 0 : it->second;
}

DVDProject* DVDCompileProjectInMemory::AssetOwner() const
{
    if (!mAssetOwner) {
        mAssetOwner = DVDProject::createProject();
        // The build's own project, made and used on the build thread: nobody observes it, and its changes
        // must not reach the observers of the projects in windows.
        mAssetOwner->getDataDispatcher()->setBroadcastDisabled(true);
        if (discStandardVersion != 1) {
            if (!mAssetOwner->getDisk())
                mAssetOwner->createNewEmptyDisk();
            if (DVDDisk* disk = mAssetOwner->getDisk())
                disk->setDVDStandardVersion(discStandardVersion);
        }
    }
    return mAssetOwner.get();
}

std::vector<DVDCompileProject::UsedFile> DVDCompileProjectInMemory::missingUsedFiles() const
{
    std::vector<UsedFile> missing;
    for (const auto& [asset, path] : assetFiles)
        if (!QFileInfo::exists(path))
            missing.push_back({path, getAssetName(asset)});
    for (const auto& [track, path] : line21Files)
        if (!path.isEmpty() && !QFileInfo::exists(path))
            missing.push_back({path, getTrackName(track)});
    return missing;
}

QString DVDCompileProjectInMemory::getAssetName(DVDOID asset) const
{
    const auto file = assetFiles.find(asset);
    return file == assetFiles.end() ? QString() : QFileInfo(file->second).fileName();
}

std::shared_ptr<DVDAsset> DVDCompileProjectInMemory::getObjectPtr(DVDOID asset) const
{
    const auto loaded = mLoadedAssets.find(asset);
    if (loaded != mLoadedAssets.end())
        return loaded->second;
    const auto file = assetFiles.find(asset);
    if (file == assetFiles.end())
        return nullptr;
    std::shared_ptr<DVDAsset> made = DVDAsset::createAsset(AssetOwner(), nullptr, file->second);
    if (!made)
        return nullptr;
    // Parsed here, level by level, so the build finds it parsed.
    for (int i = 0; i < 4 && made->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        made->doParse();
    mLoadedAssets[asset] = made;
    return made;
}

uint64_t DVDCompileProjectInMemory::getClipAssetEndGopID(DVDOID clip) const
{
    auto video = std::dynamic_pointer_cast<DVDVideoAsset>(getObjectPtr(getClipAssetID(clip)));
    if (!video)
        return 1;
    return uint64_t(video->getVideoParamHeader()->numGOPHeaders) + 1;
}

std::shared_ptr<DVDAsset> DVDCompileProjectInMemory::createStreamVirtualAudioAsset(DVDOID id) const
{
    const VideoStream* s = stream(id);
    if (!s || s->clips.empty())
        return nullptr;
    return getObjectPtr(getClipAssetID(s->clips.front().id));
}

QString DVDCompileProjectInMemory::getLine21File(DVDOID track) const
{
    const auto it = line21Files.find(track);
    return it == line21Files.end() ? QString() : it->second;
}

uint64_t DVDCompileProjectInMemory::getTrackContentCheckSum(DVDOID track) const
{
    const Object* o = find(track, kTrackClassID);
    if (!o)
        return 0;
    // What the title VOB is made from: the length, the cells and every clip's file as it is on disc.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    auto add = [&hash](const QString& text) { hash.addData(text.toUtf8()); };
    add(QString::number(o->duration));
    for (const DVDOID m : getTrackCellMarkerArray(track))
        add(QStringLiteral("m%1").arg(getMarkerPos(m)));
    for (const auto* streams : {&o->videoStreams, &o->audioStreams})
        for (const VideoStream& s : *streams)
            for (const Clip& c : s.clips) {
                const auto file = assetFiles.find(getClipAssetID(c.id));
                if (file == assetFiles.end())
                    return 0;
                const QFileInfo info(file->second);
                add(info.absoluteFilePath());
                add(QString::number(info.size()));
                add(QString::number(info.lastModified().toMSecsSinceEpoch()));
            }
    const QByteArray digest = hash.result();
    uint64_t sum = 0;
    for (int i = 0; i < 8; ++i)
        sum = sum << 8 | uint8_t(digest[i]);
    return sum ? sum : 1;
}
