#include "HDDVDMuxer/VobFilePool.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <cctype>
#include <cstdio>

namespace {
bool isEVOName(const std::string& name) { return !name.empty() && (name.back() == 'o' || name.back() == 'O'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The size of the file at the path (opened read-only for the question); false when it cannot be read.
bool fileSize(const std::string& path, uint64_t& size)
{
    CStdFile file(path.c_str(), CStdFile::kModeRead);
    return file.IsOpen() && file.Size(&size) == 0;
}
} // namespace

CVobFilePool::~CVobFilePool() { DeleteAll(); }

void CVobFilePool::DeleteAll()
{
    for (size_t i = 0; i < m_Files.size(); ++i)
        if (OwnsFile(i))
            delete m_Files[i];
    m_Files.clear();
    m_Starts.clear();
    m_nCurrFile = 0;
}

const char* CVobFilePool::GetOriginalFileName() const { return m_Files.empty() ? nullptr : m_sName.c_str(); }

std::string CVobFilePool::NextFileName(const std::string& name)
{
    if (name.size() < 5)
        throw CStdException(kHDMuxBadFileName);
    std::string next = name;
    const size_t ext = name.size() - 4; // the number stands right before the four-character extension
    if (isEVOName(name)) {
        if (ext < 2 || !isDigit(name[ext - 2]) || !isDigit(name[ext - 1]))
            throw CStdException(kHDMuxBadFileName);
        const int number = (name[ext - 2] - '0') * 10 + (name[ext - 1] - '0') + 1;
        if (number > 99)
            throw CStdException(HD_NUM_VTS_VOB_EXCEED_ERR);
        next[ext - 2] = char('0' + number / 10);
        next[ext - 1] = char('0' + number % 10);
        return next;
    }
    const char digit = name[ext - 1];
    if (!isDigit(digit))
        throw CStdException(kHDMuxBadFileName);
    if (digit > '8')
        throw CStdException(VTS_MGR_VOB_9GB_LIMIT_ERR);
    next[ext - 1] = char(digit + 1);
    return next;
}

bool CVobFilePool::IsSplitedVobFileExist(const CStdFile* file)
{
    if (!file)
        return false;
    try {
        const std::string path = file->GetPath();
        if (!isEVOName(path))
            return false;
        return CStdFile::FileExists(NextFileName(path).c_str()) != 0;
    } catch (const CStdException&) {
        return false;
    }
}

void CVobFilePool::Init(CStdFile* file, uint64_t start, bool hd)
{
    if (hd) {
        try {
            const int32_t multiplier =
                m_pPrefs ? m_pPrefs->getEVOFileSizeMultiplier() : VEZIUserPreferences().getEVOFileSizeMultiplier();
            if (multiplier > 0)
                m_nSizeMultiplier = uint16_t(multiplier);
        } catch (...) {
            // The multiplier stays as it was.
        }
    }
    m_nSplitLimit = FileCapacity(m_nSizeMultiplier);
    DeleteAll();
    m_bCallerFile = false;
    if (!file) {
        HDMuxAssertText("pFile");
        return;
    }
    if (isEVOName(file->GetPath()) && IsSplitedVobFileExist(file) && InitContinuedEVO(file, start))
        return;
    file->Seek(start);
    m_Files.push_back(file);
    m_Starts.push_back(start);
    m_nFirstFileOffset = start;
    m_nCurrPos = start;
    m_nCurrFile = 0;
    m_bCallerFile = true;
    m_sName = file->GetPath();
}

// Answers true when it has decided (with the pool set up, or left empty after a logged failure), false
// when the given file itself holds the start position.
bool CVobFilePool::InitContinuedEVO(CStdFile* file, uint64_t start)
{
    uint64_t total = 0;
    if (!fileSize(file->GetPath(), total) && file->Size(&total) != 0)
        return false;
    // An append inside the given file's own bytes is written there.
    if (start < total)
        return false;
    std::string name = file->GetPath();
    const size_t ext = name.size() - 4;
    const int first = (name[ext - 2] - '0') * 10 + (name[ext - 1] - '0');
    if (first > 98) {
        HDMuxAssertText("nFileNum <= 98");
        return true;
    }
    for (int k = first + 1; k <= 99; ++k) {
        name[ext - 2] = char('0' + k / 10);
        name[ext - 1] = char('0' + k % 10);
        uint64_t size = 0;
        if (!CStdFile::FileExists(name.c_str()) || !fileSize(name, size)) {
            HDMuxAssertText("bFileExist");
            continue;
        }
        if (total + size < start) {
            total += size;
            continue;
        }
        auto* found = HDMuxAlloc::New<CStdFile>(name.c_str(), CStdFile::kModeReadWrite);
        if (!found || !found->IsOpen()) {
            delete found;
            HDMuxAssertText("pFile");
            return true;
        }
        m_nSplitLimit = FileCapacity(m_nSizeMultiplier) + total;
        m_nFirstFileOffset = start - total;
        found->Seek(m_nFirstFileOffset);
        m_Files.push_back(found);
        m_Starts.push_back(start);
        m_nCurrPos = start;
        m_nCurrFile = 0;
        m_bCallerFile = false;
        m_sName = name;
        return true;
    }
    HDMuxAssertText("FALSE");
    return true;
}

CStdFile* CVobFilePool::CreateNewVOBFile(const char* name, uint64_t start)
{
    if (!name)
        return nullptr;
    const std::string next = NextFileName(name);
    auto* file = HDMuxAlloc::New<CStdFile>(next.c_str(), CStdFile::kModeCreateTruncate);
    if (!file || !file->IsOpen()) {
        HDMuxAssertText("pNewFile");
        delete file;
        return nullptr;
    }
    m_Files.push_back(file);
    m_Starts.push_back(start);
    ++m_nFilesMade;
    m_sName = next;
    return file;
}

CStdFile* CVobFilePool::GetValidFileHandle(uint64_t position, bool newFile, int32_t* seekError)
{
    if (seekError)
        *seekError = 0;
    if (m_Files.empty())
        return nullptr;
    if (newFile) {
        m_nSplitLimit += FileCapacity(m_nSizeMultiplier);
        if (!CreateNewVOBFile(m_sName.c_str(), position))
            throw CStdException(kHDMuxBadFileName);
    } else if (position == m_nCurrPos && m_nCurrFile < m_Files.size()) {
        // The write continues where the last one ended: the file's pointer is already there.
        return m_Files[m_nCurrFile];
    }
    for (size_t i = m_Files.size(); i-- > 0;) {
        if (m_Starts[i] > position)
            continue;
        const uint64_t offset = position - m_Starts[i] + (i == 0 ? m_nFirstFileOffset : 0);
        if (const int32_t status = m_Files[i]->Seek(offset); status != 0) {
            // Nothing may be written at the old place: the next write searches again.
            m_nCurrFile = m_Files.size();
            if (seekError)
                *seekError = status;
            return nullptr;
        }
        m_nCurrPos = position;
        m_nCurrFile = i;
        return m_Files[i];
    }
    throw CStdException(INVALID_OUTPUT_FILE_POOL_ERR);
}
