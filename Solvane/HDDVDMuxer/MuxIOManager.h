// The packetizer's single door to the streams of a mux run and to its output. It attaches the video
// (one per angle), audio, subpicture and highlight inputs, reads each stream's payload by stream index,
// writes finished 2048-byte packs at absolute output positions and rewrites navigation packs in place,
// all writes going through the VOB file pool, which splits the output into numbered files.
//
// Stream indices: video by angle (0 to 8), audio by audio stream index (0 to 7), subpicture by the slot
// of its stream number in the register (0 to 31).
//
// Threads: video, audio and the output are attached before the run; reads and writes come from the
// engine's worker. Subpicture and highlight records keep arriving from the feeding thread while the
// worker runs, and a record of a new stream number creates an input. The manager's feed lock (shared
// with its subpicture list and every subpicture input it makes) guards that: the attach operations and
// every subpicture read hold it, and so must any other code that walks a list holding subpicture inputs
// (the angles' lists are given the same lock).
//
// The manager owns every input and deletes them when it goes: video, then audio, then subpicture, then
// the file pool (which closes the files it opened itself, not the caller's).
#pragma once

#include "Muxer/ShortSourceRead.h"
#include "HDDVDMuxer/DVDInputStreamList.h"
#include "HDDVDMuxer/VobFilePool.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class CNavPack;
class CStdFile;
class DVDAsset;
struct HDAUX_DATA_FEED_STRUCT;

class CMuxIOManager {
public:
    static constexpr uint8_t kSubPicSlots = 32;
    static constexpr uint8_t kNoSlot = 64;

    CMuxIOManager();
    virtual ~CMuxIOManager();
    CMuxIOManager(const CMuxIOManager&) = delete;
    CMuxIOManager& operator=(const CMuxIOManager&) = delete;

    // HD flag 0, the debug listing closed, the register cleared.
    void Init();
    void SetHD(bool hd) { m_bHD = hd ? 1 : 0; }
    bool IsHD() const { return m_bHD != 0; }
    const std::shared_ptr<HDMuxFeedLock>& FeedLock() const { return m_pFeedLock; }

    // ---- Attaching ----
    // An H.264 asset gets a CAVCVideoInput, any other a CDVDVideoInput, at the angle index of the
    // record (replacing an input there) or appended. Throws OBJECT_CREATION_ERR when it cannot be made.
    CDVDInputStream* AttachVideoInput(std::shared_ptr<DVDAsset> asset, const MUX_STARTTIME_DESC* start);
    // Appended; its stream index is the number of audio inputs before it. Throws OBJECT_CREATION_ERR.
    CDVDAudioInput* AttachAudioInput(std::shared_ptr<DVDAsset> asset, const MUX_STARTTIME_DESC* start);
    // The first record of a stream number makes its input (answered); a later one queues into it (null).
    // Null when all 32 slots hold other stream numbers. Throws what the input's feeding throws.
    CDVDSubPicInput* AttachSubPicInput(const HDAUX_DATA_FEED_STRUCT* feed);
    // Gives a highlight record to the input of its stream number, making an empty input for stream 0
    // when none exists; answers the input only when this call made it.
    CDVDSubPicInput* AttachHLIInput(const HDAUX_DATA_FEED_STRUCT* feed);
    // The output from the start position on (through the pool). Answers 0.
    int32_t AttachOutputFile(CStdFile* file, uint64_t start);
    void SetNumReadersForNonVideoInputStreams(uint16_t readers);

    // ---- Subpicture stream register ----
    // The slot of the stream number (0 to 31), entered into the first free slot when new; kNoSlot when
    // full or for a number of 32 or more.
    uint8_t RegisterSubPicStreamID(uint8_t streamNumber);
    // The slot of the stream number, kNoSlot when it is not registered.
    uint8_t FindRegisteredSubPicStreamID(uint8_t streamNumber) const;

    // ---- Reading (OBJECT_NOT_FOUND_ERR without an input at the index) ----
    int32_t ReadVideo(uint16_t angle, uint8_t* buffer, uint32_t n, uint32_t& got);
    int32_t ReadAudio(uint16_t index, uint8_t* buffer, uint32_t n, uint32_t& got);
    int32_t ReadSubPicData(uint16_t slot, uint8_t* buffer, uint32_t n, uint32_t& got);
    int32_t ReadHLIData(uint16_t slot, uint8_t* buffer, uint32_t n, uint32_t& got);
    void AddPrivDataToAudioStdBuf(uint16_t index, uint32_t n);
    void AddPrivDataToSPStdBuf(uint16_t slot, uint32_t n);
    uint32_t GetCurrHLIDataSizeInAUDesc(uint16_t slot);
    bool IsFirstHLIPackInAUDesc(uint16_t slot);
    bool IsFirstSPPackInAUDesc(uint16_t slot);

    // ---- Writing: the file write's status (CStdFile codes), INVALID_PARAMETER_ERR without a buffer,
    // INVALID_OUTPUT_FILE_POOL_ERR without a file for the position. Every byte written moves the pool's
    // position on. The pool's CStdException codes pass through. ----
    int32_t WritePack(const uint8_t* buffer, uint32_t packNumber, uint32_t n, uint32_t& written, bool newFile);
    int32_t Write(const uint8_t* buffer, uint64_t position, uint32_t n, uint32_t& written, bool newFile);
    // Writes the pack's bytes over its earlier copy at 2048 x its NV_PCK_LBN; answers the write's status
    // (OBJECT_NOT_FOUND_ERR for no pack).
    virtual int32_t ReWriteNavPack(const CNavPack* pack);

    // ---- Debug listing ("<first output file>.debug", plain text) ----
    FILE* OpenDefaultDebugTextFile();
    int WriteFormatHeadding();
    int WriteDebugString(const char* text);
    void CloseDefaultDebugTextFile();

    CDVDInputStreamList& VideoInputs() { return m_VideoInputs; }
    // The session's first read of a video or audio source that gave fewer bytes than asked.
    std::optional<ShortSourceRead> GetShortSourceRead() const { return m_ShortRead.Get(); }
    CDVDAudioInputList& AudioInputs() { return m_AudioInputs; }
    CDVDSubPicInputList& SubPicInputs() { return m_SubPicInputs; }
    CVobFilePool& FilePool() { return m_FilePool; }

private:
    // Both under the feed lock.
    CDVDSubPicInput* AttachSubPicInputLocked(const HDAUX_DATA_FEED_STRUCT* feed);
    CDVDSubPicInput* SubPic(uint16_t slot) { return m_SubPicInputs.GetStream(slot); }

    std::shared_ptr<HDMuxFeedLock> m_pFeedLock;
    ShortSourceReadRecord m_ShortRead;
    CDVDInputStreamList m_VideoInputs;
    CDVDAudioInputList m_AudioInputs;
    CDVDSubPicInputList m_SubPicInputs;
    FILE* m_pDebugFile = nullptr;
    CVobFilePool m_FilePool;
    uint8_t m_SubPicStreamIDs[kSubPicSlots] = {};
    uint8_t m_bHD = 0;
};
