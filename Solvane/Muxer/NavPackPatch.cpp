#include "Muxer/NavPackPatch.h"

#include "Muxer/MuxerAssert.h"
#include "UDFBridge/ByteFields.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
constexpr const char* kNavPackPatchSource = "NavPackPatch";
constexpr uint32_t kNavPackPatchVideoBit = 0x80000000;
constexpr uint32_t kNavPackPatchMoreVideoBit = 0x40000000;
} // namespace

namespace NavPackPatch {

void BuildVOBU_SRI(CNavRewriteHelper& h, uint32_t i, uint16_t a, uint8_t out[kSRISize])
{
    uint32_t e[kSRISize / 4];
    std::fill(std::begin(e), std::end(e), kNoVOBU);
    e[0] = e[41] = kNoVideoVOBU;
    const uint32_t n = h.Size(a);
    const auto d = [&](uint32_t from, uint32_t to) { return h.GetVOBURLBN(from, to, a); };
    const auto vid = [&](int64_t k) { return k >= 0 && h.VideoExist(uint32_t(k), a); };
    const int steps[4] = {20, 60, 120, 240};
    // Forward entries.
    if (i + 1 < n) {
        const uint32_t nTemp = d(i, i + 1);
        MuxerAssertOrThrow(nTemp, kNavPackPatchSource);
        e[20] = nTemp | (vid(i + 1) ? kNavPackPatchVideoBit : 0);
        if (vid(i + 1)) {
            e[0] = e[20];
        } else {
            const int64_t k = h.FindNextVideoVOBU(i + 1, a);
            if (k > 0)
                e[0] = d(i, uint32_t(k)) | kNavPackPatchVideoBit;
        }
        int64_t previous = h.GetNthVOBURefIndex(i, 1, a);
        if (previous != -1)
            e[19] = d(i, uint32_t(previous)) | (vid(previous) ? kNavPackPatchVideoBit : 0);
        bool ended = false;
        for (int s = 2; s <= 15; ++s) {
            const int64_t k = h.GetNthVOBURefIndex(i, s, a);
            if (k == -1) {
                ended = true;
                break;
            }
            e[20 - s] = d(i, uint32_t(k)) | (vid(k) ? kNavPackPatchVideoBit : 0);
            previous = k;
        }
        for (int c = 0; c < 4 && !ended; ++c) {
            const uint32_t entry = uint32_t(4 - c);
            const int64_t k = h.GetNthVOBURefIndex(i, steps[c], a);
            if (k == -1) {
                if (previous != -1 && h.VideoExistInRange(uint32_t(previous + 1), a))
                    e[entry] |= kNavPackPatchMoreVideoBit;
                break;
            }
            const uint32_t to = k == 0 ? uint32_t(previous + 1) : uint32_t(k - 1);
            const bool between = previous >= 0 && h.VideoExistInRange(uint32_t(previous + 1), to, a);
            e[entry] = d(i, uint32_t(k)) | (vid(k) ? kNavPackPatchVideoBit : 0) |
                       (between ? kNavPackPatchMoreVideoBit : 0);
            previous = k;
        }
    }
    // Backward entries.
    if (i > 0) {
        e[21] = d(i - 1, i) | (vid(i - 1) ? kNavPackPatchVideoBit : 0);
        if (vid(i - 1)) {
            e[41] = e[21];
        } else {
            bool found = false;
            for (int64_t k = int64_t(i) - 2; k >= 0; --k) {
                if (vid(k)) {
                    e[41] = d(uint32_t(k), i) | kNavPackPatchVideoBit;
                    found = true;
                    break;
                }
            }
            if (!found) {
                const uint32_t nTemp = a < CNavRewriteHelper::kNumAngles ? h.m_nLastPoppedVideoRLBN[a] : 0;
                const uint32_t nCurrRLBN = h.ReadRLBNField(i, a);
                MuxerAssertOrThrow(nCurrRLBN > nTemp, kNavPackPatchSource);
                e[41] = (nCurrRLBN - nTemp) | kNavPackPatchVideoBit;
            }
        }
        int64_t previous = h.GetNthVOBURefIndex(i, -1, a);
        if (previous != -1)
            e[22] = d(uint32_t(previous), i) | (vid(previous) ? kNavPackPatchVideoBit : 0);
        bool ended = false;
        for (int s = 2; s <= 15; ++s) {
            const int64_t k = h.GetNthVOBURefIndex(i, -s, a);
            if (k == -1) {
                ended = true;
                break;
            }
            e[21 + s] = d(uint32_t(k), i) | (vid(k) ? kNavPackPatchVideoBit : 0);
            previous = k;
        }
        for (int c = 0; c < 4 && !ended; ++c) {
            const uint32_t entry = uint32_t(37 + c);
            const int64_t k = h.GetNthVOBURefIndex(i, -steps[c], a);
            if (k == -1) {
                if (previous > 0 && h.VideoExistInBackwardRange(uint32_t(previous - 1), a))
                    e[entry] |= kNavPackPatchMoreVideoBit;
                break;
            }
            const uint32_t to = uint32_t(std::max<int64_t>(k + 1, previous - 1));
            const bool between = h.VideoExistInRange(uint32_t(k + 1), to, a);
            e[entry] = d(uint32_t(k), i) | (vid(k) ? kNavPackPatchVideoBit : 0) |
                       (between ? kNavPackPatchMoreVideoBit : 0);
            previous = k;
        }
    }
    for (uint32_t k = 0; k < kSRISize / 4; ++k)
        DiscBytes::PutBE32(out + 4 * k, e[k]);
}

uint32_t WriteSearchEntries(CNavRewriteHelper& h, uint16_t angle, uint32_t first, uint32_t last, bool ilvu,
                            bool unitStarted, bool unitEnd, uint32_t endLBN, int64_t preUnitFrom,
                            std::deque<uint64_t>& preUnitPositions, std::deque<uint32_t>& preUnitDurations,
                            uint8_t out[kSRISize], const PatchWriter& write)
{
    const uint32_t n = h.Size(angle);
    uint32_t i = first;
    for (; i < last && i < n; ++i) {
        uint8_t record[kSRISize];
        BuildVOBU_SRI(h, i, angle, record);
        write(record, kSRISize, h.ReadSRILocField(i, angle));
        std::memcpy(out, record, kSRISize);
        if (!ilvu)
            continue;
        if (unitStarted) {
            WriteILVUFields(h, i, angle, endLBN, unitEnd ? last : i + 400, write);
        } else if (preUnitFrom >= 0 && preUnitFrom <= int64_t(i)) {
            preUnitPositions.push_back(h.ReadSRILocField(i, angle));
            preUnitDurations.push_back(uint32_t(h.ReadDurationField(i, angle)));
        }
    }
    return i;
}

void WriteILVUFields(CNavRewriteHelper& h, uint32_t i, uint16_t a, uint32_t endLBN, uint32_t lastID,
                     const PatchWriter& write)
{
    SML_PBI_STRUCT_A pbi;
    SML_AGLI_STRUCT agli;
    h.FillSML_PBI_ILVU_Fields(&pbi, i, a, endLBN, lastID);
    h.FillSML_AGLI_Fields(&agli, i, a, endLBN, lastID);
    const uint64_t nOffset = h.ReadSRILocField(i, a);
    MuxerAssertOrThrow(nOffset > 202, kNavPackPatchSource);
    write(pbi.bytes, sizeof(pbi.bytes), nOffset - kSMLPBIBack);
    write(agli.bytes, sizeof(agli.bytes), nOffset - kSMLAGLIBack);
}

void RewriteLastAngleILVUFields(CNavRewriteHelper& h, uint32_t last, uint32_t endLBN, bool storedMode,
                                bool inclusive, const PatchWriter& write)
{
    const uint32_t from = h.m_nRewriteILVUVobuID;
    const uint32_t N = h.GetNumAngles(from);
    const bool two = N >= 2 && storedMode;
    for (uint16_t k = 0; k < N && k < CNavRewriteHelper::kNumAngles; ++k) {
        for (uint32_t i = from; i < last; ++i) {
            SML_PBI_STRUCT_A pbi;
            SML_AGLI_STRUCT agli;
            if (!h.IsLastILVUInVOB(i, k, last)) {
                h.FillSML_PBI_ILVU_Fields(&pbi, i, k, endLBN, last);
                h.FillSML_AGLI_Fields(&agli, i, k, endLBN, last);
            } else {
                h.FillLastSML_PBI_ILVU_Fields(&pbi, i, k, endLBN);
                CNavRewriteHelper::FillLastSML_AGLI_Fields(&agli, uint16_t(N));
            }
            const uint64_t nOffset = h.ReadSRILocField(i, k);
            MuxerAssertOrThrow(nOffset > 202, kNavPackPatchSource);
            if (two && DiscBytes::GetBE32(pbi.bytes + 6) == 0xFFFFFFFF && inclusive) {
                h.StoreILVURewriteInfo(i, k, DiscBytes::GetBE16(pbi.bytes), DiscBytes::GetBE32(pbi.bytes + 2));
                CNavRewriteHelper::FillLastSML_AGLI_Fields(&agli, uint16_t(N));
            }
            write(pbi.bytes, sizeof(pbi.bytes), nOffset - kSMLPBIBack);
            write(agli.bytes, sizeof(agli.bytes), nOffset - kSMLAGLIBack);
        }
    }
    h.m_nRewriteILVUVobuID = 0;
    h.m_bRewriteILVUVobuIDSaved = 0;
}

void PatchPrevChapterLastILVUFields(CNavRewriteHelper& h, uint32_t endLBN, const PatchWriter& write)
{
    for (uint32_t k = 0; k < h.m_rILVURewriteInfoDQ.size(); ++k) {
        SML_PBI_STRUCT_A pbi;
        const uint64_t nOffset = h.FillPatchSML_PBI_ILVU_Fields(k, &pbi, endLBN);
        MuxerAssertOrThrow(nOffset > 202, kNavPackPatchSource);
        write(pbi.bytes, sizeof(pbi.bytes), nOffset - kSMLPBIBack);
    }
    h.ClearILVURewriteInfoDQ();
}

void WriteKeptUnitsAsLast(CNavRewriteHelper& h, const PatchWriter& write)
{
    for (ILVU_REWRITE_ELEMENT* element : h.m_rILVURewriteInfoDQ) {
        if (!element)
            continue;
        SML_PBI_STRUCT_A pbi;
        DiscBytes::PutBE16(pbi.bytes, element->vobuSmlCat);
        DiscBytes::PutBE32(pbi.bytes + 2, element->ilvuEA);
        DiscBytes::PutBE32(pbi.bytes + 6, 0xFFFFFFFF);
        DiscBytes::PutBE16(pbi.bytes + 10, 0xFFFF);
        if (element->nSRILoc > kSMLPBIBack)
            write(pbi.bytes, sizeof(pbi.bytes), element->nSRILoc - kSMLPBIBack);
        SML_AGLI_STRUCT agli;
        CNavRewriteHelper::FillLastSML_AGLI_Fields(&agli, uint16_t(h.GetNumAngles(0)));
        const uint64_t nOffset = element->nSRILoc;
        MuxerAssertOrThrow(nOffset > 54, kNavPackPatchSource);
        write(agli.bytes, sizeof(agli.bytes), nOffset - kSMLAGLIBack);
    }
    h.ClearILVURewriteInfoDQ();
}

void TrimSRIInfo(CNavRewriteHelper& h, uint16_t angle, uint32_t currVobuID,
                 const std::function<uint32_t&(uint16_t)>& patchedCount)
{
    for (;;) {
        if (h.GetVOBUDuration(currVobuID, 0, angle) < kSRIWindow)
            return;
        const uint32_t patched = patchedCount(angle);
        if (patched < 121)
            return;
        if (h.GetAbsoluteVOBUDuration(patched, 1, angle) < kSRIBackWindow)
            return;
        const uint32_t k = h.Pop_front(angle);
        if (k == 0)
            return;
        for (uint32_t b = 0; b < k && b < CNavRewriteHelper::kNumAngles; ++b) {
            uint32_t& count = patchedCount(uint16_t(b));
            MuxerAssertOrThrow(count != 0, kNavPackPatchSource);
            --count;
        }
    }
}

int32_t GetAudioSyncPktAddress(std::multimap<uint32_t, uint32_t>& audioTimes,
                               std::multimap<uint32_t, AUDIO_SYNC_REQUEST>& requests, uint32_t time90,
                               uint32_t navPack, uint64_t entryPos, const PatchWriter& write)
{
    const AUDIO_SYNC_REQUEST request{navPack, time90, entryPos};
    // Requests of earlier navigation packs first, oldest time first.
    while (!requests.empty()) {
        auto r = requests.begin();
        auto found = audioTimes.lower_bound(r->second.time);
        if (found == audioTimes.end()) {
            requests.emplace(time90, request);
            return 0;
        }
        const int64_t d = int64_t(found->second) - int64_t(r->second.navPack);
        uint8_t bytes[2] = {0x7F, 0xFF};
        if (d < 0x7FFF) {
            bytes[0] = uint8_t((d >> 8) & 0x7F);
            bytes[1] = uint8_t(d & 0xFF);
        }
        write(bytes, 2, r->second.patchPos);
        audioTimes.erase(audioTimes.begin(), found);
        requests.erase(r);
    }
    auto found = audioTimes.lower_bound(time90);
    if (found != audioTimes.end()) {
        const int32_t result = int32_t(int64_t(found->second) - int64_t(navPack));
        audioTimes.erase(audioTimes.begin(), found);
        if (result != 0)
            return result;
    }
    requests.emplace(time90, request);
    return 0;
}

void SyncVOBUStartToMain(CNavRewriteHelper& h, uint8_t* pciGI, uint32_t& lastEnd, const uint8_t* mainPciGI,
                         uint32_t mainLastEnd, uint32_t vobuID, uint16_t angle)
{
    constexpr uint32_t kStart = 12; // PCI_GI VOBU_S_PTM
    constexpr uint32_t kEnd = 16;   // PCI_GI VOBU_E_PTM
    std::memcpy(pciGI + kStart, mainPciGI + kEnd, 4);
    lastEnd = mainLastEnd;
    h.Add(double(DiscBytes::GetBE32(pciGI + kStart)), vobuID, angle, 0);
    h.SetUnitStartFlag(1, vobuID, angle, 0);
}

} // namespace NavPackPatch
