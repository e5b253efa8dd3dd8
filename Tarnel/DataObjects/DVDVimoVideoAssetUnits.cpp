// The access units of a movie-file video asset: the encoded child's once it exists, until then
// those of the stream the encoder will write (DVDVimoGOPModel).
#include "CoreUtils/FileUtils.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDVimoGOPModel.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tracks/DVDTrack.h"

#include <algorithm>

namespace {
constexpr int32_t kNoSuchGOP = int32_t(0x8000100E);
constexpr int32_t kNotInGOP = int32_t(0x80001000);
} // namespace

DVDVimoGOPModel DVDVimoVideoAsset::gopModel()
{
    const std::shared_ptr<DVDResolutionSpec> resolution = getResolutionSpec();
    const bool ntsc = resolution ? resolution->isNTSC() : isNTSC();
    const uint64_t frameTime = resolution && resolution->dvdTimePerFrame() ? resolution->dvdTimePerFrame()
                                                                           : (ntsc ? 900900 : 1080000);
    // A film on an NTSC disc is coded at its own cadence: one picture for each of its frames, as many as
    // the encode counts in the movie (the stream, once parsed, counts the same pictures).
    DVDVimoGOPModel model(getVideoTotalFrames(), ntsc, frameTime);
    if (ntsc) {
        EncodingParams params;
        getEncodingParamsFromProperties(&params);
        int32_t duration = 0, timeScale = 0;
        const double rate = params.frameRate > 0 ? encodedPictureRate(params) : 0;
        if (rate > 0 && rate != params.frameRate && getMovieDuration(&duration, &timeScale) == 0)
            model = DVDVimoGOPModel::film(EncodedFrameCount(rate, duration, timeScale), frameTime,
                                          uint16_t(FilmGOPPictures(params.frameRate)));
    }
    model.setBitRate(uint64_t(int64_t(getVideoAttributes()->bitRate)));
    // The encoder starts a GOP at the movie's own markers and at the chapters and cells the tracks
    // put on it.
    std::vector<uint64_t> times = m_MarkerTimes ? *m_MarkerTimes : std::vector<uint64_t>();
    if (const DVDProject* project = getProject()) {
        const std::vector<uint64_t> onTracks = DVDTrack::markerTimesInAsset(*project, getID());
        times.insert(times.end(), onTracks.begin(), onTracks.end());
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
    }
    if (!times.empty())
        model.setMarkerTimes(times);
    // The chapters move, so the count of GOPs the header gives follows them.
    if (m_VideoParamHeader.numGOPHeaders != 0 && m_VideoParamHeader.numGOPHeaders != model.gopCount()) {
        m_VideoParamHeader.numGOPHeaders = uint32_t(model.gopCount());
        m_VideoParamHeader.numSeqHeaders = uint32_t(model.gopCount());
    }
    return model;
}

const VimoMovieMarkerArray* DVDVimoVideoAsset::getVimoMovieMarkers()
{
    if (m_MarkerArray || m_MarkerTimes)
        return m_MarkerArray.get();
    FileUtils::FSSpec spec;
    if (FileUtils::getFSSpec(&spec, getAssetFileName(), true) != 0)
        return nullptr;
    QAVVimoMovieFileRef file = nullptr;
    if (QAVVimoOpenMovieFile(spec.path, &file, kQAVVimoReadPermission) != 0)
        return nullptr;
    QAVVimoMovie movie = nullptr;
    const int16_t status =
        QAVVimoNewMovieFromFile(&movie, file, nullptr, nullptr, kQAVVimoNewMovieDontAskUnresolvedDataRefs, nullptr);
    QAVVimoCloseMovieFile(file);
    if (status != 0 || !movie)
        return nullptr; // tried again at the next query
    m_MarkerArray = VimoMovieMarkerArray::initWithMovie(movie, isNTSC(), false);
    QAVVimoDisposeMovie(movie);
    std::vector<uint64_t> times;
    if (m_MarkerArray)
        for (int i = 0; i < m_MarkerArray->count(); ++i)
            times.push_back(m_MarkerArray->scrtimeOfMarkerAtIndex(i));
    m_MarkerTimes = std::move(times);
    return m_MarkerArray.get();
}

void DVDVimoVideoAsset::setMovieMarkerTimes(std::vector<uint64_t> markerTimes)
{
    m_MarkerArray.reset();
    m_MarkerTimes = std::move(markerTimes);
    initVideoParamHeader();
}

std::vector<uint64_t> DVDVimoVideoAsset::markerAUIDs()
{
    getVimoMovieMarkers();
    return gopModel().markerAUIDs();
}

std::vector<uint64_t> DVDVimoVideoAsset::markerGOPIDs()
{
    getVimoMovieMarkers();
    return gopModel().markerGOPIDs();
}

int32_t DVDVimoVideoAsset::getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc)
{
    if (m_EncodedAsset)
        return m_EncodedAsset->getVideoAUDescAtauID(auID, desc);
    if (!desc)
        return kNotInGOP;
    gopModel().describe(auID, desc);
    return 0;
}

int32_t DVDVimoVideoAsset::getClosestAUID(uint64_t* auID, uint64_t assetTime)
{
    const uint64_t duration = getVideoAttributes()->duration;
    if (duration > 0 && assetTime >= duration)
        assetTime = duration - 1;
    getVimoMovieMarkers();
    if (auID)
        *auID = gopModel().closestAUID(assetTime);
    return 0;
}

int32_t DVDVimoVideoAsset::getClosestAU(uint64_t assetTime, _VideoAccessUnitDescriptor* desc)
{
    if (m_EncodedAsset)
        return m_EncodedAsset->getClosestAU(assetTime, desc);
    uint64_t id = 0;
    getClosestAUID(&id, assetTime);
    return getVideoAUDescAtauID(id, desc);
}

int32_t DVDVimoVideoAsset::getVideoAUDescAtScr(uint64_t assetTime, _VideoAccessUnitDescriptor* desc)
{
    if (m_EncodedAsset)
        return m_EncodedAsset->getVideoAUDescAtScr(assetTime, desc);
    if (const int32_t status = getClosestAU(assetTime, desc); status != 0)
        return status;
    const uint64_t streamTime = assetTime + getInitialDelay();
    if (desc->gopInfo.gopStartPTS > streamTime || streamTime > desc->gopInfo.gopEndPTS)
        return kNotInGOP;
    return 0;
}

uint64_t DVDVimoVideoAsset::getFirstVideoAUDescIDAtGOPID(uint64_t gop)
{
    getVimoMovieMarkers();
    return gopModel().firstAUIDOfGOP(gop);
}

int32_t DVDVimoVideoAsset::getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* desc)
{
    if (m_EncodedAsset)
        return m_EncodedAsset->getNthGOPDescriptor(gop, desc);
    if (gop == 0)
        gop = 1;
    if (gop > UINT32_MAX || gop > gopModel().gopCount())
        return kNoSuchGOP;
    return getVideoAUDescAtauID(getFirstVideoAUDescIDAtGOPID(gop), desc);
}

int32_t DVDVimoVideoAsset::initVideoParamHeader()
{
    _VideoParamHeader& h = m_VideoParamHeader;
    const uint64_t duration = getVideoAttributes()->duration;
    getVimoMovieMarkers();
    const DVDVimoGOPModel model = gopModel();
    _VideoAccessUnitDescriptor first;
    model.describe(0, &first);
    h.startPTS = first.gopInfo.gopStartPTS;
    h.endPTS = h.startPTS + duration;
    h.scrLength = duration;
    h.damagedUnits = 0;
    h.SMPTE_StartTime = uint32_t(h.startPTS);
    h.SMPTE_EndTime = uint32_t(h.endPTS);
    const uint64_t gops = model.gopCount();
    h.numSeqHeaders = uint32_t(gops);
    h.numGOPHeaders = uint32_t(gops);
    h.numSeqEndCode = 1;
    h.totalPTS = h.totalDTS = h.endPTS;
    h.concatInfo = 0;
    h.continuousTC = 1;
    h.videoAttributes = *getVideoAttributes();
    return 0;
}
