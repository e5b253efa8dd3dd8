#include "DataObjects/DVDVideoParserUtilities.h"

#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <QFile>

#include <cstring>
#include <sys/stat.h>

namespace {

bool modificationTime(const QString& path, struct timespec* out)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *out = st.st_mtim;
    return true;
}

} // namespace

int32_t DVDVideoParserUtilities::checkParseInfoRecord(DVDVideoAsset& asset, VideoInfoRecord& record, uint32_t version,
                                                      _VideoParamHeader* header, bool* completeButOld)
{
    if (completeButOld)
        *completeButOld = false;
    _GeneralParamHeader general;
    if (!record.getGeneralHeader(&general) || !general.isComplete)
        return kParseInfoStale;
    if (general.version != version) {
        if (completeButOld && general.version < version)
            *completeButOld = true;
        return kParseInfoStale;
    }
    QString error;
    if (record.validateStructure(&error) != 0)
        return kParseInfoStale;
    if (!record.isFromResourceFork()) {
        struct timespec mtime {};
        if (!modificationTime(asset.getAssetFileName(), &mtime))
            return kVideoAssetNoStream;
        if (int64_t(general.fileModTime.tv_sec) != int64_t(int32_t(mtime.tv_sec)))
            return kParseInfoStale;
    }
    _VideoParamHeader stored;
    if (!record.getVideoInfoHeader(&stored))
        return kParseInfoStale;
    const _VideoAttributes& a = stored.videoAttributes;
    const _VideoAttributes* current = asset.getVideoSpec()->attributes(nullptr);
    if (a.type != current->type || a.frameWidth != current->frameWidth || a.frameHeight != current->frameHeight ||
        a.frameRate != current->frameRate || a.dvdSizeFormat != current->dvdSizeFormat ||
        a.originalFileSize != current->originalFileSize)
        return kParseInfoStale;
    if (header)
        *header = stored;
    return 0;
}

int32_t DVDVideoParserUtilities::validateParseInfoInFile(DVDVideoAsset& asset, std::shared_ptr<VideoInfoRecord> record,
                                                         const QString& path, uint32_t version)
{
    if (!record)
        return 0;
    bool old = false;
    const int32_t status = checkParseInfoRecord(asset, *record, version, nullptr, &old);
    if (old) {
        record.reset();
        QFile::remove(path);
    }
    return status;
}

int32_t DVDVideoParserUtilities::completeParseInfoRecord(DVDVideoAsset& asset, uint32_t version)
{
    struct timespec mtime {};
    if (!asset.videoInfoRecord() || !modificationTime(asset.getAssetFileName(), &mtime))
        return kVideoAssetNoStream;
    _GeneralParamHeader general;
    general.tag = kParseInfoVideoTag;
    general.version = version;
    general.assetType = 1;
    // What this parse measured, not the model's copy, which the main thread reads meanwhile and which
    // takes the result over there.
    _VideoParamHeader h = asset.parsedHeader();
    general.streamSize = general.streamSizeCopy = h.videoAttributes.encodedFileSize;
    const QByteArray path = QFile::encodeName(asset.getAssetFileName()).left(kGeneralParamFilePathSize - 1);
    std::memcpy(general.filePath, path.constData(), size_t(path.size()));
    general.fileModTime.tv_sec = int32_t(mtime.tv_sec);
    general.fileModTime.tv_nsec = int32_t(mtime.tv_nsec);
    general.isComplete = 1;

    const uint64_t duration = asset.videoInfoRecord()->getduration();
    h.videoAttributes.closedGop = asset.videoInfoRecord()->isClosedGOP();
    if (duration > 0)
        h.videoAttributes.bitRate =
            uint64_t(double(h.videoAttributes.encodedFileSize) * 8.0 / (double(duration) / 27000000.0));
    h.startPTS = asset.videoInfoRecord()->getStartPTS();
    h.endPTS = h.startPTS + duration;
    h.scrLength = h.videoAttributes.duration = duration; // damagedUnits: as the parse counted them
    h.SMPTE_StartTime = uint32_t(h.startPTS / 27000000);
    h.SMPTE_EndTime = uint32_t(h.endPTS / 27000000);
    h.totalPTS = h.totalDTS = h.endPTS;
    const int32_t status = asset.videoInfoRecord()->completeRecord(general, h);
    if (status != 0)
        return status;
    asset.setParsedHeader(h);
    asset.handParsedHeaderToModel(h, true);
    return 0;
}

void DVDVideoParserUtilities::postFinishedParsingNotification(DVDVideoAsset& asset)
{
    std::weak_ptr<DVDMessageClient> self = asset.weak_from_this();
    const DVDVideoAsset* object = &asset;
    Platform::performOnMainThread([self, object] {
        if (self.lock())
            Platform::NotificationCenter::defaultCenter().postNotification(QStringLiteral("Asset Finished Parsing"),
                                                                           object);
    });
}

void DVDVideoParserUtilities::updateStagedParsingState(DVDVideoAsset& asset, int32_t status, uint32_t version)
{
    switch (asset.getParsingLevel()) {
    case DVDAsset::ePARSELEVEL_FIRST:
        asset._setParseProgress(0);
        if (status == kAssetParseRunEnded) {
            asset._setParsingLevel(DVDAsset::ePARSELEVEL_SECOND);
            asset._setParsingState(DVDAsset::ePARSESTATE_LEVEL1DONE);
        } else {
            asset._setParsingLevel(DVDAsset::ePARSELEVEL_NONE);
            asset._setParsingState(DVDAsset::ePARSESTATE_NOTPARSED);
        }
        break;
    case DVDAsset::ePARSELEVEL_SECOND:
        if (status == kAssetParseRunEnded && completeParseInfoRecord(asset, version) == 0) {
            asset._setParsingLevel(DVDAsset::ePARSELEVEL_NONE);
            asset._setParseProgress(100);
            asset._setParsingState(DVDAsset::ePARSESTATE_PARSED);
            postFinishedParsingNotification(asset);
        } else {
            if (status == kAssetParseRunEnded)
                asset.setDVDAssetError(kParseInfoWriteFailed);
            else if (status != 0)
                asset.setDVDAssetError(status);
            asset._setParsingLevel(DVDAsset::ePARSELEVEL_NONE);
            asset._setParseProgress(0);
            asset._setParsingState(DVDAsset::ePARSESTATE_NOTPARSED);
        }
        break;
    default:
        break;
    }
}

// ===================================================================================== MPEG-2 lookups

int32_t DVDVideoParserUtilities::closestMPEGAU(DVDVideoAsset& asset, uint64_t t, _VideoAccessUnitDescriptor* desc)
{
    const uint64_t duration = asset.getVideoSpec()->duration();
    const uint64_t total = asset.getVideoSpec()->totalFrames();
    if (total == 0)
        return kVideoAssetBeyondEnd;
    const uint64_t target = t >= duration ? duration + asset.getInitialDelay() - (duration + asset.getInitialDelay() ? 1 : 0)
                                          : t + asset.getInitialDelay();
    uint64_t i = uint64_t(double(uint64_t(double(t) * asset.getVideoSpec()->frameRate())) / 27000000.0);
    if (i >= total)
        i = total - 1;
    _VideoAccessUnitDescriptor d;
    bool restarted = false;
    // Each pass moves i; a record whose times contradict themselves must not loop for ever.
    for (uint64_t passes = 0; passes < total + 64; ++passes) {
        int32_t status = asset.getVideoAUDescAtauID(i, &d);
        if (status != 0)
            return status;
        bool past = false;
        if (d.pts > target) {
            if (d.prevPTS <= target) {
                const uint64_t prev = previousDisplayedMPEGAU(asset, i);
                status = asset.getVideoAUDescAtauID(prev, &d);
                if (status == 0 && desc)
                    *desc = d;
                return status;
            }
            const uint64_t k = d.duration ? (d.pts - target) / d.duration : 0;
            if (k > 8)
                i = k <= i ? i - k : 0;
            else {
                const uint64_t prev = previousDisplayedMPEGAU(asset, i);
                if (prev == i)
                    break; // nothing shown before the first unit
                i = prev;
            }
            continue;
        }
        if (d.pts == target || (d.duration && (target - d.pts) / d.duration == 0) || !d.duration) {
            if (desc)
                *desc = d;
            return 0;
        }
        const uint64_t k = (target - d.pts) / d.duration;
        i += k;
        if (i < total)
            continue;
        past = true;
        const uint64_t over = i - (total - 1);
        if (past && over <= 8) {
            uint64_t j = total - 1;
            bool found = false;
            for (int step = 0; step < 8; ++step) {
                if (asset.getVideoAUDescAtauID(j, &d) != 0)
                    break;
                if (d.pts + d.duration > target) {
                    found = true;
                    break;
                }
                if (j == 0)
                    break;
                --j;
            }
            if (!found)
                return kVideoAssetBeyondEnd;
            i = j;
        } else {
            if (restarted)
                return kVideoAssetBeyondEnd;
            restarted = true;
            i = total - 1;
        }
    }
    return kVideoAssetBeyondEnd;
}

uint64_t DVDVideoParserUtilities::previousDisplayedMPEGAU(DVDVideoAsset& asset, uint64_t auID)
{
    _VideoAccessUnitDescriptor d;
    if (asset.getVideoAUDescAtauID(auID, &d) != 0)
        return 0;
    const uint64_t target = d.prevPTS;
    _VideoAccessUnitDescriptor group = d;
    if (d.tempRefZeroID == auID) {
        if (d.gopInfo.gopHeaderID <= 1)
            return auID;
        if (asset.getNthGOPDescriptor(d.gopInfo.gopHeaderID - 1, &group) != 0)
            return 0;
    }
    for (uint64_t n = 0; n < group.gopInfo.gopSize; ++n) {
        _VideoAccessUnitDescriptor u;
        if (asset.getVideoAUDescAtauID(group.gopInfo.gopHeaderFirstPicID + n, &u) != 0)
            return 0;
        if (u.pts == target)
            return u.auID;
    }
    return 0;
}

int32_t DVDVideoParserUtilities::nthMPEGGOPDescriptor(DVDVideoAsset& asset, uint64_t n, _VideoAccessUnitDescriptor* desc)
{
    if (!asset.videoInfoRecord())
        return kParseInfoStale;
    _VideoAccessUnitDescriptor last;
    uint64_t lastID = 0;
    int32_t status = asset.videoInfoRecord()->getLastAUDescFromRecord(&lastID, &last);
    if (status != 0)
        return status;
    if (n == 0)
        n = 1;
    if (n > last.gopInfo.gopHeaderID) {
        if (desc)
            *desc = last;
        return kVideoAssetBeyondEnd;
    }
    uint64_t id = 0;
    _VideoAccessUnitDescriptor d;
    // Each step reads one descriptor; more steps than units means contradictory group numbers.
    for (uint64_t steps = 0; steps <= lastID + 2; ++steps) {
        if ((status = asset.getVideoAUDescAtauID(id, &d)) != 0)
            return status;
        const uint64_t g = d.gopInfo.gopHeaderID;
        if (g == 0) {
            asset.invalidateParseInfo();
            return kParseInfoCorrupt;
        }
        if (g == n)
            return asset.getVideoAUDescAtauID(d.gopInfo.gopHeaderFirstPicID, desc);
        if (g < n) {
            uint64_t estimate = std::min(lastID, d.gopInfo.gopHeaderFirstPicID + d.gopInfo.gopSize * (n - g));
            _VideoAccessUnitDescriptor e;
            if ((status = asset.getVideoAUDescAtauID(estimate, &e)) != 0)
                return status;
            if (e.gopInfo.gopHeaderID > n)
                id = d.gopInfo.gopHeaderFirstPicID + d.gopInfo.gopSize;
            else if (e.gopInfo.gopHeaderID == n)
                id = estimate;
            else
                id = std::min(lastID, estimate + std::max<uint64_t>(1, e.gopInfo.gopSize));
        } else {
            const uint64_t diff = g - n;
            const uint64_t first = d.gopInfo.gopHeaderFirstPicID;
            if (diff < 20)
                id = first > diff ? first - diff : (first > 0 ? first - 1 : 0);
            else
                id = first > diff * d.gopInfo.gopSize ? first - diff * d.gopInfo.gopSize : 0;
        }
    }
    asset.invalidateParseInfo();
    return kParseInfoCorrupt;
}
