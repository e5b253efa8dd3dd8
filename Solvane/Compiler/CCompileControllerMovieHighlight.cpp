// The highlight record of a cell whose marker shows buttons over the video, handed to the title's
// multiplexer before it starts.
#include "Compiler/CCompileController.h"
#include "Compiler/MovieHighlightInfo.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "Muxer/DVDMuxer.h"

uint32_t CCompileController::InsertMovieHighlightInfo(CDVDMuxer* muxer, unsigned short vts, unsigned short cellIndex)
{
    MovieHighlight::Cell cell;
    bool callsManager = false;
    if (!MovieHighlight::ReadCell(*mProject, mDVDMapper, vts, cellIndex, cell, callsManager))
        return 0;
    PCI_STRUCT pci{};
    if (MovieHighlight::BuildPCI(cell, pci) == MovieHighlight::kTooMany16x9Buttons)
        SendMessageCodeWithArgs(MovieHighlight::kTooMany16x9Buttons, eCompilerWarningMessage,
                                mProject->getTrackName(mDVDMapper.GetTrackIDForVTS(uint8_t(vts))));
    AUX_DATA_FEED_STRUCT feed;
    feed.dataSize = sizeof(PCI_STRUCT);
    feed.data = pci.bytes;
    feed.programNum = uint32_t(cellIndex) + 1;
    if (muxer) {
        try {
            muxer->FeedPCIData(&feed);
        } catch (CStdException&) {
            // The multiplexer has logged the refused record; the cell plays without highlights.
            return 0;
        }
    }
    return callsManager ? 1 : 0;
}
