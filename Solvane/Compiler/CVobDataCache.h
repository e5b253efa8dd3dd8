// The cache of multiplexed title VOBs, kept in "VOB_DATA.LAY" in the VIDEO_TS folder: per title
// set the VOBU table of its title VOB with two fingerprints, the checksum of the title set's track
// and the total size of its title VOB files ("VTS_nn_1.VOB" … "VTS_nn_9.VOB"). A title set whose
// fingerprints still match is not multiplexed again; its VOBU table comes from the cache.
//
// File (big-endian): version 0x00001001, then a chunk 'TSCV' holding the number of entries and one
// chunk 'SCBV' per title set (track checksum, VOB size, the VOBU table's own chunk 'TBOV').
//
// The file comes from outside: one of another version, with a damaged chunk, or cut short is
// ignored as a whole (every title set is then out of date) and the fact is logged; it is never
// half-read. The file is written to a temporary name and renamed into place when complete.
//
// The track checksum is the caller's: the build computes it from the track and passes it in.
#pragma once

#include "Compiler/CVobuTable.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CArchiver;
class DVDCompileProject;

class CVobCheckSum {
public:
    static constexpr uint32_t kArchiveChunkID = 0x53434256; // "SCBV"

    CVobCheckSum();
    virtual ~CVobCheckSum();
    CVobCheckSum(const CVobCheckSum&) = delete;
    CVobCheckSum& operator=(const CVobCheckSum&) = delete;

    uint32_t Save(CArchiver& archiver) const;
    // ARCHIVE_ERROR for another chunk, a damaged table or values the chunk does not hold.
    uint32_t Load(CArchiver& archiver);
    uint32_t SetVobuTable(const CVobuTable& table) { return mVobuTable.CopyFrom(table); }
    // Equal checksum and VOB size.
    bool IsEqual(const CVobCheckSum& other) const
    {
        return mCheckSum == other.mCheckSum && mVobSize == other.mVobSize;
    }

    CVobuTable mVobuTable;
    uint64_t mCheckSum = 0; // 0 for a title set without a track
    uint64_t mVobSize = 0;
};

class CVobCheckSumTable {
public:
    static constexpr uint32_t kArchiveChunkID = 0x54534356; // "TSCV"
    static constexpr uint32_t OBJECT_NOT_FOUND_ERR = 0xC10C0006u;

    CVobCheckSumTable() = default;
    virtual ~CVobCheckSumTable();
    CVobCheckSumTable(const CVobCheckSumTable&) = delete;
    CVobCheckSumTable& operator=(const CVobCheckSumTable&) = delete;

    virtual void EraseContents();
    uint32_t RemoveAt(uint32_t index);
    uint32_t Count() const { return uint32_t(mEntries.size()); }
    CVobCheckSum* At(uint32_t index) const { return index < mEntries.size() ? mEntries[index].get() : nullptr; }
    void Append(std::unique_ptr<CVobCheckSum> entry) { mEntries.push_back(std::move(entry)); }
    void Replace(uint32_t index, std::unique_ptr<CVobCheckSum> entry) { mEntries.at(index) = std::move(entry); }

    uint32_t Save(CArchiver& archiver) const;
    // Every entry or none: on ARCHIVE_ERROR the table is empty.
    uint32_t Load(CArchiver& archiver);

private:
    std::vector<std::unique_ptr<CVobCheckSum>> mEntries; // entry i belongs to title set i
};

class CVobDataCache {
public:
    static constexpr uint32_t kFileVersion = 0x00001001;
    static constexpr uint32_t kNoEntry = 13;
    static constexpr const char* kFileName = "VOB_DATA.LAY";

    // The cache of the project's VIDEO_TS folder; with load it reads the file at once.
    CVobDataCache(DVDCompileProject* project, const QString& videoTSPath, bool load);
    virtual ~CVobDataCache();
    CVobDataCache(const CVobDataCache&) = delete;
    CVobDataCache& operator=(const CVobDataCache&) = delete;

    // The archive's open status, or the table's load status (ARCHIVE_ERROR also for another version).
    uint32_t ReadCacheFile();
    // Writes the whole file anew; the archive's status.
    uint32_t Write();

    // Whether title set `index` has an entry whose checksum and VOB size are the current ones.
    bool IsVOBUpToDate(uint8_t index, uint64_t trackCheckSum);
    // Copies entry index's table; with onlyWhenUpToDate only when it is up to date; kNoEntry when
    // there is no usable entry.
    uint32_t GetVOBTable(uint8_t index, CVobuTable& table, bool onlyWhenUpToDate, uint64_t trackCheckSum);
    // Stores the table with the checksum (0 for a title set without a track) and the VOB size now;
    // kNoEntry when index is more than one past the last entry.
    uint32_t SetVOBTableAndChecksum(uint8_t index, const CVobuTable& table, uint64_t trackCheckSum);
    void SetNumVobs(uint8_t count);
    void Clear() { mTable.EraseContents(); }
    uint32_t GetNumEntries() const { return mTable.Count(); }
    const CVobCheckSum* GetEntry(uint8_t index) const { return mTable.At(index); }

    // The bytes of title set index's title VOB files now.
    uint64_t GetVobFileSize(uint8_t index) const;
    std::string CacheFilePath() const;

private:
    bool HasTracks(uint8_t index) const;
    void LogIgnoredFile(uint32_t status) const;

    DVDCompileProject* mProject;
    CVobCheckSumTable mTable;
    std::string mFolder;
};
