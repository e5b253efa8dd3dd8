#include "HDDVDMuxer/ReaderSpecificInfo.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"
#include "HDDVDMuxer/AuxAUDesc.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <algorithm>
#include <cstring>

CReaderSpecificInfo::CReaderSpecificInfo() { Init(); }

CReaderSpecificInfo::~CReaderSpecificInfo()
{
    m_rVobuSequence.DeleteAll();
    delete m_pCurrAUDesc;
}

void CReaderSpecificInfo::Init()
{
    m_dNextPacketTime = 0;
    m_nNumAUProcessed = 0;
    delete m_pCurrAUDesc;
    m_pCurrAUDesc = nullptr;
    m_nNextDescIDToRead = 0;
    m_nReadPos = 0;
    m_dCurrFramePTS = 0;
    m_bSequenceEnd = 0;
    m_dCurrVOBUMaxPTS = 0;
    m_nTotalAudioPayloadSize = 0;
    m_nPCMFrameCounter = 0;
}

void CReaderSpecificInfo::SetCurrAUDesc(CAUDesc* desc)
{
    if (desc == m_pCurrAUDesc)
        return;
    delete m_pCurrAUDesc;
    m_pCurrAUDesc = desc;
}

CAUDesc* CReaderSpecificInfo::TakeCurrAUDesc()
{
    CAUDesc* desc = m_pCurrAUDesc;
    m_pCurrAUDesc = nullptr;
    return desc;
}

void CReaderSpecificInfo::IncreaseCurrAUSize(CAUDesc* pAUDesc, uint32_t n)
{
    if (!pAUDesc) {
        HDMuxAssertText("pAUDesc");
        return;
    }
    pAUDesc->IncreaseCurrAUSize(n);
    m_rVobuSequence.IncrementTotalSize(n);
}

void CReaderSpecificInfo::DecreaseCurrAUSize(CAUDesc* pAUDesc, uint32_t n, bool lowerFullSize)
{
    if (!pAUDesc) {
        HDMuxAssertText("pAUDesc");
        return;
    }
    pAUDesc->DecreaseCurrAUSize(n, lowerFullSize);
    m_rVobuSequence.DecrementTotalSize(n);
}

void CReaderSpecificInfo::CopyAUSequence(CAUSequence* target) const
{
    if (target)
        *target = m_rVobuSequence;
}

void CReaderSpecificInfo::AddVobuEndMarkerDescToVobuSequence()
{
    auto* marker = HDMuxAlloc::New<CAuxAUDesc>();
    if (!marker) {
        HDMuxAssertText("pAuxAUDesc");
        throw CStdException(kHDMuxOutOfMemory);
    }
    marker->SetVobuEndMarker(true);
    m_rVobuSequence.AddAUDesc(static_cast<CAUDesc*>(marker));
}

void CReaderSpecificInfo::RemoveVobuEndMarker()
{
    CAUDesc* first = m_rVobuSequence.PeekFirstAUDesc();
    if (!first)
        return;
    const auto* aux = dynamic_cast<const CAuxAUDesc*>(first);
    if (!aux || !aux->IsNullDesc()) {
        HDMuxAssertText("FALSE");
        return;
    }
    delete m_rVobuSequence.GetFirstAUDesc();
}

int32_t CReaderSpecificInfo::SyncWithMainReader(const CReaderSpecificInfo* main)
{
    if (!main)
        return INVALID_PARAMETER_ERR;
    if (main == this)
        return 0;
    m_rStdBuf = main->m_rStdBuf;
    m_dNextPacketTime = main->m_dNextPacketTime;
    m_nNumAUProcessed = main->m_nNumAUProcessed;
    m_rVobuSequence = main->m_rVobuSequence;

    delete m_pCurrAUDesc;
    m_pCurrAUDesc = nullptr;
    if (const CAUDesc* current = main->m_pCurrAUDesc) {
        // A fed unit is taken over by its descriptor part only: this reader replays the main
        // reader's bytes from the angle cache, not from the unit.
        CAUDesc* copy = dynamic_cast<const CAuxAUDesc*>(current) ? HDMuxAlloc::New<CAuxAUDesc>()
                                                                 : HDMuxAlloc::New<CAUDesc>();
        if (!copy) {
            HDMuxAssertText("m_pCurrAUDesc");
            throw CStdException(kHDMuxOutOfMemory);
        }
        static_cast<CAUDesc&>(*copy) = *current;
        m_pCurrAUDesc = copy;
    }

    m_nNextDescIDToRead = main->m_nNextDescIDToRead;
    m_nReadPos = main->m_nReadPos;
    m_dCurrFramePTS = main->m_dCurrFramePTS;
    m_bSequenceEnd = main->m_bSequenceEnd;
    m_dCurrVOBUMaxPTS = main->m_dCurrVOBUMaxPTS;
    CopyAudioPayloadDQ(&main->m_nTotalAudioPayloadSizeDQ);
    m_nTotalAudioPayloadSize = main->m_nTotalAudioPayloadSize;
    return 0;
}

// ---- Audio payload per VOBU ----

uint32_t CReaderSpecificInfo::GetTotalAudioPayloadSizeForVOBU() const
{
    if (m_nTotalAudioPayloadSize)
        return m_nTotalAudioPayloadSize;
    return m_nTotalAudioPayloadSizeDQ.empty() ? 0 : m_nTotalAudioPayloadSizeDQ.front();
}

void CReaderSpecificInfo::LoadTotalAudioPayloadSizeForVOBUAtAngleStart()
{
    if (m_nTotalAudioPayloadSizeDQ.empty()) {
        m_nTotalAudioPayloadSize = 0;
        return;
    }
    m_nTotalAudioPayloadSize += m_nTotalAudioPayloadSizeDQ.front();
    m_nTotalAudioPayloadSizeDQ.pop_front();
}

void CReaderSpecificInfo::DecreaseAudioPayloadSizeForVOBU(uint32_t n)
{
    if (m_nTotalAudioPayloadSize >= n) {
        m_nTotalAudioPayloadSize -= n;
        return;
    }
    if (m_nTotalAudioPayloadSizeDQ.empty()) {
        HDMuxAssertText("m_nTotalAudioPayloadSizeDQ.size()");
        return;
    }
    uint32_t& first = m_nTotalAudioPayloadSizeDQ.front();
    if (first < n) {
        HDMuxAssertText("FALSE");
        first = 0;
    } else {
        first -= n;
    }
    if (first == 0)
        m_nTotalAudioPayloadSizeDQ.pop_front();
}

void CReaderSpecificInfo::CopyAudioPayloadDQ(const std::deque<uint32_t>* totals)
{
    if (!totals) {
        HDMuxAssertText("FALSE");
        return;
    }
    if (totals == &m_nTotalAudioPayloadSizeDQ)
        return;
    m_nTotalAudioPayloadSizeDQ.insert(m_nTotalAudioPayloadSizeDQ.end(), totals->begin(), totals->end());
}

// ---- Reading ----

int32_t CReaderSpecificInfo::ReadFromAsset(DVDAsset* asset, uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    if (!asset || !buffer)
        return READ_FROM_ASSET_ERR;
    uint64_t bytesRead = 0;
    const int32_t result = asset->read(buffer, n, m_nReadPos, &bytesRead);
    bytesRead = std::min<uint64_t>(bytesRead, n);
    got = uint32_t(bytesRead);
    m_nReadPos += bytesRead;
    if (result == 0)
        return 0;
    return got == n ? EOF_ERR : READ_FROM_ASSET_ERR;
}

void CReaderSpecificInfo::UpdatePayloadReadAmount(uint32_t n)
{
    if (!m_pCurrAUDesc)
        HDMuxAssertText("pAUDesc");
    else
        m_pCurrAUDesc->DecreaseCurrAUSize(n, false);
    m_rStdBuf.Add(n);
}

int32_t CReaderSpecificInfo::ReadCurrAU(DVDAsset* asset, uint8_t* buffer, uint32_t n, uint32_t& got)
{
    return ReadCurrAU([&](uint8_t* to, uint32_t k, uint32_t& done) { return ReadFromAsset(asset, to, k, done); },
                      [&](uint32_t k) { UpdatePayloadReadAmount(k); }, buffer, n, got);
}

int32_t CReaderSpecificInfo::ReadCurrAU(const AssetReadFn& read, const DeliveredFn& delivered, uint8_t* buffer,
                                        uint32_t n, uint32_t& got, bool sequenceEndCode)
{
    got = 0;
    CAUDesc* au = m_pCurrAUDesc;
    if (!au)
        return NO_AU_AVAILABLE_ERR;
    if (n == 0)
        return 0;
    if (!buffer)
        return INVALID_PARAMETER_ERR;
    auto deliver = [&](uint32_t k) {
        buffer += k;
        got += k;
        n -= k;
        delivered(k);
    };
    int32_t status = 0;
    while (n > 0) {
        if (au->GetNumSegments()) {
            uint32_t fromSegments = 0;
            status = au->Read(buffer, n, fromSegments);
            if (fromSegments > n) {
                HDMuxAssertText("nRemainingBytesToRead >= nBytesActuallyRead");
                fromSegments = n;
            }
            if (fromSegments)
                deliver(fromSegments);
            if (status == 0 || status == EMPTY_READ_SEGMENT_ERR || status == NO_READ_SEGMENT_EXIST_ERR)
                continue;
            if (status != READ_FROM_ASSET_ERR)
                break;
            CReadSegmentDesc* pSegment = au->PeekNextSegment();
            if (!pSegment || !pSegment->IsSegmentInAssetFile()) {
                HDMuxAssertText("pSegment && pSegment->IsSegmentInAssetFile()");
                break;
            }
            uint32_t fromAsset = 0;
            status = read(buffer, std::min(n, pSegment->GetRemainingSize()), fromAsset);
            pSegment->DecreaseRemainingSize(fromAsset);
            if (pSegment->IsZeroFill() && fromAsset)
                std::memset(buffer, 0, fromAsset);
            if (pSegment->GetRemainingSize() == 0)
                au->RemoveFirstSegment();
            if (fromAsset)
                deliver(fromAsset);
            if ((status != 0 && status != EOF_ERR) || fromAsset == 0)
                break;
            continue;
        }
        const uint32_t size = std::min(n, au->GetCurrSize());
        if (size == 0) {
            status = NO_READ_SEGMENT_EXIST_ERR;
            break;
        }
        uint32_t fromAsset = 0;
        status = read(buffer, size, fromAsset);
        if (sequenceEndCode && fromAsset + 4 == size) {
            // The unit's last four bytes are the sequence end code the source lacks.
            if (n != size)
                HDMuxAssertText("nRemainingBytesToRead == nBytesActuallyRead + 4");
            static constexpr uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
            std::memcpy(buffer + fromAsset, kSequenceEnd, 4);
            fromAsset += 4;
            status = 0;
        }
        if (fromAsset)
            deliver(fromAsset);
        if ((status != 0 && status != EOF_ERR) || fromAsset == 0)
            break;
    }
    if ((status == EMPTY_READ_SEGMENT_ERR || status == NO_READ_SEGMENT_EXIST_ERR) && n == 0)
        status = 0;
    return status;
}
