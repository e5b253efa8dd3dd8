// A video-output component for the tests: display modes of our choosing, optional calls, and a device
// that runs on a clock of its own. Simulated time moves only while the data-pull thread waits on that
// clock (or the client stalls), and the component's thread reports each frame when its display ends,
// so that a run of output gives the same counts every time.
#pragma once

#include "VexProAVOut/VexoDevice.h"
#include "VexProAVOut/VexoDevices.h"
#include "VexProAVOut/VexoLog.h"
#include "VexProAVOut/VexoVideoOutputComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// One display mode, for building the fake component's mode list.
struct VexoDisplayMode {
    int32_t id = 0;
    std::string name;
    int32_t width = 0, height = 0;
    int32_t refreshRate = 0; // 16.16
    uint32_t pixelType = 0;
    std::vector<VexoCodecComponent> decompressors;
    bool mainDisplay = false; // full-screen preview on the main display ('Main' child)

    // The 'qdmi' atom of this mode.
    VexoAtom atom() const
    {
        VexoAtom mode;
        mode.type = vexoFourCC("qdmi");
        mode.id = id;
        std::vector<uint8_t> text(name.begin(), name.end());
        text.push_back(0);
        mode.add(vexoFourCC("name"), std::move(text));
        mode.add(vexoFourCC("dimn"), VexoAtom::be32({uint32_t(width), uint32_t(height)}));
        mode.add(vexoFourCC("refr"), VexoAtom::be32({uint32_t(refreshRate)}));
        mode.add(vexoFourCC("pixl"), VexoAtom::be32({pixelType}));
        for (const VexoCodecComponent& codec : decompressors)
            mode.add(vexoFourCC("deco")).add(vexoFourCC("cmpt"), VexoAtom::be32({codec.type, codec.subtype, codec.manufacturer}));
        if (mainDisplay)
            mode.add(vexoFourCC("Main"));
        return mode;
    }
};

namespace VexoFake {

// Waits for a condition that another thread brings about, however loaded the machine is; gives up
// only after minutes, so that a fault shows as a failed expectation rather than a hung test.
template <class Condition>
bool waitUntil(Condition condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The fake clock counts nanoseconds.
constexpr int64_t kSecond = 1000000000;
constexpr int32_t kRate2997 = 0x1DF853;  // 29.97 in 16.16
constexpr int32_t kRate23976 = 0x17F9DB; // 23.976
constexpr int32_t kRate25 = 25 << 16;
constexpr int32_t kRate30 = 30 << 16;
constexpr int32_t kRate5994 = 0x3BF0A9;
inline const VexoCodecComponent k2vuyCodec { vexoFourCC("imdc"), VexoVideoBuffer::kType2vuy, vexoFourCC("tovn") };

// What the device showed: the frame time and the luma of the first two rows of the port.
struct Shown {
    int64_t value = 0;
    uint8_t row0 = 0, row1 = 0;
};

// The device's clock and its frame queue, shared by the component and its instance.
class Device : public VexoClock {
public:
    Device() : thread_([this] { run(); }) {}
    ~Device() override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    int64_t nanoseconds() const override { return now_.load(); }

    void waitFor(int64_t ns, std::condition_variable&, std::unique_lock<std::mutex>& lock,
                 const std::function<bool()>& done) const override
    {
        lock.unlock();
        const_cast<Device*>(this)->advance(now_.load() + ns, done);
        lock.lock();
    }

    // Moves the clock to `target`, reporting every frame that ends on the way, and returns once that
    // is done. At the limit time stands still until `done` holds.
    void advance(int64_t target, const std::function<bool()>& done = {})
    {
        std::unique_lock lock(mutex_);
        target_ = std::max(target_, target);
        changed_.notify_all();
        bool held = false;
        while (!(now_ >= target && !delivering_)) {
            if (now_ >= limit_ && !delivering_) {
                const bool finished = !done || done();
                ++limitChecks_;
                if (finished)
                    break;
                if (!held)
                    ++heldAtLimit_;
                held = true;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        }
        if (held)
            --heldAtLimit_;
    }
    // Waiters that time holds at the limit until they are done, and how often a waiter at the limit
    // has asked whether it is done.
    int heldAtLimit() const
    {
        std::lock_guard lock(mutex_);
        return heldAtLimit_;
    }
    uint64_t limitChecks() const
    {
        std::lock_guard lock(mutex_);
        return limitChecks_;
    }
    void setLimit(int64_t ns)
    {
        std::lock_guard lock(mutex_);
        limit_ = ns;
        changed_.notify_all();
    }
    bool atLimit() const
    {
        std::lock_guard lock(mutex_);
        return now_ >= limit_ && !delivering_;
    }

    int16_t queue(const VexoFrameTimeRecord& when, VexoFrameDoneProc done, void* refcon, const VexoVideoBuffer::Ptr& port)
    {
        std::lock_guard lock(mutex_);
        const auto* base = static_cast<const VexoTimeBase*>(when.base);
        const int64_t baseNow = base ? base->timeValue(1000000000) : 0;
        const int64_t end = (when.value + when.duration) * 1000000000 / when.scale;
        Pending p { now_ + (end - baseNow), done, refcon };
        pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), p, [](const Pending& a, const Pending& b) { return a.due < b.due; }), p);
        Shown s { when.value, 0, 0 };
        if (port && port->height() >= 2) {
            s.row0 = port->baseAddress()[1];
            s.row1 = port->baseAddress()[port->rowBytes() + 1];
        }
        shown.push_back(s);
        return 0;
    }
    void flush()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !delivering_; });
        std::vector<Pending> all(pending_.begin(), pending_.end());
        pending_.clear();
        deliver(all, lock);
    }
    size_t pendingCount() const
    {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    std::vector<Shown> shownFrames() const
    {
        std::lock_guard lock(mutex_);
        return shown;
    }
    void clearShown()
    {
        std::lock_guard lock(mutex_);
        shown.clear();
    }
    int16_t failFromFrame = 0; // the frame with this display value is reported with an error
    int16_t failResult = -1;

private:
    struct Pending {
        int64_t due;
        VexoFrameDoneProc done;
        void* refcon;
    };

    void run()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            const int64_t goal = std::min(target_, limit_);
            if (now_ >= goal) {
                changed_.wait_for(lock, std::chrono::milliseconds(1));
                continue;
            }
            int64_t next = goal;
            if (!pending_.empty() && pending_.front().due < next)
                next = std::max<int64_t>(pending_.front().due, now_);
            now_ = next;
            std::vector<Pending> due;
            while (!pending_.empty() && pending_.front().due <= now_) {
                due.push_back(pending_.front());
                pending_.pop_front();
            }
            deliver(due, lock);
        }
    }

    // Reports frames without the lock (the reports take the device's own); others wait meanwhile.
    void deliver(const std::vector<Pending>& frames, std::unique_lock<std::mutex>& lock)
    {
        delivering_ = true;
        lock.unlock();
        for (const Pending& p : frames)
            p.done(0, 2, p.refcon);
        lock.lock();
        delivering_ = false;
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<int64_t> now_ { 0 };
    int64_t target_ = 0;
    int64_t limit_ = INT64_MAX;
    bool delivering_ = false;
    bool stopping_ = false;
    int heldAtLimit_ = 0;
    uint64_t limitChecks_ = 0;
    std::deque<Pending> pending_;
    std::vector<Shown> shown;
    std::thread thread_;
};

struct Options {
    VexoComponentDescription description { VexoVideoOutputComponent::kTypeVideoOut, vexoFourCC("fake"), vexoFourCC("test"), 0 };
    std::string name = "Fake Output";
    std::vector<VexoDisplayMode> modes;
    std::set<int> implemented;
    std::string audioUID;
    bool refuseOpen = false;
    bool refuseBegin = false;
    bool withClock = true;
};

class Instance;

class Component : public VexoVideoOutputComponent, public std::enable_shared_from_this<Component> {
public:
    explicit Component(Options options) : options(std::move(options)) {}
    VexoComponentDescription description() const override { return options.description; }
    std::string name() const override { return options.name; }
    std::unique_ptr<VexoVideoOutputInstance> open() override;

    Options options;
    Device device;
    std::atomic<int> opens { 0 }, openInstances { 0 }, begins { 0 };
    std::vector<std::pair<int, int32_t>> routineCalls;
    int32_t currentMode = 0;
};

class Instance : public VexoVideoOutputInstance {
public:
    explicit Instance(Component& c) : c_(c) { ++c_.openInstances; }
    ~Instance() override { --c_.openInstances; }
    int16_t setClientName(const std::string&) override { return 0; }
    int16_t setDisplayMode(int32_t modeID) override
    {
        c_.currentMode = modeID;
        return 0;
    }
    int16_t getDisplayModeList(VexoAtom& list) override
    {
        list = VexoAtom {};
        for (const VexoDisplayMode& m : c_.options.modes)
            list.children.push_back(m.atom());
        return 0;
    }
    bool isImplemented(int selector) const override { return c_.options.implemented.count(selector) != 0; }
    int16_t copyIndAudioOutputDeviceUID(int, std::string& uid) override
    {
        uid = c_.options.audioUID;
        return 0;
    }
    int16_t callRoutine(int selector, int32_t argument) override
    {
        c_.routineCalls.emplace_back(selector, argument);
        return 0;
    }
    int16_t begin() override
    {
        if (c_.options.refuseBegin)
            return -1;
        ++c_.begins;
        return 0;
    }
    int16_t end() override { return 0; }
    const VexoClock* clock() override { return c_.options.withClock ? &c_.device : nullptr; }
    int16_t getGWorld(VexoVideoBuffer::Ptr& port) override
    {
        if (!port_) {
            const VexoDisplayMode* mode = nullptr;
            for (const VexoDisplayMode& m : c_.options.modes)
                if (m.id == c_.currentMode)
                    mode = &m;
            if (!mode)
                return -50;
            port_ = VexoVideoBuffer::bufferForImageDescription(
                VexoVideoBuffer::imageDescriptionForPixelType(VexoVideoBuffer::kType2vuy, mode->width, mode->height));
        }
        port = port_;
        return 0;
    }
    int16_t queueFrame(const VexoFrameTimeRecord& when, VexoFrameDoneProc done, void* refcon) override
    {
        if (c_.device.failFromFrame != 0 && when.value >= c_.device.failFromFrame * int64_t(when.duration)) {
            // Reported at once, from the device's side, with the error.
            done(c_.device.failResult, 2, refcon);
            return 0;
        }
        return c_.device.queue(when, done, refcon, port_);
    }
    void flush() override { c_.device.flush(); }

private:
    Component& c_;
    VexoVideoBuffer::Ptr port_;
};

inline std::unique_ptr<VexoVideoOutputInstance> Component::open()
{
    ++opens;
    if (options.refuseOpen)
        return nullptr;
    return std::make_unique<Instance>(*this);
}

// Registers a component for the life of the object and clears the shared list's active device after.
class Registered {
public:
    explicit Registered(Options options) : component(std::make_shared<Component>(std::move(options)))
    {
        vexoRegisterVideoOutputComponent(component);
    }
    ~Registered()
    {
        VexoDevices::sharedVexoDevices().setActiveDevice(nullptr);
        vexoUnregisterVideoOutputComponent(component);
        // The shared list lets go of this component's devices.
        VexoDevices::sharedVexoDevices().buildList();
    }
    // The shared list's device of this component after a rebuild, or none.
    VexoDevice::Ptr device() const
    {
        for (const VexoDevice::Ptr& d : VexoDevices::sharedVexoDevices().buildList())
            if (d->component() == component)
                return d;
        return nullptr;
    }
    std::shared_ptr<Component> component;
};

inline VexoDisplayMode mode(int32_t id, const std::string& name, int w, int h, int32_t rate,
                            std::vector<VexoCodecComponent> decompressors = { k2vuyCodec }, bool main = false)
{
    return VexoDisplayMode { id, name, w, h, rate, VexoVideoBuffer::kType2vuy, std::move(decompressors), main };
}

// The platform's DV output in one picture system.
struct DVSystem {
    bool pal;
    int height;
    size_t frameSize;
};

// A DV frame writer is present for as long as the object lives.
struct DVWriterPresent {
    DVWriterPresent() { VexoDevice::setDVDeviceCount(1); }
    ~DVWriterPresent() { VexoDevice::setDVDeviceCount(0); }
};

inline Options dvOutput(const DVSystem& system)
{
    Options o;
    o.description.subtype = VexoVideoOutputComponent::kSubtypeDVOutput;
    o.description.manufacturer = VexoVideoOutputComponent::kManufacturerOwn;
    o.name = "DV Output";
    const VexoCodecComponent codec { vexoFourCC("imdc"), vexoFourCC(system.pal ? "dvcp" : "dvc "), vexoFourCC("tovn") };
    o.modes = { mode(1, system.pal ? "DV PAL" : "DV NTSC", 720, system.height, system.pal ? kRate25 : kRate2997, { codec }) };
    return o;
}

// The platform's full-screen preview, on the main display or another.
inline Options fullScreen(bool main)
{
    Options o;
    o.description.subtype = VexoVideoOutputComponent::kSubtypeFullScreen;
    o.description.manufacturer = VexoVideoOutputComponent::kManufacturerOwn;
    o.modes = { mode(1, "Darvelle Preview", 1024, 768, kRate5994, {}, main) };
    return o;
}

} // namespace VexoFake
