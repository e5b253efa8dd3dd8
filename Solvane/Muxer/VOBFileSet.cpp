#include "Muxer/VOBFileSet.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/MuxerAssert.h"

#include <cstring>
#include <memory>
#include <string>

CVOBFileSet::CVOBFileSet(CStdFile* first, const char* sourceName) : m_pSourceName(sourceName), m_pFirstFile(first)
{
    m_vecFiles.push_back(first);
}

CVOBFileSet::~CVOBFileSet()
{
    for (size_t i = 1; i < m_vecFiles.size(); ++i)
        delete m_vecFiles[i];
}

int32_t CVOBFileSet::Write(const void* pBuffer, uint32_t length, uint64_t position, bool splitCheck,
                           bool splitAllowed)
{
    MuxerAssertOrThrow(pBuffer, m_pSourceName);
    MuxerAssertOrThrow(m_pFirstFile, m_pSourceName);
    CStdFile* target = m_vecFiles[m_nCurrFileIndex];
    if (splitCheck && position >= m_nNextSplitPos) {
        if (!splitAllowed)
            throw CStdException(VTS_MGR_VOB_1GB_LIMIT_ERR);
        target = CreateNewVOBFile(target->GetPath());
        if (!target)
            throw CStdException(kVOBWriteError);
        m_bFileSplit = true;
        m_nNextSplitPos += kVOBSplitSize;
    }
    if (m_bFileSplit)
        GetValidFileHandle_N_Pos(&target, position);
    uint32_t written = 0;
    // A failed seek would put the bytes anywhere: it is a write error like a short write.
    if (target->Seek(position) != 0 || target->Write(pBuffer, length, &written) != 0 || written != length)
        throw CStdException(kVOBWriteError);
    return 0;
}

CStdFile* CVOBFileSet::CreateNewVOBFile(const char* path)
{
    const size_t length = path ? std::strlen(path) : 0;
    if (length < 5)
        throw CStdException(kVOBPathNoDigit);
    const char digit = path[length - 5];
    if (digit > '8')
        throw CStdException(VTS_MGR_VOB_9GB_LIMIT_ERR);
    if (digit < '0')
        throw CStdException(kVOBPathNoDigit);
    std::string next(path);
    next[length - 5] = char(digit + 1);
    auto file = std::make_unique<CStdFile>(next.c_str(), CStdFile::kModeCreateTruncate);
    if (!file->IsOpen())
        return nullptr;
    m_vecFiles.push_back(file.get());
    ++m_nCurrFileIndex;
    return file.release();
}

void CVOBFileSet::GetValidFileHandle_N_Pos(CStdFile** file, uint64_t& position)
{
    const uint64_t nFileIndex = position / kVOBSplitSize;
    MuxerAssertOrThrow(m_vecFiles.size() > nFileIndex, m_pSourceName);
    *file = m_vecFiles[nFileIndex];
    position -= nFileIndex * kVOBSplitSize;
}

int32_t CVOBFileSet::ReopenAsReadOnly()
{
    if (!m_pFirstFile)
        return INVALID_PTR_ERR;
    return m_pFirstFile->ReopenAsReadOnly();
}
