// The highlight record of a cell whose marker shows buttons over the video, handed with an empty PCI
// and GCI record to the title set's multiplexer engine before it starts.
#include "HDCompiler/CHDCompileController.h"

#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/HDMovieHighlightInfo.h"
#include "Compiler/MovieButtonCommand.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDMuxer/HDAuxDataFeed.h"

#include <vector>

uint32_t CHDCompileController::ConvertToHDColorSet(const uint8_t* colorSet, uint8_t* hdColorSet)
{
    HDMovieHighlight::ConvertColorSet(colorSet, hdColorSet);
    return 1;
}

uint32_t CHDCompileController::InsertMovieHighlightInfo(CHDDVDMuxer* muxer, uint16_t vts, uint16_t cellIndex,
                                                        uint8_t& usesVMGMJump)
{
    usesVMGMJump = 0;
    MovieHighlight::Cell cell;
    bool callsManager = false;
    if (!MovieHighlight::ReadCell(*mProject, mMapper, vts, cellIndex, cell, callsManager,
                                  &MovieHighlight::MovieButtonCommand<CHDPGCI>))
        return 0;
    // One working area: the PCI and GCI records empty, the highlight record filled.
    std::vector<uint8_t> area(HDMovieHighlight::kPCISize + HDMovieHighlight::kGCISize + HDMovieHighlight::kHLISize);
    uint8_t* pci = area.data();
    uint8_t* gci = pci + HDMovieHighlight::kPCISize;
    uint8_t* hli = gci + HDMovieHighlight::kGCISize;
    if (const uint32_t status = HDMovieHighlight::BuildHLI(cell, hli))
        return status;
    usesVMGMJump = callsManager ? 1 : 0;
    if (!muxer)
        return 0;
    const auto feed = [&](uint8_t* data, size_t size, int32_t (CHDDVDMuxer::*take)(HDAUX_DATA_FEED_STRUCT*)) {
        HDAUX_DATA_FEED_STRUCT record;
        record.startPTS = cell.markerPos;
        record.dataSize = uint32_t(size);
        record.dataPtr = data;
        record.cellID = uint32_t(cellIndex) + 1;
        (muxer->*take)(&record);
    };
    feed(pci, HDMovieHighlight::kPCISize, &CHDDVDMuxer::FeedPCIData);
    feed(gci, HDMovieHighlight::kGCISize, &CHDDVDMuxer::FeedGCIData);
    feed(hli, HDMovieHighlight::kHLISize, &CHDDVDMuxer::FeedHLIData);
    return 0;
}
