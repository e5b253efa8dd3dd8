// The numbered output files of one multiplexed program stream: VTS_xx_N.VOB files of a DVD-Video title
// set or HVxxxTyy.EVO files of an HD DVD title set. The engine writes 2048-byte packs at absolute
// output positions; the pool finds the file that holds a position and places that file's write
// pointer there, opens the next numbered file when the engine starts a new one, and, when the caller
// appends to an EVO file whose earlier content was already split, finds the file the append lies in.
//
// Output positions count bytes from the start of the first file of the title set's numbering. One file
// holds multiplier x 2^30 - 176,128 bytes (1,073,565,696 with multiplier 1, the DVD-Video size); the
// HD multiplier comes from the "EVOFileSizeMultiplier" preference.
//
// The pool tracks the output position that follows the last write and the file it lies in, so a write
// that continues where the last one ended needs neither a search nor a seek, in whichever file it is.
// Used by the engine's worker thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

class CStdFile;
class VEZIUserPreferences;

class CVobFilePool {
public:
    static constexpr uint64_t kGiB = uint64_t(1) << 30;
    static constexpr uint64_t kReserve = 176128; // 86 packs
    static constexpr uint64_t kDefaultSplitLimit = 0x3FFD5000;

    static uint64_t FileCapacity(uint16_t multiplier) { return uint64_t(multiplier) * kGiB - kReserve; }

    CVobFilePool() = default;
    virtual ~CVobFilePool();
    CVobFilePool(const CVobFilePool&) = delete;
    CVobFilePool& operator=(const CVobFilePool&) = delete;

    // The preferences the HD multiplier is read from (not owned; null: the application's own).
    void SetPreferences(const VEZIUserPreferences* prefs) { m_pPrefs = prefs; }

    // Takes the caller's file (which the pool neither closes nor frees) as the first file, written from
    // the start position on; or, for an EVO file whose numbering already continues, opens the later
    // file that holds the start position. A null file or an append beyond the existing files leaves
    // the pool empty (logged).
    void Init(CStdFile* file, uint64_t start, bool hd);
    // The file that holds the position with its write pointer there; null with no file. newFile first
    // opens the next numbered file, starting at the position. Throws CStdException
    // INVALID_OUTPUT_FILE_POOL_ERR for a position before the first file, and the codes of
    // CreateNewVOBFile (123 when no file could be made). A failed seek answers null with its code in
    // seekError.
    CStdFile* GetValidFileHandle(uint64_t position, bool newFile, int32_t* seekError = nullptr);
    // Creates (truncating) the file numbered one after the name and appends it with its start; null for
    // no name or when it cannot be created. Throws 123 for a name that cannot be numbered,
    // VTS_MGR_VOB_9GB_LIMIT_ERR after VOB number 9, HD_NUM_VTS_VOB_EXCEED_ERR after EVO number 99.
    CStdFile* CreateNewVOBFile(const char* name, uint64_t start);
    // Whether the file with the name's two-digit number plus one exists.
    static bool IsSplitedVobFileExist(const CStdFile* file);
    // The name the next file is numbered from (the last file made, at first the first file's).
    const char* GetOriginalFileName() const;
    void DeleteAll();

    // The manager counts every byte written.
    void AddToCurrentPosition(uint64_t n) { m_nCurrPos += n; }
    uint64_t GetCurrentPosition() const { return m_nCurrPos; }
    uint64_t GetSplitLimit() const { return m_nSplitLimit; }
    uint16_t GetSizeMultiplier() const { return m_nSizeMultiplier; }
    uint64_t GetFirstFileOffset() const { return m_nFirstFileOffset; }
    uint32_t GetNumFilesMade() const { return m_nFilesMade; }
    size_t GetNumFiles() const { return m_Files.size(); }
    CStdFile* GetFile(size_t i) const { return i < m_Files.size() ? m_Files[i] : nullptr; }
    uint64_t GetStartPosition(size_t i) const { return i < m_Starts.size() ? m_Starts[i] : 0; }

    // The name with the number before its extension increased by one (two digits for a name ending in
    // o or O, else one). Throws as CreateNewVOBFile.
    static std::string NextFileName(const std::string& name);

private:
    bool InitContinuedEVO(CStdFile* file, uint64_t start);
    bool OwnsFile(size_t i) const { return i != 0 || !m_bCallerFile; }

    std::deque<CStdFile*> m_Files;
    std::deque<uint64_t> m_Starts;
    uint64_t m_nCurrPos = 0;
    size_t m_nCurrFile = 0; // the file m_nCurrPos lies in
    uint64_t m_nFirstFileOffset = 0;
    uint64_t m_nSplitLimit = kDefaultSplitLimit;
    uint32_t m_nFilesMade = 0;
    bool m_bCallerFile = false;
    uint16_t m_nSizeMultiplier = 1;
    std::string m_sName;
    const VEZIUserPreferences* m_pPrefs = nullptr;
};
