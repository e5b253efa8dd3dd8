// The VOB writer's memory of recent VOBUs: for every VOBU of every angle, where its navigation pack's
// VOBU_SRI lies in the file, the pack's block number, the VOBU's start time and whether it holds
// video or starts a unit. The patching passes ask it for the VOBU n half-seconds away, block
// distances, neighbours with video and where interleaved units end and the next ones start.
//
// A VOBU is named by its formal id (the angle's VOBU counter, from 0 in the session) or by its queue
// index; queue index = formal id − VOBUs of the angle removed so far.
#pragma once

#include <cstdint>
#include <deque>

// One VOBU in one angle.
struct ANGLE_REWRITE_ELEMENT {
    uint32_t nRlbn = 0;      // block number of the navigation pack from the writer's first pack
    uint64_t nSRILoc = 0;    // write position of the pack's VOBU_SRI
    double dStartPTM = 0.0;  // 90 kHz
    uint8_t bVideo = 0;
    uint8_t bStartUnit = 0;
};

// One VOBU: its element per angle (the element for angle a exists when the list is longer than a).
struct NAV_REWRITE_INFO_STRUCT {
    std::deque<ANGLE_REWRITE_ELEMENT*> elements;
};

// A VOBU that ended an angle's last interleaved unit before a chapter end.
struct ILVU_REWRITE_ELEMENT {
    uint16_t angle = 0;
    uint64_t nSRILoc = 0;
    uint32_t nRlbn = 0;
    uint16_t vobuSmlCat = 0; // host order
    uint32_t ilvuEA = 0;     // host order
};

// The fields of SML_PBI the angle code writes, big-endian as on disc: VOBU_SML_CAT (2), ILVU_EA (4),
// NXT_ILVU_SA (4), NXT_ILVU_SZ (2).
struct SML_PBI_STRUCT_A {
    uint8_t bytes[12] = {};
};
// SML_AGLI: nine pairs of a 4-byte destination address and a 2-byte size, big-endian.
struct SML_AGLI_STRUCT {
    uint8_t bytes[54] = {};
};

class CNavRewriteHelper : public std::deque<NAV_REWRITE_INFO_STRUCT*> {
public:
    static constexpr uint16_t kNumAngles = 9;

    CNavRewriteHelper() = default;
    virtual ~CNavRewriteHelper();
    CNavRewriteHelper(const CNavRewriteHelper&) = delete;
    CNavRewriteHelper& operator=(const CNavRewriteHelper&) = delete;

    // ---- Registering (formal ids unless direct is nonzero) ----
    void Add(uint64_t sriLoc, uint32_t vobuID, uint16_t angle);
    void Add(uint32_t rlbn, uint32_t vobuID, uint16_t angle);
    void Add(uint8_t video, uint32_t vobuID, uint16_t angle);
    void Add(double startPTM, uint32_t vobuID, uint16_t angle, uint8_t direct);
    void SetUnitStartFlag(uint8_t flag, uint32_t vobuID, uint16_t angle, uint8_t direct);
    void StoreILVURewriteInfo(uint32_t vobuID, uint16_t angle, uint16_t vobuSmlCat, uint32_t ilvuEA);
    void IncrementNumVOBUs(uint16_t angle);
    void SaveRewriteILVU_VobuID(uint32_t vobuID);

    // ---- Reading (queue indices; a missing VOBU or element reads as 0) ----
    uint32_t Size(uint16_t angle);
    bool IsVOBUIDExistInDQ(uint32_t vobuID, uint16_t angle);
    uint32_t ReadRLBNField(uint32_t vobuID, uint16_t angle);
    uint64_t ReadSRILocField(uint32_t vobuID, uint16_t angle);
    double ReadDurationField(uint32_t vobuID, uint16_t angle);
    bool VideoExist(uint32_t vobuID, uint16_t angle);
    bool IsStartUnit(uint32_t vobuID, uint16_t angle);
    uint32_t GetNumAngles(uint32_t vobuID);
    bool IsILVUExist() const;
    bool IsClearedAll(uint16_t angle);
    uint32_t GetVOBURLBN(uint32_t from, uint32_t to, uint16_t angle);
    double GetVOBUDuration(uint32_t formalA, uint32_t formalB, uint16_t angle);
    double GetAbsoluteVOBUDuration(uint32_t a, uint32_t b, uint16_t angle);
    int64_t FindNextVideoVOBU(uint32_t vobuID, uint16_t angle);
    bool VideoExistInRange(uint32_t vobuID, uint16_t angle);
    bool VideoExistInBackwardRange(uint32_t vobuID, uint16_t angle);
    bool VideoExistInRange(uint32_t from, uint32_t to, uint16_t angle);
    // The VOBU that holds dStartPTM(i) + n half-second steps, or −1.
    int64_t GetNthVOBURefIndex(uint32_t vobuID, int64_t n, uint16_t angle);
    bool IsLastILVUInVOB(uint32_t vobuID, uint16_t angle, uint32_t lastID);
    // Block number of the next unit's first navigation pack; 0 when the next VOBU is not queued yet,
    // 0xFFFFFFFF when its pack is not written yet. id names the VOBU looked at.
    uint32_t GetNextILVUStartAddress(uint32_t vobuID, uint16_t angle, uint32_t& id);
    uint32_t GetILVUEndAddress(uint32_t vobuID, uint16_t angle, uint32_t endLBN);
    int32_t GetILVURewriteElement(uint32_t index, ILVU_REWRITE_ELEMENT* out) const;

    // ---- Filling navigation fields ----
    void FillSML_PBI_ILVU_Fields(SML_PBI_STRUCT_A* out, uint32_t vobuID, uint16_t angle, uint32_t endLBN,
                                 uint32_t lastID);
    void FillLastSML_PBI_ILVU_Fields(SML_PBI_STRUCT_A* out, uint32_t vobuID, uint16_t angle, uint32_t endLBN);
    void FillSML_AGLI_Fields(SML_AGLI_STRUCT* out, uint32_t vobuID, uint16_t angle, uint32_t endLBN,
                             uint32_t lastID);
    static void FillLastSML_AGLI_Fields(SML_AGLI_STRUCT* out, uint16_t numAngles);
    uint64_t FillPatchSML_PBI_ILVU_Fields(uint32_t index, SML_PBI_STRUCT_A* out, uint32_t endLBN);

    // ---- Removing ----
    uint32_t Pop_front(uint16_t angle);
    uint32_t Clear(uint16_t angle, uint8_t bLast);
    void ClearAll();
    void ClearILVURewriteInfoDQ();

    // ---- State the patching passes read and set ----
    uint32_t m_nNumVOBUsInAngle[kNumAngles] = {};
    uint32_t m_nFirstVOBUIndex[kNumAngles] = {};
    uint32_t m_nNumPopedInAngle[kNumAngles] = {};
    uint32_t m_nLastPoppedVideoRLBN[kNumAngles] = {};
    double m_dSRIStepTicks = 45045.0;
    uint32_t m_nRewriteILVUVobuID = 0;
    uint8_t m_bRewriteILVUVobuIDSaved = 0;
    std::deque<ILVU_REWRITE_ELEMENT*> m_rILVURewriteInfoDQ;
    double m_dLastVideoEndPTM = 0.0;

private:
    // The element of a queued VOBU for an angle, or none.
    ANGLE_REWRITE_ELEMENT* Element(uint32_t vobuID, uint16_t angle) const;
    // The element a registration writes to, made (with any missing records and lower elements) when
    // it does not exist yet; created tells whether the VOBU was not yet counted for the angle.
    ANGLE_REWRITE_ELEMENT* ElementForWrite(uint32_t vobuID, uint16_t angle, uint8_t direct, bool& created);
    static ANGLE_REWRITE_ELEMENT* CreateAngleRewriteElement();
};
