// The build's layout file: after the IFO and BUP files are written, a windowless formatter document
// is filled from the project, given every cell start of every title as a layer-break candidate
// (with the seamless flags to clear when the layers switch there) and closed, which writes the
// layout file into VIDEO_TS. The same step warns when the volume does not fit the disc, and can
// print the candidates with the bytes at each position ("VEZIDumpLayerBreakInfo").
#include "Compiler/CCompileController.h"

#include "Compiler/CPGCI.h"
#include "Compiler/CVtsi.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"

#include <QDir>
#include <QFileInfo>
#include <cctype>
#include <string>

namespace {

constexpr uint32_t kSectorSize = 2048;
constexpr uint32_t kCellRecordSize = 24;

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The first bytes of a file; empty when it cannot be read that far.
QByteArray fileHead(const QString& path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.read(bytes);
    return data.size() == bytes ? data : QByteArray();
}

const std::string kAsterisks(91, '*');

// The number of title sets the written VMGI names; 0 when it cannot be read.
uint32_t numTitleSetsIn(const QString& videoTSPath)
{
    const QByteArray vmgi = fileHead(QDir(videoTSPath).filePath(QStringLiteral("VIDEO_TS.IFO")), 0x40);
    if (vmgi.isEmpty())
        return 0;
    return uint32_t(uint8_t(vmgi[0x3E])) << 8 | uint8_t(vmgi[0x3F]);
}

} // namespace

void CCompileController::AddLayerbreakCandidates(FormatterDocument& document, const DVDCompileProject& project,
                                                 uint32_t vmgLastSector, const std::vector<LayoutTitleSet>& titleSets)
{
    uint32_t start = vmgLastSector + 1;
    bool defaultMade = false;
    for (size_t i = 0; i < titleSets.size(); ++i) {
        CVtsi* vts = titleSets[i].vtsi;
        TSAssert(vts && "vts");
        if (!vts)
            continue;
        const DVDOID track = titleSets[i].track;
        if (track) {
            CPGCI* pgc = vts->TitlePGCs().GetPGCI(0);
            TSAssert(pgc && "pgc");
            const std::vector<DVDOID> markers = project.getTrackCellMarkerArray(track);
            TSAssert(!markers.empty() && "cellArray");
            const QString trackName = project.getTrackName(track);
            const uint32_t vobs = vts->mVtsiMat.Field32(CVtsiMat::kVTSVobs);
            size_t m = 0;
            const uint16_t cells = pgc ? pgc->mCPbit.GetNumCells() : 0;
            for (uint16_t c = 0; c < cells; ++c) {
                const uint8_t* record = pgc->mCPbit.Record(c);
                const uint8_t blockMode = record[0] >> 6;
                // Further cells of an angle block give no entry and use no marker.
                if (blockMode != 0 && blockMode != 1)
                    continue;
                const uint32_t block = c == 0 ? start : start + vobs + bigEndian32(record + 8);
                TSAssert(m < markers.size() && "cellMarker");
                const DVDOID marker = m < markers.size() ? markers[m] : 0;
                const QString name = marker ? project.getMarkerName(marker) : QString();
                const bool isDefault = !defaultMade && marker && project.isMarkerLayerBreak(marker);
                if (isDefault)
                    defaultMade = true;
                document.addLayerbreakEntry(int32_t(i), trackName, block, name, isDefault, false);
                if (c != 0) {
                    std::vector<unsigned long long> bits;
                    vts->FillSeamBits(uint8_t(c), bits, static_cast<unsigned long long>(start) * kSectorSize * 8);
                    for (const unsigned long long bit : bits)
                        document.addLayerbreakEntryBit(int32_t(i), block, bit);
                }
                ++m;
            }
        }
        start += vts->mVtsiMat.Field32(CVtsiMat::kLastSectorOfVTS) + 1;
    }
}

void CCompileController::CheckLayoutVolumeFits(FormatterDocument& document)
{
    const uint32_t blocks = document.record()->discBlockCount();
    FormatterDocument& media = mFormatterDoc ? *mFormatterDoc : document;
    uint32_t capacity = CDVDFormatter::GetBlockSizeForMedia(media.record()->discMedia());
    if (mFormatterDoc && mFormatterDoc->isDVDRecordableMedia()) {
        capacity = mFormatterDoc->getFreeSectorsOnDVDRMedia();
        if (mFormatterDoc->isDVDRecordableMediaWith100MegPad())
            capacity = capacity > 51200 ? capacity - 51200 : 0;
    }
    if (capacity < blocks) {
        const float excess = float(blocks - capacity) * (1.0f / 512.0f);
        SendMessageCodeWithArgs(COMP_PROJ_TOO_LARGE_LOG_MSG, eCompilerWarningMessage,
                                QString::asprintf("%3.1f", double(excess)));
    }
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

    FormatterProjectInfo info;
    mProject->getFormatterProjectInfo(info);
    if (info.diskName.isEmpty())
        info.diskName = mProject->getDiskName();
    // The document measures and writes into the folder this build made.
    info.lastBuildPath = mTargetDir;
    info.logProject = mProject;

    bool written = true;
    QString layoutPath;
    // The formatter document belongs to the main thread.
    Platform::performOnMainThread(
        [&] {
            FormatterDocumentRegistry& registry = FormatterDocumentRegistry::shared();
            const bool createUI = registry.shouldCreateUI();
            registry.setShouldCreateUI(false);
            FormatterDocument* document =
                registry.openUntitledDocumentOfType(QLatin1String(FormatterDocument::kDocumentType), false);
            registry.setShouldCreateUI(createUI);
            if (!document)
                return;
            document->setWithUI(false);
            document->setFromProject(info);
            AddLayerbreakCandidates(*document, *mProject, vmgLastSector, titleSets);
            if (VEZIUserPreferences().dumpLayerBreakInfo())
                DumpLayerBreakInfo(document);
            CheckLayoutVolumeFits(*document);
            layoutPath = document->layoutFilePath();
            written = document->close();
        },
        true);
    if (!written)
        SendMessageString(
            GetLocString(QStringLiteral("Layout File Not Written")),
            Platform::FormatArgList{Platform::FormatArg(QDir::toNativeSeparators(layoutPath))});
    return 0;
}

uint64_t CCompileController::GetVideoTSFileSize(const QString& name)
{
    const QString path = QDir(mVideoTSPath).filePath(name);
    if (!QFileInfo(path).isFile())
        return ~uint64_t(0);
    CStdFile file(path.toUtf8().constData(), CStdFile::kModeRead);
    return file.IsOpen() ? file.Size() : ~uint64_t(0);
}

uint32_t CCompileController::GetBreakFileLoaction(long long offset, unsigned long long& fileOffset, QString* fileName)
{
    uint64_t vmg = 0;
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP"}) {
        const uint64_t size = GetVideoTSFileSize(QString::fromLatin1(name));
        // A missing menu VOB takes no room.
        if (size != ~uint64_t(0))
            vmg += size;
    }
    if (offset < 0 || uint64_t(offset) < vmg || !fileName)
        return GENERAL_ERR; // no break inside the VMG files
    uint64_t rest = uint64_t(offset) - vmg;

    // Answers true when rest lies in the named file; moves past it otherwise.
    const auto within = [&](const QString& name, uint64_t size) {
        *fileName = name;
        if (rest < size) {
            fileOffset = rest;
            return true;
        }
        rest -= size;
        return false;
    };
    const uint32_t titleSets = numTitleSetsIn(mVideoTSPath);
    for (uint32_t n = 1; n <= titleSets; ++n) {
        const QString ifo = QString::asprintf("VTS_%02u_0.IFO", n);
        const uint64_t ifoSize = GetVideoTSFileSize(ifo);
        if (ifoSize == ~uint64_t(0)) {
            *fileName = ifo;
            return GENERAL_ERR;
        }
        if (within(ifo, ifoSize))
            return 0;
        for (uint32_t k = 0; k <= 9; ++k) {
            const QString vob = QString::asprintf("VTS_%02u_%u.VOB", n, k);
            const uint64_t size = GetVideoTSFileSize(vob);
            // A title set without menus may have no menu VOB (0); the title VOBs still follow.
            if (size == ~uint64_t(0)) {
                if (k == 0)
                    continue;
                break;
            }
            if (within(vob, size))
                return 0;
        }
        const QString bup = QString::asprintf("VTS_%02u_0.BUP", n);
        const uint64_t bupSize = GetVideoTSFileSize(bup);
        if (bupSize == ~uint64_t(0)) {
            *fileName = bup;
            return GENERAL_ERR;
        }
        if (within(bup, bupSize))
            return 0;
    }
    return GENERAL_ERR;
}

uint32_t CCompileController::DumpLayerBreakFileData(const QString& name, long long offset, FILE* out)
{
    CStdFile file(QDir(mVideoTSPath).filePath(name).toUtf8().constData(), CStdFile::kModeRead);
    if (!file.IsOpen())
        return CStdFile::kOpenError;
    if (offset < 0 || file.Seek(uint64_t(offset)) != 0)
        return CStdFile::kReadError;
    uint8_t bytes[128];
    uint32_t got = 0;
    const int32_t status = file.Read(bytes, sizeof bytes, &got);
    if (status != 0)
        return uint32_t(status);
    if (got < sizeof bytes)
        return CStdFile::kReadError;
    for (int line = 0; line < 8; ++line) {
        std::fprintf(out, "%04X: ", line * 16);
        for (int i = 0; i < 16; ++i)
            std::fprintf(out, "%02X ", bytes[line * 16 + i]);
        for (int i = 0; i < 16; ++i) {
            const unsigned char ch = bytes[line * 16 + i];
            std::fputc(std::isprint(ch) ? ch : '.', out);
        }
        std::fputc('\n', out);
    }
    return 0;
}

void CCompileController::DumpLayerBreakInfo(FormatterDocument* document, FILE* out)
{
    std::fprintf(out, "\n%s\n", kAsterisks.c_str());
    std::fprintf(out, "*************************-------Layer Break Dump Start---------****************************\n");
    std::fprintf(out, "%s\n\n", kAsterisks.c_str());
    const CLayerbreakArray* candidates = document ? document->record()->layerbreakArray() : nullptr;
    for (size_t r = 0; candidates && r < candidates->size(); ++r) {
        const tLayerbreakRecord& record = candidates->GetRecord(r);
        unsigned long long fileOffset = 0;
        QString fileName;
        if (GetBreakFileLoaction((long long)record.block * kSectorSize, fileOffset, &fileName) != 0)
            continue;
        std::fprintf(out, "\nBreak #%d : %s:%s\t File:%s\t ByteOffset:%lld \t BlockOffset:%lld\n", int(r),
                     record.trackName.toUtf8().constData(), record.name.toUtf8().constData(),
                     fileName.toUtf8().constData(), (long long)fileOffset, (long long)(fileOffset / kSectorSize));
        DumpLayerBreakFileData(fileName, (long long)fileOffset, out);
    }
    std::fprintf(out, "%s\n", kAsterisks.c_str());
    std::fprintf(out, "*************************--------Layer Break Dump End----------****************************\n");
    std::fprintf(out, "%s\n\n", kAsterisks.c_str());
    std::fflush(out);
}
