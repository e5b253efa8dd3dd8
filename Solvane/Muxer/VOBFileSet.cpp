#include "Muxer/VOBFileSet.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/MuxerAssert.h"

#include <algorithm>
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
    bool newFile = false;
    if (splitCheck && position >= m_nNextSplitPos) {
        if (!splitAllowed)
            throw CStdException(VTS_MGR_VOB_1GB_LIMIT_ERR);
        Flush();
        target = CreateNewVOBFile(target->GetPath());
        if (!target)
            throw CStdException(kVOBWriteError);
        m_bFileSplit = true;
        m_nNextSplitPos += kVOBSplitSize;
        newFile = true;
    }
    size_t fileIndex = m_nCurrFileIndex;
    if (m_bFileSplit) {
        GetValidFileHandle_N_Pos(&target, position);
        fileIndex = size_t(std::find(m_vecFiles.begin(), m_vecFiles.end(), target) - m_vecFiles.begin());
    }
    if (!m_bGathering) {
        WriteAt(target, pBuffer, length, position);
        return 0;
    }
    if (newFile || m_nGatherFile == kNoFile) {
        m_nGatherFile = fileIndex;
        m_nGatherPos = position;
    }
    const uint64_t gatheredEnd = m_nGatherPos + m_Gathered.size();
    if (fileIndex == m_nGatherFile) {
        if (position >= m_nGatherPos && position + length <= gatheredEnd) {
            std::memcpy(m_Gathered.data() + (position - m_nGatherPos), pBuffer, length);
            return 0;
        }
        if (position == gatheredEnd) {
            if (m_Gathered.size() + length > kGatherSize)
                Flush();
            if (length <= kGatherSize) {
                const auto* bytes = static_cast<const uint8_t*>(pBuffer);
                m_Gathered.insert(m_Gathered.end(), bytes, bytes + length);
                return 0;
            }
            WriteAt(target, pBuffer, length, position);
            m_nGatherPos += length;
            return 0;
        }
        // Written around the gathered bytes: they go first.
        if (position < gatheredEnd && position + length > m_nGatherPos)
            Flush();
    }
    WriteAt(target, pBuffer, length, position);
    return 0;
}

void CVOBFileSet::WriteAt(CStdFile* file, const void* bytes, uint32_t length, uint64_t position)
{
    uint32_t written = 0;
    // A failed seek would put the bytes anywhere: it is a write error like a short write.
    if (file->Seek(position) != 0 || file->Write(bytes, length, &written) != 0 || written != length)
        throw CStdException(kVOBWriteError);
}

void CVOBFileSet::SetGathering(bool on)
{
    if (!on)
        Flush();
    m_bGathering = on;
    m_nGatherFile = kNoFile;
}

void CVOBFileSet::Flush()
{
    if (m_Gathered.empty())
        return;
    MuxerAssertOrThrow(m_nGatherFile < m_vecFiles.size(), m_pSourceName);
    const uint64_t position = m_nGatherPos;
    const uint32_t length = uint32_t(m_Gathered.size());
    m_nGatherPos += length;
    // Taken out first: a failed write is not tried again at the next flush or by the destructor.
    std::vector<uint8_t> bytes;
    bytes.swap(m_Gathered);
    WriteAt(m_vecFiles[m_nGatherFile], bytes.data(), length, position);
    bytes.clear();
    m_Gathered.swap(bytes); // the buffer is used again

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
    try {
        Flush();
    } catch (const CStdException&) {
        return kVOBWriteError;
    }
    return m_pFirstFile->ReopenAsReadOnly();
}
