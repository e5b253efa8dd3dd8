#include "Compiler/CVobDataCache.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/DVDInterThreadMessenger.h"
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <new>
#include <sys/stat.h>

namespace {

constexpr uint32_t kArchiveError = CVobuTable::kArchiveError;
// The least an entry takes in the file: its chunk header, two 64-bit values and an empty VOBU
// table (chunk header, count, end time, blocks, format).
constexpr uint64_t kMinEntryBytes = CArchiveChunk::kHeaderSize + 16 + CArchiveChunk::kHeaderSize + 18;

} // namespace

const VobCacheForm CVobDataCache::kForm = {CVobDataCache::kFileVersion, false, "/VTS_%02d_%01d.VOB", 9, false};

// ---- TVobCheckSum ----

template <class VobuTable>
TVobCheckSum<VobuTable>::TVobCheckSum() : mVobuTable(kTimeCode2997)
{
}

template <class VobuTable>
TVobCheckSum<VobuTable>::~TVobCheckSum() = default;

template <class VobuTable>
uint32_t TVobCheckSum<VobuTable>::Save(CArchiver& archiver) const
{
    CArchiveChunk chunk(&archiver, kArchiveChunkID);
    archiver << mCheckSum << mVobSize;
    return mVobuTable.Save(archiver);
}

template <class VobuTable>
uint32_t TVobCheckSum<VobuTable>::Load(CArchiver& archiver)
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

// ---- TVobCheckSumTable ----

template <class VobuTable>
TVobCheckSumTable<VobuTable>::~TVobCheckSumTable() = default;

template <class VobuTable>
void TVobCheckSumTable<VobuTable>::EraseContents()
{
    mEntries.clear();
}

template <class VobuTable>
uint32_t TVobCheckSumTable<VobuTable>::RemoveAt(uint32_t index)
{
    if (index >= mEntries.size())
        return OBJECT_NOT_FOUND_ERR;
    mEntries.erase(mEntries.begin() + index);
    return 0;
}

template <class VobuTable>
uint32_t TVobCheckSumTable<VobuTable>::Save(CArchiver& archiver) const
{
    CArchiveChunk chunk(&archiver, kArchiveChunkID);
    archiver << uint32_t(mEntries.size());
    for (const auto& entry : mEntries)
        if (const uint32_t status = entry->Save(archiver); status != 0)
            return status;
    return uint32_t(archiver.GetLastError());
}

template <class VobuTable>
uint32_t TVobCheckSumTable<VobuTable>::Load(CArchiver& archiver)
{
    EraseContents();
    CArchiveChunk chunk(&archiver, 0);
    if (!chunk.IsValid() || chunk.m_Identifier != kArchiveChunkID)
        return kArchiveError;
    uint32_t count = 0;
    archiver >> count;
    if (archiver.GetLastError() != 0)
        return kArchiveError;
    // No more records than the chunk can hold: a count past that is damage, found before any
    // record is read when nothing loaded is kept, at the record the chunk cannot hold otherwise.
    const uint64_t room = archiver.BytesLeftBefore(chunk.EndPosition()) / kMinEntryBytes;
    if (!mKeepLoadedRecords && room < count)
        return kArchiveError;
    std::vector<std::unique_ptr<Record>> entries;
    uint32_t status = 0;
    try {
        entries.reserve(size_t(std::min<uint64_t>(count, room)));
        for (uint32_t i = 0; i < count; ++i) {
            auto entry = std::make_unique<Record>();
            if (entry->Load(archiver) != 0 || archiver.GetPos() > chunk.EndPosition()) {
                status = kArchiveError;
                break;
            }
            entries.push_back(std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        status = CVobuTable::kOutOfMemory;
    }
    if (status == 0 || mKeepLoadedRecords)
        mEntries = std::move(entries);
    return status;
}

// ---- TVobDataCache ----

template <class VobuTable>
TVobDataCache<VobuTable>::TVobDataCache(const VobCacheForm& form, DVDCompileProject* project, const QString& folder,
                                        bool load, bool reportDamage)
    : mForm(form), mProject(project), mTable(form.keepLoadedRecords), mFolder(QFile::encodeName(folder).toStdString()),
      mReportDamage(reportDamage)
{
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
    if (load)
        ReadCacheFile();
}

template <class VobuTable>
TVobDataCache<VobuTable>::~TVobDataCache() = default;

template <class VobuTable>
std::string TVobDataCache<VobuTable>::CacheFilePath() const
{
    return mFolder + "/" + kFileName;
}

template <class VobuTable>
void TVobDataCache<VobuTable>::LogIgnoredFile(uint32_t status) const
{
    if (!mReportDamage)
        return;
    // A table that kept the records before a damaged one names the last record it keeps.
    const uint32_t kept = mTable.Count();
    QString text = CDVDCompileMessenger::GetLocString(kept ? QStringLiteral("VOBDataCache Partly Used")
                                                           : QStringLiteral("VOBDataCache Ignored"));
    if (text.isEmpty())
        text = kept ? QStringLiteral("The build cache %1 is damaged after record %3 (error %2); the title sets after "
                                     "it are multiplexed again.")
                    : QStringLiteral("The build cache %1 cannot be used (error %2); every title set is multiplexed "
                                     "again.");
    const QString path = QFile::decodeName(CacheFilePath().c_str());
    const QString code = QStringLiteral("0x%1").arg(status, 8, 16, QLatin1Char('0'));
    const QString line = kept ? text.arg(path, code, QString::number(kept)) : text.arg(path, code);
    DVDInterThreadMessenger::SendMessageStringWithoutArgsForProject(mProject, line, eDVDLogWarning);
}

template <class VobuTable>
uint32_t TVobDataCache<VobuTable>::ReadCacheFile()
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
    if (archiver.FileVersion() == mForm.fileVersion)
        status = mTable.Load(archiver);
    if (status != 0) {
        // The records before a damaged one stay when the form keeps them (the table loaded them).
        if (!mForm.keepLoadedRecords || archiver.FileVersion() != mForm.fileVersion)
            mTable.EraseContents();
        LogIgnoredFile(status);
    }
    return status;
}

template <class VobuTable>
uint32_t TVobDataCache<VobuTable>::Write()
{
    const std::string path = CacheFilePath();
    const std::string temporary = path + ".tmp";
    uint32_t status = 0;
    {
        CArchiver archiver(temporary.c_str());
        status = uint32_t(archiver.OpenWrite(mForm.fileVersion));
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

template <class VobuTable>
bool TVobDataCache<VobuTable>::HasTracks(uint8_t index) const
{
    if (!mProject || index >= mProject->numVideoTitleSets())
        return false;
    return mProject->numVideoTitleSetTracks(mProject->videoTitleSetAtIndex(index)) > 0;
}

template <class VobuTable>
uint64_t TVobDataCache<VobuTable>::GetVobFileSize(uint8_t index) const
{
    uint64_t total = 0;
    char name[32];
    for (int part = 1; part <= mForm.lastPart; ++part) {
        std::snprintf(name, sizeof name, mForm.partName, int(index) + 1, part);
        struct stat info;
        if (::stat((mFolder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += uint64_t(info.st_size);
        else if (mForm.stopAtMissingPart)
            break;
    }
    return total;
}

template <class VobuTable>
bool TVobDataCache<VobuTable>::IsVOBUpToDate(uint8_t index, uint64_t trackCheckSum)
{
    const TVobCheckSum<VobuTable>* entry = mTable.At(index);
    if (!entry || !HasTracks(index))
        return false;
    return entry->mCheckSum == trackCheckSum && entry->mVobSize == GetVobFileSize(index);
}

template <class VobuTable>
bool TVobDataCache<VobuTable>::CanBeUpToDate(uint8_t index)
{
    const TVobCheckSum<VobuTable>* entry = mTable.At(index);
    return entry && entry->mCheckSum != 0 && HasTracks(index) && entry->mVobSize == GetVobFileSize(index);
}

template <class VobuTable>
uint32_t TVobDataCache<VobuTable>::GetVOBTable(uint8_t index, VobuTable& table, bool onlyWhenUpToDate,
                                               uint64_t trackCheckSum)
{
    const TVobCheckSum<VobuTable>* entry = mTable.At(index);
    if (!entry || (onlyWhenUpToDate && !IsVOBUpToDate(index, trackCheckSum)))
        return kNoEntry;
    return table.CopyFrom(entry->mVobuTable);
}

template <class VobuTable>
uint32_t TVobDataCache<VobuTable>::SetVOBTableAndChecksum(uint8_t index, const VobuTable& table, uint64_t trackCheckSum)
{
    if (index > mTable.Count())
        return kNoEntry;
    auto entry = std::make_unique<TVobCheckSum<VobuTable>>();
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

template <class VobuTable>
void TVobDataCache<VobuTable>::SetNumVobs(uint8_t count)
{
    while (mTable.Count() > count)
        mTable.RemoveAt(mTable.Count() - 1);
}

template class TVobCheckSum<CVobuTable>;
template class TVobCheckSumTable<CVobuTable>;
template class TVobDataCache<CVobuTable>;
template class TVobCheckSum<CHDVobuTable>;
template class TVobCheckSumTable<CHDVobuTable>;
template class TVobDataCache<CHDVobuTable>;
