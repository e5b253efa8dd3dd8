#include "Compiler/CVobDataCache.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "CoreUtils/ToolSupport/CArchiver.h"

#include <QFile>
#include <cstdio>
#include <new>
#include <sys/stat.h>

namespace {

constexpr uint32_t kArchiveError = CVobuTable::kArchiveError;
// The least an entry takes in the file: its chunk header, two 64-bit values and an empty VOBU
// table (chunk header, count, end time, blocks, format).
constexpr uint64_t kMinEntryBytes = CArchiveChunk::kHeaderSize + 16 + CArchiveChunk::kHeaderSize + 18;

} // namespace

// ---- CVobCheckSum ----

CVobCheckSum::CVobCheckSum() : mVobuTable(kTimeCode2997) {}

CVobCheckSum::~CVobCheckSum() = default;

uint32_t CVobCheckSum::Save(CArchiver& archiver) const
{
    CArchiveChunk chunk(&archiver, kArchiveChunkID);
    archiver << mCheckSum << mVobSize;
    return mVobuTable.Save(archiver);
}

uint32_t CVobCheckSum::Load(CArchiver& archiver)
{
    CArchiveChunk chunk(&archiver, 0);
    if (!chunk.IsValid() || chunk.m_Identifier != kArchiveChunkID ||
        archiver.BytesLeftBefore(chunk.EndPosition()) < 16 + CArchiveChunk::kHeaderSize)
        return kArchiveError;
    archiver >> mCheckSum >> mVobSize;
    if (archiver.GetLastError() != 0)
        return kArchiveError;
    if (const uint32_t status = mVobuTable.Load(archiver); status != 0)
        return status;
    // The table must end inside this entry, or the next entry would be read from the wrong place.
    if (archiver.GetLastError() != 0 || archiver.GetPos() > chunk.EndPosition())
        return kArchiveError;
    return 0;
}

// ---- CVobCheckSumTable ----

CVobCheckSumTable::~CVobCheckSumTable() = default;

void CVobCheckSumTable::EraseContents()
{
    mEntries.clear();
}

uint32_t CVobCheckSumTable::RemoveAt(uint32_t index)
{
    if (index >= mEntries.size())
        return OBJECT_NOT_FOUND_ERR;
    mEntries.erase(mEntries.begin() + index);
    return 0;
}

uint32_t CVobCheckSumTable::Save(CArchiver& archiver) const
{
    CArchiveChunk chunk(&archiver, kArchiveChunkID);
    archiver << uint32_t(mEntries.size());
    for (const auto& entry : mEntries)
        if (const uint32_t status = entry->Save(archiver); status != 0)
            return status;
    return uint32_t(archiver.GetLastError());
}

uint32_t CVobCheckSumTable::Load(CArchiver& archiver)
{
    EraseContents();
    CArchiveChunk chunk(&archiver, 0);
    if (!chunk.IsValid() || chunk.m_Identifier != kArchiveChunkID)
        return kArchiveError;
    uint32_t count = 0;
    archiver >> count;
    if (archiver.GetLastError() != 0 || archiver.BytesLeftBefore(chunk.EndPosition()) < count * kMinEntryBytes)
        return kArchiveError;
    std::vector<std::unique_ptr<CVobCheckSum>> entries;
    try {
        entries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            auto entry = std::make_unique<CVobCheckSum>();
            if (entry->Load(archiver) != 0 || archiver.GetPos() > chunk.EndPosition())
                return kArchiveError;
            entries.push_back(std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        return CVobuTable::kOutOfMemory;
    }
    mEntries = std::move(entries);
    return 0;
}

// ---- CVobDataCache ----

CVobDataCache::CVobDataCache(DVDCompileProject* project, const QString& videoTSPath, bool load)
    : mProject(project), mFolder(QFile::encodeName(videoTSPath).toStdString())
{
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
    if (load)
        ReadCacheFile();
}

CVobDataCache::~CVobDataCache() = default;

std::string CVobDataCache::CacheFilePath() const
{
    return mFolder + "/" + kFileName;
}

void CVobDataCache::LogIgnoredFile(uint32_t status) const
{
    QString text = CDVDCompileMessenger::GetLocString(QStringLiteral("VOBDataCache Ignored"));
    if (text.isEmpty())
        text = QStringLiteral("The build cache %1 cannot be used (error %2); every title set is multiplexed again.");
    const QString line = text.arg(QFile::decodeName(CacheFilePath().c_str()),
                                  QStringLiteral("0x%1").arg(status, 8, 16, QLatin1Char('0')));
    DVDInterThreadMessenger::SendMessageStringWithoutArgsForProject(mProject, line, eDVDLogWarning);
}

uint32_t CVobDataCache::ReadCacheFile()
{
    mTable.EraseContents();
    const std::string path = CacheFilePath();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return CStdFile::kNotOpen; // no cache yet: nothing to say
    CArchiver archiver(path.c_str());
    if (const int32_t status = archiver.OpenRead(); status != 0) {
        LogIgnoredFile(uint32_t(status));
        return uint32_t(status);
    }
    uint32_t status = kArchiveError;
    if (archiver.FileVersion() == kFileVersion)
        status = mTable.Load(archiver);
    if (status != 0) {
        mTable.EraseContents();
        LogIgnoredFile(status);
    }
    return status;
}

uint32_t CVobDataCache::Write()
{
    const std::string path = CacheFilePath();
    const std::string temporary = path + ".tmp";
    uint32_t status = 0;
    {
        CArchiver archiver(temporary.c_str());
        status = uint32_t(archiver.OpenWrite(kFileVersion));
        if (status == 0)
            status = mTable.Save(archiver);
        if (status == 0)
            status = uint32_t(archiver.GetLastError());
        if (status == 0)
            status = uint32_t(archiver.Close());
    }
    if (status == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        status = CStdFile::kWriteError;
    if (status != 0)
        std::remove(temporary.c_str());
    return status;
}

bool CVobDataCache::HasTracks(uint8_t index) const
{
    if (!mProject || index >= mProject->numVideoTitleSets())
        return false;
    return mProject->numVideoTitleSetTracks(mProject->videoTitleSetAtIndex(index)) > 0;
}

uint64_t CVobDataCache::GetVobFileSize(uint8_t index) const
{
    uint64_t total = 0;
    char name[32];
    for (int part = 1; part <= 9; ++part) {
        std::snprintf(name, sizeof name, "/VTS_%02d_%01d.VOB", int(index) + 1, part);
        struct stat info;
        if (::stat((mFolder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += uint64_t(info.st_size);
    }
    return total;
}

bool CVobDataCache::IsVOBUpToDate(uint8_t index, uint64_t trackCheckSum)
{
    const CVobCheckSum* entry = mTable.At(index);
    if (!entry || !HasTracks(index))
        return false;
    return entry->mCheckSum == trackCheckSum && entry->mVobSize == GetVobFileSize(index);
}

uint32_t CVobDataCache::GetVOBTable(uint8_t index, CVobuTable& table, bool onlyWhenUpToDate, uint64_t trackCheckSum)
{
    const CVobCheckSum* entry = mTable.At(index);
    if (!entry || (onlyWhenUpToDate && !IsVOBUpToDate(index, trackCheckSum)))
        return kNoEntry;
    return table.CopyFrom(entry->mVobuTable);
}

uint32_t CVobDataCache::SetVOBTableAndChecksum(uint8_t index, const CVobuTable& table, uint64_t trackCheckSum)
{
    if (index > mTable.Count())
        return kNoEntry;
    auto entry = std::make_unique<CVobCheckSum>();
    if (const uint32_t status = entry->SetVobuTable(table); status != 0)
        return status;
    entry->mCheckSum = HasTracks(index) ? trackCheckSum : 0;
    entry->mVobSize = GetVobFileSize(index);
    if (index == mTable.Count())
        mTable.Append(std::move(entry));
    else
        mTable.Replace(index, std::move(entry));
    return 0;
}

void CVobDataCache::SetNumVobs(uint8_t count)
{
    while (mTable.Count() > count)
        mTable.RemoveAt(mTable.Count() - 1);
}
