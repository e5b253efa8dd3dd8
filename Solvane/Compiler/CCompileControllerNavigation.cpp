// The DVD-Video build's navigation PGCs.
#include "Compiler/NavigationPGCsImpl.h"

void DVDNavKind::MarkFirstPlay(CPGCI& pgc, bool ntsc)
{
    uint8_t& frames = pgc.mGI.bytes[PGC_GI::kPlaybackTime + 3];
    frames = uint8_t((frames & 0x3F) | (ntsc ? 0xC0 : 0x40));
}

template class TNavigationPGCs<DVDNavKind>;
