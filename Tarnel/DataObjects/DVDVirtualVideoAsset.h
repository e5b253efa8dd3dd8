// DVDVirtualVideoAsset: one continuous MPEG-2 video stream made of whole-GOP spans of other video
// assets laid end to end on a new time line, with gaps of black (nil) pictures and held last
// pictures (still expansions) between them. Tracks, stories and streams build one to preview,
// multiplex or export such a sequence as if it were a single asset. Every query finds the segment
// that holds the id, time, GOP or byte offset, asks the segment's source in the source's own
// numbering and rewrites the answer into the virtual numbering.
//
// The asset is not part of the project tree: no properties, no folder, not registered. Segments
// keep their sources alive.
#pragma once

#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Tracks/DVDStreamStretch.h"

#include <atomic>
#include <vector>

class DVDResolutionSpec;

struct _VirtualVideoSegment {
    std::shared_ptr<DVDVideoAsset> asset; // none: a gap
    DVDAsset* previewAsset = nullptr;     // the asset whose file bytes are read
    uint64_t srcStartSCR = 0;
    uint64_t srcEndSCR = 0;
    uint64_t assetInitDelay = 0;
    uint64_t startSCR = 0;
    uint64_t stillExpansionSCR = 0;
    uint64_t endSCR = 0;
    uint64_t firstAUID = 0;
    uint64_t endAUID = 0;
    uint64_t srcFirstAUID = 0;
    uint64_t srcStartOffset = 0;
    uint64_t startOffset = 0;
    uint64_t endOffset = 0;
    uint64_t srcFirstSeqHeaderID = 1;
    uint64_t firstSeqHeaderID = 1;
    uint64_t endSeqHeaderID = 1;
    uint64_t srcFirstGOPID = 1;
    uint64_t endGOPID = 1;
    uint64_t firstGOPID = 1;
};

enum : int32_t {
    kVirtualVideoBadRequest = int32_t(0x80001000),
    kVirtualVideoNoSegment = int32_t(0x8000100E),
    kVirtualVideoBufferTooSmall = int32_t(0x80001019),
    kVirtualVideoExportShortWrite = int32_t(0x8000101C),
    kVirtualVideoExportLengthDiffers = int32_t(0x8000101D),
    kVirtualVideoExportCannotOpen = int32_t(0x8000101E),
    kVirtualVideoNoPreviewAsset = int32_t(0x80001025),
    kVirtualVideoExportCancelled = int32_t(0x8000110B),
};

class DVDVirtualVideoAsset : public DVDVideoAsset, public DVDVirtualVideoSink {
public:
    // userData bits of a rewritten descriptor.
    static constexpr uint64_t kStillExpansionUserData = 0x40000000;
    static constexpr uint64_t kSequenceEndCodeUserData = 0x08000000;
    static constexpr uint64_t kExportChunk = 262144;

    // tvSystem 1 PAL, 2 NTSC; includeVimoVideo false turns spans of movie-file sources into gaps.
    DVDVirtualVideoAsset(bool includeVimoVideo = false, int32_t tvSystem = 2,
                         const std::shared_ptr<DVDResolutionSpec>& resolution = nullptr);
    ~DVDVirtualVideoAsset() override;
    static std::shared_ptr<DVDVirtualVideoAsset> createDVDVirtualVideoAsset(
        bool includeVimoVideo = false, int32_t tvSystem = 2,
        const std::shared_ptr<DVDResolutionSpec>& resolution = nullptr);

    // ---- Building ----
    // GOPs [from, to) of the source at the virtual time, its last picture then held for the still
    // expansion (whole frames); without a source a gap of the still expansion. A time after the end
    // puts a gap first; one before it, or from ≥ to, answers 0x80001000.
    int32_t appendDVDVideoAsset(DVDVideoAsset* asset, uint64_t from, uint64_t to, uint64_t at,
                                uint64_t stillExpansionSCR) override;
    uint64_t getDuration() const override { return m_LastSegmentEndPTS; }
    int32_t InsertDVDVideoAsset(DVDVideoAsset*, uint64_t, uint64_t, uint64_t) { return kVirtualVideoBadRequest; }

    // ---- Segments ----
    size_t segmentCount() const { return m_SegmentList.size(); }
    int32_t getVideoSegmentAtIndex(size_t index, _VirtualVideoSegment* segment) const;
    int32_t getLastVideoSegment(_VirtualVideoSegment* segment) const;
    int32_t findSegmentAtauID(uint64_t auID, _VirtualVideoSegment* segment) const;
    // The segment playing at the time, or the last one.
    int32_t findSegmentAtSCR(uint64_t time, _VirtualVideoSegment* segment) const;
    int32_t findSegmentAtFileOffset(uint64_t offset, _VirtualVideoSegment* segment) const;

    // ---- Access units ----
    int32_t getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc) override;
    int32_t getClosestAU(uint64_t time, _VideoAccessUnitDescriptor* desc) override;
    int32_t getVideoAUDescAtScr(uint64_t time, _VideoAccessUnitDescriptor* desc) override
    {
        return getClosestAU(time, desc);
    }
    int32_t getNthGOPDescriptor(uint64_t gop, _VideoAccessUnitDescriptor* desc) override;
    bool isTopFieldFirstAtGopID(uint64_t gop) override;
    void setNilVideoAUDesc(_VideoAccessUnitDescriptor* desc, const _VirtualVideoSegment& segment) const;
    // Rewrites a descriptor read from the segment's source into the virtual numbering.
    void patchVideoAUDesc(_VideoAccessUnitDescriptor* desc, const _VirtualVideoSegment& segment);
    bool is_SEC_Required(const _VirtualVideoSegment* segment) const;
    uint32_t get_NumberofSEC() const;
    void updateVideoParamHeader();

    // ---- Reading and export ----
    int32_t read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead,
                 bool rawMode = false) override;
    QString sourceFileAt(uint64_t filePos) const override;
    int32_t startSequentialReadAtSCRTime(uint64_t time) override;
    void stopSequentialRead() override;
    // The whole stream to one new file (mode 0666 under the umask). A failure or a cancel removes
    // what was written.
    int32_t writeVirtualVideoAssetToFile(const QString& path);
    void cancelExport() { m_ExportCancelled = true; }
    uint32_t getExportToFileProgress() const;

    // ---- Thumbnails, validity, state ----
    std::shared_ptr<Platform::Image> getThumbnailAtTime(uint64_t time, QSizeF size, bool displayField,
                                                        bool useCache) override;
    bool checkAssetValidity();
    bool isReadyForUse() override;
    bool isReadyForPreviewAfterTime(uint64_t time);
    bool isReadyForPreview() { return isReadyForPreviewAfterTime(0); }
    bool containsOriginalAsset(const DVDAsset* asset) const;
    DVDVideoAsset* originalAssetAtTime(uint64_t time) const;
    int32_t getPreviewAssetFormatAt(uint64_t time) const;
    int32_t getPreviewAssetFormatAtSegmentIndex(size_t index) const;
    bool hasH264VideoMedia() override;
    int32_t getParsingLevel() const override;
    int32_t getParsingState() const override;
    void updateParsingState(int32_t) override {}
    int32_t validateParseInfo() override { return 0; }
    void setAssetFormat(int32_t format) { m_AssetFormat = format; }
    // 2 NTSC (drop-frame timecode), 1 PAL; other values change nothing.
    void setTVSystem(int32_t system);
    QString description() const;

private:
    // The first segment whose end (the field given) lies beyond the value; none.
    const _VirtualVideoSegment* firstSegmentEndingAfter(uint64_t _VirtualVideoSegment::*end, uint64_t value) const;
    uint64_t frameTime() const;
    // The picture shown last in a segment, its shift applied to nothing yet.
    bool lastShownPicture(const _VirtualVideoSegment& segment, _VideoAccessUnitDescriptor* desc);
    int64_t shiftOf(const _VirtualVideoSegment& segment) const;
    int32_t appendGap(uint64_t stillExpansion);

    std::vector<_VirtualVideoSegment> m_SegmentList;
    uint64_t m_LastSegmentEndPTS = 0;
    bool m_HasRealAsset = false;
    std::atomic<uint64_t> m_FileWriteOffset{0};
    std::atomic<bool> m_ExportCancelled{false};
    bool m_includeVimo = false;
    int m_PatchDepth = 0;
};
