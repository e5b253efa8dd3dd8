// The in-memory project's menu pictures, size and audio.
#include "Compiler/DVDCompileProjectInMemory.h"

void DVDCompileProjectInMemory::getMenuSpec(DVDOID menu, int32_t& width, int32_t& height, double& frameRate) const
{
    DVDCompileProject::getMenuSpec(menu, width, height, frameRate);
    const MenuPictureFacts& facts = menuPictures(menu);
    if (facts.width > 0 && facts.height > 0) {
        width = facts.width;
        height = facts.height;
    }
}

DVDOID DVDCompileProjectInMemory::getMenuAudioStream(DVDOID menu, uint32_t) const
{
    const auto it = objects.find(menu);
    if (it == objects.end() || it->second.classID != kMenuClassID || it->second.audioStreams.empty())
        return 0;
    return it->second.audioStreams.front().id;
}
