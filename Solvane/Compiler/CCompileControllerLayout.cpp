// The build's layout file: after the IFO and BUP files are written, a windowless formatter document
// is filled from the project, given every cell start of every title as a layer-break candidate
// (with the seamless flags to clear when the layers switch there) and closed, which writes the
// layout file into VIDEO_TS. The same step warns when the volume does not fit the disc, and can
// print the candidates with the bytes at each position ("VEZIDumpLayerBreakInfo").
#include "Compiler/CCompileController.h"

#include "Compiler/BuildLayoutFile.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CVtsi.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/FileAccess.h"

#include <QDir>
#include <QFile>

namespace {

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The first bytes of a file; empty when it cannot be read that far.
QByteArray fileHead(const QString& path, qint64 bytes)
{
    QFile f(path);
    if (!Platform::openRegularFileForReading(f))
        return {};
    const QByteArray data = f.read(bytes);
    return data.size() == bytes ? data : QByteArray();
}

// The number of title sets the written VMGI names; 0 when it cannot be read.
uint32_t numTitleSetsIn(const QString& videoTSPath)
{
    const QByteArray vmgi = fileHead(QDir(videoTSPath).filePath(QStringLiteral("VIDEO_TS.IFO")), 0x40);
    if (vmgi.isEmpty())
        return 0;
    return uint32_t(uint8_t(vmgi[0x3E])) << 8 | uint8_t(vmgi[0x3F]);
}

// The built VIDEO_TS folder as the break positions are placed in it.
BuildLayoutFile::Volume videoTSVolume(const QString& videoTSPath)
{
    return {BuildLayoutFile::kVideoTSFiles, videoTSPath, numTitleSetsIn(videoTSPath)};
}

} // namespace

void CCompileController::AddLayerbreakCandidates(FormatterDocument& document, const DVDCompileProject& project,
                                                 uint32_t vmgLastSector, const std::vector<LayoutTitleSet>& titleSets)
{
    BuildLayoutFile::AddCandidates(document, project, vmgLastSector, titleSets, false);
}

void CCompileController::CheckLayoutVolumeFits(FormatterDocument& document)
{
    if (const std::optional<QString> excess = BuildLayoutFile::VolumeExcess(document, mFormatterDoc))
        SendMessageCodeWithArgs(COMP_PROJ_TOO_LARGE_LOG_MSG, eCompilerWarningMessage, *excess);
}

uint32_t CCompileController::WriteLayoutInfoFile(const char*)
{
    SendMessageCode(COMP_WRITING_LAYOUT_INFO_LOG_MSG);

    // The tables as the write step left them on disk.
    const QDir videoTS(mVideoTSPath);
    uint32_t vmgLastSector = 0;
    uint16_t numTitleSets = 0;
    const QByteArray vmgi = fileHead(videoTS.filePath(QStringLiteral("VIDEO_TS.IFO")), 0x40);
    // Without the video manager's information there is no volume to describe.
    if (vmgi.isEmpty())
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(vmgi.constData());
    vmgLastSector = bigEndian32(bytes + 0x0C);
    numTitleSets = uint16_t(bytes[0x3E] << 8 | bytes[0x3F]);
    std::vector<std::unique_ptr<CVtsi>> vtsis;
    std::vector<LayoutTitleSet> titleSets;
    for (uint16_t i = 0; i < numTitleSets; ++i) {
        auto vtsi = std::make_unique<CVtsi>();
        const QString path = videoTS.filePath(QString::asprintf("VTS_%02d_0.IFO", i + 1));
        CStdFile file(path.toUtf8().constData(), CStdFile::kModeRead);
        LayoutTitleSet titleSet;
        const bool read = file.IsOpen() && vtsi->ReadFrom(file) == 0;
        TSAssert(read && "vts");
        if (read) {
            titleSet.vtsi = vtsi.get();
            titleSet.track = mDVDMapper.GetTrackIDForVTS(uint8_t(i));
            vtsis.push_back(std::move(vtsi));
        }
        titleSets.push_back(titleSet);
    }

    BuildLayoutFile::Write(*this, *mProject, mTargetDir, false, [&](FormatterDocument& document) {
        AddLayerbreakCandidates(document, *mProject, vmgLastSector, titleSets);
        if (VEZIUserPreferences().dumpLayerBreakInfo())
            DumpLayerBreakInfo(&document);
        CheckLayoutVolumeFits(document);
    });
    return 0;
}

void CCompileController::DumpLayerBreakInfo(FormatterDocument* document, FILE* out)
{
    BuildLayoutFile::PrintDump(document, videoTSVolume(mVideoTSPath), out);
}
