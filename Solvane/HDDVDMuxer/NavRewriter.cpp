#include "HDDVDMuxer/NavRewriter.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"

#include <algorithm>

namespace {

uint32_t StartPTM(const CNavPack& p) { return p.GetNavPCI().GetPciGi().GetVobuStartPTM(); }
uint32_t EndPTM(const CNavPack& p) { return p.GetNavPCI().GetPciGi().GetVobuEndPTM(); }
uint32_t Block(const CNavPack& p) { return p.GetPCILBN(); }
uint16_t VobID(const CNavPack& p) { return p.GetNavDSI().GetDsiGi().GetVobIDN(); }
uint8_t CellID(const CNavPack& p) { return uint8_t(p.GetNavDSI().GetCellID()); }
bool SameCell(const CNavPack& a, const CNavPack& b) { return VobID(a) == VobID(b) && CellID(a) == CellID(b); }
CSmlPbi& Sml(CNavPack& p) { return p.GetNavDSI().GetSmlPbi(); }
CSmlAgli& Agli(CNavPack& p) { return p.GetNavDSI().GetSmlAgli(); }

} // namespace

CNavRewriter::CNavRewriter(CMuxIOManager* manager) : m_pIOManager(manager)
{
    pmrTimer_init(&m_PatchTimer);
}

CNavRewriter::~CNavRewriter()
{
    RemoveAll();
}

void CNavRewriter::RemoveAll()
{
    m_PatchPool.clear();
}

CNavPack* CNavRewriter::GetLastStoredNavPack() const
{
    return m_PatchPool.empty() ? nullptr : m_PatchPool.back().get();
}

uint16_t CNavRewriter::GetLastVOBIDStored() const
{
    return m_PatchPool.empty() ? 0 : VobID(*m_PatchPool.back());
}

int32_t CNavRewriter::Add(const CNavPack* pack)
{
    if (!pack)
        return 0;
    std::unique_ptr<CNavPack> copy;
    if (pack->m_bIsHD) {
        const auto* hd = dynamic_cast<const CHDNavPack*>(pack);
        if (!hd) {
            HDMuxAssertText("pNavPack");
            return 0;
        }
        auto* made = HDMuxAlloc::New<CHDNavPack>();
        if (made)
            *made = *hd;
        copy.reset(made);
    } else {
        const auto* sd = dynamic_cast<const CSDNavPack*>(pack);
        if (!sd) {
            HDMuxAssertText("pNavPack");
            return 0;
        }
        auto* made = HDMuxAlloc::New<CSDNavPack>();
        if (made)
            *made = *sd;
        copy.reset(made);
    }
    if (!copy)
        throw CStdException(kHDMuxOutOfMemory);
    if (m_PatchPool.empty()) {
        m_PatchPool.push_back(std::move(copy));
        return 0;
    }
    return Patch_N_Commit(std::move(copy));
}

bool CNavRewriter::IsCommitable(const CNavPack* newPack) const
{
    if (!newPack || m_PatchPool.empty())
        return false;
    if (newPack->m_bEndMarker)
        return true;
    return !SameCell(*newPack, *m_PatchPool.back());
}

int32_t CNavRewriter::Patch_N_Commit(std::unique_ptr<CNavPack> newPack)
{
    if (!newPack)
        return 0;
    if (m_PatchPool.empty()) {
        m_PatchPool.push_back(std::move(newPack));
        return 0;
    }
    CNavPack& last = *m_PatchPool.back();
    const uint32_t lastBlock = Block(last);
    const uint32_t newBlock = Block(*newPack);
    if (lastBlock == 0)
        pmrTimer_begin(&m_PatchTimer); // the output's first pack
    if (newBlock == lastBlock)
        HDMuxAssertText("nCurrVobuEndAddr-nPrevVobuStartAddr");
    // The last VOBU ends with the pack before the new navigation pack.
    if (last.GetVobuEA() == 0)
        last.SetVobuEA(newBlock - lastBlock - 1);

    const bool final = IsCommitable(newPack.get());
    const bool endMarker = newPack->m_bEndMarker != 0;
    if (endMarker)
        newPack.reset();
    if (!final)
        m_PatchPool.push_back(std::move(newPack));
    pmrTimer_resume(&m_PatchTimer);
    UpdateSRITable(final);
    pmrTimer_pause(&m_PatchTimer);
    const int32_t status = CommitToDisk(final);
    // A new cell starts a new pool.
    if (final && !endMarker)
        m_PatchPool.push_back(std::move(newPack));
    return status;
}

int32_t CNavRewriter::CommitToDisk(int8_t force)
{
    while (!m_PatchPool.empty()) {
        CNavPack& front = *m_PatchPool.front();
        if (!force) {
            const bool complete = front.m_bFwdSRIDone && front.m_bBwdSRIDone;
            if (!complete || uint32_t(StartPTM(*m_PatchPool.back()) - StartPTM(front)) < kCommitWindow)
                break;
        }
        int32_t status = 0;
        if (m_pIOManager)
            status = m_pIOManager->ReWriteNavPack(&front);
        else
            HDMuxAssertText("FALSE");
        if (!force && front.m_nAngleNo == 0 && m_nAnglePatchStart > 0)
            --m_nAnglePatchStart;
        m_PatchPool.pop_front();
        if (status != 0) {
            // The pack on disc keeps its first, incomplete copy: the run cannot succeed.
            if (m_nStatus == 0)
                m_nStatus = status;
            return status;
        }
    }
    return 0;
}

// ---- Search entries ----

int8_t CNavRewriter::UpdateSRITable(int8_t final)
{
    for (size_t i = 0; i < m_PatchPool.size(); ++i) {
        UpdateForward(i, final);
        UpdateBackward(i);
    }
    return 0;
}

void CNavRewriter::UpdateForward(size_t i, int8_t final)
{
    CNavPack& pack = *m_PatchPool[i];
    CVobuSri& sri = pack.GetNavDSI().GetVobuSri();
    const uint32_t start = StartPTM(pack);
    const uint32_t end = EndPTM(pack);
    const uint32_t block = Block(pack);
    const bool rule = pack.m_bApplyFwdSRIRule && pack.m_bIsHD;
    const uint32_t index = uint32_t(i);

    // The next-VOBU entries are looked for again as long as no next VOBU with video is known; the time
    // entries go on from where they stopped (their search cursor lies past the earlier answers).
    if (pack.m_nFwdSRIIndex == 0 || sri.GetForwardAddr(0) == CVobuSri::kNoVideoVOBU) {
        uint8_t nextVideo = 0, unused = 0;
        const uint32_t next = GetNextFWVobuLBN_new(sri, end, 0, index, nextVideo, false);
        const uint32_t nextV = GetNextFWVobuLBN_new(sri, end, 0, index, unused, true);
        if (next != kNoVOBU)
            sri.SetForwardAddr(-1, rule ? kNoVOBU : next - block, rule ? 0 : int8_t(nextVideo), 0);
        else
            sri.SetForwardAddr(-1, kNoVOBU, 0, 0);
        if (nextV != kNoVOBU) {
            sri.SetForwardAddr(0, nextV - block, 1, 0);
            if (pack.m_nFwdSRIIndex == 0)
                pack.m_nFwdSRIIndex = 1;
        } else {
            sri.SetForwardAddr(0, kNoVOBU, 1, 0);
            if (next == kNoVOBU) {
                if (rule)
                    pack.ApplyNewForwardSRIRuleForHDDSI();
                if (!final)
                    return;
            }
        }
    }
    uint32_t f = std::max<uint32_t>(pack.m_nFwdSRIIndex, 1);
    while (f <= 240) {
        uint8_t video = 0;
        uint8_t second = 0;
        uint32_t found;
        if (f <= 15) {
            found = GetNextFWVobuLBN_new(sri, start, f, index, video, false);
        } else {
            f = CVobuSri::GetNextSRISearchTimeIndex(f);
            found = SearchFWVobuLBN_new(start, f, index, &pack, video);
            second = IsValidFwPredExist(start, CVobuSri::GetPrevSRISearchTimeIndex(f), f, &pack) ? 1 : 0;
        }
        const int8_t exist = rule ? 0 : int8_t(video);
        if (found == kNoVOBU) {
            if (f > 15)
                sri.SetForwardAddr(int32_t(f), kNoVOBU, 0, int8_t(second));
            if (rule)
                pack.ApplyNewForwardSRIRuleForHDDSI();
            return; // searched again next time
        }
        if (found < block)
            HDMuxAssertText("FALSE");
        sri.SetForwardAddr(int32_t(f), found - block, exist, int8_t(second));
        pack.m_nFwdSRIIndex = f + 1;
        if (f == 240) {
            pack.m_bFwdSRIDone = 1;
            return;
        }
        ++f;
    }
}

void CNavRewriter::UpdateBackward(size_t i)
{
    CNavPack& pack = *m_PatchPool[i];
    if (pack.m_bBwdSRIDone)
        return;
    CVobuSri& sri = pack.GetNavDSI().GetVobuSri();
    const uint32_t start = StartPTM(pack);
    const uint32_t block = Block(pack);
    const bool rule = pack.m_bApplyBwdSRIRule && pack.m_bIsHD;
    const size_t newest = m_PatchPool.size() - 1;

    uint32_t b = pack.m_nBwdSRIIndex;
    while (b <= 240) {
        if (b == 0) {
            uint8_t video = 0;
            const uint32_t prev = GetNextBWVobuLBN(start, 0, newest, video, false);
            if (prev == kNoVOBU) {
                sri.SetBackwardAddr(-1, kNoVOBU, 0, 0);
                sri.SetBackwardAddr(0, kNoVOBU, 1, 0);
                if (rule)
                    pack.ApplyNewBackwardSRIRuleForHDDSI();
                return;
            }
            sri.SetBackwardAddr(-1, rule ? kNoVOBU : block - prev, rule ? 0 : int8_t(video), 0);
            if (video) {
                sri.SetBackwardAddr(0, block - prev, 1, 0);
            } else {
                uint8_t unused = 0;
                const uint32_t prevV = GetNextBWVobuLBN(start, 0, newest, unused, true);
                if (prevV == kNoVOBU) {
                    sri.SetBackwardAddr(0, kNoVOBU, 1, 0);
                    b = 1;
                    continue;
                }
                sri.SetBackwardAddr(0, block - prevV, 1, 0);
            }
            pack.m_nBwdSRIIndex = 1;
            b = 1;
            continue;
        }
        uint8_t video = 0;
        uint8_t second = 0;
        uint32_t found;
        if (b <= 15) {
            found = GetNextBWVobuLBN(start, b, newest, video, false);
        } else {
            b = CVobuSri::GetNextSRISearchTimeIndex(b);
            found = SearchBWVobuLBN(start, b, &pack, video, second);
        }
        const int8_t exist = rule ? 0 : int8_t(video);
        if (found == kNoVOBU) {
            if (b > 15) {
                // A time before the stored packs is never found later.
                sri.SetBackwardAddr(int32_t(b), kNoVOBU, 0, int8_t(second));
                pack.m_nBwdSRIIndex = b + 1;
            }
            if (rule)
                pack.ApplyNewBackwardSRIRuleForHDDSI();
            return;
        }
        if (found >= block)
            HDMuxAssertText("nLBN > nPrevLBN");
        sri.SetBackwardAddr(int32_t(b), block - found, exist, int8_t(second));
        pack.m_nBwdSRIIndex = b + 1;
        if (b == 240) {
            // Nothing lies before the front pack: once a later pack reaches back two minutes, the
            // front pack's entries are as complete as they will be.
            m_PatchPool.front()->m_bBwdSRIDone = 1;
            return;
        }
        ++b;
    }
}

uint32_t CNavRewriter::GetNextFWVobuLBN_new(CVobuSri& sri, uint32_t start, uint32_t n, uint32_t i, uint8_t& hasVideo,
                                            bool requireVideo)
{
    hasVideo = 0;
    const uint32_t target = n ? start + n * m_nSearchUnit : start + kFrameStep;
    // The next-VOBU searches start at the pack itself: the cursor may already lie past the next VOBU.
    size_t j = n ? size_t(i) + sri.m_nSearchCursor : size_t(i);
    const CNavPack* reference = j < m_PatchPool.size() ? m_PatchPool[j].get() : nullptr;
    uint32_t found = kNoVOBU;
    for (; j < m_PatchPool.size(); ++j) {
        const CNavPack& p = *m_PatchPool[j];
        if (!SameCell(p, *reference))
            break;
        if (EndPTM(p) >= target && (!requireVideo || p.m_bHasVideo)) {
            found = Block(p);
            hasVideo = p.m_bHasVideo;
            break;
        }
    }
    if (n)
        sri.m_nSearchCursor = uint32_t(j - i);
    return found;
}

uint32_t CNavRewriter::SearchFWVobuLBN_new(uint32_t start, uint32_t n, uint32_t i, CNavPack* pack, uint8_t& hasVideo)
{
    hasVideo = 0;
    const uint32_t target = start + n * m_nSearchUnit;
    if (m_PatchPool.empty() || !pack)
        return kNoVOBU;
    if (EndPTM(*m_PatchPool.back()) < target) {
        pack->GetNavDSI().GetVobuSri().m_nSearchCursor = uint32_t(m_PatchPool.size() - i - 1);
        return kNoVOBU;
    }
    for (size_t j = m_PatchPool.size(); j-- > i;) {
        const CNavPack& p = *m_PatchPool[j];
        if (!SameCell(p, *pack))
            continue;
        if (EndPTM(p) < target)
            return kNoVOBU;
        if (StartPTM(p) < target) {
            hasVideo = p.m_bHasVideo;
            return Block(p);
        }
    }
    return kNoVOBU;
}

bool CNavRewriter::IsValidFwPredExist(uint32_t start, uint32_t m, uint32_t n, const CNavPack* pack) const
{
    if (!pack)
        return false;
    const uint32_t far = start + n * m_nSearchUnit;
    const uint32_t near = start + m * m_nSearchUnit;
    for (size_t j = m_PatchPool.size(); j-- > 0;) {
        const CNavPack& p = *m_PatchPool[j];
        if (!SameCell(p, *pack) || EndPTM(p) > far)
            continue;
        if (EndPTM(p) < near || StartPTM(p) <= near)
            return false;
        if (p.m_bHasVideo)
            return true;
    }
    return false;
}

uint32_t CNavRewriter::GetNextBWVobuLBN(uint32_t start, uint32_t n, size_t index, uint8_t& hasVideo,
                                        bool requireVideo) const
{
    hasVideo = 0;
    const uint32_t offset = n ? n * m_nSearchUnit : kFrameStep;
    if (offset >= start || m_PatchPool.empty())
        return kNoVOBU;
    const uint32_t target = start - offset;
    for (size_t j = std::min(index, m_PatchPool.size() - 1) + 1; j-- > 0;) {
        const CNavPack& p = *m_PatchPool[j];
        if (StartPTM(p) <= target && (!requireVideo || p.m_bHasVideo)) {
            hasVideo = p.m_bHasVideo;
            return Block(p);
        }
    }
    return kNoVOBU;
}

uint32_t CNavRewriter::SearchBWVobuLBN(uint32_t start, uint32_t n, const CNavPack* pack, uint8_t& hasVideo,
                                       uint8_t& second) const
{
    hasVideo = 0;
    second = n > 15 ? 1 : 0;
    if (!pack)
        return kNoVOBU;
    const uint32_t offset = n ? n * m_nSearchUnit : kFrameStep;
    uint32_t found = kNoVOBU;
    size_t after = 0; // where the look for a VOBU with video before the next search time starts
    if (offset < start) {
        const uint32_t target = start - offset;
        for (size_t j = 0; j < m_PatchPool.size(); ++j) {
            const CNavPack& p = *m_PatchPool[j];
            if (!SameCell(p, *pack))
                continue;
            if (StartPTM(p) > target)
                break;
            if (EndPTM(p) >= target) {
                found = Block(p);
                hasVideo = p.m_bHasVideo;
                after = j + 1;
            }
        }
    } else if (n <= 15) {
        return kNoVOBU;
    }
    if (n > 15) {
        const uint32_t t = CVobuSri::GetPrevSRISearchTimeIndex(n) * m_nSearchUnit;
        if (t < start) {
            const uint32_t near = start - t;
            for (size_t j = after; j < m_PatchPool.size(); ++j) {
                const CNavPack& p = *m_PatchPool[j];
                if (!SameCell(p, *pack))
                    continue;
                if (StartPTM(p) >= near)
                    break;
                if (EndPTM(p) < near) {
                    second = p.m_bHasVideo;
                    if (second)
                        break;
                }
            }
        }
    }
    return found;
}

// ---- Interleaved blocks ----

void CNavRewriter::PatchAngleInfo(const CNavPack* newPack, uint16_t numAngles, uint16_t)
{
    if (!newPack || numAngles == 0) {
        HDMuxAssertText("pNewNavPack");
        return;
    }
    const uint32_t r = m_nOwnerIndex;
    const uint32_t n = numAngles;
    const uint32_t k = newPack->m_nAngleNo;
    const uint32_t c = newPack->m_nILVUCount;
    const uint32_t lbn = Block(*newPack);
    auto patchNextUnitSize = [&](CNavPack& p) {
        if (m_nCurrILVUStartAddr > lbn)
            HDMuxAssertText("nNewLBN >= nCurrILVUStartAddr");
        if (Sml(p).GetNextILVUStartAddr() != 0 && Sml(p).GetNextILVUSize() == 0)
            Sml(p).SetNextILVUSize(uint16_t(lbn - m_nCurrILVUStartAddr));
    };
    auto patchDestination = [&](CNavPack& p, uint32_t pL) {
        if (Agli(p).GetAngleCDestAddress(uint16_t(k)) == 0)
            Agli(p).SetAngleCDestAddress(uint16_t(k), lbn - pL);
    };
    for (size_t idx = m_nAnglePatchStart; idx < m_PatchPool.size(); ++idx) {
        CNavPack& p = *m_PatchPool[idx];
        const uint32_t pc = p.m_nILVUCount;
        const uint32_t pL = Block(p);
        if (pL >= lbn)
            HDMuxAssertText("nNewLBN > nCurrLBN");
        const bool lastAngleWraps = k == 0 && r == n - 1;
        if (c == pc && k == (r + 1) % n) {
            Sml(p).SetILVUEndAddr(lbn - pL - 1);
            Sml(p).SetCategoryFlag(CSmlPbi::kInterleavedUnit, true);
        } else if (c == pc + 1 && (k == r || lastAngleWraps)) {
            m_nCurrILVUStartAddr = lbn;
            if (lastAngleWraps) {
                Sml(p).SetILVUEndAddr(lbn - pL - 1);
                Sml(p).SetCategoryFlag(CSmlPbi::kInterleavedUnit, true);
            } else {
                Sml(p).SetNextILVUStartAddr(lbn - pL);
            }
            patchDestination(p, pL);
        } else if (c == pc + 1) {
            patchNextUnitSize(p);
            patchDestination(p, pL);
        } else if (c == pc + 2 && lastAngleWraps) {
            patchNextUnitSize(p);
        }
    }
}

void CNavRewriter::PatchDestILVUSize(const CNavPack* newPack, uint16_t numAngles, uint16_t size)
{
    if (!newPack || numAngles == 0) {
        HDMuxAssertText("pNewNavPack");
        return;
    }
    const uint32_t k = newPack->m_nAngleNo;
    const uint32_t c = newPack->m_nILVUCount;
    const size_t from = m_nAnglePatchStart;
    for (size_t idx = from; idx < m_PatchPool.size(); ++idx) {
        CNavPack& p = *m_PatchPool[idx];
        uint16_t slot;
        if (k != 0 && p.m_nILVUCount + 1 == c)
            slot = uint16_t(k - 1);
        else if (k == 0 && p.m_nILVUCount + 2 == c)
            slot = uint16_t(numAngles - 1);
        else
            continue;
        if (size == 0)
            continue;
        if (Agli(p).GetAngleCDestILVUSize(slot) == 0) {
            Agli(p).SetAngleCDestILVUSize(slot, size);
            if (k == 0)
                ++m_nAnglePatchStart;
        }
    }
}

uint8_t CNavRewriter::CheckLastILVUPatchStat(const CNavPack* newPack, uint16_t numAngles) const
{
    if (!newPack || m_PatchPool.empty())
        return 0;
    const CNavPack& last = *m_PatchPool.back();
    if (VobID(last) != VobID(*newPack))
        return VobID(last) == uint32_t(VobID(*newPack)) + numAngles ? 3 : 2;
    if (CellID(last) != CellID(*newPack))
        return 1;
    return newPack->m_bEndMarker ? 4 : 0;
}

void CNavRewriter::SaveLastILVUBlocks(const CNavPack* newPack)
{
    if (!newPack) {
        HDMuxAssertText("pNewNavPack");
        return;
    }
    for (size_t j = m_PatchPool.size(); j-- > 0;) {
        const CNavPack& p = *m_PatchPool[j];
        if (p.m_nILVUCount + 1 != newPack->m_nILVUCount)
            break;
        m_SavedILVUBlocks.push_front(Block(p));
    }
    m_nAnglePatchStart = 0;
}

void CNavRewriter::FinalizeLastILVUBlocks(const CNavPack* newPack, uint16_t numAngles, int8_t keepCategory)
{
    if (!newPack) {
        HDMuxAssertText("pNewNavPack");
        return;
    }
    uint32_t reference = newPack->m_nILVUCount;
    if (newPack->m_bEndMarker && !newPack->m_bHasVideo && newPack->m_nAngleNo != 0 && !m_PatchPool.empty())
        reference = m_PatchPool.back()->m_nILVUCount + 1;
    for (size_t j = m_PatchPool.size(); j-- > 0;) {
        CNavPack& p = *m_PatchPool[j];
        if (p.m_nILVUCount + 1 != reference)
            break;
        Sml(p).SetNextILVUStartAddr(0xFFFFFFFF);
        Sml(p).SetNextILVUSize(0xFFFF);
        if (!keepCategory)
            Sml(p).SetCategoryFlag(CSmlPbi::kPreUnit, true);
        for (uint16_t a = 0; a < numAngles; ++a) {
            Agli(p).SetAngleCDestAddress(a, 0x7FFFFFFF);
            Agli(p).SetAngleCDestILVUSize(a, 0);
        }
    }
    m_nAnglePatchStart = 0;
}

void CNavRewriter::MarkLastILVUAsPREU()
{
    size_t marked = 0;
    for (size_t j = m_PatchPool.size(); j-- > 0 && marked < 3; ++marked) {
        CSmlPbi& sml = Sml(*m_PatchPool[j]);
        sml.SetCategoryFlag(CSmlPbi::kPreUnit, true);
        if (marked == 0)
            sml.SetCategoryFlag(CSmlPbi::kUnitEnd, true);
        if (marked == 2)
            sml.SetCategoryFlag(CSmlPbi::kUnitStart, true);
    }
}
