#include "QAVMenuExportState.h"

#include "CoreUtils/VEZIUserPreferences.h"

QAVMenuExportState::~QAVMenuExportState()
{
    {
        std::unique_lock lock(mCallbackMutex);
        retireMonitor(lock);
    }
    clear();
}

void QAVMenuExportState::allocateContextMemoryWith(const VEZISize& size)
{
    mContextRowBytes = uint32_t(int(size.width * 4));
    const int bytes = int(size.height * float(mContextRowBytes));
    mContextPixels.assign(bytes > 0 ? size_t(bytes) : 0, 0);
}

void QAVMenuExportState::createGWorldWith(const VEZISize& size)
{
    const QAVVimoRect bounds{0, 0, int16_t(size.height), int16_t(size.width)};
    const int32_t rowBytes = int32_t(bounds.right) * 2;
    if (bounds.right <= 0 || bounds.bottom <= 0)
        return;
    m_ExportGWorldMemory.assign(size_t(rowBytes) * size_t(bounds.bottom), 0);
    QAVVimoGWorld world = nullptr;
    if (QAVVimoNewGWorldFromPtr(&world, kQAVVimo2vuyPixelFormat, bounds, m_ExportGWorldMemory.data(), rowBytes, 0) != 0 ||
        !world) {
        m_ExportGWorldMemory.clear();
        return;
    }
    m_ExportGWorld = world;
    m_ExportGWorldPixMap = QAVVimoGetGWorldPixMap(world);
}

void QAVMenuExportState::clear()
{
    m_ExportGWorldPixMap = nullptr;
    if (m_ExportGWorld)
        QAVVimoDisposeGWorld(m_ExportGWorld);
    m_ExportGWorld = nullptr;
    m_ExportGWorldMemory = {};
    mContextPixels = {};
    mContextRowBytes = 0;
}

void QAVMenuExportState::retireMonitor(std::unique_lock<std::mutex>& lock)
{
    if (!mMonitor)
        return;
    // A decoder blocked in the old monitor must get out before it goes.
    mMonitor->stop();
    mCallbacksLeft.wait(lock, [this] { return mCallbacksInside == 0; });
    mMonitor.reset();
}

void QAVMenuExportState::createMonitor(bool multiThreaded)
{
    std::unique_lock lock(mCallbackMutex);
    retireMonitor(lock);
    if (multiThreaded)
        mMonitor = std::make_unique<QAVMenuExportMonitorMultiThreaded>();
    else
        mMonitor = std::make_unique<QAVMenuExportMonitorSingleThreaded>();
}

QAVMenuExportMonitor* QAVMenuExportState::monitor() const
{
    std::lock_guard lock(mCallbackMutex);
    return mMonitor.get();
}

QAVMenuExportMonitor* QAVMenuExportState::exporterMonitor() const { return monitor(); }

void QAVMenuExportState::startPlaybackOfRenderer(QAVMenuExportPlayback* renderer, uint64_t time)
{
    if (!renderer)
        return;
    createMonitor(renderer->decodingInSeparateThread());
    if (QAVMenuExportMonitor* current = exporterMonitor())
        current->start();
    renderer->startPlaybackWithTime(time);
}

void QAVMenuExportState::stopPlaybackOfRenderer(QAVMenuExportPlayback* renderer)
{
    if (QAVMenuExportMonitor* current = exporterMonitor())
        current->stop();
    if (renderer)
        renderer->stopPlayback();
    std::unique_lock lock(mCallbackMutex);
    mCallbacksLeft.wait(lock, [this] { return mCallbacksInside == 0; });
}

QAVMenuExportState::DecoderCallback::DecoderCallback(QAVMenuExportState& state) : m_state(state)
{
    std::lock_guard lock(m_state.mCallbackMutex);
    ++m_state.mCallbacksInside;
}

QAVMenuExportState::DecoderCallback::~DecoderCallback()
{
    // Notified under the lock: the waiter may delete the state as soon as it sees the count at 0.
    std::lock_guard lock(m_state.mCallbackMutex);
    --m_state.mCallbacksInside;
    m_state.mCallbacksLeft.notify_all();
}

bool QAVMenuExportState::deliverFrame()
{
    const DecoderCallback callback(*this);
    QAVMenuExportMonitor* current = nullptr;
    {
        std::lock_guard lock(mCallbackMutex);
        current = mMonitor.get();
    }
    if (!current)
        return false;
    current->onFrameAvailable();
    current->waitForRender();
    return true;
}

void QAVMenuExportState::waitForFrame()
{
    if (QAVMenuExportMonitor* current = exporterMonitor())
        current->waitForFrame();
}

void QAVMenuExportState::onRenderDone()
{
    if (QAVMenuExportMonitor* current = exporterMonitor())
        current->onRenderDone();
}
