// The one-VOBU still VOB that stands in for a domain with nothing to show (a title set without a
// track, a title set without menus, a disc without manager menus). The tables around it are built
// from the fixed facts below, so the copied file must hold exactly that many blocks.
#pragma once

#include "Compiler/CVobuTable.h"

#include <QString>
#include <cstdint>

namespace DummyVob {

enum E_NavDomain : uint32_t { kVMGMDomain = 0, kVTSMDomain = 1, kVTSTitleDomain = 2 };

constexpr uint32_t kBlockSize = 2048;
constexpr uint32_t kNTSCBlocks = 57, kNTSCFrames = 14;
constexpr uint32_t kPALBlocks = 77, kPALFrames = 15;
constexpr int32_t kFileErr = int32_t(0xC1030005);

inline uint32_t Blocks(bool ntsc) { return ntsc ? kNTSCBlocks : kPALBlocks; }
inline uint32_t Frames(bool ntsc) { return ntsc ? kNTSCFrames : kPALFrames; }

// "VIDEO_TS.VOB", "VTS_nn_0.VOB" or "VTS_nn_1.VOB" (nn = title-set index + 1).
QString FileName(E_NavDomain domain, uint32_t titleSetIndex);
// The resource for the TV system: "still_ntsc.dat" or "still_pal.dat" in the library's resources.
QString ResourcePath(bool ntsc);

// One VOBU at block 0 (VOB 1, cell 1, program 1) with the resource's blocks and frames.
void FillVobuTable(CVobuTable& table, bool ntsc);

// Copies the resource into folder/FileName(...) through a temporary file. A missing resource or one
// whose size is not exactly the stated blocks is kFileErr (no file is left), since the tables would
// otherwise point at sectors that are not there.
int32_t Write(const QString& resource, const QString& folder, E_NavDomain domain, uint32_t titleSetIndex, bool ntsc);

} // namespace DummyVob
