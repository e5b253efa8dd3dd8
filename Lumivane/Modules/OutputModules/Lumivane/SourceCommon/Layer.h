// The 2D layers of a module instance: each takes a picture (and optionally a mask) from its image inputs,
// its opacity and rotation from two controllers, is switched by an event input and reports the mouse over
// it on four outputs. The hierarchy updates, draws and mouse-tracks them once per frame or event.
#pragma once

#include "Coverage.h"
#include "GenericRenderer.h"
#include "LayerState.h"
#include "ModuleKit.h"

#include <climits>

namespace Lumivane {

class ModuleInstance;

constexpr int64_t kNoFrame = INT64_MIN;

// The time and number of the frame being prepared.
struct FrameRecord {
    double time = 0;
    int64_t frameNumber = 0;
};

// Where the engine's patch editor shows one terminal.
struct TerminalPlacement {
    int32_t x = 0, y = 0, width = 10, height = 10;
    const char* name = nullptr;
    const char* help = nullptr;
    int32_t kind = 3;
};

class MGraphicLayer {
public:
    MGraphicLayer(ModuleInstance* owner, MLayerSetupData* record, uint32_t layerNumber);
    virtual ~MGraphicLayer();
    MGraphicLayer(const MGraphicLayer&) = delete;
    MGraphicLayer& operator=(const MGraphicLayer&) = delete;

    // Writes the layer's terminals at count on, then moves count and the editor row on.
    virtual void DescribeTerminals(ZTerminalInfo* entries, TerminalPlacement* placements, int32_t& row,
                                   uint32_t& count) const;
    virtual void PrepareToPerform(const ZModuleServicesAPI* services, double rate, float width, float height,
                                  int32_t format, float pixelAspect);
    virtual void SetSourcesSuspended(const ZModuleServicesAPI* services, bool suspended);
    virtual bool HasImageInput() const = 0;
    virtual bool FetchImage(const ZModuleServicesAPI* services, const ZRequestWords& request,
                            GenericRenderer* renderer, bool& uploaded) = 0;

    void UpdateLayer(const ZModuleServicesAPI* services, const FrameRecord& frame, CoverageList& coverage,
                     GenericRenderer* renderer, const LayerState& parent, bool& changed);
    void DrawLayer(GenericRenderer* renderer, int64_t frameNumber);
    void TrackMouse(const ZModuleServicesAPI* services, float x, float y, bool pressed, double time,
                    GenericRenderer* renderer, ZMouseGlue callback, void* reference);
    bool PassesHitThreshold(GenericRenderer* renderer, float s, float t, bool mouseOver);
    // Drops the cached picture (the layer stopped or went quiet).
    void ReleaseCachedImage();
    // Shows in the patch editor the terminals the layer's settings use and hides the others (all of
    // them while the layer is muted).
    virtual void UpdateTerminalAvailability(const ZUserInterfaceAPI* ui, void* hostContext);

    MLayerSetupData* record;
    int32_t frameContext = 0;
    bool enabled = false;
    MEventSwitchInputTerminal enableInput;
    MEventSwitchOutputTerminal mouseOverOutput;
    MEventSwitchOutputTerminal mouseDownOutput;
    MControllerOutputTerminal mouseXOutput;
    MControllerOutputTerminal mouseYOutput;
    MControllerInputTerminal alphaInput;
    MControllerInputTerminal rotationInput;
    CachedImage* cachedImage = nullptr;
    int64_t frameStamp = kNoFrame;
    GenericRenderer* renderer = nullptr;
    float color[4] = {1, 1, 1, 1};
    MTransformationMatrix transform;
    float aspect = 0;
    int32_t composedMuted = 0;
    int32_t lastUseAlphaChannel = 0;
    int32_t lastUseScissoring = 0;
    float mouseX = 0;
    float mouseY = 1;
    ModuleInstance* owner;
    uint32_t pickNumber = 0; // 0: the registry was full
    float pickId = 0;

private:
    // A quiet layer loses its picture; losing one is a change.
    void dropPicture(bool& changed);
    // 1 when the mouse at (mx, my) passes the threshold over this layer.
    bool mouseTest(GenericRenderer* renderer, float threshold, float mx, float my) const;
    void sendState(const ZModuleServicesAPI* services, MEventSwitchOutputTerminal& output, bool state, double time,
                   ZMouseGlue callback, void* reference, int32_t onEvent, int32_t offEvent);
    // The controller's value in 0..1, or the fallback when nothing answers.
    float controllerValue(const ZModuleServicesAPI* services, const MControllerInputTerminal& input,
                          const ZRequestWords& request) const;
};

class MLayer2DWithAlpha : public MGraphicLayer {
public:
    MLayer2DWithAlpha(ModuleInstance* owner, ZModuleCall* call, MLayerSetupData* record, uint32_t layerNumber,
                      bool yuvPlacement);

    void DescribeTerminals(ZTerminalInfo* entries, TerminalPlacement* placements, int32_t& row,
                           uint32_t& count) const override;
    void PrepareToPerform(const ZModuleServicesAPI* services, double rate, float width, float height, int32_t format,
                          float pixelAspect) override;
    void SetSourcesSuspended(const ZModuleServicesAPI* services, bool suspended) override;
    void UpdateTerminalAvailability(const ZUserInterfaceAPI* ui, void* hostContext) override;
    bool HasImageInput() const override { return imageInputReady; }
    bool FetchImage(const ZModuleServicesAPI* services, const ZRequestWords& request, GenericRenderer* renderer,
                    bool& uploaded) override;

    MBitmapInputTerminal imageInput;
    bool imageInputReady = false;
    MBitmapInputTerminal alphaLayerInput;
    bool alphaLayerInputReady = false;
    bool yuvPlacement;
};

constexpr uint32_t kTerminalsPerLayer = 9;

// A terminal code: the role's two letters in the high half, the layer number in the low half.
constexpr ZCode TerminalCode(char a, char b, uint32_t layer)
{
    return Z_CODE(a, b, 0, 0) | (layer & 0xFFFF);
}

} // namespace Lumivane
