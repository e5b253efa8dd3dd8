#include "Muxer/InputAssetList.h"

#include "Muxer/MuxerAssert.h"

#include <memory>

CInputAssetList::~CInputAssetList()
{
    // The queue of the current program holds angle 0's descriptor (still in its map) and the
    // others' (taken out of theirs): free each descriptor once.
    for (auto& map : m_InputMaps) {
        for (auto& [start, desc] : map)
            delete desc;
        map.clear();
    }
    if (!m_AngleDQForCurrCell.empty()) {
        for (size_t i = 1; i < m_AngleDQForCurrCell.size(); ++i)
            delete m_AngleDQForCurrCell[i];
        // Angle 0's entry went with its map above.
        m_AngleDQForCurrCell.clear();
    }
}

bool CInputAssetList::FileDesc(TRACK_INPUT_DESC* desc)
{
    auto& map = m_InputMaps[desc->trackID];
    return map.emplace(desc->startSCR, desc).second;
}

int32_t CInputAssetList::Add(DVDAsset* asset, uint64_t startSCR, uint64_t nRelStartOffsetSCR, uint64_t endSCR,
                             uint16_t trackID)
{
    if (!(trackID < MAX_NUM_ANGLES)) {
        DVDModelAssertText(m_Names.trackCheck, m_Names.sourceName);
        return EOF_ERR;
    }
    MuxerAssertOrThrow(!nRelStartOffsetSCR, m_Names.sourceName);
    auto desc = std::make_unique<TRACK_INPUT_DESC>();
    desc->trackID = trackID;
    desc->startSCR = startSCR;
    desc->relStartOffsetSCR = nRelStartOffsetSCR;
    desc->endSCR = endSCR;
    desc->pAsset = asset;
    if (FileDesc(desc.get()))
        desc.release();
    return 0;
}

int32_t CInputAssetList::Add(const TRACK_INPUT_DESC* pDesc)
{
    if (!pDesc) {
        DVDModelAssertText("pDesc", m_Names.sourceName);
        return EOF_ERR;
    }
    if (!(pDesc->trackID < MAX_NUM_ANGLES)) {
        DVDModelAssertText(m_Names.descTrackCheck, m_Names.sourceName);
        return EOF_ERR;
    }
    MuxerAssertOrThrow(!pDesc->relStartOffsetSCR, m_Names.sourceName);
    auto desc = std::make_unique<TRACK_INPUT_DESC>(*pDesc);
    if (FileDesc(desc.get()))
        desc.release();
    return 0;
}

void CInputAssetList::UpdateNumAnglesInCurrProgram()
{
    if (m_InputMaps[0].empty())
        return;
    m_AngleDQForCurrCell.push_back(m_InputMaps[0].begin()->second);
    for (uint16_t angle = 1; angle < MAX_NUM_ANGLES; ++angle) {
        auto& map = m_InputMaps[angle];
        if (map.empty())
            break;
        m_AngleDQForCurrCell.push_back(map.begin()->second);
        map.erase(map.begin());
    }
    m_bCurrProgramReady = true;
}

uint16_t CInputAssetList::GetNumAnglesInCurrProgram()
{
    if (!m_bCurrProgramReady) {
        UpdateNumAnglesInCurrProgram();
        if (!m_bCurrProgramReady)
            return 0;
    }
    return uint16_t(m_AngleDQForCurrCell.size());
}

DVDAsset* CInputAssetList::GetCurrVideoInputAsset(uint16_t nTrackID)
{
    if (!m_bCurrProgramReady) {
        UpdateNumAnglesInCurrProgram();
        if (!m_bCurrProgramReady)
            return nullptr;
    }
    if (nTrackID >= m_AngleDQForCurrCell.size())
        return nullptr;
    return m_AngleDQForCurrCell[nTrackID]->pAsset;
}

bool CInputAssetList::IsAngleInProgram(uint16_t nTrackID) const
{
    // Each check that fails is reported, the track's range and then the program's angles.
    const bool inRange = nTrackID < MAX_NUM_ANGLES;
    if (!inRange)
        DVDModelAssertText(m_Names.trackCheck, m_Names.sourceName);
    const bool inProgram = m_AngleDQForCurrCell.size() > nTrackID;
    if (!inProgram)
        DVDModelAssertText("m_AngleDQForCurrCell.size() > nTrackID", m_Names.sourceName);
    return inRange && inProgram;
}

uint64_t CInputAssetList::GetStartSCR(uint16_t nTrackID) const
{
    if (!IsAngleInProgram(nTrackID))
        return ~uint64_t(0);
    const TRACK_INPUT_DESC* desc = m_AngleDQForCurrCell[nTrackID];
    return desc->startSCR + desc->relStartOffsetSCR;
}

const TRACK_INPUT_DESC* CInputAssetList::GetAngleVideoDesc(uint16_t nTrackID) const
{
    if (!IsAngleInProgram(nTrackID))
        return nullptr;
    return m_AngleDQForCurrCell[nTrackID];
}

bool CInputAssetList::IsInputFileReplaced(uint16_t nTrackID) const
{
    return nTrackID < MAX_NUM_ANGLES && m_bInputFileReplaced[nTrackID];
}
