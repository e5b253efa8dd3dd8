#include "DVDUtils/EncodingBridge/MPEGParInfo.h"

#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "Pellador/ResourceFile.h"
#include "Pellador/Vimo.h"
#include "Runtime/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace EncodingBridge {

GlobalMutexLocker::GlobalMutexLocker() { QAVVimoLockGlobalMutex(); }
GlobalMutexLocker::~GlobalMutexLocker() { QAVVimoUnlockGlobalMutex(); }

} // namespace EncodingBridge

using EncodingBridge::GlobalMutexLocker;

namespace {

constexpr double kClock = 27000000.0;
constexpr uint64_t kRecordHeadersSize = GENERALPARAMHEADER_SIZE + VIDEOPARAMHEADER_SIZE; // 1224

uint32_t bigEndianWord(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t pictureCount(uint32_t gopWord) { return gopWord >> 27; }

// Bytes per second over a span of 27 MHz ticks; 0 for an empty span (no division by zero).
uint64_t bitRateOver(uint64_t bytes, uint64_t ticks)
{
    if (ticks == 0)
        return 0;
    return uint64_t(double(bytes) * 8.0 / (double(ticks) / kClock));
}

// The unit shown at display position i (temporal reference i), or null with the caller's message.
_VideoAccessUnitDescriptor* unitInDisplayOrder(_VideoAccessUnitDescriptor* units, uint32_t n, uint32_t i,
                                               const char* message)
{
    for (uint32_t k = 0; k < n; ++k)
        if (uint32_t(units[k].temporalRef) == i)
            return &units[k];
    std::fputs(message, stderr);
    return nullptr;
}

QByteArray encodedName(const QString& path) { return QFile::encodeName(path); }

} // namespace

namespace Par {

uint32_t Pars::AddGOP(const uint8_t* gopWord, const uint8_t* frameWords)
{
    if (!gopWord)
        return 0;
    const uint32_t word = bigEndianWord(gopWord);
    const uint32_t n = pictureCount(word);
    if (n != 0 && !frameWords)
        return 0;
    m_Rec.gopWords.push_back(word);
    for (uint32_t i = 0; i < n; ++i)
        m_Rec.frameWords.push_back(bigEndianWord(frameWords + 4 * i));
    return n;
}

void Pars::CalculateFramesAndGOPCount()
{
    m_FrameCount = m_Rec.frameWords.size();
    m_GOPCount = m_Rec.gopWords.size();
}

uint64_t Pars::CalculateStartPTS()
{
    m_FrameDuration = m_Settings->frameRate > 0 ? uint64_t(kClock / m_Settings->frameRate) : 0;
    m_TopFieldDuration = m_FrameDuration / 2;
    m_BottomFieldDuration = m_FrameDuration - m_TopFieldDuration;
    m_StartPTS = m_NextPTS = 3 * m_FrameDuration;
    m_LastRefFramePTS = 2 * m_FrameDuration;
    return m_StartPTS;
}

bool Pars::IsFirstGOPClosed() const { return !m_Rec.gopWords.empty() && (m_Rec.gopWords.front() & 1); }

int16_t Pars::CreateParInfo(const EncodedFileInfo& info)
{
    CalculateFramesAndGOPCount();
    CalculateStartPTS();
    int16_t status = WriteGeneralHeader(info);
    if (status == 0)
        status = WriteVideoHeader(info);
    if (status == 0)
        status = WriteAccessUnits();
    return status;
}

int16_t Pars::WriteGeneralHeader(const EncodedFileInfo& info)
{
    _GeneralParamHeader header;
    // The asset's record reader accepts only records that carry the video tag.
    header.tag = kParseInfoVideoTag;
    header.version = 31;
    header.recordSize = kRecordHeadersSize + VIDEOACCESSUNITDESCRIPTOR_SIZE * m_FrameCount;
    header.streamSize = info.fileSize;
    std::memcpy(header.filePath, info.path, sizeof(header.filePath));
    header.filePath[sizeof(header.filePath) - 1] = 0;
    header.fileModTime.tv_sec = info.modTime.seconds;
    header.fileModTime.tv_nsec = info.modTime.nanoseconds;
    header.streamSizeCopy = info.fileSize;
    header.assetType = 1;
    header.isComplete = 0;
    uint8_t bytes[GENERALPARAMHEADER_SIZE];
    uint32_t size = sizeof(bytes);
    if (writeGeneralParamHeaderToBuffer(&header, bytes, &size) != GENERALPARAMHEADER_SIZE)
        return -108;
    return m_Writer->writeParInfo(bytes, GENERALPARAMHEADER_SIZE);
}

int32_t Pars::TimeCodeFormat(const EncoderSettings& s)
{
    if (s.frameRate == 60000.0 / 1001.0)
        return s.isDropFrame ? kTimeCode5994Drop : kTimeCode5994;
    if (s.frameRate == 30000.0 / 1001.0)
        return s.isDropFrame ? kTimeCode2997Drop : kTimeCode2997;
    if (s.frameRate == 50.0)
        return kTimeCode50;
    if (s.frameRate == 25.0)
        return kTimeCode25;
    return kTimeCode2997Drop;
}

uint64_t Pars::StartTimeCodeClock(const EncoderSettings& s)
{
    const int32_t format = TimeCodeFormat(s);
    const int64_t hours = (s.startTimeCode >> 24) & 0xFF, minutes = (s.startTimeCode >> 16) & 0xFF,
                  seconds = (s.startTimeCode >> 8) & 0xFF, frames = s.startTimeCode & 0xFF;
    int64_t count = (hours * 3600 + minutes * 60 + seconds) * CTimeCode::NominalRate(format) + frames;
    if (CTimeCode::IsDropFrameFormat(format))
        count = CTimeCode::DropFrames(count);
    return uint64_t(CTimeCode::FramesToClock(count, format));
}

int32_t Pars::DVDSizeFormat(uint32_t width, uint32_t height)
{
    const bool fullHeight = height == 480 || height == 576;
    if (width == 720 && fullHeight)
        return 0;
    if (width == 704 && fullHeight)
        return 1;
    if (width == 352 && fullHeight)
        return 2;
    if (width == 352 && (height == 240 || height == 288))
        return 3;
    if (width == 1280)
        return 4;
    if (width == 1440)
        return 6;
    if (width == 1920)
        return 7;
    return 5;
}

int16_t Pars::WriteVideoHeader(const EncodedFileInfo& info)
{
    const EncoderSettings& s = *m_Settings;
    _VideoParamHeader header;
    header.startPTS = m_StartPTS;
    header.scrLength = DisplayedLength();
    header.endPTS = header.totalPTS = header.totalDTS = header.startPTS + header.scrLength;
    header.SMPTE_StartTime = uint32_t(header.startPTS / 27000000);
    header.SMPTE_EndTime = uint32_t(header.endPTS / 27000000);
    header.numSeqHeaders = header.numGOPHeaders = uint32_t(m_GOPCount);
    header.numSeqEndCode = 1;
    header.concatInfo = 0;
    header.continuousTC = 1;
    _VideoAttributes& a = header.videoAttributes;
    a.type = 2;
    a.tvSystem = s.isNTSC ? 2 : 1;
    a.duration = header.scrLength;
    a.bitRate = bitRateOver(info.fileSize, header.scrLength);
    a.frameWidth = a.originalFrameWidth = int32_t(s.width);
    a.frameHeight = a.originalFrameHeight = int32_t(s.height);
    a.frameRate = a.originalFrameRate = s.frameRate;
    a.dvdSizeFormat = DVDSizeFormat(s.width, s.height);
    a.aspectRatio = s.is4x3 ? 2 : 3;
    a.timeCodeFormat = TimeCodeFormat(s);
    a.startTimeCode = StartTimeCodeClock(s);
    a.encodedFileSize = a.originalFileSize = info.fileSize;
    a.totalFrames = m_FrameCount;
    a.closedGop = IsFirstGOPClosed();
    uint8_t bytes[VIDEOPARAMHEADER_SIZE];
    uint32_t size = sizeof(bytes);
    if (writeVideoParamHeaderToBuffer(&header, bytes, &size) != VIDEOPARAMHEADER_SIZE)
        return -108;
    return m_Writer->writeParInfo(bytes, VIDEOPARAMHEADER_SIZE);
}

uint64_t Pars::DisplayedLength() const
{
    uint64_t fields = 0;
    size_t firstFrame = 0;
    for (const uint32_t w : m_Rec.gopWords) {
        const uint32_t n = pictureCount(w);
        // As WriteAccessUnits reads them: the GOP's field count tells whether each picture's two bits
        // count from 4 (progressive-sequence repeats of 4 or 6 fields).
        const uint64_t extension = ((w >> 20) & 0x7F) > 3 * n ? 4 : 0;
        for (uint32_t k = 0; k < n && firstFrame + k < m_Rec.frameWords.size(); ++k)
            fields += ((m_Rec.frameWords[firstFrame + k] >> 10) & 3) + extension;
        firstFrame += n;
    }
    return (fields / 2) * m_FrameDuration + (fields % 2) * m_TopFieldDuration;
}

int16_t Pars::WriteAccessUnits()
{
    if (m_GOPCount == 0)
        return 0;
    uint64_t gopStart = 0, previousOffset = 0, previousGOPHeader = 0;
    size_t firstFrame = 0;
    std::vector<_VideoAccessUnitDescriptor> units;
    std::vector<uint8_t> buffer;
    for (size_t g = 0; g < m_Rec.gopWords.size(); ++g) {
        const uint32_t w = m_Rec.gopWords[g];
        const uint32_t n = pictureCount(w);
        const bool lastGOP = g + 1 == m_Rec.gopWords.size();
        units.assign(n, _VideoAccessUnitDescriptor{});
        const uint64_t h = (w >> 1) & 0x7FFF;
        uint64_t p = h + 8;
        const uint16_t extension = ((w >> 20) & 0x7F) > 3 * n ? 4 : 0;
        static constexpr uint64_t kSeqHeaderSizes[4] = {0, 12, 76, 140};
        uint64_t gopBytes = 0;
        const uint64_t gopStartPTS = m_NextPTS;
        for (uint32_t k = 0; k < n; ++k) {
            _VideoAccessUnitDescriptor& u = units[k];
            const uint32_t f = m_Rec.frameWords[firstFrame + k];
            const uint64_t a = firstFrame + k;
            const bool lastPicture = lastGOP && k + 1 == n;
            const uint64_t codedSize = f >> 12;
            u.size = codedSize + (lastPicture ? 4 : 0);
            u.repeatField = f & 1;
            u.numberOfFields = uint16_t(((f >> 10) & 3) + extension);
            const uint32_t type = (f >> 3) & 3;
            u.FrameType = type >= 1 && type <= 3 ? int32_t(type) : 0;
            u.temporalRef = int32_t((f >> 5) & 31);
            u.pictureStructure = (f >> 1) & 3;
            u.auID = a;
            u.tempRefZeroID = firstFrame + ((w >> 18) & 3);
            u.offset = k == 0 ? gopStart : gopStart + p;
            u.picHeaderOffset = gopStart + p;
            p += codedSize;
            u.prevOffset = previousOffset;
            previousOffset = u.offset;
            u.userData = lastPicture ? 0x04000000 : 0;
            _GOPInfo& gi = u.gopInfo;
            gi.gopSize = n;
            gi.gopStartPTS = gopStartPTS;
            gi.seqHeaderOffset = gopStart;
            gi.seqHeaderID = gi.gopHeaderID = g + 1;
            gi.seqHeaderSize = kSeqHeaderSizes[(w >> 16) & 3];
            gi.seqHeadersFullSize = h;
            gi.gopHeaderOffset = gopStart + h;
            gi.gopHeaderFirstPicID = firstFrame;
            gi.prevGOPHeaderOffset = previousGOPHeader;
            gi.closed = w & 1;
            gopBytes += codedSize;
        }
        if (lastGOP)
            gopBytes += 4;
        previousGOPHeader = gopStart + h;
        gopStart += p;
        firstFrame += n;
        UpdateGOP_PTS(units.data(), n);
        UpdateGOP(units.data(), n, gopBytes);

        buffer.assign(size_t(n) * VIDEOACCESSUNITDESCRIPTOR_SIZE, 0);
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t size = VIDEOACCESSUNITDESCRIPTOR_SIZE;
            if (writeVideoAUDescriptorToBuffer(&units[k], buffer.data() + size_t(k) * VIDEOACCESSUNITDESCRIPTOR_SIZE,
                                               &size) != VIDEOACCESSUNITDESCRIPTOR_SIZE)
                return -108;
        }
        if (n == 0)
            continue;
        const int16_t status = m_Writer->writeParInfo(buffer.data(), uint32_t(buffer.size()));
        if (status != 0)
            return status;
    }
    return 0;
}

void Pars::UpdateGOP_PTS(_VideoAccessUnitDescriptor* units, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        _VideoAccessUnitDescriptor* u =
            unitInDisplayOrder(units, n, i, "Pars::UpdateGOP_PTS: Can't find next frame in display order.\n");
        if (!u)
            return;
        const uint64_t f = u->numberOfFields;
        uint64_t duration = (f / 2) * m_FrameDuration;
        if (f % 2)
            duration += m_NextFieldNumber % 2 == 0 ? m_TopFieldDuration : m_BottomFieldDuration;
        m_NextFieldNumber += f;
        u->duration = duration;
        u->pts = m_NextPTS;
        u->prevPTS = m_LastPTS;
        m_LastPTS = m_NextPTS;
        m_NextPTS += duration;
    }
}

void Pars::UpdateGOP(_VideoAccessUnitDescriptor* units, uint32_t n, uint64_t gopBytes)
{
    uint64_t r = m_LastRefFramePTS;
    int64_t t = -1;
    for (uint32_t i = 0; i < n; ++i) {
        _VideoAccessUnitDescriptor* u =
            unitInDisplayOrder(units, n, i, "Pars::UpdateGOP: Can't find next frame in display order.\n");
        if (!u)
            return;
        u->gopInfo.gopEndPTS = m_NextPTS;
        u->gopInfo.gopDuration = m_NextPTS - u->gopInfo.gopStartPTS;
        u->gopInfo.gopBitRate = bitRateOver(gopBytes, u->gopInfo.gopDuration);
        if (u->FrameType == 3) {
            u->dts = u->pts;
        } else if (u->temporalRef == t) {
            u->dts = r;
            r += u->duration;
        } else {
            u->dts = m_LastRefFramePTS;
            r = m_LastRefFramePTS + u->duration;
            m_LastRefFramePTS = u->pts;
            t = u->temporalRef;
        }
    }
}

} // namespace Par

// ---- writer ----

MPEGParInfoWriter::MPEGParInfoWriter(const QString& mpegPath, const QString& parPath, bool useResFork,
                                     EncodingBridge::CancelQueue* cancel, std::atomic<uint32_t>* percent)
    : m_MPEGPath(mpegPath), m_UseResFork(useResFork), m_ParPath(parPath), m_CancelQueue(cancel),
      m_PercentComplete(percent)
{
    if (m_UseResFork)
        CheckParsingNecessary();
}

MPEGParInfoWriter::~MPEGParInfoWriter()
{
    if (m_UseResFork) {
        CloseResFork();
        if (!m_ParPath.isEmpty())
            QFile::remove(m_ParPath);
        return;
    }
    if (m_File) {
        std::fflush(m_File);
        ::fsync(fileno(m_File));
        std::fclose(m_File);
        m_File = nullptr;
    }
}

void MPEGParInfoWriter::CheckParsingNecessary()
{
    GlobalMutexLocker lock;
    if (QAVVimoGet1Resource(m_MPEGPath, EncodingBridge::kResTypeParI, nullptr) == 0)
        m_ParsingNecessary = false;
}

void MPEGParInfoWriter::RemoveNoMoreNeededResources()
{
    GlobalMutexLocker lock;
    QAVVimoRemoveResource(m_MPEGPath, EncodingBridge::kResTypeEnSt);
    if (m_UseResFork)
        QAVVimoRemoveResource(m_MPEGPath, EncodingBridge::kResTypeTePI);
}

bool MPEGParInfoWriter::OpenResFork()
{
    GlobalMutexLocker lock;
    if (!QFileInfo::exists(m_MPEGPath))
        return false;
    QAVVimoRemoveResource(m_MPEGPath, EncodingBridge::kResTypeParI);
    // The record is kept in memory and stored as the resource when the writer closes: the side file
    // is rewritten whole on every change, so piecewise writes would cost a rewrite each.
    m_ParResource = QByteArray(qsizetype(m_TotalSize), '\0');
    m_ResOpen = true;
    return true;
}

void MPEGParInfoWriter::CloseResFork()
{
    if (!m_ResOpen)
        return;
    GlobalMutexLocker lock;
    QAVVimoAddResource(m_MPEGPath, EncodingBridge::kResTypeParI, m_ParResource, 0x5A49444F, 0x4D504547);
    m_ParResource.clear();
    m_ResOpen = false;
}

int16_t MPEGParInfoWriter::SetFrameNum(uint32_t frames)
{
    m_FrameNum = frames;
    m_TotalSize = kRecordHeadersSize + uint64_t(VIDEOACCESSUNITDESCRIPTOR_SIZE) * frames;
    RemoveNoMoreNeededResources();
    if (m_UseResFork) {
        if (OpenResFork()) {
            m_IsOpen = true;
            return 1;
        }
        CloseResFork();
        m_UseResFork = false;
    }
    const int16_t status = m_ParPath.isEmpty() ? PrepareParFile() : OpenDataFork();
    if (status == 0)
        m_IsOpen = true;
    return status;
}

int16_t MPEGParInfoWriter::PrepareParFile()
{
    const QFileInfo stream(m_MPEGPath);
    const QString folder = stream.absoluteDir().filePath(QStringLiteral("PAR"));
    if (!QDir().mkpath(folder))
        return -36;
    const QString path = Platform::derivedFilePath(QDir(folder).filePath(stream.fileName()), QStringLiteral(".par"));
    // An existing record is reused: OpenDataFork rewrites it. Only a file made here is taken away
    // again when the record cannot be opened; an older record stays as it was.
    bool created = true;
    int fd = Platform::openRegularFile(encodedName(path), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = Platform::openRegularFile(encodedName(path), O_RDWR, 0666);
    }
    if (fd < 0)
        return errno == ENOSPC ? int16_t(-34) : int16_t(-36);
    ::close(fd);
    m_ParPath = path;
    const int16_t status = OpenDataFork();
    if (status != 0) {
        if (created)
            QFile::remove(path);
        m_ParPath.clear();
    }
    return status;
}

int16_t MPEGParInfoWriter::OpenDataFork()
{
    if (m_ParPath.isEmpty())
        return -50;
    const QByteArray name = encodedName(m_ParPath);
    const int fd = Platform::openRegularFile(name, O_RDWR | O_CREAT, 0666);
    if (fd < 0)
        return -43;
    // Grown to its size first: a file that cannot hold the record keeps what it held.
    const bool sized = ::ftruncate(fd, off_t(m_TotalSize)) == 0 && ::ftruncate(fd, 0) == 0 &&
                       ::ftruncate(fd, off_t(m_TotalSize)) == 0;
    ::close(fd);
    if (!sized)
        return -34;
    if (m_File)
        std::fclose(m_File);
    m_File = Platform::openRegularFileStream(name, "r+");
    return 0;
}

void MPEGParInfoWriter::failDataFork()
{
    m_IsOpen = false;
    if (m_File) {
        std::fclose(m_File);
        m_File = nullptr;
    }
    if (!m_ParPath.isEmpty())
        QFile::remove(m_ParPath);
}

int16_t MPEGParInfoWriter::writeParInfo(const uint8_t* bytes, uint32_t length)
{
    if (!m_IsOpen)
        return -43;
    if (m_CancelQueue && m_CancelQueue->poll()) {
        if (!m_UseResFork)
            failDataFork();
        return -128;
    }
    if (m_UseResFork) {
        if (m_WriteOffset + length > uint64_t(m_ParResource.size()))
            return -43;
        std::memcpy(m_ParResource.data() + m_WriteOffset, bytes, length);
        ++m_WriteCount;
    } else {
        if (!m_File)
            return -43;
        errno = 0;
        if (::fseeko(m_File, off_t(m_WriteOffset), SEEK_SET) != 0 || std::fwrite(bytes, 1, length, m_File) != length) {
            const int error = errno;
            failDataFork();
            return error != 0 ? int16_t(-error) : int16_t(-34);
        }
    }
    m_WriteOffset += length;
    if (m_PercentComplete && m_TotalSize != 0) {
        uint32_t percent = uint32_t(m_WriteOffset * 100 / m_TotalSize);
        m_PercentComplete->store(percent >= 100 ? 99 : percent, std::memory_order_relaxed);
    }
    return 0;
}

int16_t MPEGParInfoWriter::GetEncodedFileInfo(Par::EncodedFileInfo* info)
{
    if (!info)
        return -50;
    struct stat st {};
    const QByteArray name = encodedName(QFileInfo(m_MPEGPath).absoluteFilePath());
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return -108;
    if (size_t(name.size()) >= sizeof(info->path))
        return -108;
    info->fileSize = uint64_t(st.st_size);
    std::memset(info->path, 0, sizeof(info->path));
    std::memcpy(info->path, name.constData(), size_t(name.size()));
    info->modTime.seconds = int32_t(st.st_mtim.tv_sec);
    info->modTime.nanoseconds = int32_t(st.st_mtim.tv_nsec);
    return 0;
}

int16_t MPEGParInfoWriter::UpdateModificationTime()
{
    if (!m_IsOpen || m_UseResFork || !m_File)
        return -43;
    GlobalMutexLocker lock;
    uint8_t bytes[GENERALPARAMHEADER_SIZE];
    if (std::fflush(m_File) != 0 || ::fseeko(m_File, 0, SEEK_SET) != 0 ||
        std::fread(bytes, 1, sizeof(bytes), m_File) != sizeof(bytes))
        return -108;
    _GeneralParamHeader header;
    readGeneralParamHeaderFromBuffer(&header, bytes, sizeof(bytes));
    struct stat st {};
    if (::stat(encodedName(m_MPEGPath).constData(), &st) != 0)
        return -108;
    header.fileModTime.tv_sec = int32_t(st.st_mtim.tv_sec);
    header.fileModTime.tv_nsec = int32_t(st.st_mtim.tv_nsec);
    header.isComplete = 1;
    uint32_t size = sizeof(bytes);
    writeGeneralParamHeaderToBuffer(&header, bytes, &size);
    errno = 0;
    if (::fseeko(m_File, 0, SEEK_SET) != 0 || std::fwrite(bytes, 1, sizeof(bytes), m_File) != sizeof(bytes) ||
        std::fflush(m_File) != 0)
        return errno != 0 ? int16_t(-errno) : int16_t(-34);
    return 0;
}

// ---- reader ----

MPEGParInfoReader::MPEGParInfoReader(const QString& mpegPath, bool useDataFork)
    : m_MPEGPath(mpegPath), m_UseDataFork(useDataFork)
{
    m_IsValid = m_UseDataFork ? OpenDataFork() : OpenResFork();
}

MPEGParInfoReader::~MPEGParInfoReader()
{
    if (m_UseDataFork)
        CloseDataFork();
    else
        CloseResFork();
}

bool MPEGParInfoReader::readAt(uint64_t offset, uint8_t* bytes, uint32_t length)
{
    if (m_UseDataFork) {
        if (m_Fd < 0)
            return false;
        uint32_t done = 0;
        while (done < length) {
            const ssize_t got = ::pread(m_Fd, bytes + done, length - done, off_t(offset + done));
            if (got <= 0) {
                if (got < 0 && errno == EINTR)
                    continue;
                return false;
            }
            done += uint32_t(got);
        }
        return true;
    }
    if (offset + length > uint64_t(m_IndexResource.size()))
        return false;
    std::memcpy(bytes, m_IndexResource.constData() + offset, length);
    return true;
}

bool MPEGParInfoReader::OpenDataFork()
{
    m_Fd = Platform::openRegularFile(encodedName(m_MPEGPath), O_RDONLY);
    if (m_Fd < 0)
        return false;
    struct stat st {};
    if (::fstat(m_Fd, &st) != 0 || st.st_size < 32)
        return false;
    const uint64_t size = uint64_t(st.st_size);
    const uint32_t tail = size <= 131 ? uint32_t(size) : 132;
    uint8_t bytes[132];
    const uint64_t base = size - tail;
    if (!readAt(base, bytes, tail))
        return false;
    for (int64_t i = int64_t(tail) - 4; i >= 0; --i) {
        if (bigEndianWord(bytes + i) != EncodingBridge::kIndexMagic)
            continue;
        const uint64_t x = base + uint64_t(i);
        if (x < 28)
            continue;
        m_IndexEnd = x - 28;
        uint8_t footer[32];
        if (!readAt(m_IndexEnd, footer, 32))
            return false;
        if ((uint32_t(footer[26]) << 8 | footer[27]) != 2)
            return false;
        const uint64_t length = uint64_t(uint32_t(footer[18]) << 24 | uint32_t(footer[19]) << 16 |
                                         uint32_t(footer[22]) << 8 | footer[23]);
        if (length > x + 4)
            return false;
        m_ReadOffset = x + 4 - length + 4;
        // Count the GOPs and frames the index holds.
        uint64_t offset = m_ReadOffset;
        uint8_t word[4];
        while (offset < m_IndexEnd && readAt(offset, word, 4)) {
            const uint32_t n = pictureCount(bigEndianWord(word));
            offset += 4 + 4 * uint64_t(n);
            ++m_GOPCount;
            m_FrameCount += n;
        }
        return true;
    }
    return false;
}

bool MPEGParInfoReader::OpenResFork()
{
    GlobalMutexLocker lock;
    if (QAVVimoGet1Resource(m_MPEGPath, EncodingBridge::kResTypeTePI, &m_IndexResource) != 0 ||
        m_IndexResource.size() < 12)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(m_IndexResource.constData());
    uint32_t header[3];
    std::memcpy(header, p, sizeof(header));
    m_ResourceDataEnd = std::min<uint32_t>(header[0], uint32_t(m_IndexResource.size()));
    m_GOPCount = header[1];
    m_FrameCount = header[2];
    m_ReadOffset = 12;
    return true;
}

void MPEGParInfoReader::CloseDataFork()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

void MPEGParInfoReader::CloseResFork() { m_IndexResource.clear(); }

bool MPEGParInfoReader::GetNextGOP(const uint8_t** gopWord, const uint8_t** frameWords)
{
    auto fail = [&] {
        m_IsValid = false;
        if (gopWord)
            *gopWord = nullptr;
        if (frameWords)
            *frameWords = nullptr;
        return false;
    };
    if (!m_IsValid || !gopWord || !frameWords)
        return fail();
    const uint64_t limit = m_UseDataFork ? m_IndexEnd : m_ResourceDataEnd;
    if (m_ReadOffset + 4 > limit || !readAt(m_ReadOffset, m_GOPBuffer, 4))
        return fail();
    m_ReadOffset += 4;
    const uint32_t n = pictureCount(bigEndianWord(m_GOPBuffer));
    m_FrameBuffer.assign(size_t(n) * 4 + 4, 0);
    if (m_ReadOffset + 4 * uint64_t(n) > limit || (n != 0 && !readAt(m_ReadOffset, m_FrameBuffer.data(), 4 * n)))
        return fail();
    m_ReadOffset += 4 * uint64_t(n);
    *gopWord = m_GOPBuffer;
    *frameWords = m_FrameBuffer.data();
    return true;
}

// ---- the derivation ----

int16_t MPEGParInfoInterface(const QString& mpegPath, const QString& parPath, const Par::EncoderSettings& settings,
                             bool useDataFork, EncodingBridge::CancelQueue* cancel, std::atomic<uint32_t>* percent)
{
    if (mpegPath.isEmpty())
        return -43;
    MPEGParInfoWriter writer(mpegPath, parPath, false, cancel, percent);
    if (!writer.IsParsingNecessary())
        return 0;
    Par::CParInfo info(&settings, &writer);
    uint32_t frames = 0;
    {
        MPEGParInfoReader reader(mpegPath, useDataFork);
        const uint8_t* gop = nullptr;
        const uint8_t* words = nullptr;
        while (reader.GetNextGOP(&gop, &words)) {
            const int16_t status = info.addParseInfoFromEncoder(gop, words);
            if (status != 0)
                return status;
            frames += bigEndianWord(gop) >> 27;
        }
    }
    if (frames == 0)
        return -43;
    writer.SetFrameNum(frames);
    Par::EncodedFileInfo fileInfo;
    int16_t status = writer.GetEncodedFileInfo(&fileInfo);
    if (status != 0)
        return status;
    status = info.createParInfo(fileInfo);
    return status == 0 ? writer.UpdateModificationTime() : status;
}
