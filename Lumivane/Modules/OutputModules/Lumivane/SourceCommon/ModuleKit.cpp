#include "ModuleKit.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Lumivane {

namespace {

// The engine may set the bytes from another thread after the call returned.
uint8_t load(uint8_t& byte)
{
    return std::atomic_ref<uint8_t>(byte).load(std::memory_order_acquire);
}

ZInputRequest requestFrom(const ZRequestWords& words)
{
    ZInputRequest request;
    std::memset(&request, 0, sizeof request);
    request.request = words;
    return request;
}

} // namespace

namespace {

// A request and the two bytes the engine sets. An unanswered one is kept until the process ends, so an
// engine that answers after all still writes into memory that is there.
struct PendingRequest {
    ZInputRequest request;
    uint8_t ready = 0;
    uint8_t valid = 0;
};

void abandon(std::unique_ptr<PendingRequest> pending)
{
    static std::mutex mutex;
    static std::vector<std::unique_ptr<PendingRequest>> abandoned;
    std::lock_guard<std::mutex> lock(mutex);
    abandoned.push_back(std::move(pending));
}

} // namespace

bool FetchInput(const ZModuleServicesAPI* services, ZCode terminal, int32_t connection, ZInputRequest& request,
                std::chrono::milliseconds wait)
{
    if (!services || !services->GetInputFrame)
        return false;
    auto pending = std::make_unique<PendingRequest>();
    pending->request = request;
    services->GetInputFrame(services->context, terminal, connection, &pending->request, &pending->ready,
                            &pending->valid);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!load(pending->ready)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::printf("LMV: no answer to the request on terminal %08x; taken as no frame\n", terminal);
            std::fflush(stdout);
            abandon(std::move(pending));
            return false;
        }
        std::this_thread::yield();
    }
    if (!load(pending->valid))
        return false;
    request = pending->request;
    return true;
}

MBitmapInputTerminal::MBitmapInputTerminal(ZModuleCall* call, ZCode code) : MGenericInputTerminal(code)
{
    if (call && call->services && call->services->GetExportedAPI)
        imageServices = reinterpret_cast<const ZImageServicesAPI*>(
            call->services->GetExportedAPI(call, Z_CODE('s', 'a', 'p', 'i'), Z_CODE('b', 'm', 's', 'v'), 5, 1));
}

MBitmapInputFrame::MBitmapInputFrame(MBitmapInputTerminal& terminal_, int32_t connection_,
                                     const ZModuleServicesAPI* services, const ZRequestWords& words,
                                     std::chrono::milliseconds wait)
    : moduleServices(services), terminal(&terminal_), connection(connection_), frameContext(words.frameContext)
{
    imageServices = terminal_.imageServices;
    ZInputRequest request = requestFrom(words);
    if (FetchInput(services, terminal_.code, connection, request, wait)) {
        pictureFrame = request.replyA;
        replyC = request.replyC;
        pictureDescription = request.replyB;
    }
}

MBitmapInputFrame::~MBitmapInputFrame()
{
    if (moduleServices && moduleServices->ReleaseInputFrame)
        moduleServices->ReleaseInputFrame(moduleServices->context, terminal->code, connection, frameContext);
}

MImageBuffer::MImageBuffer(const ZImageServicesAPI* services, const ImageDescription& description_, ZFrame* frame)
    : imageServices(services), description(description_)
{
    if (imageServices && imageServices->InitBitmapRef)
        bitmap = imageServices->InitBitmapRef(frame);
}

MImageBuffer::~MImageBuffer()
{
    if (imageServices && imageServices->ReleaseBitmapRef)
        imageServices->ReleaseBitmapRef(&bitmap);
}

ZBool DescribeImageConnection(const MGenericTerminal& terminal, const ZModuleServicesAPI* services,
                              int32_t connection, const ImageDescription& in, int32_t frameContext,
                              ImageDescription& out)
{
    if (!services || !services->DescribeConnection)
        return 0;
    ImageDescription copy = in;
    ZConnectionOffer offer;
    std::memset(&offer, 0, sizeof offer);
    offer.frameContext = frameContext;
    offer.dataType = Z_CODE('i', 'm', 'a', 'g');
    offer.descriptor = &copy;
    const ZBool answer = services->DescribeConnection(services->context, terminal.code, connection, &offer);
    out = copy;
    return answer;
}

void SuspendConnections(const ZModuleServicesAPI* services, const MGenericTerminal& terminal, int32_t frameContext,
                        bool suspended)
{
    if (!services || !services->ConnectionCount || !services->SetConnectionState)
        return;
    const int32_t count = services->ConnectionCount(services->context, terminal.code);
    const ZConnectionState state {frameContext, suspended ? 1 : 0};
    for (int32_t i = 0; i < count; ++i)
        services->SetConnectionState(services->context, terminal.code, i, &state);
}

namespace {

// Offers a type on every connection of a terminal; answers whether any connection accepted it.
bool offerType(const MGenericTerminal& terminal, const ZModuleServicesAPI* services, int32_t frameContext,
               ZCode type, const void* descriptor)
{
    if (!services || !services->ConnectionCount || !services->DescribeConnection)
        return false;
    const int32_t count = services->ConnectionCount(services->context, terminal.code);
    bool accepted = false;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t copy[8];
        std::memcpy(copy, descriptor, sizeof copy);
        ZConnectionOffer offer;
        std::memset(&offer, 0, sizeof offer);
        offer.frameContext = frameContext;
        offer.dataType = type;
        offer.descriptor = copy;
        if (services->DescribeConnection(services->context, terminal.code, i, &offer))
            accepted = true;
    }
    return accepted;
}

} // namespace

void OfferControllerType(const MControllerInputTerminal& terminal, const ZModuleServicesAPI* services,
                         int32_t frameContext, const double* descriptor)
{
    const double value = descriptor ? *descriptor : 0.0;
    offerType(terminal, services, frameContext, Z_CODE('c', 't', 'r', 'l'), &value);
}

void OfferEventType(MEventSwitchInputTerminal& terminal, const ZModuleServicesAPI* services)
{
    terminal.connected = 0;
    if (!services || !services->FrameContext)
        return;
    const uint8_t zeros[8] = {};
    const int32_t frameContext = services->FrameContext(services->context);
    terminal.connected = offerType(terminal, services, frameContext, Z_CODE('d', 'd', 'e', 's'), zeros) ? 1 : 0;
}

void UnpackValueRequest(const ZInputRequest& request, ControllerValue& result)
{
    result.replyA = request.replyA;
    result.replyB = request.replyB;
    result.replyC = request.replyC;
}

void ReadControllerValue(ControllerValue& result, const MControllerInputTerminal& terminal, int32_t connection,
                         const ZModuleServicesAPI* services, const ZRequestWords& words, float lower, float upper,
                         float fallback, std::chrono::milliseconds wait)
{
    result = ControllerValue {};
    result.lower = lower;
    result.upper = upper;
    result.fallback = fallback;
    ZInputRequest request = requestFrom(words);
    if (FetchInput(services, terminal.code, connection, request, wait))
        UnpackValueRequest(request, result);
}

} // namespace Lumivane
