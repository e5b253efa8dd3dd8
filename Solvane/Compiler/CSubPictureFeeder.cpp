#include "Compiler/CSubPictureFeeder.h"

#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DataObjects/DVDModelAssert.h"
#include "Muxer/DVDMuxer.h"

#include <vector>

CSubPictureFeeder::CSubPictureFeeder(CTarnelMuxer* muxer, const DVDCompileProject* project, DVDOID track,
                                     long selector)
    : CSubPictureClipFeeder(project, track, "CSubPictureFeeder"), mMuxer(muxer)
{
    if (!mMuxer)
        DVDModelAssertText("mMuxer", mSourceName);
    Init(selector);
}

uint32_t CSubPictureFeeder::QueuedUnits()
{
    return mMuxer->QuerySubPicDataFeedQSize();
}

bool CSubPictureFeeder::IsMultiplexing()
{
    return mMuxer->GetStatus() == kModuleStatusRunning;
}

void CSubPictureFeeder::PauseMultiplexerAt(uint64_t time)
{
    mMuxer->PauseAt(time);
}

void CSubPictureFeeder::SetQueueThreshold(uint16_t threshold)
{
    mMuxer->SetSubtitleQThreshold(threshold);
}

int32_t CSubPictureFeeder::GenerateSubpictureUnit(uint64_t prop, uint64_t start, unsigned long frames,
                                                  uint64_t /*nextStart*/, unsigned long k, unsigned long fadeIn,
                                                  unsigned long fadeOut, uint8_t noStop)
{
    if (StreamID(k) == 0)
        return ModelFault("streamID");
    int32_t m = -1;
    DVDOID marker = 0;
    if (const int32_t err = CellMarkerAt(start, m, marker))
        return err;

    const bool ntsc = mProject->isNTSC();
    CSubPicRLEncoder coder(ntsc ? 480 : 576);
    if (const int32_t err = CodePicture(prop, coder))
        return err;

    CSPUnit unit{uint8_t(ntsc ? 1 : 0)};
    bool drop = false;
    const bool forced = mProject->getSubPropForcedDisplay(prop) || mProject->isMarkerButtonHighlight(marker);
    const uint32_t status = AddUnitCommands(unit, coder, mProject->getSubPropColorInfo(prop), uint32_t(frames),
                                            uint32_t(fadeIn), uint32_t(fadeOut), forced, noStop != 0, drop);
    if (drop)
        return 0;
    if (status != 0)
        return int32_t(SPUnit::kSubPicErr);

    if (unit.PreCompile() != 0)
        return int32_t(SPUnit::kSubPicErr);
    std::vector<uint8_t> buffer(unit.Size());
    if (buffer.empty() || unit.FillStruct(buffer.data(), 0) == 0)
        return int32_t(SPUnit::kSubPicErr);

    AUX_DATA_FEED_STRUCT record;
    record.streamNum = uint32_t(k);
    record.time = start;
    record.dataSize = uint32_t(buffer.size());
    record.data = buffer.data();
    record.programNum = uint32_t(m) + mCellNumberOffset + 1;
    return mMuxer->FeedSubPicData(&record);
}
