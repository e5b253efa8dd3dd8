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
//
// The HD DVD build keeps its title EVOs in the same file with the same chunks
// (HDCompiler/CHDVobDataCache.h): the records, the table and the cache are one implementation over
// either VOBU table, given the file's form (VobCacheForm).
#pragma once

#include "Compiler/CVobuTable.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CArchiver;
class CHDVobuTable;
class DVDCompileProject;

template <class VobuTable>
class TVobCheckSum {
public:
    static constexpr uint32_t kArchiveChunkID = 0x53434256; // "SCBV"

    TVobCheckSum();
    virtual ~TVobCheckSum();
    TVobCheckSum(const TVobCheckSum&) = delete;
    TVobCheckSum& operator=(const TVobCheckSum&) = delete;

    uint32_t Save(CArchiver& archiver) const;
    // ARCHIVE_ERROR for another chunk, a damaged table or values the chunk does not hold.
    uint32_t Load(CArchiver& archiver);
    uint32_t SetVobuTable(const VobuTable& table) { return mVobuTable.CopyFrom(table); }
    // Equal checksum and VOB size.
    bool IsEqual(const TVobCheckSum& other) const
    {
        return mCheckSum == other.mCheckSum && mVobSize == other.mVobSize;
    }

    VobuTable mVobuTable;
    uint64_t mCheckSum = 0; // 0 for a title set without a track
    uint64_t mVobSize = 0;
};

template <class VobuTable>
class TVobCheckSumTable {
public:
    using Record = TVobCheckSum<VobuTable>;
    static constexpr uint32_t kArchiveChunkID = 0x54534356; // "TSCV"
    static constexpr uint32_t OBJECT_NOT_FOUND_ERR = 0xC10C0006u;

    // keepLoadedRecords: a load that meets a damaged record keeps the records before it (else none).
    explicit TVobCheckSumTable(bool keepLoadedRecords = false) : mKeepLoadedRecords(keepLoadedRecords) {}
    virtual ~TVobCheckSumTable();
    TVobCheckSumTable(const TVobCheckSumTable&) = delete;
    TVobCheckSumTable& operator=(const TVobCheckSumTable&) = delete;

    virtual void EraseContents();
    uint32_t RemoveAt(uint32_t index);
    uint32_t Count() const { return uint32_t(mEntries.size()); }
    Record* At(uint32_t index) const { return index < mEntries.size() ? mEntries[index].get() : nullptr; }
    void Append(std::unique_ptr<Record> entry) { mEntries.push_back(std::move(entry)); }
    void Replace(uint32_t index, std::unique_ptr<Record> entry) { mEntries.at(index) = std::move(entry); }

    uint32_t Save(CArchiver& archiver) const;
    // ARCHIVE_ERROR for a damaged table: then the table is empty, or, when it keeps loaded records,
    // holds the records before the first damaged one.
    uint32_t Load(CArchiver& archiver);

private:
    std::vector<std::unique_ptr<Record>> mEntries; // entry i belongs to title set i
    bool mKeepLoadedRecords;
};

using CVobCheckSum = TVobCheckSum<CVobuTable>;
using CVobCheckSumTable = TVobCheckSumTable<CVobuTable>;

// What differs between the DVD-Video and the HD DVD cache files.
struct VobCacheForm {
    uint32_t fileVersion;
    bool keepLoadedRecords;
    // printf form of a title file's name with the title set's number (1-based) and the part.
    const char* partName;
    int lastPart;
    // The parts end at the first missing one (else every existing part of 1 to lastPart counts).
    bool stopAtMissingPart;
};

template <class VobuTable>
class TVobDataCache {
public:
    static constexpr uint32_t kNoEntry = 13;
    static constexpr const char* kFileName = "VOB_DATA.LAY";

    // The cache of the folder; with load it reads the file at once. Without reportDamage a file it
    // cannot use is passed over without a log line (a look that the build's own read follows).
    TVobDataCache(const VobCacheForm& form, DVDCompileProject* project, const QString& folder, bool load,
                  bool reportDamage = true);
    virtual ~TVobDataCache();
    TVobDataCache(const TVobDataCache&) = delete;
    TVobDataCache& operator=(const TVobDataCache&) = delete;

    // The archive's open status, or the table's load status (ARCHIVE_ERROR also for another version).
    uint32_t ReadCacheFile();
    // Writes the whole file anew through a temporary file; the archive's status.
    uint32_t Write();

    // Whether title set `index` has an entry whose checksum and VOB size are the current ones.
    bool IsVOBUpToDate(uint8_t index, uint64_t trackCheckSum);
    // Whether some checksum could make it up to date: an entry of a track with the VOB size now.
    // When none can, the build needs the checksum only to store it after the multiplexing.
    bool CanBeUpToDate(uint8_t index);
    // Copies entry index's table; with onlyWhenUpToDate only when it is up to date; kNoEntry when
    // there is no usable entry.
    uint32_t GetVOBTable(uint8_t index, VobuTable& table, bool onlyWhenUpToDate, uint64_t trackCheckSum);
    // Stores the table with the checksum (0 for a title set without a track) and the VOB size now;
    // kNoEntry when index is more than one past the last entry.
    uint32_t SetVOBTableAndChecksum(uint8_t index, const VobuTable& table, uint64_t trackCheckSum);
    void SetNumVobs(uint8_t count);
    void Clear() { mTable.EraseContents(); }
    uint32_t GetNumEntries() const { return mTable.Count(); }
    const TVobCheckSum<VobuTable>* GetEntry(uint8_t index) const { return mTable.At(index); }

    // The bytes of title set index's title files now.
    uint64_t GetVobFileSize(uint8_t index) const;
    std::string CacheFilePath() const;

protected:
    bool HasTracks(uint8_t index) const;
    void LogIgnoredFile(uint32_t status) const;

    const VobCacheForm& mForm;
    DVDCompileProject* mProject;
    TVobCheckSumTable<VobuTable> mTable;
    std::string mFolder;
    bool mReportDamage = true;
};

extern template class TVobCheckSum<CVobuTable>;
extern template class TVobCheckSumTable<CVobuTable>;
extern template class TVobDataCache<CVobuTable>;

class CVobDataCache : public TVobDataCache<CVobuTable> {
public:
    static constexpr uint32_t kFileVersion = 0x00001001;
    static const VobCacheForm kForm;

    // The cache of the project's VIDEO_TS folder; with load it reads the file at once.
    CVobDataCache(DVDCompileProject* project, const QString& videoTSPath, bool load, bool reportDamage = true)
        : TVobDataCache(kForm, project, videoTSPath, load, reportDamage)
    {
    }
};
