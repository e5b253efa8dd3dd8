// The input stream of one audio asset: AC-3, DTS, MPEG audio and linear PCM (also the sound of movie
// files, which the asset delivers as PCM). It takes the asset's frames as access units, fills each
// VOBU with the frames that cover its time, decides how many bytes go into each packet and whether
// the packet carries a PTS, builds the LPCM private-stream header for DVD-Video and HD DVD, and keeps
// the decoder-buffer model and the deadline of its next frame.
//
// In an interleaved angle block one audio input serves every angle: the main reader reads the file
// and counts how many audio bytes each VOBU received; the secondary readers replay exactly those
// bytes, VOBU by VOBU, from the stream's angle cache.
//
// Times are 27 MHz counts; sizes are bytes. Used by the engine's worker thread only.
#pragma once

#include "DataObjects/DVDAudioAsset.h"
#include "HDDVDMuxer/DVDInputStream.h"

// The DVD-Video LPCM private-stream header, in stream order.
struct PES_PRIVATE_PCM_DATA {
    uint8_t bytes[7] = {};
};
// The HD DVD LPCM private-stream header, in stream order.
struct HD_PES_PRIVATE_PCM_DATA {
    uint8_t bytes[9] = {};
};
// The AC-3 and DTS private-stream headers: sub-stream number, frame headers in the packet, first
// access unit pointer (big-endian).
struct PES_PRIVATE_AC3_DATA {
    uint8_t bytes[4] = {};
};
struct PES_PRIVATE_DTS_DATA {
    uint8_t bytes[4] = {};
};

class CDVDAudioInput : public CDVDInputStream {
public:
    // Format codes of the audio attributes.
    static constexpr int32_t kPCM = 6;
    static constexpr int32_t kAC3 = 7;
    static constexpr int32_t kMPEG = 8;
    static constexpr int32_t kDTS = 9;
    static constexpr int32_t kMoviePCM = 12;

    explicit CDVDAudioInput(std::shared_ptr<DVDAsset> asset);

    void SetMuxStartTime(const MUX_STARTTIME_DESC* desc) override;
    // The format's buffer size, payload limit, average payload and header size; the stream number.
    void InitAttributes(uint16_t audioInputsBefore, bool hd);
    void SetAudioPacketStreamID(uint8_t number);
    // The first frame's delivery time, the frame interval and (DTS) the whole-frame payload. Throws
    // CStdException AUDIO_INPUTFILE_READ_ERR when frame 0 cannot be read and MUXER_INTERNAL_ERROR
    // when the first two frames are not in time order.
    int32_t CalculateMuxInitVariables();

    // ---- Frames (numbered from 0) ----
    virtual int32_t GetNextAUDescritor(_AudioAccessUnitDescriptor* desc);
    virtual int32_t GetAUDescritor(_AudioAccessUnitDescriptor* desc, uint32_t id);
    virtual int32_t PeekNextAUDescritor(_AudioAccessUnitDescriptor* desc);
    virtual int32_t PeekAUDescritor(_AudioAccessUnitDescriptor* desc, uint32_t id);
    virtual int32_t GetNextAUDescritor(CAUDesc* desc);
    virtual int32_t GetAUDescritor(CAUDesc* desc, uint32_t id);
    virtual int32_t PeekAUDescritor(CAUDesc* desc, uint32_t id);
    int32_t PeekNextAUDescritor(CAUDesc* desc) override;
    uint32_t GetTotalNumFrames() override { return uint32_t(m_Attributes.totalFrames); }
    // Only the main reader adds: a unit for every reader, moved by the initial delays.
    CAUDesc* AddToVobuSequence(const _AudioAccessUnitDescriptor* desc) override;
    int32_t ScanFramesForVOBU(CFrameSCRPair* pair, bool chapterPointsLeft, bool expandedStill) override;

    // ---- Packets ----
    uint32_t GetSizeRemainedInVOBUInBytes() override;
    uint16_t GetNextPayloadSize(uint16_t& unfilled) override;
    bool IsPTSRequired() override;
    uint32_t GetNumFrameHeadersInPacket(uint32_t payload) override;
    uint32_t GetFirstAUPointer(uint32_t payload) override;
    double GetCurrFramePTS() override;
    double GetPacketPTS() override;
    // INVALID_PARAMETER_ERR without a record; throws MEDIA_INVALID_NUM_CHANNEL or
    // MEDIA_INVALID_SAMPRATE for audio the header cannot describe.
    int32_t FillupPCMParameters(uint32_t payload, PES_PRIVATE_PCM_DATA* header);
    virtual int32_t FillupHDPCMParameters(uint32_t payload, HD_PES_PRIVATE_PCM_DATA* header);
    uint16_t CalculateNextPacketSize();

    // ---- Scheduling and buffer ----
    int32_t UpdateNextPacketCycle(uint64_t bytes, double rate) override;
    double CalculateDeadline() override;
    double GetLastUpdatedFrameTime() override;
    void AddFrameUnitInfo(uint32_t size, double time, uint32_t privSize) override;
    void AddDataToStdBuf(uint32_t n) override;

    // ---- Angles ----
    int32_t ReadFromAsset(uint8_t* buffer, uint32_t n, uint32_t& got) override;
    bool IsCurrVOBUDone() override;
    bool IsCachedDataAvailable() override;
    // At the end of a main-angle VOBU: every secondary reader queues the VOBU's audio bytes.
    void TransferTotalAudioPayloadSizeForAngleVOBUs();
    void ResetVOBUPayloadSizeDQ(bool mainOnly);

    // ---- State ----
    const _AudioAttributes& Attributes() const { return m_Attributes; }
    uint8_t GetStreamNumber() const { return m_nStreamNum; }
    uint16_t GetPacketPayloadLimit() const { return m_nPacketPayloadLimit; }
    uint16_t GetFirstFrameSize() const { return m_nFirstFrameSize; }
    double GetStartTime() const { return m_dStartTime; }
    void SetNextChapterMaxPTS(double pts) { m_dNextChapterMaxPTS = pts; }
    // The video's start DTS delay, kept with the audio for the packetizer.
    void SetStartDTSDelay(double delay) { m_dStartDTSDelay = delay; }
    double GetStartDTSDelay() const { return m_dStartDTSDelay; }
    double GetNextChapterMaxPTS() const { return m_dNextChapterMaxPTS; }
    uint32_t GetVOBUAudioPayloadTotal() const { return m_nVOBUAudioPayloadTotal; }
    double GetCarriedDuration() const { return m_dCarriedDuration; }

private:
    bool IsPCM() const { return m_Attributes.type == kPCM || m_Attributes.type == kMoviePCM; }
    // HD DVD PCM frames go out as two halves, each a frame unit of its own.
    bool IsHDPCM() const { return IsMuxForHD() && m_Attributes.type == kPCM; }
    // The header fields shared by both LPCM forms; throws for unusable audio.
    void CheckPCMHeaderAudio() const;
    QString AssetName() const;

    _AudioAttributes m_Attributes;
    uint8_t m_nStreamNum = 0;
    uint16_t m_nPacketPayloadLimit = 0;
    uint16_t m_nFirstFrameSize = 0;
    double m_dStartTime = 0;
    double m_dNextChapterMaxPTS = kHDMuxNoTime;
    double m_dStartDTSDelay = 0;
    uint32_t m_nVOBUAudioPayloadTotal = 0;
    double m_dCarriedDuration = 0;
};
