// The worker half of the multiplexer engine and its two fronts.
//
// CDVDMultiplexer runs the mux runs on the engine's worker thread: for every run it prepares the
// angles, then writes one VOBU after another. For each VOBU it chooses the angle whose turn it is
// (angle interleaving: 3 VOBUs per interleaved unit, more where a unit would be too small), lets that
// angle's manager fix the VOBU, formats and writes the VOBU's navigation pack and then the video,
// audio, subpicture and highlight packs in the order the angle manager picks them. At the end it
// closes every angle's last interleaved unit and the VOBU table and reports status 2 (ended; see
// WasLastRunStopped for a run ended by Stop) or 5 (failed, with the last error code).
//
// CHDDVDMuxer (HD DVD EVO output, the HD DVD compiler's) and CSDDVDMuxer (DVD-Video VOB output) only
// add their packetizer and output format.
#pragma once

#include "CoreUtils/PMR/PMR.h"
#include "HDDVDMuxer/DVDMuxerBase.h"

#include <cstdint>

class CAUDesc;

class CDVDMultiplexer : public CDVDMuxerBase {
public:
    static constexpr uint16_t kNoPackCode = 64;

    // Starts the worker; a worker that cannot be started leaves status 5 with
    // THREAD_CREATION_FAILED_ERR, so a caller polling after Mux sees the failure.
    CDVDMultiplexer();
    // Ends the worker and waits for it: nothing it uses goes before it has left.
    ~CDVDMultiplexer() override;

    int32_t ThreadLoop() override;
    virtual int32_t GenerateVOBU();
    virtual int32_t Format_N_WriteNAVPack(uint16_t angle);
    virtual void RecalculateAngleID();

    void SyncAngleSCRs(bool setNewVOBOffset);
    void RemoveBlankDescsForAngles(const CAUDesc* desc);
    bool IsILVUSizeTooSmall();
    void Finalize();
    void SyncReraderInfoWithMainReader();

    uint16_t GetCurrAngle() const { return m_nCurrAngle; }

protected:
    // One mux run, from the start event to status 2 or 5.
    void RunSession();
    // The first failure any angle's navigation rewriter met, else 0.
    int32_t NavRewriterStatus() const;

    uint16_t m_nCurrAngle = 0;
    uint32_t m_nCurrILVUStartLBN = 0;
    PMRTimer m_VobuTimer{};
};

class CHDDVDMuxer : public CDVDMultiplexer {
public:
    CHDDVDMuxer();
    ~CHDDVDMuxer() override;
    // 1 for MPEG-2 video, 2 for H.264, 3 for the third coding; another value leaves the format.
    void DetermineMuxOutputFormat() override;
};

class CSDDVDMuxer : public CDVDMultiplexer {
public:
    CSDDVDMuxer();
    ~CSDDVDMuxer() override;
};
