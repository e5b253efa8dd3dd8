// Drives the multi-stream decoder adapter headless on an MPEG-2 video file and an AC-3 file made into
// assets of a fresh project: real time into the null audio device, then frame stepping, logging every
// processFrame time with a checksum of the stream buffer; finally the still frame at a chosen SCR is
// written as a PNG (compare it with ffmpeg's picture of the same frame).
//
//   msd-harness video.m2v audio.ac3 scr out.png [stepped-frames]
#include "Audio/AudioSystem.h"
#include "Audio/VirtualAudioSystem.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/DecoderUtils/MSDPipelineAdapter.h"

#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

class LoggingTarget : public MSDFrameTarget {
public:
    explicit LoggingTarget(const char* mode) : m_mode(mode) {}
    void processFrame(uint64_t scr) override
    {
        // Read through the array taken after attaching: the adapter holds the monitor mutex here,
        // and asking it for the array would wait for the thread that stops it.
        const uint16_t sum =
            stream ? qChecksum(QByteArrayView(reinterpret_cast<const char*>(stream->buffer), stream->bufferSize)) : 0;
        std::printf("%s processFrame %llu checksum %04x\n", m_mode, static_cast<unsigned long long>(scr), sum);
        std::lock_guard lock(mutex);
        ++count;
    }
    std::mutex mutex;
    size_t count = 0;
    const _StreamConfig* stream = nullptr;

private:
    const char* m_mode;
};

template <class Asset>
std::shared_ptr<Asset> parsedAsset(DVDProject* project, Tarnelobject* parent, const QString& path)
{
    auto asset = std::dynamic_pointer_cast<Asset>(DVDAsset::createAsset(project, parent, path));
    if (!asset)
        return nullptr;
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED && asset->getParsingLevel() != 0; ++i)
        asset->doParse();
    return asset;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: msd-harness video.m2v audio.ac3 scr out.png [stepped-frames]\n");
        return 2;
    }
    const uint64_t scr = std::strtoull(argv[3], nullptr, 10);
    const uint64_t stepped = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 30;
    // No sound devices: the sound plays through the null device at its own pace.
    Platform::VirtualAudioSystem silent;
    Platform::AudioSystem::setCurrent(&silent);

    auto project = DVDProject::createProject();
    auto disk = DVDDisk::createDVDDisk(project.get());
    project->setDVDDisk(disk);
    auto video = parsedAsset<DVDMPEGVideoAsset>(project.get(), disk.get(), QString::fromLocal8Bit(argv[1]));
    auto audio = parsedAsset<DVDAudioAsset>(project.get(), disk.get(), QString::fromLocal8Bit(argv[2]));
    if (!video || video->getParsingState() != DVDAsset::ePARSESTATE_PARSED || !audio) {
        std::fprintf(stderr, "msd-harness: the files did not become parsed assets\n");
        return 1;
    }
    int status = 0;
    {
        LoggingTarget target("realtime");
        auto adapter = MSDPipelineAdapter::createMultiStreamDecoder(0, &target, MSDPipelineAdapter::kModeRealTime, 0);
        int32_t index = 0;
        if (adapter->AttachVideoStreamWithAttributes(video, QSize(360, 240), false, 32, 0, &index) != 0
            || adapter->AttachAudioStream(audio) != 0) {
            std::fprintf(stderr, "msd-harness: attaching failed\n");
            return 1;
        }
        adapter->getStreamConfigArray(&target.stream);
        adapter->startDecoderAtSCR(0);
        adapter->configInitDone();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!adapter->isEndOfStream() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::printf("realtime end %llu after %zu frames\n", static_cast<unsigned long long>(adapter->getProgressInSCR()),
                    target.count);
        adapter->StopDecoder();
    }
    {
        LoggingTarget target("stepping");
        auto adapter = MSDPipelineAdapter::createMultiStreamDecoder(0, &target, MSDPipelineAdapter::kModeFrameStepping, 0);
        int32_t index = 0;
        adapter->AttachVideoStreamWithAttributes(video, QSize(720, 480), false, MSDPipelineAdapter::kPixelFormat2vuy, 0, &index);
        adapter->getStreamConfigArray(&target.stream);
        const auto resolution = video->getResolutionSpec();
        const uint64_t perFrame = MSDPipelineAdapter::getDVDTimePerFrameFromAsset(video.get());
        adapter->setPlaybackResolution(resolution.get(), stepped * perFrame);
        adapter->startDecoderAtSCR(0);
        if (adapter->configInitDone() != 0) {
            status = 1;
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            for (;;) {
                {
                    std::lock_guard lock(target.mutex);
                    if (target.count >= stepped)
                        break;
                }
                if (std::chrono::steady_clock::now() > deadline)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        adapter->StopDecoder();
    }
    {
        auto adapter = MSDPipelineAdapter::createThumbnailDecoder();
        std::shared_ptr<Platform::Image> image;
        const QSize size(video->getVideoAttributes()->originalFrameWidth, video->getVideoAttributes()->originalFrameHeight);
        if (adapter->getDisplayedImage(video, scr, size, &image, 0, false) != 0) {
            std::fprintf(stderr, "msd-harness: no still frame at %llu\n", static_cast<unsigned long long>(scr));
            status = 1;
        } else {
            const _StreamConfig* streams = nullptr;
            adapter->getStreamConfigArray(&streams);
            const QImage picture(streams[0].buffer, streams[0].width, streams[0].height,
                                 streams[0].bufferSize / streams[0].height, QImage::Format_ARGB32);
            if (!picture.save(QString::fromLocal8Bit(argv[4]))) {
                std::fprintf(stderr, "msd-harness: cannot write %s\n", argv[4]);
                status = 1;
            } else {
                std::printf("still %llu written to %s\n", static_cast<unsigned long long>(scr), argv[4]);
            }
        }
    }
    Platform::AudioSystem::setCurrent(nullptr);
    return status;
}
