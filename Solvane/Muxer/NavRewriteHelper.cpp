#include "Muxer/NavRewriteHelper.h"

#include "Muxer/MuxerAssert.h"
#include "UDFBridge/ByteFields.h"

#include <algorithm>
#include <new>

namespace {
constexpr const char* kNavRewriteHelperSource = "NavRewriteHelper";
constexpr uint32_t kNotWritten = 0xFFFFFFFF;

using DiscBytes::PutBE16;
using DiscBytes::PutBE32;

void FillPBI(SML_PBI_STRUCT_A* out, uint32_t cat, uint32_t ea, uint32_t sa, uint32_t sz)
{
    PutBE16(out->bytes, uint16_t(cat));
    PutBE32(out->bytes + 2, ea);
    PutBE32(out->bytes + 6, sa);
    PutBE16(out->bytes + 10, uint16_t(sz));
}
} // namespace

CNavRewriteHelper::~CNavRewriteHelper()
{
    ClearAll();
    ClearILVURewriteInfoDQ();
}

// ---- Registering ----

ANGLE_REWRITE_ELEMENT* CNavRewriteHelper::CreateAngleRewriteElement()
{
    auto* element = new (std::nothrow) ANGLE_REWRITE_ELEMENT();
    if (!element)
        throw CStdException(OBJECT_CREATION_ERR);
    return element;
}

ANGLE_REWRITE_ELEMENT* CNavRewriteHelper::ElementForWrite(uint32_t vobuID, uint16_t angle, uint8_t direct,
                                                          bool& created)
{
    MuxerAssertOrThrow(angle < kNumAngles, kNavRewriteHelperSource);
    created = false;
    uint32_t nVOBUID = vobuID;
    if (!direct) {
        const uint32_t nFormalVOBUID = vobuID;
        // An id below those already removed names a VOBU that is gone; the queue stays as it is.
        MuxerAssertOrThrow(nFormalVOBUID >= m_nNumPopedInAngle[angle], kNavRewriteHelperSource);
        nVOBUID = nFormalVOBUID - m_nNumPopedInAngle[angle];
    }
    NAV_REWRITE_INFO_STRUCT* record = nullptr;
    if (IsVOBUIDExistInDQ(nVOBUID, angle)) {
        record = (*this)[nVOBUID];
        const size_t nDQSize = record ? record->elements.size() : 0;
        MuxerAssertOrThrow(nDQSize, kNavRewriteHelperSource);
    } else {
        while (size() <= nVOBUID) {
            auto* added = new (std::nothrow) NAV_REWRITE_INFO_STRUCT();
            if (!added)
                throw CStdException(OBJECT_CREATION_ERR);
            push_back(added);
        }
        MuxerAssertOrThrow(size() > nVOBUID, kNavRewriteHelperSource);
        record = (*this)[nVOBUID];
        MuxerAssertOrThrow(record, kNavRewriteHelperSource);
        created = true;
    }
    while (record->elements.size() <= angle)
        record->elements.push_back(CreateAngleRewriteElement());
    const size_t nDQSize = record->elements.size();
    MuxerAssertOrThrow(nDQSize >= uint32_t(angle + 1), kNavRewriteHelperSource);
    return record->elements[angle];
}

void CNavRewriteHelper::Add(uint64_t sriLoc, uint32_t vobuID, uint16_t angle)
{
    bool created = false;
    ElementForWrite(vobuID, angle, 0, created)->nSRILoc = sriLoc;
}

void CNavRewriteHelper::Add(uint32_t rlbn, uint32_t vobuID, uint16_t angle)
{
    bool created = false;
    ElementForWrite(vobuID, angle, 0, created)->nRlbn = rlbn;
}

void CNavRewriteHelper::Add(uint8_t video, uint32_t vobuID, uint16_t angle)
{
    bool created = false;
    ElementForWrite(vobuID, angle, 0, created)->bVideo = video;
}

void CNavRewriteHelper::Add(double startPTM, uint32_t vobuID, uint16_t angle, uint8_t direct)
{
    bool created = false;
    ElementForWrite(vobuID, angle, direct, created)->dStartPTM = startPTM;
    if (created)
        ++m_nNumVOBUsInAngle[angle];
}

void CNavRewriteHelper::SetUnitStartFlag(uint8_t flag, uint32_t vobuID, uint16_t angle, uint8_t direct)
{
    bool created = false;
    ElementForWrite(vobuID, angle, direct, created)->bStartUnit = flag;
}

void CNavRewriteHelper::StoreILVURewriteInfo(uint32_t vobuID, uint16_t angle, uint16_t vobuSmlCat, uint32_t ilvuEA)
{
    MuxerAssertOrThrow(IsVOBUIDExistInDQ(vobuID, angle), kNavRewriteHelperSource);
    auto* element = new (std::nothrow) ILVU_REWRITE_ELEMENT();
    if (!element)
        throw CStdException(OBJECT_CREATION_ERR);
    element->angle = angle;
    element->nSRILoc = ReadSRILocField(vobuID, angle);
    element->nRlbn = ReadRLBNField(vobuID, angle);
    element->vobuSmlCat = vobuSmlCat;
    element->ilvuEA = ilvuEA;
    m_rILVURewriteInfoDQ.push_back(element);
}

void CNavRewriteHelper::IncrementNumVOBUs(uint16_t angle)
{
    MuxerAssertOrThrow(angle < kNumAngles, kNavRewriteHelperSource);
    ++m_nNumVOBUsInAngle[angle];
}

void CNavRewriteHelper::SaveRewriteILVU_VobuID(uint32_t vobuID)
{
    if (m_bRewriteILVUVobuIDSaved)
        return;
    m_nRewriteILVUVobuID = vobuID;
    m_bRewriteILVUVobuIDSaved = 1;
}

// ---- Reading ----

ANGLE_REWRITE_ELEMENT* CNavRewriteHelper::Element(uint32_t vobuID, uint16_t angle) const
{
    if (angle >= kNumAngles || vobuID >= size())
        return nullptr;
    const NAV_REWRITE_INFO_STRUCT* record = (*this)[vobuID];
    if (!record || record->elements.size() <= angle)
        return nullptr;
    return record->elements[angle];
}

uint32_t CNavRewriteHelper::Size(uint16_t angle)
{
    if (angle >= kNumAngles)
        return 0;
    if (m_nNumVOBUsInAngle[angle] == 0 && !empty()) {
        uint32_t count = 0;
        while (count < size() && Element(count, angle))
            ++count;
        m_nNumVOBUsInAngle[angle] = count;
    }
    return m_nNumVOBUsInAngle[angle];
}

bool CNavRewriteHelper::IsVOBUIDExistInDQ(uint32_t vobuID, uint16_t angle)
{
    const uint32_t n = Size(angle);
    return n != 0 && m_nFirstVOBUIndex[angle] <= vobuID && uint64_t(vobuID) < uint64_t(m_nFirstVOBUIndex[angle]) + n;
}

uint32_t CNavRewriteHelper::ReadRLBNField(uint32_t vobuID, uint16_t angle)
{
    const ANGLE_REWRITE_ELEMENT* e = IsVOBUIDExistInDQ(vobuID, angle) ? Element(vobuID, angle) : nullptr;
    return e ? e->nRlbn : 0;
}

uint64_t CNavRewriteHelper::ReadSRILocField(uint32_t vobuID, uint16_t angle)
{
    const ANGLE_REWRITE_ELEMENT* e = IsVOBUIDExistInDQ(vobuID, angle) ? Element(vobuID, angle) : nullptr;
    return e ? e->nSRILoc : 0;
}

double CNavRewriteHelper::ReadDurationField(uint32_t vobuID, uint16_t angle)
{
    const ANGLE_REWRITE_ELEMENT* e = IsVOBUIDExistInDQ(vobuID, angle) ? Element(vobuID, angle) : nullptr;
    return e ? e->dStartPTM : 0.0;
}

bool CNavRewriteHelper::VideoExist(uint32_t vobuID, uint16_t angle)
{
    const ANGLE_REWRITE_ELEMENT* e = IsVOBUIDExistInDQ(vobuID, angle) ? Element(vobuID, angle) : nullptr;
    return e && e->bVideo;
}

bool CNavRewriteHelper::IsStartUnit(uint32_t vobuID, uint16_t angle)
{
    const ANGLE_REWRITE_ELEMENT* e = IsVOBUIDExistInDQ(vobuID, angle) ? Element(vobuID, angle) : nullptr;
    return e && e->bStartUnit;
}

uint32_t CNavRewriteHelper::GetNumAngles(uint32_t vobuID)
{
    if (!IsVOBUIDExistInDQ(vobuID, 0))
        return 0;
    const NAV_REWRITE_INFO_STRUCT* record = (*this)[vobuID];
    return record ? uint32_t(record->elements.size()) : 0;
}

bool CNavRewriteHelper::IsILVUExist() const
{
    return !empty() && front() && front()->elements.size() > 1;
}

bool CNavRewriteHelper::IsClearedAll(uint16_t angle)
{
    if (angle >= kNumAngles)
        return true;
    const uint32_t first = m_nFirstVOBUIndex[angle];
    if (first >= size() || !(*this)[first] || !Element(first, angle))
        return true;
    return m_nNumVOBUsInAngle[angle] == 0;
}

uint32_t CNavRewriteHelper::GetVOBURLBN(uint32_t from, uint32_t to, uint16_t angle)
{
    if (!IsVOBUIDExistInDQ(from, angle) || !IsVOBUIDExistInDQ(to, angle))
        return 0;
    return ReadRLBNField(to, angle) - ReadRLBNField(from, angle);
}

double CNavRewriteHelper::GetVOBUDuration(uint32_t formalA, uint32_t formalB, uint16_t angle)
{
    if (angle >= kNumAngles)
        return 0.0;
    const auto toIndex = [&](uint32_t id) -> int64_t {
        if (id == 0)
            return 0;
        return int64_t(id) - int64_t(m_nNumPopedInAngle[angle]);
    };
    const int64_t a = toIndex(formalA);
    const int64_t b = toIndex(formalB);
    if (a < 0 || b < 0 || !IsVOBUIDExistInDQ(uint32_t(a), angle) || !IsVOBUIDExistInDQ(uint32_t(b), angle))
        return 0.0;
    return ReadDurationField(uint32_t(a), angle) - ReadDurationField(uint32_t(b), angle);
}

double CNavRewriteHelper::GetAbsoluteVOBUDuration(uint32_t a, uint32_t b, uint16_t angle)
{
    const uint32_t n = Size(angle);
    if (a >= n || b >= n)
        return 0.0;
    return ReadDurationField(a, angle) - ReadDurationField(b, angle);
}

int64_t CNavRewriteHelper::FindNextVideoVOBU(uint32_t vobuID, uint16_t angle)
{
    for (uint32_t j = vobuID; IsVOBUIDExistInDQ(j, angle); ++j)
        if (VideoExist(j, angle))
            return j;
    return -1;
}

bool CNavRewriteHelper::VideoExistInRange(uint32_t vobuID, uint16_t angle)
{
    return FindNextVideoVOBU(vobuID, angle) >= 0;
}

bool CNavRewriteHelper::VideoExistInBackwardRange(uint32_t vobuID, uint16_t angle)
{
    for (int64_t j = vobuID; j >= 0 && IsVOBUIDExistInDQ(uint32_t(j), angle); --j)
        if (VideoExist(uint32_t(j), angle))
            return true;
    return false;
}

bool CNavRewriteHelper::VideoExistInRange(uint32_t from, uint32_t to, uint16_t angle)
{
    for (uint64_t j = from; j <= to; ++j)
        if (VideoExist(uint32_t(j), angle))
            return true;
    return false;
}

int64_t CNavRewriteHelper::GetNthVOBURefIndex(uint32_t vobuID, int64_t n, uint16_t angle)
{
    if (!IsVOBUIDExistInDQ(vobuID, angle) || !Element(vobuID, angle))
        return -1;
    const int64_t first = m_nFirstVOBUIndex[angle];
    const int64_t last = first + int64_t(Size(angle)) - 1;
    const double target = double(n) * m_dSRIStepTicks + Element(vobuID, angle)->dStartPTM;
    const int64_t guess = int64_t(float(int64_t(vobuID) + n));
    int64_t j = first > guess ? first : guess > last ? last : guess;
    for (;;) {
        const ANGLE_REWRITE_ELEMENT* e = j >= 0 ? Element(uint32_t(j), angle) : nullptr;
        if (!e)
            return -1;
        const double v = e->dStartPTM;
        if (v == target)
            return j;
        if (target < v) {
            if (j == 0 || j - 1 < first)
                return -1;
            --j;
            const ANGLE_REWRITE_ELEMENT* before = Element(uint32_t(j), angle);
            if (before && target >= before->dStartPTM)
                return j;
            continue;
        }
        const ANGLE_REWRITE_ELEMENT* next = j + 1 <= last ? Element(uint32_t(j + 1), angle) : nullptr;
        if (!next)
            break;
        if (target < next->dStartPTM)
            return j;
        ++j;
    }
    // Past the newest queued VOBU: it holds the time only while the angle's last VOBU has not ended.
    return target < m_dLastVideoEndPTM ? j : -1;
}

bool CNavRewriteHelper::IsLastILVUInVOB(uint32_t vobuID, uint16_t angle, uint32_t lastID)
{
    for (uint64_t j = vobuID; IsVOBUIDExistInDQ(uint32_t(j), angle); ++j) {
        if (!IsStartUnit(uint32_t(j), angle))
            continue;
        if (j >= lastID)
            return true;
        if (j > vobuID)
            return false;
    }
    return true;
}

uint32_t CNavRewriteHelper::GetNextILVUStartAddress(uint32_t vobuID, uint16_t angle, uint32_t& id)
{
    id = kNotWritten;
    for (uint64_t j = uint64_t(vobuID) + 1;; ++j) {
        if (!IsVOBUIDExistInDQ(uint32_t(j), angle)) {
            id = uint32_t(j);
            return 0;
        }
        if (IsStartUnit(uint32_t(j), angle)) {
            id = uint32_t(j);
            const uint32_t rlbn = ReadRLBNField(uint32_t(j), angle);
            return rlbn ? rlbn : kNotWritten;
        }
    }
}

uint32_t CNavRewriteHelper::GetILVUEndAddress(uint32_t vobuID, uint16_t angle, uint32_t endLBN)
{
    const uint32_t nVOBUID = vobuID;
    MuxerAssertOrThrow(nVOBUID < size() && ((*this)[nVOBUID]), kNavRewriteHelperSource);
    const uint32_t nNumAngles = uint32_t((*this)[nVOBUID]->elements.size());
    const uint32_t nAngleID = angle;
    MuxerAssertOrThrow(nAngleID < nNumAngles, kNavRewriteHelperSource);
    const uint32_t nCurrRLBN = (*this)[nVOBUID]->elements[angle]->nRlbn;

    uint32_t nNextAngleStartRLBN = endLBN;
    if (nAngleID + 1 < nNumAngles) {
        // The next angle's unit of the same time slot follows this one in the file.
        const uint16_t next = uint16_t(angle + 1);
        if ((*this)[nVOBUID]->elements[angle]->bStartUnit) {
            nNextAngleStartRLBN = ReadRLBNField(nVOBUID, next);
        } else {
            for (uint32_t back = 1; back <= 8; ++back) {
                MuxerAssertOrThrow(nVOBUID >= back, kNavRewriteHelperSource);
                const uint32_t i = nVOBUID - back;
                if (IsStartUnit(i, next)) {
                    nNextAngleStartRLBN = ReadRLBNField(i, next);
                    break;
                }
            }
        }
    } else {
        // After the last angle comes angle 0's next unit.
        for (uint32_t ahead = 1; ahead <= 8; ++ahead) {
            const uint32_t i = nVOBUID + ahead;
            if (!IsVOBUIDExistInDQ(i, 0) || !Element(i, 0))
                break;
            if (IsStartUnit(i, 0)) {
                nNextAngleStartRLBN = ReadRLBNField(i, 0);
                break;
            }
        }
    }
    if (nNextAngleStartRLBN == 0 || nNextAngleStartRLBN == kNotWritten)
        nNextAngleStartRLBN = endLBN;
    MuxerAssertOrThrow(nNextAngleStartRLBN >= nCurrRLBN, kNavRewriteHelperSource);
    return nNextAngleStartRLBN - nCurrRLBN - 1;
}

int32_t CNavRewriteHelper::GetILVURewriteElement(uint32_t index, ILVU_REWRITE_ELEMENT* out) const
{
    if (index >= m_rILVURewriteInfoDQ.size() || !out)
        return 0;
    *out = *m_rILVURewriteInfoDQ[index];
    return 1;
}

// ---- Filling navigation fields ----

void CNavRewriteHelper::FillSML_PBI_ILVU_Fields(SML_PBI_STRUCT_A* out, uint32_t vobuID, uint16_t angle,
                                                uint32_t endLBN, uint32_t lastID)
{
    const uint32_t nVOBUID = vobuID;
    const uint16_t nAngleID = angle;
    MuxerAssertOrThrow(out, kNavRewriteHelperSource);
    MuxerAssertOrThrow(IsVOBUIDExistInDQ(nVOBUID, nAngleID), kNavRewriteHelperSource);
    uint32_t cat = 0x4000;
    if (IsStartUnit(vobuID, angle))
        cat += 0x2000;
    if (IsStartUnit(vobuID + 1, angle) || IsLastILVUInVOB(vobuID + 1, angle, lastID))
        cat += 0x1000;
    const uint32_t ea = GetILVUEndAddress(vobuID, angle, endLBN);
    const uint32_t nCurrRLBN = ReadRLBNField(vobuID, angle);
    uint32_t id = 0;
    const uint32_t nNextSA = GetNextILVUStartAddress(vobuID, angle, id);
    if (nNextSA != 0 && nNextSA != kNotWritten) {
        MuxerAssertOrThrow(nNextSA > nCurrRLBN, kNavRewriteHelperSource);
        FillPBI(out, cat, ea, nNextSA - nCurrRLBN, GetILVUEndAddress(id, angle, endLBN) + 1);
        return;
    }
    // The end-of-block pass starts at the first VOBU that holds provisional next-unit fields.
    SaveRewriteILVU_VobuID(vobuID);
    if (IsLastILVUInVOB(id, angle, lastID)) {
        FillPBI(out, cat, ea, 0xFFFFFFFF, 0xFFFF);
        return;
    }
    // Provisional: the end-of-block pass rewrites the next-unit fields.
    MuxerAssertOrThrowCode(endLBN > nCurrRLBN, kNavRewriteHelperSource, MUXER_INTERNAL_ERROR);
    FillPBI(out, cat, ea, endLBN - nCurrRLBN, endLBN & 0xFFFF);
}

void CNavRewriteHelper::FillLastSML_PBI_ILVU_Fields(SML_PBI_STRUCT_A* out, uint32_t vobuID, uint16_t angle,
                                                    uint32_t endLBN)
{
    MuxerAssertOrThrow(out, kNavRewriteHelperSource);
    uint32_t cat = 0x4000;
    if (IsStartUnit(vobuID, angle))
        cat += 0x2000;
    if (IsStartUnit(vobuID + 1, angle) || uint64_t(vobuID) + 1 == Size(angle))
        cat += 0x1000;
    FillPBI(out, cat, GetILVUEndAddress(vobuID, angle, endLBN), 0xFFFFFFFF, 0xFFFF);
}

void CNavRewriteHelper::FillSML_AGLI_Fields(SML_AGLI_STRUCT* out, uint32_t vobuID, uint16_t angle, uint32_t endLBN,
                                            uint32_t lastID)
{
    const uint32_t nVOBUID = vobuID;
    const uint16_t nAngleID = angle;
    MuxerAssertOrThrow(out, kNavRewriteHelperSource);
    MuxerAssertOrThrow(IsVOBUIDExistInDQ(nVOBUID, nAngleID), kNavRewriteHelperSource);
    const uint32_t nCurrRLBN = ReadRLBNField(vobuID, angle);
    for (uint16_t k = 0; k < kNumAngles; ++k) {
        uint8_t* pair = out->bytes + 6 * k;
        uint32_t id = 0;
        const uint32_t nNextSA = GetNextILVUStartAddress(vobuID, k, id);
        if (nNextSA == 0) {
            PutBE32(pair, 0);
            PutBE16(pair + 4, uint16_t(0));
        } else if (nNextSA == kNotWritten) {
            SaveRewriteILVU_VobuID(vobuID);
            if (IsLastILVUInVOB(vobuID, k, lastID)) {
                PutBE32(pair, 0x7FFFFFFF);
                PutBE16(pair + 4, uint16_t(0));
            } else {
                const uint32_t nLBTotal = endLBN;
                MuxerAssertOrThrow(nLBTotal >= nCurrRLBN, kNavRewriteHelperSource);
                PutBE32(pair, endLBN - nCurrRLBN);
                PutBE16(pair + 4, uint16_t(GetILVUEndAddress(id, k, endLBN) + 1));
            }
        } else {
            MuxerAssertOrThrow(nNextSA > nCurrRLBN, kNavRewriteHelperSource);
            PutBE32(pair, nNextSA - nCurrRLBN);
            PutBE16(pair + 4, uint16_t(GetILVUEndAddress(id, k, endLBN) + 1));
        }
    }
}

void CNavRewriteHelper::FillLastSML_AGLI_Fields(SML_AGLI_STRUCT* out, uint16_t numAngles)
{
    MuxerAssertOrThrow(out, kNavRewriteHelperSource);
    for (uint16_t k = 0; k < kNumAngles; ++k) {
        PutBE32(out->bytes + 6 * k, k < numAngles ? 0x7FFFFFFF : 0);
        PutBE16(out->bytes + 6 * k + 4, uint16_t(0));
    }
}

uint64_t CNavRewriteHelper::FillPatchSML_PBI_ILVU_Fields(uint32_t index, SML_PBI_STRUCT_A* out, uint32_t endLBN)
{
    if (index >= m_rILVURewriteInfoDQ.size())
        return 0;
    MuxerAssertOrThrow(out, kNavRewriteHelperSource);
    const ILVU_REWRITE_ELEMENT* pElemt = m_rILVURewriteInfoDQ[index];
    PutBE16(out->bytes, uint16_t(pElemt->vobuSmlCat));
    PutBE32(out->bytes + 2, pElemt->ilvuEA);
    const uint32_t nNextSA = ReadRLBNField(0, pElemt->angle);
    if (nNextSA == 0)
        return 0;
    MuxerAssertOrThrow(nNextSA > pElemt->nRlbn, kNavRewriteHelperSource);
    PutBE32(out->bytes + 6, nNextSA - pElemt->nRlbn);
    PutBE16(out->bytes + 10, uint16_t(GetILVUEndAddress(0, pElemt->angle, endLBN) + 1));
    return pElemt->nSRILoc;
}

// ---- Removing ----

uint32_t CNavRewriteHelper::Pop_front(uint16_t angle)
{
    if (angle >= kNumAngles || empty() || !front())
        return 0;
    NAV_REWRITE_INFO_STRUCT* oldest = front();
    if (oldest->elements.size() <= angle)
        return 0;
    // The oldest VOBU goes only once its last angle is done.
    const uint32_t first = m_nFirstVOBUIndex[angle];
    if (first >= size() || !(*this)[first] || (*this)[first]->elements.size() != size_t(angle) + 1)
        return 0;
    const uint32_t removed = uint32_t(oldest->elements.size());
    for (uint32_t k = 0; k < removed; ++k) {
        ANGLE_REWRITE_ELEMENT* element = oldest->elements[k];
        if (m_nFirstVOBUIndex[k] == 0) {
            if (m_nNumVOBUsInAngle[k])
                --m_nNumVOBUsInAngle[k];
        } else {
            --m_nFirstVOBUIndex[k];
        }
        ++m_nNumPopedInAngle[k];
        if (element && element->bVideo)
            m_nLastPoppedVideoRLBN[k] = element->nRlbn;
        delete element;
    }
    if (m_bRewriteILVUVobuIDSaved && m_nRewriteILVUVobuID > 0)
        --m_nRewriteILVUVobuID;
    delete oldest;
    pop_front();
    return removed;
}

uint32_t CNavRewriteHelper::Clear(uint16_t angle, uint8_t bLast)
{
    if (angle >= kNumAngles)
        return 0;
    const uint32_t first = m_nFirstVOBUIndex[angle];
    const uint32_t n = first < size() && (*this)[first] ? uint32_t((*this)[first]->elements.size()) : 0;
    if (!bLast)
        return 0;
    const uint32_t c = std::min<uint32_t>(m_nNumVOBUsInAngle[angle], uint32_t(size()));
    for (uint32_t i = 0; i < c; ++i) {
        NAV_REWRITE_INFO_STRUCT* record = front();
        if (record) {
            // Every element goes with its record: none may be left without an owner.
            for (ANGLE_REWRITE_ELEMENT* element : record->elements)
                delete element;
            delete record;
        }
        pop_front();
    }
    if (n == 1) {
        m_nNumPopedInAngle[0] += m_nNumVOBUsInAngle[0];
        m_nNumVOBUsInAngle[0] = 0;
        m_nFirstVOBUIndex[0] = 0;
        m_nLastPoppedVideoRLBN[0] = 0;
    } else {
        for (uint16_t k = 0; k <= angle; ++k) {
            m_nNumPopedInAngle[k] += c;
            m_nNumVOBUsInAngle[k] = m_nNumVOBUsInAngle[k] >= c ? m_nNumVOBUsInAngle[k] - c : 0;
            m_nFirstVOBUIndex[k] = 0;
            m_nLastPoppedVideoRLBN[k] = 0;
        }
    }
    return n;
}

void CNavRewriteHelper::ClearAll()
{
    for (NAV_REWRITE_INFO_STRUCT* record : *this) {
        if (!record)
            continue;
        for (ANGLE_REWRITE_ELEMENT* element : record->elements)
            delete element;
        delete record;
    }
    clear();
    for (uint16_t k = 0; k < kNumAngles; ++k) {
        m_nNumVOBUsInAngle[k] = 0;
        m_nFirstVOBUIndex[k] = 0;
        m_nNumPopedInAngle[k] = 0;
        m_nLastPoppedVideoRLBN[k] = 0;
    }
}

void CNavRewriteHelper::ClearILVURewriteInfoDQ()
{
    for (ILVU_REWRITE_ELEMENT* element : m_rILVURewriteInfoDQ)
        delete element;
    m_rILVURewriteInfoDQ.clear();
}
