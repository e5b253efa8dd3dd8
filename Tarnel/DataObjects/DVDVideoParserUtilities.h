// The parse and lookup logic that the parsed video kinds share, as class operations that take the asset:
// the parse-info record's check and completion, the two-stage parse state, and the lookups over a record
// that an MPEG video parser filled (MPEG elementary streams and HDV movies).
#pragma once

#include "DataObjects/AccessUnit.h"
#include "DataObjects/ParseInfoHeaders.h"

#include <QString>

#include <cstdint>
#include <memory>

class DVDVideoAsset;
class VideoInfoRecord;

class DVDVideoParserUtilities {
public:
    // 0 when the record is complete, of that version, made from the asset's file as it is now and for the
    // asset's current attributes (its header copied to *header); kParseInfoStale otherwise (completeButOld:
    // complete but of an older version); kVideoAssetNoStream when the file is gone.
    static int32_t checkParseInfoRecord(DVDVideoAsset& asset, VideoInfoRecord& record, uint32_t version,
                                        _VideoParamHeader* header, bool* completeButOld);
    // The record kept at path (opened by the kind's record class; none: 0) checked for the asset; a
    // complete record of an older version is deleted.
    static int32_t validateParseInfoInFile(DVDVideoAsset& asset, std::shared_ptr<VideoInfoRecord> record,
                                           const QString& path, uint32_t version);
    // Writes the general and parameter headers after a finished parse and marks the record complete.
    static int32_t completeParseInfoRecord(DVDVideoAsset& asset, uint32_t version);
    // Level 1 finished (0x80001107): on to level 2; level 2 finished: the record is completed, the asset
    // parsed and its parse announced; any other status becomes the asset's error.
    static void updateStagedParsingState(DVDVideoAsset& asset, int32_t status, uint32_t version);
    // "Asset Finished Parsing" (object: the asset, as a DVDVideoAsset) posted on the main thread without
    // waiting; nothing when the asset is gone by then.
    static void postFinishedParsingNotification(DVDVideoAsset& asset);

    // The unit shown at an asset time; the unit shown just before another (itself for the first unit
    // shown, 0 when unknown); the first unit of the n-th group.
    static int32_t closestMPEGAU(DVDVideoAsset& asset, uint64_t assetTime, _VideoAccessUnitDescriptor* desc);
    static uint64_t previousDisplayedMPEGAU(DVDVideoAsset& asset, uint64_t auID);
    static int32_t nthMPEGGOPDescriptor(DVDVideoAsset& asset, uint64_t gop, _VideoAccessUnitDescriptor* desc);
};
