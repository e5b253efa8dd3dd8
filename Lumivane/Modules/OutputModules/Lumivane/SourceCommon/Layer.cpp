#include "Layer.h"

#include "PickIds.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace Lumivane {

namespace {

constexpr ZCode kImag = Z_CODE('i', 'm', 'a', 'g'), kDdes = Z_CODE('d', 'd', 'e', 's'), kCtrl = Z_CODE('c', 't', 'r', 'l');
constexpr float kMinimumAlpha = 0.001f;

// Nearest integer, halves away from zero.
double roundAway(double v)
{
    return std::round(v);
}

void describe(ZTerminalInfo* entries, TerminalPlacement* placements, uint32_t at, const MGenericTerminal& terminal,
              int32_t direction, ZCode type, const char* name, int32_t x, int32_t y, int32_t kind)
{
    entries[at] = {terminal.code, direction, type};
    TerminalPlacement& p = placements[at];
    p.x = x;
    p.y = y;
    p.name = name;
    p.help = "";
    p.kind = kind;
}

} // namespace

MGraphicLayer::MGraphicLayer(ModuleInstance* owner_, MLayerSetupData* record_, uint32_t n)
    : record(record_), enableInput(TerminalCode('e', 'n', n)), mouseOverOutput(TerminalCode('m', 'o', n)),
      mouseDownOutput(TerminalCode('m', 'd', n)), mouseXOutput(TerminalCode('m', 'x', n)),
      mouseYOutput(TerminalCode('m', 'y', n)), alphaInput(TerminalCode('a', 'c', n)),
      rotationInput(TerminalCode('a', 'r', n)), owner(owner_)
{
    transform.Init(false);
    pickNumber = AcquirePickId(this);
    pickId = static_cast<float>(pickNumber);
}

MGraphicLayer::~MGraphicLayer()
{
    // A layer that goes while performing hands its picture back rather than leaving it to the renderer.
    ReleaseCachedImage();
    ReleasePickId(pickNumber);
}

void MGraphicLayer::DescribeTerminals(ZTerminalInfo* entries, TerminalPlacement* placements, int32_t& row,
                                      uint32_t& count) const
{
    const uint32_t at = count;
    describe(entries, placements, at + 2, enableInput, kZTerminalInput, kDdes, "Enable Layer", 51, row, 1);
    describe(entries, placements, at + 3, alphaInput, kZTerminalInput, kCtrl, "Layer Translucency", 84, row, 2);
    describe(entries, placements, at + 4, rotationInput, kZTerminalInput, kCtrl, "Rotation Input", 94, row, 2);
    describe(entries, placements, at + 5, mouseOverOutput, kZTerminalOutput, kDdes, "Mouse Over", 133, row, 1);
    describe(entries, placements, at + 6, mouseDownOutput, kZTerminalOutput, kDdes, "Mouse Down", 167, row, 1);
    describe(entries, placements, at + 7, mouseXOutput, kZTerminalOutput, kCtrl, "Mouse X", 177, row, 1);
    describe(entries, placements, at + 8, mouseYOutput, kZTerminalOutput, kCtrl, "Mouse Y", 187, row, 1);
    count += kTerminalsPerLayer;
    row += 17;
}

void MGraphicLayer::PrepareToPerform(const ZModuleServicesAPI* services, double rate, float, float, int32_t, float)
{
    OfferControllerType(alphaInput, services, frameContext, &rate);
    OfferControllerType(rotationInput, services, frameContext, &rate);
    OfferEventType(enableInput, services);
}

void MGraphicLayer::SetSourcesSuspended(const ZModuleServicesAPI* services, bool suspended)
{
    SuspendConnections(services, alphaInput, frameContext, suspended);
    SuspendConnections(services, rotationInput, frameContext, suspended);
}

float MGraphicLayer::controllerValue(const ZModuleServicesAPI* services, const MControllerInputTerminal& input,
                                     const ZRequestWords& request) const
{
    // An input without a connection has nothing to ask for.
    if (!services || !services->ConnectionCount || services->ConnectionCount(services->context, input.code) <= 0)
        return 1.0f;
    ControllerValue value;
    ReadControllerValue(value, input, 0, services, request, 0.0f, 1.0f, 1.0f);
    if (!value.replyA)
        return value.fallback;
    float v = value.lower + (value.upper - value.lower) * *static_cast<const float*>(value.replyA);
    if (value.lower > v)
        v = value.lower;
    else if (value.upper < v)
        v = value.upper;
    return v;
}

void MGraphicLayer::UpdateLayer(const ZModuleServicesAPI* services, const FrameRecord& frame, CoverageList&,
                                GenericRenderer* renderer_, const LayerState& parent, bool& changed)
{
    renderer = renderer_;
    if (!HasImageInput())
        return;
    if (!enabled || record->Muted) {
        dropPicture(changed);
        return;
    }
    LayerState local;
    ComposeLayerState(*record, parent, local);
    const ZRequestWords request {frameContext, frame.time, frame.frameNumber};
    if (record->UseAlphaController)
        local.color[0] *= controllerValue(services, alphaInput, request);
    bool mine = false;
    for (int i = 0; i < 4; ++i)
        if (local.color[i] != color[i])
            mine = true;
    std::copy(local.color, local.color + 4, color);
    if (record->UseRotationController > 0) {
        const float v = controllerValue(services, rotationInput, request);
        if (v != 0)
            local.transform.Rotate(static_cast<float>((double(v) + v) * std::numbers::pi), 0, 0, 1);
    }
    if (color[0] < kMinimumAlpha) {
        changed = changed || mine;
        dropPicture(changed);
        return;
    }
    auto differs = [&mine](auto& stored, auto now) {
        if (stored != now) {
            mine = true;
            stored = now;
        }
    };
    differs(lastUseAlphaChannel, record->UseAlphaChannel);
    if (!transform.IsSame(local.transform)) {
        mine = true;
        transform.CopyFrom(local.transform);
    }
    differs(aspect, local.aspect);
    differs(composedMuted, local.muted);
    differs(lastUseScissoring, record->UseScissoring);
    if (mine)
        changed = true;
    if (!local.frozen || !cachedImage || mine) {
        bool uploaded = false;
        if (!FetchImage(services, request, renderer, uploaded))
            return;
        if (uploaded)
            changed = true;
    }
    frameStamp = frame.frameNumber;
}

void MGraphicLayer::dropPicture(bool& changed)
{
    if (cachedImage)
        changed = true;
    ReleaseCachedImage();
}

void MGraphicLayer::UpdateTerminalAvailability(const ZUserInterfaceAPI* ui, void* hostContext)
{
    if (!ui || !ui->SetTerminalEnabled || !record)
        return;
    const bool on = !record->Muted;
    const auto set = [&](const MGenericTerminal& terminal, bool enabled) {
        ui->SetTerminalEnabled(hostContext, terminal.code, on && enabled ? 1 : 0);
    };
    set(alphaInput, record->UseAlphaController & 0xFF);
    set(rotationInput, record->UseRotationController & 0xFF);
    set(enableInput, true);
    set(mouseDownOutput, record->AlphaThresholdForClick < 1.0f);
    set(mouseOverOutput, record->AlphaThresholdForMouse < 1.0f);
    set(mouseXOutput, true);
    set(mouseYOutput, true);
}

void MLayer2DWithAlpha::UpdateTerminalAvailability(const ZUserInterfaceAPI* ui, void* hostContext)
{
    MGraphicLayer::UpdateTerminalAvailability(ui, hostContext);
    if (!ui || !ui->SetTerminalEnabled || !record)
        return;
    const bool on = !record->Muted;
    ui->SetTerminalEnabled(hostContext, imageInput.code, on ? 1 : 0);
    ui->SetTerminalEnabled(hostContext, alphaLayerInput.code, on && (record->UseAlphaLayer & 0xFF) ? 1 : 0);
}

void MGraphicLayer::ReleaseCachedImage()
{
    if (!cachedImage)
        return;
    if (renderer)
        renderer->ReleaseCachedImage(cachedImage);
    cachedImage = nullptr;
}

void MGraphicLayer::DrawLayer(GenericRenderer* target, int64_t frameNumber)
{
    if (target && frameStamp == frameNumber)
        target->DrawImage(cachedImage, lastUseAlphaChannel != 0, color, lastUseScissoring != 0, aspect, transform,
                          pickId);
}

bool MGraphicLayer::mouseTest(GenericRenderer* target, float threshold, float mx, float my) const
{
    if (record->Muted || !enabled || !(threshold < 1) || !(mx >= 0 && mx < 1 && my >= 0 && my < 1))
        return false;
    if (threshold <= 0)
        return true;
    const float picture = cachedImage && target
                              ? target->GetAlphaAt(cachedImage, mx, my, record->UseAlphaChannel != 0, false)
                              : 1.0f;
    return color[0] * picture >= threshold;
}

void MGraphicLayer::sendState(const ZModuleServicesAPI* services, MEventSwitchOutputTerminal& output, bool state,
                              double time, ZMouseGlue callback, void* reference, int32_t onEvent, int32_t offEvent)
{
    if (state == (output.state != 0))
        return;
    if (callback)
        callback(state ? onEvent : offEvent, reference);
    if (state == (output.state != 0)) // the callback may have set it already
        return;
    output.state = state ? 1 : 0;
    if (!services || !services->SendOutput)
        return;
    uint32_t value[3] = {output.state, 0, 0};
    ZDataRecord data {};
    data.time = time;
    data.dataType = kDdes;
    data.value = value;
    uint8_t ready = 0, done = 0;
    services->SendOutput(services->context, output.code, 0, &data, &ready, &done);
}

void MGraphicLayer::TrackMouse(const ZModuleServicesAPI* services, float x, float y, bool pressed, double time,
                               GenericRenderer* target, ZMouseGlue callback, void* reference)
{
    const double w = record->PositionRight - record->PositionLeft, h = record->PositionBottom - record->PositionTop;
    float mx = -1, my = -1;
    if (w > 0 && h > 0) {
        mx = static_cast<float>((x - record->PositionLeft) / w);
        my = static_cast<float>((y - record->PositionTop) / h);
    }
    mouseX = mx;
    mouseY = my;
    const bool down = pressed && mouseTest(target, record->AlphaThresholdForClick, mx, my);
    sendState(services, mouseDownOutput, down, time, callback, reference, 2, 3);
    const bool over = mouseTest(target, record->AlphaThresholdForMouse, mx, my);
    sendState(services, mouseOverOutput, over, time, callback, reference, 0, 1);
}

bool MGraphicLayer::PassesHitThreshold(GenericRenderer* target, float s, float t, bool mouseOver)
{
    const float threshold = mouseOver ? record->AlphaThresholdForMouse : record->AlphaThresholdForClick;
    if (threshold >= 1)
        return false;
    if (threshold <= 0)
        return true;
    if (threshold >= color[0])
        return false;
    const float picture = cachedImage && target
                              ? target->GetAlphaAt(cachedImage, s, t, record->UseAlphaChannel != 0, true)
                              : 1.0f;
    return threshold <= color[0] * picture;
}

MLayer2DWithAlpha::MLayer2DWithAlpha(ModuleInstance* owner, ZModuleCall* call, MLayerSetupData* record,
                                     uint32_t n, bool yuv)
    : MGraphicLayer(owner, record, n), imageInput(call, TerminalCode('i', 'm', n)),
      alphaLayerInput(call, TerminalCode('a', 'l', n)), yuvPlacement(yuv)
{
}

void MLayer2DWithAlpha::DescribeTerminals(ZTerminalInfo* entries, TerminalPlacement* placements, int32_t& row,
                                          uint32_t& count) const
{
    describe(entries, placements, count, imageInput, kZTerminalInput, kImag, "Image Input", 17,
             yuvPlacement ? row + 3 : row, 1);
    describe(entries, placements, count + 1, alphaLayerInput, kZTerminalInput, kImag, "Alpha Layer Input", 30, row, 2);
    MGraphicLayer::DescribeTerminals(entries, placements, row, count);
}

void MLayer2DWithAlpha::PrepareToPerform(const ZModuleServicesAPI* services, double rate, float width, float height,
                                         int32_t format, float pixelAspect)
{
    MGraphicLayer::PrepareToPerform(services, rate, width, height, format, pixelAspect);
    const double pw = roundAway(double(width) * record->PositionRight) - roundAway(double(width) * record->PositionLeft);
    const double ph = roundAway(double(height) * record->PositionBottom) - roundAway(double(height) * record->PositionTop);
    ImageDescription description {};
    description.frameRate = rate;
    description.reserved24 = 1.0; // the picture's rectangle 0, 0, 1, 1
    description.reserved32 = 1.0;
    description.width = static_cast<uint32_t>(pw > 0 ? pw : 0);
    description.height = static_cast<uint32_t>(ph > 0 ? ph : 0);
    description.pixelFormat = format;
    description.pixelAspect = pixelAspect;
    ImageDescription answer {};
    imageInputReady = DescribeImageConnection(imageInput, services, 0, description, frameContext, answer) > 0;
    description.pixelFormat = 0;
    alphaLayerInputReady = DescribeImageConnection(alphaLayerInput, services, 0, description, frameContext, answer) > 0;
}

void MLayer2DWithAlpha::SetSourcesSuspended(const ZModuleServicesAPI* services, bool suspended)
{
    MGraphicLayer::SetSourcesSuspended(services, suspended);
    SuspendConnections(services, imageInput, frameContext, suspended);
    SuspendConnections(services, alphaLayerInput, frameContext, suspended);
}

bool MLayer2DWithAlpha::FetchImage(const ZModuleServicesAPI* services, const ZRequestWords& request,
                                   GenericRenderer* target, bool& uploaded)
{
    uploaded = false;
    MBitmapInputFrame picture(imageInput, 0, services, request);
    if (!picture.hasPicture() || !target)
        return false;
    std::unique_ptr<MBitmapInputFrame> mask;
    if (alphaLayerInputReady && record->UseAlphaLayer)
        mask = std::make_unique<MBitmapInputFrame>(alphaLayerInput, 0, services, request);
    ImageUpdate update;
    update.picture = picture.pictureFrame;
    update.pictureDescription = picture.pictureDescription;
    update.noClientStorage = record->NoClientStorage != 0;
    update.useAlphaChannel = lastUseAlphaChannel != 0;
    update.premultiplied = record->PremultipliedAlpha != 0;
    update.mipMapping = record->UseMipMapping != 0;
    update.mask = mask ? mask->pictureFrame : nullptr;
    update.maskDescription = mask ? mask->pictureDescription : nullptr;
    update.color = color;
    update.transform = &transform;
    update.nearestFiltering = record->UseNearestFiltering != 0;
    target->UpdateCachedImage(update, cachedImage, uploaded);
    return true;
}

} // namespace Lumivane
