#include "Compiler/VobuTableChunk.h"

namespace VobuTableChunk {

void WriteHeader(CArchiver& archiver, const Header& header)
{
    archiver << header.count << header.endSCR << header.totalBlocks << header.format;
}

uint32_t ReadHeader(CArchiver& archiver, const CArchiveChunk& chunk, Header& header)
{
    archiver >> header.count >> header.endSCR >> header.totalBlocks >> header.format;
    // The count must fit the chunk: a damaged file must not make us allocate or read past it.
    if (archiver.GetLastError() != 0 ||
        archiver.BytesLeftBefore(chunk.EndPosition()) < uint64_t(header.count) * kEntryBytes ||
        header.format > kLastFormat)
        return kArchiveError;
    return 0;
}

} // namespace VobuTableChunk
