// Video-output components: the external outputs (video cards, DV output, full-screen preview) that the
// professional video output drives. A component describes itself and opens into an instance, which
// lists its display modes as an atom container ('qdmi' atoms with 'name', 'dimn', 'refr', 'pixl',
// 'deco' children), takes a display mode, gives its clock and drawing port, and takes frames to show
// at device times, reporting each one back when the device is done with it.
//
// The registry holds the components the machine offers. This build has no driver for any output, so
// the registry starts empty; tests and future drivers register their own.
#pragma once

#include "VexoOutputData.h"
#include "VexoVideoBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One node of an atom container: a type, an id (counted from 1 among its siblings of that type), its
// own bytes and its children.
struct VexoAtom {
    uint32_t type = 0;
    int32_t id = 0;
    std::vector<uint8_t> data;
    std::vector<VexoAtom> children;

    int countChildren(uint32_t childType) const;
    // The index-th child of that type, counted from 1; null past the end.
    const VexoAtom* child(uint32_t childType, int index = 1) const;
    VexoAtom& add(uint32_t childType, std::vector<uint8_t> bytes = {});
    // Big-endian 32-bit word at `offset`; false when the atom is too short.
    bool readBE32(size_t offset, uint32_t& value) const;
    static std::vector<uint8_t> be32(std::initializer_list<uint32_t> words);
};

// A codec component as the display modes name their decompressors.
struct VexoCodecComponent {
    uint32_t type = 0;
    uint32_t subtype = 0;
    uint32_t manufacturer = 0;
    bool operator==(const VexoCodecComponent&) const = default;
};

struct VexoComponentDescription {
    static constexpr uint32_t kDontRegister = 1; // flag bit 0: not shown to the user
    uint32_t type = 0;
    uint32_t subtype = 0;
    uint32_t manufacturer = 0;
    uint32_t flags = 0;
};

// Reported by an instance when a frame it took is finished with, from the instance's own thread.
// Flag bit 1 (value 2) says the device is done with the frame.
using VexoFrameDoneProc = void (*)(int16_t result, int16_t flags, void* refcon);

class VexoVideoOutputInstance {
public:
    // Selectors of the optional component calls.
    enum Selector : int {
        kSelectOptions = 9,
        kSelectEchoPort = 16,
        kSelectIndSoundOutput = 14,
        kSelectIndAudioOutputDeviceUID = 22,
        kSelectAnamorphic = 1280,
        kSelectProgressive = 1281,
    };
    static constexpr int16_t kBadSelector = -2010;

    // Closing: the instance reports no frame after it is destroyed.
    virtual ~VexoVideoOutputInstance() = default;

    virtual int16_t setClientName(const std::string& name) = 0;
    virtual int16_t setDisplayMode(int32_t modeID) = 0;
    // A container whose children are the 'qdmi' mode atoms.
    virtual int16_t getDisplayModeList(VexoAtom& list) = 0;
    virtual bool isImplemented(int selector) const = 0;
    // Call 22: the UID of the index-th (from 1) audio output device that belongs to this output.
    virtual int16_t copyIndAudioOutputDeviceUID(int index, std::string& uid) { (void)index, (void)uid; return kBadSelector; }
    // Call 14: the audio device of the index-th (from 1) sound output of this output.
    virtual int16_t getIndSoundOutputDevice(int index, uint32_t& audioDeviceID)
    {
        (void)index, (void)audioDeviceID;
        return kBadSelector;
    }
    // Any other numbered routine (1280: anamorphic output on or off).
    virtual int16_t callRoutine(int selector, int32_t argument) { (void)selector, (void)argument; return kBadSelector; }

    // Exclusive use between begin and end.
    virtual int16_t begin() = 0;
    virtual int16_t end() = 0;
    // The device's clock (owned by the instance), or null without one.
    virtual const VexoClock* clock() = 0;
    // The drawing port that frames are decoded into before they are queued.
    virtual int16_t getGWorld(VexoVideoBuffer::Ptr& port) = 0;

    // Takes the frame now in the port, to be shown at `when` (value in units of scale, for duration).
    // A nonzero result refuses it and nothing is reported; otherwise `done` is called once, later.
    virtual int16_t queueFrame(const VexoFrameTimeRecord& when, VexoFrameDoneProc done, void* refcon) = 0;
    // Reports every queued frame at once; returns when no report is running any more.
    virtual void flush() = 0;
};

class VexoVideoOutputComponent {
public:
    static constexpr uint32_t kTypeVideoOut = 0x766F7574; // 'vout'
    // Manufacturer of the platform's own components, and the subtypes of its DV output, full-screen
    // preview and professional I/O device.
    static constexpr uint32_t kManufacturerOwn = 0x746F766E;     // 'tovn'
    static constexpr uint32_t kSubtypeDVOutput = 0x64766F74;     // 'dvot'
    static constexpr uint32_t kSubtypeFullScreen = 0x6673636E;   // 'fscn'
    static constexpr uint32_t kSubtypeProIO = 0x7076696F;        // 'pvio'

    virtual ~VexoVideoOutputComponent() = default;
    virtual VexoComponentDescription description() const = 0;
    virtual std::string name() const = 0;
    // Null when it cannot be opened.
    virtual std::unique_ptr<VexoVideoOutputInstance> open() = 0;
};

// The registry, in registration order.
std::vector<std::shared_ptr<VexoVideoOutputComponent>> vexoVideoOutputComponents();
void vexoRegisterVideoOutputComponent(std::shared_ptr<VexoVideoOutputComponent> component);
void vexoUnregisterVideoOutputComponent(const std::shared_ptr<VexoVideoOutputComponent>& component);
