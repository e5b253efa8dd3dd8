#include "YUVFileSourceFilter.h"

#include "M2VFileSourceFilter.h"

#include "MPLFilterFactory.h"
#include "MPLReferenceClock.h"

static MPLFilterRegistration<YUVFileSourceFilter> myYUVSourceRegistration("YUVFileSourceFilter");

namespace {
enum : unsigned long { kYUVRequestNone = 0, kYUVRequestStream = 1, kYUVRequestExit = 2 };
constexpr uint32_t kYUVFileOpenForReading = 0x15;
} // namespace

YUVFileSourceOutputPin::~YUVFileSourceOutputPin()
{
    close();
    delete m_allocator;
    delete m_file;
}

int YUVFileSourceOutputPin::setFileName(const std::string& name)
{
    MPLFile* file = MPLFile::NewFile(name.c_str());
    if (const int result = file->Open(name.c_str(), kYUVFileOpenForReading)) {
        delete file;
        return result;
    }
    delete m_file;
    m_file = file;
    m_fileName = name;
    return 0;
}

int YUVFileSourceOutputPin::connect(MPLiInputPin* input)
{
    if (const int result = MPLOutputPin::connect(input))
        return result;
    if (auto* filter = dynamic_cast<MPLFilter*>(getOwningFilter())) {
        filter->getConfig().getUInt32("width", m_width);
        filter->getConfig().getUInt32("height", m_height);
    }
    return MPLConnectWithAllocator(*this, input, m_allocator, 8, m_width * m_height * 12 / 8, 1);
}

int YUVFileSourceOutputPin::activate()
{
    if (const int result = MPLStartSourceWorker(*this, m_allocator))
        return result;
    return callWorker(kYUVRequestNone);
}

int YUVFileSourceOutputPin::run(const MPLTimeValue& time)
{
    m_startTime = time;
    return callWorker(kYUVRequestStream);
}

int YUVFileSourceOutputPin::deactivate() { return MPLStopSourceWorker(*this, m_allocator, kYUVRequestExit); }

int YUVFileSourceOutputPin::threadProc()
{
    return serveRequests(kYUVRequestExit, kYUVRequestStream, [this] { process(); });
}

void YUVFileSourceOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer)
        return;
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            return;
        MPLiMediaSample* sample = nullptr;
        if (m_allocator->getMediaSample(sample, 0) != 0)
            return;
        sample->lockData();
        uint32_t count = 0;
        const int read = m_file->Read(sample->getBaseAddress(), sample->getCapacity(), count);
        sample->unlockData();
        if (read != 0 || count == 0) {
            m_allocator->releaseMediaSample(sample);
            peer->receive(nullptr);
            return;
        }
        sample->setLength(count);
        MPLTimeValue now;
        MPLTimerManager::getSystemTime(now);
        sample->setTimeStamp(MPLTimeValue(now.value - m_startTime.value));
        if (peer->receive(sample) != 0) {
            m_allocator->releaseMediaSample(sample);
            return;
        }
    }
}

YUVFileSourceFilter::~YUVFileSourceFilter()
{
    if (m_outputPin) {
        removeOutputPin("Output");
        delete m_outputPin;
    }
}

int YUVFileSourceFilter::onConfigure(const MPLParams& params)
{
    std::string fileName;
    uint32_t width = 0, height = 0;
    if (m_outputPin || !params.getString("fileName", fileName) || !params.getUInt32("width", width)
        || !params.getUInt32("height", height))
        return -1;
    auto* pin = new YUVFileSourceOutputPin(this);
    return MPLAdoptSourcePin(pin, pin->setFileName(fileName), [this](MPLiOutputPin* p) { return addOutputPin(p, "Output"); },
                             m_outputPin);
}
