// What the DVD-Video and the HD DVD builds share to write their layout file: the windowless
// formatter document reached through the main-thread hand-off, the layer-break candidates of the
// title sets' chapter cells, the size check against the disc or the recordable medium, where a
// break position falls among the volume folder's files, and the diagnostic dump of the candidates.
// The two builds differ only in their folder's file names (VolumeFiles) and their table classes.
//
//     BuildLayoutFile::Write(messenger, project, buildFolder, isHD, [&](FormatterDocument& doc) {
//         BuildLayoutFile::AddCandidates(doc, project, vmgLastSector, titleSets, isHD);
//         if (const auto excess = BuildLayoutFile::VolumeExcess(doc, callersDocument)) ...warn
//     });
//
// Included by the builds' layout steps and their tests only: it brings the formatter document in.
#pragma once

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/DVDCompileProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "UDFBridge/UI/FormatterDocument.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace BuildLayoutFile {

constexpr uint32_t kSectorSize = 2048;
// A break position that lies in no file of the folder.
constexpr uint32_t kNotInVolume = 0xC10C0003u;
constexpr uint64_t kNoFile = ~uint64_t(0);

// The files of a built volume folder in the order they lie on the disc: the manager's three, then
// per title set n (1-based) its information file, menu video, title video parts 1, 2, ... up to the
// first missing one, and backup. Formats take n, the part format n and the part number.
struct VolumeFiles {
    const char* manager[3]; // a missing one takes no room
    const char* infoFormat; // must exist
    const char* menuFormat;
    bool menuRequired;      // false: a missing menu video takes no room
    const char* partFormat;
    uint32_t maxParts;
    const char* backupFormat; // must exist
};
extern const VolumeFiles kVideoTSFiles;
extern const VolumeFiles kHVDVDTSFiles;

// A built volume folder: its file names, where it is and how many title sets it holds.
struct Volume {
    const VolumeFiles& files;
    QString folder;
    uint32_t numTitleSets;
};

// The size of folder/name; kNoFile when that is no file.
uint64_t FileSize(const QString& folder, const QString& name);

// Finds the file of the volume that the byte offset lies in: 0 with its name and the offset within
// it; kNotInVolume for an offset in the manager's files or past the last title set, for a missing
// file that must exist (fileName then names it), and without a name output.
uint32_t LocateInVolume(const Volume& volume, long long offset, unsigned long long& fileOffset, QString* fileName);

// Prints 128 bytes of the file from offset as 8 lines of "%04X: ", 16 × "%02X " and the 16 bytes
// as text ("." for what is not printable). 0, or the read failure (nothing printed).
uint32_t PrintFileData(const QString& path, long long offset, FILE* out);

// The dump of the document's candidates: each one that lies in a file of the volume, with the
// bytes there (PrintFileData); the others are left out.
void PrintDump(const FormatterDocument* document, const Volume& volume, FILE* out);

// How much the document's volume exceeds the disc ("%3.1f" megabytes), or nothing when it fits.
// The medium is the build's formatter document's (given) when there is one, else the document's; a
// recordable disc in the given document's recorder counts its free sectors, less the 100 MB pad
// when the medium needs one.
std::optional<QString> VolumeExcess(FormatterDocument& document, FormatterDocument* given);
// The sectors a volume may take: the medium's block count, or on a recordable disc its free sectors,
// less 51200 (100 MB) when the medium needs that pad.
uint32_t VolumeCapacity(uint32_t mediaBlocks, bool recordable, uint32_t freeSectors, bool with100MegPad);
// (blocks - capacity) / 512 megabytes as "%3.1f"; nothing when the blocks fit.
std::optional<QString> ExcessText(uint32_t blocks, uint32_t capacity);

// The layout file of the build in buildFolder: a windowless formatter document opened on the main
// thread (the caller waits), filled from the project with that folder as its input, given to fill,
// and closed, which writes the layout file. A failed write is logged through the messenger
// ("Layout File Not Written"); answers whether the file was written.
bool Write(CDVDCompileMessenger& messenger, const DVDCompileProject& project, const QString& buildFolder, bool isHD,
           const std::function<void(FormatterDocument&)>& fill);

// Adds one layer-break candidate per chapter cell of PGC 1 of every title set with a track (the
// further angles of an angle block give none), the first flagged marker in title-set order as the
// default, each but a title's first with the seamless flags that its boundary switches. Block
// numbers count from the manager's first sector; each title set takes its last sector + 1 blocks.
// TitleSet has `vtsi` (a title-set information pointer, null when missing) and `track` (0: none).
template <class TitleSet>
void AddCandidates(FormatterDocument& document, const DVDCompileProject& project, uint32_t vmgLastSector,
                   const std::vector<TitleSet>& titleSets, bool isHD)
{
    constexpr uint32_t kFirstVobuOffset = 8;
    uint32_t start = vmgLastSector + 1;
    bool defaultFound = false;
    for (size_t i = 0; i < titleSets.size(); ++i) {
        auto* vts = titleSets[i].vtsi;
        TSAssert(vts && "vts");
        if (!vts)
            continue;
        if (const DVDOID track = titleSets[i].track) {
            auto* pgc = vts->TitlePGCs().GetPGCI(0);
            TSAssert(pgc && "pgc");
            const std::vector<DVDOID> markers = project.getTrackCellMarkerArray(track);
            TSAssert(!markers.empty() && "cellArray");
            const QString trackName = project.getTrackName(track);
            const uint32_t titleStart = vts->mVtsiMat.Field32(vts->kTitleVobs);
            const unsigned long long bitBase = static_cast<unsigned long long>(start) * kSectorSize * 8;
            size_t k = 0;
            const uint16_t cells = pgc ? pgc->mCPbit.GetNumCells() : 0;
            for (uint16_t j = 0; j < cells; ++j) {
                const uint8_t* record = pgc->mCPbit.Record(j);
                const uint8_t blockMode = record[0] >> 6;
                // Further cells of an angle block give no entry and use no marker.
                if (blockMode != 0 && blockMode != 1)
                    continue;
                const uint32_t first = uint32_t(record[kFirstVobuOffset]) << 24 |
                                       uint32_t(record[kFirstVobuOffset + 1]) << 16 |
                                       uint32_t(record[kFirstVobuOffset + 2]) << 8 | record[kFirstVobuOffset + 3];
                const uint32_t block = j == 0 ? start : start + titleStart + first;
                const DVDOID marker = k < markers.size() ? markers[k] : 0;
                TSAssert(marker && "cellMarker");
                const QString name = marker ? project.getMarkerName(marker) : QString();
                const bool isDefault = !defaultFound && marker && project.isMarkerLayerBreak(marker);
                if (isDefault)
                    defaultFound = true;
                document.addLayerbreakEntry(int32_t(i), trackName, block, name, isDefault, isHD);
                if (j != 0) {
                    std::vector<unsigned long long> bits;
                    vts->FillSeamBits(uint8_t(j), bits, bitBase);
                    for (const unsigned long long bit : bits)
                        document.addLayerbreakEntryBit(int32_t(i), block, bit);
                }
                ++k;
            }
        }
        start += vts->mVtsiMat.Field32(vts->kLastSectorOfVTS) + 1;
    }
}

} // namespace BuildLayoutFile
