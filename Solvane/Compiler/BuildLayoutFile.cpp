#include "Compiler/BuildLayoutFile.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Runtime/MainThread.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"

#include <QDir>
#include <QFileInfo>
#include <cctype>
#include <string>

namespace BuildLayoutFile {

const VolumeFiles kVideoTSFiles = {{"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP"},
                                   "VTS_%02u_0.IFO",
                                   "VTS_%02u_0.VOB",
                                   false, // a title set without menus has no menu VOB
                                   "VTS_%02u_%u.VOB",
                                   9,
                                   "VTS_%02u_0.BUP"};
const VolumeFiles kHVDVDTSFiles = {{"HV000I01.IFO", "HV000M02.EVO", "HV000I01.BUP"},
                                   "HV%03uI01.IFO",
                                   "HV%03uM01.EVO",
                                   true, // a title set without menus has the stand-in menu EVO
                                   "HV%03uT%02u.EVO",
                                   98,
                                   "HV%03uI01.BUP"};

uint64_t FileSize(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo(path).isFile())
        return kNoFile;
    CStdFile file(QFile::encodeName(path).constData(), CStdFile::kModeRead);
    return file.IsOpen() ? file.Size() : kNoFile;
}

uint32_t LocateInVolume(const Volume& volume, long long offset, unsigned long long& fileOffset, QString* fileName)
{
    const VolumeFiles& files = volume.files;
    const auto fileSize = [&volume](const QString& name) { return FileSize(volume.folder, name); };
    uint64_t manager = 0;
    for (const char* name : files.manager) {
        const uint64_t size = fileSize(QString::fromLatin1(name));
        if (size != kNoFile)
            manager += size;
    }
    if (offset < 0 || uint64_t(offset) < manager || !fileName)
        return kNotInVolume; // no break inside the manager's files
    uint64_t rest = uint64_t(offset) - manager;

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
    enum class Found { kInside, kPast, kMissing };
    const auto step = [&](const QString& name, bool required) {
        const uint64_t size = fileSize(name);
        if (size == kNoFile) {
            *fileName = name;
            return required ? Found::kMissing : Found::kPast;
        }
        return within(name, size) ? Found::kInside : Found::kPast;
    };
    for (uint32_t n = 1; n <= volume.numTitleSets; ++n) {
        for (const auto& [name, required] : {std::pair{QString::asprintf(files.infoFormat, n), true},
                                             std::pair{QString::asprintf(files.menuFormat, n), files.menuRequired}}) {
            const Found found = step(name, required);
            if (found != Found::kPast)
                return found == Found::kInside ? 0 : kNotInVolume;
        }
        for (uint32_t k = 1; k <= files.maxParts; ++k) {
            const QString part = QString::asprintf(files.partFormat, n, k);
            const uint64_t size = fileSize(part);
            if (size == kNoFile)
                break; // the parts end at the first missing one
            if (within(part, size))
                return 0;
        }
        const Found found = step(QString::asprintf(files.backupFormat, n), true);
        if (found != Found::kPast)
            return found == Found::kInside ? 0 : kNotInVolume;
    }
    return kNotInVolume;
}

uint32_t PrintFileData(const QString& path, long long offset, FILE* out)
{
    CStdFile file(QFile::encodeName(path).constData(), CStdFile::kModeRead);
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

void PrintDump(const FormatterDocument* document, const Volume& volume, FILE* out)
{
    const CLayerbreakArray* candidates = document ? document->record()->layerbreakArray() : nullptr;
    const std::string asterisks(91, '*');
    std::fprintf(out, "\n%s\n", asterisks.c_str());
    std::fprintf(out, "*************************-------Layer Break Dump Start---------****************************\n");
    std::fprintf(out, "%s\n\n", asterisks.c_str());
    for (size_t r = 0; candidates && r < candidates->size(); ++r) {
        const tLayerbreakRecord& record = candidates->GetRecord(r);
        unsigned long long fileOffset = 0;
        QString fileName;
        if (LocateInVolume(volume, (long long)record.block * kSectorSize, fileOffset, &fileName) != 0)
            continue;
        std::fprintf(out, "\nBreak #%d : %s:%s\t File:%s\t ByteOffset:%lld \t BlockOffset:%lld\n", int(r),
                     record.trackName.toUtf8().constData(), record.name.toUtf8().constData(),
                     fileName.toUtf8().constData(), (long long)fileOffset, (long long)(fileOffset / kSectorSize));
        PrintFileData(QDir(volume.folder).filePath(fileName), (long long)fileOffset, out);
    }
    std::fprintf(out, "%s\n", asterisks.c_str());
    std::fprintf(out, "*************************--------Layer Break Dump End----------****************************\n");
    std::fprintf(out, "%s\n\n", asterisks.c_str());
    std::fflush(out);
}

uint32_t VolumeCapacity(uint32_t mediaBlocks, bool recordable, uint32_t freeSectors, bool with100MegPad)
{
    constexpr uint32_t k100MegPad = 51200;
    if (!recordable)
        return mediaBlocks;
    if (!with100MegPad)
        return freeSectors;
    return freeSectors > k100MegPad ? freeSectors - k100MegPad : 0;
}

std::optional<QString> ExcessText(uint32_t blocks, uint32_t capacity)
{
    if (capacity >= blocks)
        return std::nullopt;
    const float excess = float(blocks - capacity) * (1.0f / 512.0f);
    return QString::asprintf("%3.1f", double(excess));
}

std::optional<QString> VolumeExcess(FormatterDocument& document, FormatterDocument* given)
{
    FormatterDocument& media = given ? *given : document;
    const bool recordable = given && given->isDVDRecordableMedia();
    const uint32_t capacity =
        VolumeCapacity(CDVDFormatter::GetBlockSizeForMedia(media.record()->discMedia()), recordable,
                       recordable ? given->getFreeSectorsOnDVDRMedia() : 0,
                       recordable && given->isDVDRecordableMediaWith100MegPad());
    return ExcessText(document.record()->discBlockCount(), capacity);
}

bool Write(CDVDCompileMessenger& messenger, const DVDCompileProject& project, const QString& buildFolder, bool isHD,
           const std::function<void(FormatterDocument&)>& fill)
{
    FormatterProjectInfo info;
    project.getFormatterProjectInfo(info);
    if (info.diskName.isEmpty())
        info.diskName = project.getDiskName();
    // The document measures and writes into the folder this build made.
    info.lastBuildPath = buildFolder;
    info.logProject = &project;
    if (isHD)
        info.dvdStandardVersion = 2;

    bool written = true;
    QString path;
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
            fill(*document);
            path = document->layoutFilePath();
            written = document->close();
        },
        true);
    if (!written)
        messenger.SendMessageString(
            CDVDCompileMessenger::GetLocString(QStringLiteral("Layout File Not Written")),
            Platform::FormatArgList{Platform::FormatArg(QDir::toNativeSeparators(path))});
    return written;
}

} // namespace BuildLayoutFile
