// The disc's jacket picture in three sizes as one-picture program streams in "JACKET_P" beside the
// video folder, shared by the DVD-Video and HD DVD build controllers, which lend the engine run: the
// folder made afresh, and for each size of the project's TV system the picture scaled onto the default
// menu background colour, encoded as an MPEG-2 still ("TEMP.VBS", gone afterwards), parsed, and
// multiplexed into its file. A picture that is not finished (a failure or a stop) leaves no file.
//
//   JacketPictures::Host host{project, &messenger, targetDir, [&] { return stopRequested(); }};
//   return JacketPictures::CreateAll(host, [&](DVDVideoAsset& still, CStdFile& out, bool& stopped) {...});
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CDVDCompileMessenger;
class CStdFile;
class DVDCompileProject;
class DVDVideoAsset;

namespace JacketPictures {

constexpr uint32_t COMP_FILE_ERR = 0xC1030005u;
constexpr uint32_t COMP_MENU_STILL_ERR = 0xC103000Eu;
constexpr uint32_t COMP_JACKET_FOLDER = 0x41030030u;
constexpr uint32_t COMP_JACKET_SMALL = 0x41030031u;
constexpr uint32_t COMP_JACKET_MEDIUM = 0x41030032u;
constexpr uint32_t COMP_JACKET_LARGE = 0x41030033u;

struct Size {
    const char* name;
    uint16_t width, height;
    uint32_t message;
};
// The small, medium and large picture of the TV system.
const Size* SizesFor(bool ntsc);

struct Host {
    DVDCompileProject* project = nullptr;
    CDVDCompileMessenger* messenger = nullptr;
    QString targetDir;
    std::function<bool()> stopRequested;
};

// Multiplexes the parsed still into the open file: 0 or the engine's failure; stopped is set when a stop
// request ended the run.
using EngineRun = std::function<uint32_t(const std::shared_ptr<DVDVideoAsset>& still, CStdFile& file, bool& stopped)>;

// Nothing without a jacket picture; COMP_FILE_ERR when the folder cannot be made afresh; the first
// failing picture's status; 0 after a stop between two pictures.
uint32_t CreateAll(const Host& host, const EngineRun& run);
// One picture: 0 (also when stopped), COMP_MENU_STILL_ERR when it cannot be scaled, encoded or parsed,
// COMP_FILE_ERR when its file cannot be made, or the engine's failure.
uint32_t MuxOne(const Host& host, DVDOID picture, const QString& fileName, uint16_t width, uint16_t height,
                const EngineRun& run);

} // namespace JacketPictures
