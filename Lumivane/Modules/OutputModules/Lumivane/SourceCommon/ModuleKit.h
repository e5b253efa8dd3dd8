// The small kit with which layers talk to the engine's patch: terminals, the input frame fetched for
// one update, picture-format offers, connection suspension, controller values and bitmap references.
#pragma once

#include "Zephron/ZephronSDK.h"

#include <chrono>
#include <cstdint>

namespace Lumivane {

// How long a fetch waits for the engine to mark its request ready before it counts as unanswered.
constexpr std::chrono::milliseconds kRequestWait {2000};

// The engine's image description (56 bytes).
struct ImageDescription {
    double frameRate;
    double reserved8;
    double reserved16;
    double reserved24;
    double reserved32;
    uint32_t width;
    uint32_t height;
    int32_t pixelFormat; // 0 one 8-bit channel, 2 32-bit ARGB, -1 and -2 4:2:2
    float pixelAspect;
};
static_assert(sizeof(ImageDescription) == 56);

class MGenericTerminal {
public:
    explicit MGenericTerminal(ZCode terminalCode) : code(terminalCode) {}
    virtual ~MGenericTerminal() = default;
    ZCode code;
};

class MGenericInputTerminal : public MGenericTerminal {
public:
    using MGenericTerminal::MGenericTerminal;
};

class MGenericOutputTerminal : public MGenericTerminal {
public:
    using MGenericTerminal::MGenericTerminal;
};

class MBitmapInputTerminal : public MGenericInputTerminal {
public:
    // Looks the image services up on the patch; null when the patch has none.
    MBitmapInputTerminal(ZModuleCall* call, ZCode code);
    const ZImageServicesAPI* imageServices = nullptr;
};

class MControllerInputTerminal : public MGenericInputTerminal {
public:
    using MGenericInputTerminal::MGenericInputTerminal;
};

class MControllerOutputTerminal : public MGenericOutputTerminal {
public:
    using MGenericOutputTerminal::MGenericOutputTerminal;
    uint32_t word = 0;
};

class MEventSwitchInputTerminal : public MGenericInputTerminal {
public:
    using MGenericInputTerminal::MGenericInputTerminal;
    uint8_t connected = 0; // some connection accepted 'ddes'
};

class MEventSwitchOutputTerminal : public MGenericOutputTerminal {
public:
    using MGenericOutputTerminal::MGenericOutputTerminal;
    uint8_t state = 0;
};

class MBitmapFrame {
public:
    virtual ~MBitmapFrame() = default;
    void* pictureFrame = nullptr;
    void* pictureDescription = nullptr;
    void* replyC = nullptr;
    const ZImageServicesAPI* imageServices = nullptr;
};

// The terminal's current frame, held for one update; closing it hands the frame back.
class MBitmapInputFrame : public MBitmapFrame {
public:
    MBitmapInputFrame(MBitmapInputTerminal& terminal, int32_t connection, const ZModuleServicesAPI* services,
                      const ZRequestWords& request, std::chrono::milliseconds wait = kRequestWait);
    ~MBitmapInputFrame() override;
    MBitmapInputFrame(const MBitmapInputFrame&) = delete;
    MBitmapInputFrame& operator=(const MBitmapInputFrame&) = delete;

    bool hasPicture() const { return pictureFrame && pictureDescription; }

    const ZModuleServicesAPI* moduleServices;
    MBitmapInputTerminal* terminal;
    int32_t connection;
    int32_t frameContext;
};

// Holds one bitmap reference of the image services for a picture of the given description.
class MImageBuffer {
public:
    MImageBuffer(const ZImageServicesAPI* services, const ImageDescription& description, ZFrame* frame = nullptr);
    ~MImageBuffer();
    MImageBuffer(const MImageBuffer&) = delete;
    MImageBuffer& operator=(const MImageBuffer&) = delete;

    const ZImageServicesAPI* imageServices;
    ImageDescription description;
    ZBitmapRef* bitmap = nullptr;
};

// Offers 'imag' with a copy of the description on one connection; out gets the copy as the engine left it.
ZBool DescribeImageConnection(const MGenericTerminal& terminal, const ZModuleServicesAPI* services,
                              int32_t connection, const ImageDescription& in, int32_t frameContext,
                              ImageDescription& out);
void SuspendConnections(const ZModuleServicesAPI* services, const MGenericTerminal& terminal, int32_t frameContext,
                        bool suspended);

void OfferControllerType(const MControllerInputTerminal& terminal, const ZModuleServicesAPI* services,
                         int32_t frameContext, const double* descriptor);
void OfferEventType(MEventSwitchInputTerminal& terminal, const ZModuleServicesAPI* services);

// A controller's value as fetched: reply words A (address of the value), B and C, then the caller's range
// and fallback, stored unchanged.
struct ControllerValue {
    void* replyA = nullptr;
    void* replyB = nullptr;
    void* replyC = nullptr;
    float lower = 0;
    float upper = 0;
    float fallback = 0;
};

void ReadControllerValue(ControllerValue& result, const MControllerInputTerminal& terminal, int32_t connection,
                         const ZModuleServicesAPI* services, const ZRequestWords& request, float lower, float upper,
                         float fallback, std::chrono::milliseconds wait = kRequestWait);
// The engine holds the reply words as A, C, B; the result takes them as A, B, C.
void UnpackValueRequest(const ZInputRequest& request, ControllerValue& result);

// Asks for an input's frame or value and waits, bounded, for the answer. False when the engine answered
// nothing valid (or nothing at all within the wait, which is reported).
bool FetchInput(const ZModuleServicesAPI* services, ZCode terminal, int32_t connection, ZInputRequest& request,
                std::chrono::milliseconds wait);

} // namespace Lumivane
