#include "AudioFileSourceFilters.h"

#include "DVDUtils/MediaPipeline/M2VFileSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "Media/AC3FrameDecoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

static MPLFilterRegistration<AC3FileSourceFilter> myAC3FileSourceRegistration("AC3FileSourceFilter");
static MPLFilterRegistration<AIFFFileSourceFilter> myAIFFFileSourceRegistration("AIFFFileSourceFilter");
static MPLFilterRegistration<PCMFileSourceFilter> myPCMFileSourceRegistration("PCMFileSourceFilter");

namespace {

constexpr uint32_t kOpenForReading = 0x15;
constexpr uint32_t kChunkFrames = 1024;
constexpr uint32_t kAC3HeadBytes = 20;

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void swapWords(uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i + 1 < size; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

uint64_t filePosition(const MPLFile& file)
{
    uint64_t position = 0;
    file.GetFilePosition(position);
    return position;
}

const char* ac3InfoMessage(Platform::AC3FrameInfo::Status status)
{
    switch (status) {
    case Platform::AC3FrameInfo::NoSyncWord: return "AC3FileSourceOutputPin: Sync word not found";
    case Platform::AC3FrameInfo::BadSampleRate: return "AC3FileSourceOutputPin: Invalid sample rate";
    case Platform::AC3FrameInfo::BadDataRate: return "AC3FileSourceOutputPin: Invalid data rate";
    case Platform::AC3FrameInfo::UnsupportedBitstream: return "AC3FileSourceOutputPin: Unsupported bitstream id";
    default: return "AC3FileSourceOutputPin: Unknown failure in AC-3 frame info";
    }
}

} // namespace

// ---- shared pin

MPLAudioFileSourcePin::~MPLAudioFileSourcePin()
{
    close();
    delete m_allocator;
}

int MPLAudioFileSourcePin::setFileName(const std::string& name)
{
    std::unique_ptr<MPLFile> file(MPLFile::NewFile(name.c_str()));
    if (const int result = file->Open(name.c_str(), kOpenForReading))
        return result;
    m_file = std::move(file);
    m_fileName = name;
    return 0;
}

int MPLAudioFileSourcePin::connectWithPool(MPLiInputPin* input, const MPLParams& format, uint32_t bufferSize,
                                           uint32_t align)
{
    if (bufferSize == 0)
        return -1;
    m_format = format;
    if (const int result = MPLOutputPin::connect(input))
        return result;
    return MPLConnectWithAllocator(*this, input, m_allocator, 16, bufferSize, align);
}

int MPLAudioFileSourcePin::activate()
{
    if (!m_file)
        return -1;
    if (const int result = MPLStartSourceWorker(*this, m_allocator))
        return result;
    callWorker(kRequestStop);
    return callWorker(kRequestStream);
}

int MPLAudioFileSourcePin::deactivate() { return MPLStopSourceWorker(*this, m_allocator, kRequestExit); }

int MPLAudioFileSourcePin::threadProc()
{
    return serveRequests(kRequestExit, kRequestStream, [this] { process(); });
}

uint32_t MPLAudioFileSourcePin::readInto(MPLiMediaSample* sample, uint32_t size)
{
    sample->lockData();
    uint8_t* base = sample->getBaseAddress();
    uint32_t count = 0;
    if (m_file->Read(base, size, count) != 0)
        count = 0;
    if (count < size)
        std::memset(base + count, 0, size - count);
    sample->setLength(size);
    sample->unlockData();
    return count;
}

bool MPLAudioFileSourcePin::streamChunks(uint32_t size, const ChunkStamp& stamp)
{
    MPLiInputPin* peer = connectedTo();
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            return false;
        MPLiMediaSample* sample = nullptr;
        if (m_allocator->getMediaSample(sample, size) != 0)
            return false;
        const uint64_t offset = filePosition(*m_file);
        const uint32_t count = readInto(sample, size);
        if (count == 0) {
            m_allocator->releaseMediaSample(sample);
            return true;
        }
        stamp(sample, count, offset);
        if (peer->receive(sample) != 0) {
            m_allocator->releaseMediaSample(sample);
            return false;
        }
    }
}

void MPLAudioFileSourcePin::report(const char* what, uint64_t offset) const
{
    std::fprintf(stderr, "%s (%s, offset %llu)\n", what, m_fileName.c_str(), static_cast<unsigned long long>(offset));
}

// ---- AIFF

double AIFFFileSourceOutputPin::extendedToDouble(const uint8_t bytes[10])
{
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = mantissa << 8 | bytes[i];
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    if (exponent == 0x7FFF)
        return HUGE_VAL;
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (bytes[0] & 0x80) ? -value : value;
}

int AIFFFileSourceOutputPin::setFileName(const std::string& name)
{
    if (const int result = MPLAudioFileSourcePin::setFileName(name))
        return result;
    if (parseHeader() != 0) {
        m_file.reset();
        return -1;
    }
    return 0;
}

int AIFFFileSourceOutputPin::parseHeader()
{
    auto readExactly = [this](uint8_t* to, uint32_t size) {
        uint32_t count = 0;
        return m_file->Read(to, size, count) == 0 && count == size;
    };
    auto refuse = [this](const char* why) {
        report(why, filePosition(*m_file));
        return -1;
    };
    uint8_t head[12];
    if (!readExactly(head, 12) || std::memcmp(head, "FORM", 4) != 0 || std::memcmp(head + 8, "AIFF", 4) != 0)
        return refuse("AIFFFileSourceOutputPin: not an AIFF file");
    uint8_t chunk[8];
    if (!readExactly(chunk, 8) || std::memcmp(chunk, "COMM", 4) != 0)
        return refuse("AIFFFileSourceOutputPin: COMM chunk missing after the form type");
    const uint32_t commSize = bigEndian32(chunk + 4);
    uint8_t comm[18];
    if (commSize < 18 || !readExactly(comm, 18))
        return refuse("AIFFFileSourceOutputPin: COMM chunk too short");
    m_channels = uint32_t(comm[0]) << 8 | comm[1];
    m_frames = bigEndian32(comm + 2);
    m_bitsPerSample = uint32_t(comm[6]) << 8 | comm[7];
    m_sampleRate = extendedToDouble(comm + 8);
    // Chunks are padded to an even size.
    const uint64_t commRest = uint64_t(commSize - 18) + (commSize & 1);
    if (commRest && m_file->SetFilePosition(static_cast<int64_t>(commRest), MPLFile::kOriginCurrent) != 0)
        return refuse("AIFFFileSourceOutputPin: COMM chunk runs past the end");
    // More than 64 channels would ask for pools of hundreds of megabytes.
    if (m_channels == 0 || m_channels > 64 || m_bitsPerSample == 0 || m_bitsPerSample % 8 != 0 || m_bitsPerSample > 32
        || !(m_sampleRate >= 1.0 && m_sampleRate <= 1e6))
        return refuse("AIFFFileSourceOutputPin: unusable sample description");
    for (;;) {
        if (!readExactly(chunk, 8))
            return refuse("AIFFFileSourceOutputPin: no SSND chunk");
        const uint32_t size = bigEndian32(chunk + 4);
        if (size == 0)
            return refuse("AIFFFileSourceOutputPin: chunk of size 0");
        if (std::memcmp(chunk, "SSND", 4) == 0)
            break;
        if (m_file->SetFilePosition(static_cast<int64_t>(size) + (size & 1), MPLFile::kOriginCurrent) != 0)
            return refuse("AIFFFileSourceOutputPin: chunk runs past the end");
    }
    uint8_t ssnd[8];
    const uint64_t ssndAt = filePosition(*m_file);
    if (!readExactly(ssnd, 8))
        return refuse("AIFFFileSourceOutputPin: SSND chunk too short");
    if (bigEndian32(ssnd) != 0 || bigEndian32(ssnd + 4) != 0) {
        report("AIFFFileSourceOutputPin: SSND offset or block size is not 0", ssndAt);
        return -1;
    }
    m_dataStart = filePosition(*m_file);
    m_position = 0;
    return 0;
}

int AIFFFileSourceOutputPin::connect(MPLiInputPin* input)
{
    MPLParams format;
    const auto rate = static_cast<uint32_t>(m_sampleRate);
    format.setString("formatName", "PCM");
    format.setUInt32("bitsPerSample", m_bitsPerSample);
    format.setUInt32("numChannels", m_channels);
    format.setUInt32("sampleRate", rate);
    format.setUInt32("bitRate", m_channels * rate * m_bitsPerSample);
    format.setUInt32("bytesPerFrame", m_channels * m_bitsPerSample / 8);
    return connectWithPool(input, format, chunkBytes(), 1);
}

int AIFFFileSourceOutputPin::activate()
{
    MPLMutexLocker locker(m_seekLock);
    const int result = MPLAudioFileSourcePin::activate();
    m_active = result == 0;
    return result;
}

int AIFFFileSourceOutputPin::deactivate()
{
    MPLMutexLocker locker(m_seekLock);
    m_active = false;
    return MPLAudioFileSourcePin::deactivate();
}

uint64_t AIFFFileSourceOutputPin::getDuration(EMPLTimeFormat format) const
{
    const double frames = m_frames;
    switch (format) {
    case kMPLTimeFormat27MHz: return static_cast<uint64_t>(frames * 27000000.0 / m_sampleRate);
    case kMPLTimeFormatMicroseconds: return static_cast<uint64_t>(frames * 1000000.0 / m_sampleRate);
    case kMPLTimeFormatMilliseconds: return static_cast<uint64_t>(frames * 1000.0 / m_sampleRate);
    case kMPLTimeFormatFrames: return m_frames;
    case kMPLTimeFormatBytes: return uint64_t(m_frames) * m_channels * m_bitsPerSample / 8;
    default: return 0;
    }
}

int AIFFFileSourceOutputPin::setPositions(int64_t position, EMPLTimeFormat format)
{
    if (format != kMPLTimeFormat27MHz || position < 0 || !m_file)
        return -1;
    // The worker reads the same file: it is stopped through its handshake around the move whenever
    // it runs, paused or playing, and started again from the new place.
    MPLMutexLocker locker(m_seekLock);
    return MPLSeekSourceWorker(*this, *this, m_active, kRequestStop, kRequestStream, [&] {
        const auto frames = static_cast<uint64_t>(static_cast<double>(position) * m_sampleRate / 27000000.0 + 0.5);
        const uint64_t offset = m_dataStart + frames * m_channels * m_bitsPerSample / 8;
        if (m_file->SetFilePosition(static_cast<int64_t>(offset), MPLFile::kOriginBegin) != 0)
            return -1;
        m_position = frames;
        return 0;
    });
}

void AIFFFileSourceOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer)
        return;
    bool first = true;
    const bool ended = streamChunks(chunkBytes(), [&](MPLiMediaSample* sample, uint32_t, uint64_t) {
        MPLMediaSampleProperties properties;
        MPLTimerManager::getSystemTime(properties.timeStamp);
        properties.timeStamp = properties.timeStamp - m_startTime;
        properties.timeScale = 27000000;
        properties.cts = static_cast<uint64_t>(static_cast<double>(m_position) * 27000000.0 / m_sampleRate + 0.5);
        properties.dts = properties.cts;
        properties.duration = static_cast<uint32_t>(kChunkFrames * 27000000.0 / m_sampleRate + 0.5);
        properties.mediaCurrentTime = static_cast<double>(properties.cts) / 27000000.0;
        properties.discontinuity = first;
        properties.incomplete = false;
        sample->setProperties(properties);
        first = false;
        m_position += kChunkFrames;
    });
    if (ended)
        peer->endOfStream();
}

// ---- AC-3

int AC3FileSourceOutputPin::connect(MPLiInputPin* input)
{
    MPLParams format;
    if (auto* filter = dynamic_cast<MPLFilter*>(getOwningFilter()))
        format = filter->getConfig();
    uint32_t bits = 16;
    format.getUInt32("bitsPerSample", bits);
    format.getUInt32("numChannels", m_channels);
    m_bitsPerSample = bits;
    format.setString("formatName", "AC3");
    return connectWithPool(input, format, 4096, bits >= 8 ? bits / 8 : 1);
}

void AC3FileSourceOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer)
        return;
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            return;
        const uint64_t start = filePosition(*m_file);
        uint8_t head[kAC3HeadBytes];
        uint32_t count = 0;
        if (m_file->Read(head, kAC3HeadBytes, count) != 0 || count < kAC3HeadBytes) {
            if (m_framesRead == 0 && start == 0 && count == 0)
                std::fputs("AC3FileSourceOutputPin: AC3 data file is empty\n", stderr);
            break;
        }
        // Frames go downstream in stream order; a file of swapped words is put right as it is read.
        const bool swapped = head[0] == 0x77 && head[1] == 0x0B;
        if (swapped)
            swapWords(head, kAC3HeadBytes);
        const Platform::AC3FrameInfo info = Platform::parseAC3Header(head, kAC3HeadBytes);
        if (info.status != Platform::AC3FrameInfo::Ok) {
            report(ac3InfoMessage(info.status), start);
            // The search goes on one byte after the rejected start, so a frame at an odd offset is found.
            if (m_file->SetFilePosition(static_cast<int64_t>(start + 1), MPLFile::kOriginBegin) != 0)
                return;
            continue;
        }
        const uint32_t frameBytes = info.frameWords * 2;
        MPLiMediaSample* sample = nullptr;
        if (frameBytes > 4096 || m_allocator->getMediaSample(sample, frameBytes) != 0)
            return;
        sample->lockData();
        uint8_t* base = sample->getBaseAddress();
        std::memcpy(base, head, kAC3HeadBytes);
        uint32_t rest = 0;
        const bool read = m_file->Read(base + kAC3HeadBytes, frameBytes - kAC3HeadBytes, rest) == 0;
        if (!read || rest < frameBytes - kAC3HeadBytes) {
            sample->unlockData();
            m_allocator->releaseMediaSample(sample);
            char what[96];
            std::snprintf(what, sizeof what, "AC3FileSourceOutputPin: Frame %llu is incomplete",
                          static_cast<unsigned long long>(m_framesRead));
            report(what, start);
            break;
        }
        if (swapped)
            swapWords(base + kAC3HeadBytes, frameBytes - kAC3HeadBytes);
        // A damaged frame still goes downstream (the decoder conceals it), but leaves a trace.
        const size_t firstBytes = size_t(info.crc1Words) * 2;
        const uint16_t crc1 = Platform::ac3Crc(0, base + 2, firstBytes);
        if (crc1 != 0 || Platform::ac3Crc(crc1, base + 2 + firstBytes, frameBytes - 2 - firstBytes) != 0) {
            char what[96];
            std::snprintf(what, sizeof what, "AC3FileSourceOutputPin: CRC error in frame %llu",
                          static_cast<unsigned long long>(m_framesRead));
            report(what, start);
        }
        sample->setLength(frameBytes);
        sample->unlockData();
        MPLTimeValue now;
        MPLTimerManager::getSystemTime(now);
        sample->setTimeStamp(now - m_startTime);
        ++m_framesRead;
        if (peer->receive(sample) != 0) {
            m_allocator->releaseMediaSample(sample);
            break;
        }
    }
    peer->receive(nullptr);
}

// ---- PCM

int PCMFileSourceOutputPin::connect(MPLiInputPin* input)
{
    MPLParams format;
    if (auto* filter = dynamic_cast<MPLFilter*>(getOwningFilter()))
        format = filter->getConfig();
    format.getUInt32("bitsPerSample", m_bitsPerSample);
    format.getUInt32("numChannels", m_channels);
    format.setString("formatName", "PCM");
    if (m_bitsPerSample == 0 || m_bitsPerSample % 8 != 0 || m_bitsPerSample > 64 || m_channels == 0 || m_channels > 64)
        return -1;
    return connectWithPool(input, format, kChunkFrames * m_channels * m_bitsPerSample / 8, 1);
}

void PCMFileSourceOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer)
        return;
    const uint32_t frameBytes = m_channels * m_bitsPerSample / 8;
    const bool ended = streamChunks(kChunkFrames * frameBytes, [&](MPLiMediaSample* sample, uint32_t count, uint64_t offset) {
        if (count % frameBytes)
            report("PCMFileSourceOutputPin: the file ends inside a sample frame; the rest is silence", offset + count);
        MPLTimeValue now;
        MPLTimerManager::getSystemTime(now);
        sample->setTimeStamp(now - m_startTime);
    });
    if (ended)
        peer->receive(nullptr);
}

// ---- filters

MPLAudioFileSourceFilter::~MPLAudioFileSourceFilter()
{
    if (m_outputPin) {
        removeOutputPin("Output");
        delete m_outputPin;
    }
}

int MPLAudioFileSourceFilter::onConfigure(const MPLParams& params)
{
    std::string fileName;
    if (m_outputPin || !params.getString("fileName", fileName) || !hasRequiredKeys(params))
        return -1;
    MPLAudioFileSourcePin* pin = makePin();
    return MPLAdoptSourcePin(pin, pin->setFileName(fileName), [this](MPLiOutputPin* p) { return addOutputPin(p, "Output"); },
                             m_outputPin);
}

bool PCMFileSourceFilter::hasRequiredKeys(const MPLParams& params) const
{
    uint32_t value = 0;
    return params.getUInt32("bitsPerSample", value) && params.getUInt32("numChannels", value)
        && params.getUInt32("sampleRate", value);
}

int AIFFFileSourceFilter::setTimeFormat(EMPLTimeFormat format)
{
    m_timeFormat = format;
    return 0;
}

uint64_t AIFFFileSourceFilter::getDuration() const { return pin() ? pin()->getDuration(m_timeFormat) : 0; }

int AIFFFileSourceFilter::setPositions(int64_t current, uint32_t, int64_t, uint32_t)
{
    return pin() ? pin()->setPositions(current, m_timeFormat) : -1;
}

void AIFFFileSourceFilter::getPositions(uint64_t& current, uint64_t& stop) const
{
    current = 0;
    stop = 0;
}
