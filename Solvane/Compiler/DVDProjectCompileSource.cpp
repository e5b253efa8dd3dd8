#include "Compiler/DVDProjectCompileSource.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "DataObjects/adapter/DVDVisualInterface.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>

DVDProjectCompileSource::DVDProjectCompileSource(std::shared_ptr<DVDProject> project)
    : m_project(std::move(project))
{
}

bool DVDProjectCompileSource::isOfClass(DVDProject& project, DVDOID oid, std::initializer_list<int32_t> classIDs)
{
    if (!isValidOID(oid))
        return false;
    const int32_t classID = MethodsFromInterfaceLayer(project).getClassID(oid);
    for (const int32_t wanted : classIDs)
        if (classID == wanted)
            return true;
    return false;
}

// ---- Disc ----

QString DVDProjectCompileSource::getDiskName() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getDiskName);
}

QString DVDProjectCompileSource::getDiskProviderID() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getDiskProviderID);
}

uint32_t DVDProjectCompileSource::getDiskRegionCode() const
{
    return onMainThread([](DVDProject& project) -> uint32_t {
        const std::shared_ptr<DVDBitset> regions = DVDDiskInterface(project).getDiskRegionCode();
        return regions ? regions->get32BitValue() : 0xBFu;
    });
}

uint32_t DVDProjectCompileSource::getDiskSide() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getDiskSide);
}

bool DVDProjectCompileSource::isDiskAbstractVTSAllocation() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::isDiskAbstractVTSAllocation);
}

uint64_t DVDProjectCompileSource::getDiskSize() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getDiskSize);
}

uint64_t DVDProjectCompileSource::settleDiskSize()
{
    // The running sums follow changes as they are made; counted again from the parts (and the
    // DVD-ROM folder measured again) the size no longer depends on which of them has caught up.
    return onMainThread([](DVDProject& project) -> uint64_t {
        DVDDisk* disk = project.getDisk();
        if (!disk)
            return 0;
        disk->_refreshDVDRomContentSize();
        disk->recalcSizeRec();
        return disk->getSize();
    });
}

bool DVDProjectCompileSource::isNTSC() const
{
    return !m_project || ask<DVDDiskInterface>(&DVDDiskInterface::isNTSC);
}

uint32_t DVDProjectCompileSource::getNumDiskLanguages() const
{
    const uint32_t n = ask<DVDDiskInterface>(&DVDDiskInterface::getNumDiskLanguages);
    return n ? n : 1;
}

bool DVDProjectCompileSource::isDiskTextInfo() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::isDiskTextInfo);
}

bool DVDProjectCompileSource::isDiskAccessTextData() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::isDiskAccessTextData);
}

bool DVDProjectCompileSource::isMacrovisionEnabledInATrack() const
{
    return onMainThread([](DVDProject& p) {
        const DVDTrackInterface tracks(p);
        for (uint32_t t = 0, n = tracks.getNumDiskTitles(); t < n; ++t)
            if (tracks.isTrackMacrovisionEnabled(tracks.getDiskGlobalTrackID(t)))
                return true;
        return false;
    });
}

uint32_t DVDProjectCompileSource::getDiskMacrovisionLevel() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getDiskMacrovisionLevel);
}

bool DVDProjectCompileSource::isMacrovisionEnabled() const
{
    return onMainThread([](DVDProject& p) {
        const DVDDisk* disk = DVDDiskInterface(p).diskObj();
        return disk && disk->isMacrovisionEnabled();
    });
}

// ---- Title sets ----

uint32_t DVDProjectCompileSource::numVideoTitleSets() const
{
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::numVideoTitleSets);
}

DVDOID DVDProjectCompileSource::videoTitleSetAtIndex(uint32_t index) const
{
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::videoTitleSetAtIndex, index);
}

uint32_t DVDProjectCompileSource::numVideoTitleSetTracks(DVDOID titleSet) const
{
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::numVideoTitleSetTracks, titleSet);
}

uint32_t DVDProjectCompileSource::numVideoTitleSetMenus(DVDOID titleSet) const
{
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::numVideoTitleSetMenus, titleSet);
}

uint32_t DVDProjectCompileSource::numVideoTitleSetScripts(DVDOID titleSet) const
{
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::numVideoTitleSetScripts, titleSet);
}

DVDOID DVDProjectCompileSource::videoTitleSetTrackID(DVDOID titleSet, uint32_t index) const
{
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::videoTitleSetTrackID, titleSet, index);
}

DVDOID DVDProjectCompileSource::videoTitleSetMenuID(DVDOID titleSet, uint32_t index) const
{
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::videoTitleSetMenuID, titleSet, index);
}

// ---- Processing of the used assets ----

bool DVDProjectCompileSource::isUsedAssetEncodeFinished() const
{
    return !m_project || ask<DVDAssetFolderInterface>(&DVDAssetFolderInterface::isUsedAssetEncodeFinished);
}

bool DVDProjectCompileSource::isUsedAssetParseFinished() const
{
    return !m_project || ask<DVDAssetFolderInterface>(&DVDAssetFolderInterface::isUsedAssetParseFinished);
}

uint64_t DVDProjectCompileSource::getUsedAssetEncodeDataLeft(int32_t* error, QString* errorFilepath) const
{
    int32_t status = 0;
    QString path;
    const uint64_t left = onMainThread([&](DVDProject& p) {
        return DVDAssetFolderInterface(p).getUsedAssetEncodeDataLeft(&status, &path);
    });
    if (error)
        *error = status;
    if (errorFilepath)
        *errorFilepath = path;
    return left;
}

uint64_t DVDProjectCompileSource::getUsedAssetParseDataLeft() const
{
    return ask<DVDAssetFolderInterface>(&DVDAssetFolderInterface::getUsedAssetParseDataLeft);
}

namespace {
// The folder's polling loops run on the calling thread (the build's): each of their questions is read
// on the main thread, and their waits and the progress callback stay on the build thread, so the main
// thread is never held inside a loop that only the build thread could end. A loop that runs on the
// main thread itself (a build without a thread of its own) lets it serve its events at each report, so
// the progress sheet draws and its Cancel button works.
DVDAssetFolderInterface::ProgressCallback relayTo(DVDAssetProgressCallback callback)
{
    return [callback](int32_t phase, float percent) -> int16_t {
        const int16_t answer = callback ? callback(_EAssetProcessState(phase), percent) : int16_t(0);
        if (QCoreApplication::instance() && Platform::isMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return answer;
    };
}

void onTheMainThread(const std::function<void()>& read)
{
    Platform::performOnMainThread(read, true);
}
} // namespace

int32_t DVDProjectCompileSource::encodeUsedAssetsWithCallback(DVDAssetProgressCallback callback,
                                                              QString* errorFilepath)
{
    if (!m_project)
        return DVDCompileProject::encodeUsedAssetsWithCallback(callback, errorFilepath);
    QString path;
    const int32_t status =
        DVDAssetFolderInterface(*m_project).encodeUsedAssetsWithCallback(relayTo(callback), &path, onTheMainThread);
    if (errorFilepath)
        *errorFilepath = path;
    return status;
}

bool DVDProjectCompileSource::parseUsedAssets(DVDAssetProgressCallback callback)
{
    if (!m_project)
        return DVDCompileProject::parseUsedAssets(callback);
    return DVDAssetFolderInterface(*m_project).parseUsedAssets(relayTo(callback), onTheMainThread);
}

std::vector<DVDCompileProject::UsedFile> DVDProjectCompileSource::missingUsedFiles() const
{
    return onMainThread([](DVDProject& p) {
        std::vector<UsedFile> missing;
        DVDFileReferenceSet used;
        if (DVDDisk* disk = p.getDisk())
            disk->getUsedAssets(&used);
        MethodsFromInterfaceLayer names(p);
        for (const DVDFileReferenceSet::Item& reference : used)
            if (!reference->checkValidity())
                missing.push_back({reference->filename(), names.getPropertyName(reference->oid())});
        return missing;
    });
}

std::vector<DVDCompileProject::UsedFile> DVDProjectCompileSource::unparsedUsedFiles() const
{
    return onMainThread([](DVDProject& p) {
        std::vector<UsedFile> unparsed;
        if (DVDAssetArray* main = DVDAssetFolderInterface(p).mainAssetFolder())
            for (const DVDAsset* asset : main->usedAssetsWithParserError())
                unparsed.push_back({asset->getAssetFileName(), asset->getName()});
        return unparsed;
    });
}

int32_t DVDProjectCompileSource::checkUsedAssetsForParserError() const
{
    return ask<DVDAssetFolderInterface>(&DVDAssetFolderInterface::checkUsedAssetsForParserError) ? 1 : 0;
}

// ---- Objects the progress items weigh ----

int32_t DVDProjectCompileSource::getClassID(DVDOID oid) const
{
    return ask<MethodsFromInterfaceLayer>(&MethodsFromInterfaceLayer::getClassID, oid);
}

QString DVDProjectCompileSource::getMenuName(DVDOID menu) const
{
    return onMainThread([menu](DVDProject& p) {
        return isOfClass(p, menu, {kMenuClassID}) ? DVDMenuInterface(p).getMenuName(menu) : QString();
    });
}

QString DVDProjectCompileSource::getTrackName(DVDOID track) const
{
    return onMainThread([track](DVDProject& p) {
        return isOfClass(p, track, {kTrackClassID, kSlideShowClassID}) ? DVDTrackInterface(p).getTrackName(track)
                                                                       : QString();
    });
}

uint64_t DVDProjectCompileSource::getMenuMotionDuration(DVDOID menu) const
{
    return ask<DVDMenuInterface>(&DVDMenuInterface::getMenuMotionDuration, menu);
}

uint64_t DVDProjectCompileSource::getTrackLength(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackLength, track);
}

uint64_t DVDProjectCompileSource::dvdTimePerFrame(DVDOID oid) const
{
    const uint64_t perFrame = onMainThread([oid](DVDProject& p) -> uint64_t {
        if (!isOfClass(p, oid, {kTrackClassID, kSlideShowClassID, kMenuClassID}))
            return 0;
        const DVDResolutionSpecPtr spec = DVDVisualContentInterface(p).getResolutionSpec(oid);
        return spec ? spec->dvdTimePerFrame() : 0;
    });
    // An object without a resolution of its own plays at the disc's frame rate.
    return perFrame ? perFrame : (isNTSC() ? 900900u : 1080000u);
}

bool DVDProjectCompileSource::isHD(DVDOID oid) const
{
    return onMainThread([oid](DVDProject& p) {
        if (!isOfClass(p, oid, {kTrackClassID, kSlideShowClassID, kMenuClassID}))
            return false;
        const DVDResolutionSpecPtr spec = DVDVisualContentInterface(p).getResolutionSpec(oid);
        return spec && spec->isHD();
    });
}

bool DVDProjectCompileSource::isLayeredMenu(DVDOID menu) const
{
    return ask<DVDMenuInterface>(&DVDMenuInterface::isLayeredMenu, menu);
}

uint32_t DVDProjectCompileSource::getNumMenuDVDButtons(DVDOID menu) const
{
    return ask<DVDMenuInterface>(&DVDMenuInterface::getNumMenuDVDButtons, menu);
}

bool DVDProjectCompileSource::isMenuRenderedInAnyLanguage(DVDOID menu) const
{
    return ask<DVDMenuInterface>(&DVDMenuInterface::isMenuRenderedInAnyLanguage, menu);
}

bool DVDProjectCompileSource::isMenuMotion(DVDOID menu, uint32_t languageIndex) const
{
    if (languageIndex > 0xFF)
        return false;
    return onMainThread(
        [=](DVDProject& p) { return DVDMenuInterface(p).isMenuMotion(menu, uint8_t(languageIndex)); });
}

// ---- Streams and clips of a track ----

uint32_t DVDProjectCompileSource::getNumTrackVideoStreams(DVDOID track, bool onlyUsed) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getNumTrackVideoStreams, track, onlyUsed);
}

uint32_t DVDProjectCompileSource::getTrackVideoStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const
{
    const int32_t index = ask<DVDTrackInterface>(&DVDTrackInterface::getTrackVideoStreamByUsedIndex, track, usedIndex);
    return index > 0 ? uint32_t(index) : 0;
}

DVDOID DVDProjectCompileSource::getTrackVideoStreamID(DVDOID track, uint32_t stream) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackVideoStreamID, track, stream);
}

uint32_t DVDProjectCompileSource::getNumStreamClips(DVDOID stream) const
{
    return ask<DVDStreamInterface>(&DVDStreamInterface::getNumStreamClips, stream);
}

DVDOID DVDProjectCompileSource::getStreamClipID(DVDOID stream, uint32_t clip) const
{
    return ask<DVDStreamInterface>(&DVDStreamInterface::getStreamClipID, stream, clip);
}

DVDOID DVDProjectCompileSource::getSlideTransitionID(DVDOID clip) const
{
    const DVDOID transition = ask<DVDClipInterface>(&DVDClipInterface::getSlideTransitionID, clip);
    return isValidOID(transition) ? transition : 0;
}

uint64_t DVDProjectCompileSource::getActualEffectiveTransitionDuration(DVDOID transition) const
{
    return ask<DVDTransitionInterface>(&DVDTransitionInterface::getActualEffectiveTransitionDuration, transition);
}

bool DVDProjectCompileSource::isActualTransitionActive(DVDOID transition) const
{
    return ask<DVDTransitionInterface>(&DVDTransitionInterface::isActualTransitionActive, transition);
}

DVDOID DVDProjectCompileSource::visualObjectIDFor(DVDOID transition) const
{
    return ask<DVDVisualInterface>(&DVDVisualInterface::visualObjectIDFor, transition);
}
