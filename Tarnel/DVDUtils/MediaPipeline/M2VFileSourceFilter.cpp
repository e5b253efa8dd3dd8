#include "M2VFileSourceFilter.h"

#include "MPLFilterFactory.h"
#include "MPLReferenceClock.h"

#include <cmath>
#include <cstring>

static MPLFilterRegistration<M2VFileSourceFilter> myM2VSourceRegistration("M2VFileSourceFilter");

namespace {

enum : unsigned long { kRequestNone = 0, kRequestStream = 1, kRequestExit = 2 };
constexpr uint32_t kOpenForReading = 0x15;
constexpr uint32_t kM2VFileSourceFilterPictureStartCode = 0x100;
constexpr uint32_t kM2VFileSourceFilterSequenceHeaderCode = 0x1B3;
constexpr uint32_t kM2VFileSourceFilterGroupStartCode = 0x1B8;

} // namespace

int MPLConnectWithAllocator(MPLOutputPin& pin, MPLiInputPin* input, MPLMediaSampleAllocator*& allocator,
                            uint32_t totalBuffers, uint32_t bufferSize, uint32_t align)
{
    delete allocator;
    allocator = new MPLMediaSampleAllocator;
    MPLParams properties;
    properties.setUInt32("totalBuffers", totalBuffers);
    properties.setUInt32("bufferSize", bufferSize);
    properties.setUInt32("prefixSize", 0);
    properties.setUInt32("align", align);
    int result = allocator->setProperties(properties);
    if (result == 0)
        result = input->notifyAllocator(allocator, false);
    if (result != 0) {
        pin.disconnect();
        delete allocator;
        allocator = nullptr;
    }
    return result;
}

int MPLStartSourceWorker(MPLWorkerThread& worker, MPLMediaSampleAllocator* allocator)
{
    if (!allocator || allocator->commit() != 0)
        return -1;
    if (worker.create() != 0) {
        allocator->decommit();
        return -1;
    }
    return 0;
}

int MPLStopSourceWorker(MPLWorkerThread& worker, MPLMediaSampleAllocator* allocator, unsigned long exitCode)
{
    if (allocator)
        allocator->beginDecommit();
    const int result = worker.callWorker(exitCode);
    worker.close();
    if (allocator)
        allocator->decommit();
    return result;
}

int MPLSeekSourceWorker(MPLOutputPin& pin, MPLWorkerThread& worker, bool streaming, unsigned long stopCode,
                        unsigned long streamCode, const std::function<int()>& move)
{
    MPLiInputPin* peer = pin.connectedTo();
    if (peer)
        peer->beginFlush();
    if (streaming)
        worker.callWorker(stopCode);
    const int result = move();
    if (peer)
        peer->endFlush();
    if (streaming)
        worker.callWorker(streamCode);
    return result;
}

M2VFileSourceOutputPin::~M2VFileSourceOutputPin()
{
    close();
    delete m_allocator;
    delete m_file;
}

double M2VFileSourceOutputPin::frameRate(uint8_t frameRateCode)
{
    switch (frameRateCode) {
    case 1: return 24000.0 / 1001.0;
    case 2: return 24.0;
    case 3: return 25.0;
    case 4: return 30000.0 / 1001.0;
    case 6: return 50.0;
    case 7: return 60000.0 / 1001.0;
    case 8: return 60.0;
    default: return 30.0;
    }
}

int M2VFileSourceOutputPin::setFileName(const std::string& name)
{
    MPLFile* file = MPLFile::NewFile(name.c_str());
    int result = file->Open(name.c_str(), kOpenForReading);
    if (result == 0)
        result = readMpegParamsFromFile(file);
    if (result != 0) {
        delete file;
        return result;
    }
    delete m_file;
    m_file = file;
    m_fileName = name;
    m_resumePosition = 0;
    return 0;
}

int M2VFileSourceOutputPin::readMpegParamsFromFile(MPLFile* file)
{
    uint8_t header[8];
    uint32_t count = 0;
    if (const int result = file->Read(header, sizeof header, count))
        return result;
    if (count < sizeof header)
        return -1;
    const uint32_t code = uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
    if (code != 0x1B3)
        return -1;
    m_width = static_cast<uint16_t>(header[4] << 4 | header[5] >> 4);
    m_height = static_cast<uint16_t>((header[5] & 0x0F) << 8 | header[6]);
    m_frameRateCode = header[7] & 0x0F;
    return file->SetFilePosition(0, MPLFile::kOriginBegin) == 0 ? 0 : -1;
}

int M2VFileSourceOutputPin::connect(MPLiInputPin* input)
{
    MPLParams format;
    if (auto* filter = dynamic_cast<MPLFilter*>(getOwningFilter()))
        format = filter->getConfig();
    format.setString("formatName", "M2V");
    format.setUInt32("width", m_width);
    format.setUInt32("height", m_height);
    format.setUInt32("frameRateCode", m_frameRateCode);
    m_format = format;
    if (const int result = MPLOutputPin::connect(input))
        return result;
    return MPLConnectWithAllocator(*this, input, m_allocator, 16, kBufferSize, 8);
}

int M2VFileSourceOutputPin::activate()
{
    if (const int result = MPLStartSourceWorker(*this, m_allocator))
        return result;
    callWorker(kRequestNone);
    return callWorker(kRequestStream);
}

int M2VFileSourceOutputPin::deactivate() { return MPLStopSourceWorker(*this, m_allocator, kRequestExit); }

int M2VFileSourceOutputPin::threadProc()
{
    for (;;) {
        const unsigned long code = getRequest();
        if (code == kRequestExit) {
            reply(0);
            return 0;
        }
        if (code == kRequestStream) {
            const int positioned = m_file->SetFilePosition(static_cast<int64_t>(m_resumePosition), MPLFile::kOriginBegin);
            reply(positioned);
            if (positioned == 0)
                process();
        } else {
            reply(0);
        }
    }
}

uint32_t M2VFileSourceOutputPin::findStartCode(const MPLiMediaSample* sample, uint32_t& position, uint32_t from)
{
    sample->lockData();
    const uint8_t* data = sample->getBaseAddress();
    const uint32_t length = sample->getLength();
    uint32_t found = 0;
    if (length > 3) {
        for (uint32_t p = from; p + 4 <= length; ++p) {
            if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1) {
                position = p;
                found = 0x100 | data[p + 3];
                break;
            }
        }
    }
    sample->unlockData();
    return found;
}

int M2VFileSourceOutputPin::fillMediaSample(MPLiMediaSample* sample)
{
    sample->lockData();
    const uint32_t length = sample->getLength();
    uint32_t count = 0;
    const int result = m_file->Read(sample->getBaseAddress() + length, sample->getCapacity() - length, count);
    sample->setLength(length + count);
    sample->unlockData();
    return result;
}

void M2VFileSourceOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer)
        return;
    const double rate = getFrameRate();
    const auto duration = static_cast<uint32_t>((1.0 / rate) * 27000000.0 + 0.5);
    uint64_t index = 0;
    MPLiMediaSample* current = nullptr;
    MPLiMediaSample* next = nullptr;
    bool endOfStream = true;

    auto send = [&](MPLiMediaSample* sample) {
        MPLMediaSampleProperties properties;
        MPLTimerManager::getSystemTime(properties.timeStamp);
        properties.timeScale = 27000000;
        properties.duration = duration;
        properties.dts = index * duration;
        properties.cts = (index + 1) * duration;
        properties.mediaCurrentTime = static_cast<double>(index) / rate;
        properties.discontinuity = index == 0;
        sample->setProperties(properties);
        const uint32_t length = sample->getLength();
        const int result = peer->receive(sample);
        // Only what was taken counts as delivered: a restart resumes at the refused picture.
        if (result == 0)
            m_resumePosition += length;
        return result;
    };

    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0)) {
            endOfStream = false;
            break;
        }
        if (!current && m_allocator->getMediaSample(current, kBufferSize) != 0) {
            current = nullptr;
            endOfStream = false;
            break;
        }
        if (fillMediaSample(current) != 0 || current->getLength() == 0)
            break;
        uint32_t picture = 0;
        uint32_t from = 0;
        uint32_t code32 = 0;
        while ((code32 = findStartCode(current, picture, from)) != 0 && code32 != kM2VFileSourceFilterPictureStartCode)
            from = picture + 4;
        if (code32 != kM2VFileSourceFilterPictureStartCode)
            break;
        uint32_t cut = 0;
        from = picture + 4;
        while ((code32 = findStartCode(current, cut, from)) != 0 && code32 != kM2VFileSourceFilterPictureStartCode
               && code32 != kM2VFileSourceFilterGroupStartCode && code32 != kM2VFileSourceFilterSequenceHeaderCode)
            from = cut + 4;
        if (code32 == 0) {
            // No start code follows: at the end of the file this is the last picture (with whatever
            // trails it), which is delivered; in a full buffer the picture is too large to carry.
            if (current->getLength() >= current->getCapacity())
                break;
            if (send(current) != 0)
                endOfStream = false; // refused: the sample is still ours and goes back below
            else
                current = nullptr;
            break;
        }
        if (m_allocator->getMediaSample(next, kBufferSize) != 0) {
            next = nullptr;
            break;
        }
        current->lockData();
        next->lockData();
        const uint32_t length = current->getLength();
        std::memcpy(next->getBaseAddress(), current->getBaseAddress() + cut, length - cut);
        next->setLength(length - cut);
        current->setLength(cut);
        next->unlockData();
        current->unlockData();
        if (send(current) != 0) {
            // A refused sample stays with the sender: it goes back to the pool below, or the
            // pool's decommit would wait for it for ever.
            endOfStream = false;
            break;
        }
        current = next;
        next = nullptr;
        ++index;
    }
    if (current)
        m_allocator->releaseMediaSample(current);
    if (next)
        m_allocator->releaseMediaSample(next);
    if (endOfStream)
        peer->receive(nullptr);
}

M2VFileSourceFilter::~M2VFileSourceFilter()
{
    if (m_outputPin) {
        removeOutputPin("Output");
        delete m_outputPin;
    }
}

int M2VFileSourceFilter::onConfigure(const MPLParams& params)
{
    std::string fileName;
    if (m_outputPin || !params.getString("fileName", fileName))
        return -1;
    auto* pin = new M2VFileSourceOutputPin(this);
    return MPLAdoptSourcePin(pin, pin->setFileName(fileName), [this](MPLiOutputPin* p) { return addOutputPin(p, "Output"); },
                             m_outputPin);
}

int M2VFileSourceFilter::setTimeFormat(EMPLTimeFormat format)
{
    m_timeFormat = format;
    return 0;
}

void M2VFileSourceFilter::getPositions(uint64_t& current, uint64_t& stop) const
{
    current = 0;
    stop = 0;
}
