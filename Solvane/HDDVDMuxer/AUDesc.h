// Access-unit descriptors of the multiplexer engine. Every input hands the packetizer one access
// unit after another, each described by a CAUDesc: the unit's parsed description from the asset's
// parse record (sizes, times, GOP facts), the bytes still to be sent (the current size), where they
// come from (the read segments: bytes held in memory, or ranges that the input reads from the asset
// file) and the engine's own values (delays, bytes it added, private data size).
//
// A CAUSequence owns an ordered queue of descriptors with the byte total still due; each reader of
// an input keeps one for the VOBU being built.
//
// Times are 27 MHz counts; sizes are bytes. Descriptors and sequences are used by the engine's
// worker thread only.
#pragma once

#include "DataObjects/AccessUnit.h"
#include "HDDVDMuxer/ReadSegmentDesc.h"

#include <cstdint>
#include <deque>

// Kinds of a descriptor (AUDESC_MAIN_STRUCT::isAudio).
enum : uint8_t {
    kAUDescVideo = 0,
    kAUDescAudio = 1,
    kAUDescAuxiliary = 2, // a fed unit (CAuxAUDesc): AU id, PTS and size sit in the audio descriptor
};

// Presentation kinds of a video unit, in the low word of userData.
constexpr uint64_t kAUPresentationMask = 0xE0000000;
constexpr uint64_t kAUNormalLimit = 0x20000000;     // below: a normal unit
constexpr uint64_t kAUSlideShowKind = 0x40000000;   // under the mask: a slideshow still
constexpr uint64_t kAUBlankKind = 0xE0000000;       // from here: a blank unit

// The value part of a descriptor; copied as a whole.
struct AUDESC_MAIN_STRUCT {
    // The parsed description: a video unit fills the video descriptor, an audio or fed unit the audio
    // descriptor; the other stays zero.
    _VideoAccessUnitDescriptor video{};
    _AudioAccessUnitDescriptor audio{};
    double delay = 0;          // the delay last applied by SetDelayValues, a whole number of ticks
    double secondaryDelay = 0; // subtracted from a video unit's DTS to get its buffer time
    double extraTime = 0;      // moved with the other times when above 0
    uint32_t fullSize = 0;     // the unit's size when the descriptor was made
    uint32_t addedSize = 0;    // bytes the engine added to the unit
    uint32_t privDataSize = 0; // private-stream header bytes the packetizer adds
    uint8_t started = 0;       // a byte of the unit has been sent
    uint8_t isAudio = 0;       // kAUDescVideo, kAUDescAudio or kAUDescAuxiliary
};

class CAUDesc {
public:
    // Copies the whole record (null: all zero), then clears started and isAudio.
    explicit CAUDesc(const AUDESC_MAIN_STRUCT* main = nullptr);
    // A video unit (null: all zero) with fullSize = its size.
    explicit CAUDesc(const _VideoAccessUnitDescriptor* video);
    // An audio unit (null: all zero, still audio) with fullSize = its size.
    explicit CAUDesc(const _AudioAccessUnitDescriptor* audio);
    virtual ~CAUDesc();
    CAUDesc(const CAUDesc&) = delete;

    // Copies the value part only; the read segments stay as they are.
    CAUDesc& operator=(const CAUDesc& other);
    CAUDesc& operator=(const _VideoAccessUnitDescriptor& video);
    CAUDesc& operator=(const _AudioAccessUnitDescriptor& audio);

    // Copies bytes from the memory segments at the front: 0 when the request was met (the last
    // segment read still has bytes), EMPTY_READ_SEGMENT_ERR when the last read emptied its segment,
    // READ_FROM_ASSET_ERR when the front segment is an asset range (the input reads it),
    // NO_READ_SEGMENT_EXIST_ERR when there are no segments or they ran out first.
    virtual int32_t Read(uint8_t* buffer, uint32_t n, uint32_t& got);

    // ---- The value part ----
    AUDESC_MAIN_STRUCT& Main() { return m_Main; }
    const AUDESC_MAIN_STRUCT& Main() const { return m_Main; }
    bool IsVideo() const { return m_Main.isAudio == kAUDescVideo; }
    bool IsAudio() const { return m_Main.isAudio == kAUDescAudio; }
    bool IsAuxiliary() const { return m_Main.isAudio == kAUDescAuxiliary; }
    uint8_t GetKind() const { return m_Main.isAudio; }
    uint64_t GetAUID() const { return IsVideo() ? m_Main.video.auID : m_Main.audio.auID; }
    void SetAUID(uint64_t id);
    uint64_t GetPTS() const { return IsVideo() ? m_Main.video.pts : m_Main.audio.pts; }
    void SetPTS(uint64_t pts);
    // The video DTS; the PTS of an audio or fed unit.
    uint64_t GetDTS() const { return IsVideo() ? m_Main.video.dts : m_Main.audio.pts; }
    uint32_t GetFullSize() const { return m_Main.fullSize; }
    uint32_t GetAddedSize() const { return m_Main.addedSize; }
    uint32_t GetPrivDataSize() const { return m_Main.privDataSize; }
    void SetPrivDataSize(uint32_t n) { m_Main.privDataSize = n; }
    bool IsStarted() const { return m_Main.started != 0; }
    double GetDelay() const { return m_Main.delay; }
    double GetSecondaryDelay() const { return m_Main.secondaryDelay; }

    // The bytes still to be sent (the low word of the descriptor's size).
    uint32_t GetCurrSize() const;
    void SetCurrSize(uint32_t n);
    void IncreaseCurrAUSize(uint32_t n);
    // Not below 0; with lowerFullSize also fullSize. Marks the unit started.
    void DecreaseCurrAUSize(uint32_t n, bool lowerFullSize = false);

    uint32_t GetSeqHeaderSize() const;
    bool IsGopHeaderFrame() const;
    bool IsNormalDescriptor() const;
    bool IsSlideShowDescriptor() const;
    bool IsBlankDescriptor() const;

    // ---- Read segments ----
    uint32_t GetNumSegments() const { return uint32_t(m_Segments.size()); }
    CReadSegmentDescList& Segments() { return m_Segments; }
    CReadSegmentDesc* PeekNextSegment() { return m_Segments.empty() ? nullptr : m_Segments.front(); }
    // Removes the first segment and hands it to the caller; null when there is none.
    CReadSegmentDesc* GetNextSegment();
    void RemoveFirstSegment();
    // Appends a segment (nothing for size 0); countIntoSize grows the unit by the size. Throws
    // CStdException OBJECT_CREATION_ERR when the segment cannot be made.
    void AddReadSegment(EReadSegmentType type, const void* source, uint32_t size, bool countIntoSize,
                        bool zeroFill = false);
    // Appends an asset segment for the unit's bytes that neither the segments nor the consumed
    // bytes cover; answers its size (0 when they are covered already).
    uint32_t ConvertTheRestIntoAssetReadSegment(uint32_t consumed);

    // ---- Times ----
    void SetDelayValues(double delay, double secondaryDelay);
    // Single-picture GOPs only.
    void TrimFront(double x);
    void TrimBack(double x);

protected:
    AUDESC_MAIN_STRUCT m_Main;
    CReadSegmentDescList m_Segments;
};

// An owning queue of descriptors with the bytes still due.
class CAUSequence : public std::deque<CAUDesc*> {
public:
    CAUSequence() = default;
    virtual ~CAUSequence();
    CAUSequence(const CAUSequence&) = delete;
    // A deep copy: each descriptor copied with its dynamic class (fed units keep their data).
    CAUSequence& operator=(const CAUSequence& other);

    CAUDesc* AddAUDesc(const AUDESC_MAIN_STRUCT* main);
    CAUDesc* AddAUDesc(const _VideoAccessUnitDescriptor* video);
    CAUDesc* AddAUDesc(const _AudioAccessUnitDescriptor* audio);
    // Takes the descriptor itself; answers the last descriptor, null when the queue is empty.
    CAUDesc* AddAUDesc(CAUDesc* desc);
    // A new descriptor with desc's value part (not its segments) at the front.
    CAUDesc* AddToFront(const CAUDesc* desc);

    CAUDesc* PeekFirstAUDesc() const { return empty() ? nullptr : front(); }
    CAUDesc* PeekLastAUDesc() const { return empty() ? nullptr : back(); }
    CAUDesc* PeekAUDesc(uint32_t i) const { return i < size() ? (*this)[i] : nullptr; }
    // Removes and hands over the first or last descriptor; null when empty.
    CAUDesc* GetFirstAUDesc();
    CAUDesc* GetLastAUDesc();

    uint32_t GetTotalSize() const { return m_nTotalSize; }
    void IncrementTotalSize(uint32_t n) { m_nTotalSize += n; }
    void DecrementTotalSize(uint32_t n);
    uint64_t GetSequenceStartTime() const;
    uint64_t GetSequenceEndTime() const;
    void DeleteAll();

private:
    CAUDesc* Append(CAUDesc* desc);
    void TakeOff(const CAUDesc* desc);

    uint32_t m_nTotalSize = 0;
};
