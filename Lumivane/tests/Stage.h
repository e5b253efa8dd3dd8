// A stage for layers, the hierarchy and the video output without GL: module services that answer at once
// and log what the layers send, a renderer that records its calls, a clock stepped by hand and a reporter
// that keeps its reports.
#pragma once

#include "FakeHost.h"
#include "GenericRenderer.h"
#include "GroupNode.h"
#include "ModuleInstance.h"
#include "PatchData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stage {

using namespace Lumivane;

// The log shared by the renderer, the services and the mouse callbacks, in call order.
inline std::vector<std::string> gLog;

struct RecordedImage : CachedImage {};

class RecordingRenderer : public GenericRenderer {
public:
    struct Draw {
        float pickId;
        float alpha;
        float aspect;
        MTransformationMatrix transform;
    };
    std::vector<Draw> draws;
    std::vector<std::string> calls;
    int updates = 0;
    int live = 0; // cached images alive
    float viewport[2] = {720, 480};
    bool lastCopyYCbCr = false;

    void UpdateCachedImage(const ImageUpdate&, CachedImage*& image, bool& uploaded) override
    {
        ++updates;
        if (!image) {
            image = new RecordedImage;
            ++live;
            uploaded = true;
        }
        calls.push_back("update");
    }
    void ReleaseCachedImage(CachedImage* image) override
    {
        if (image)
            --live;
        delete image;
        calls.push_back("release");
    }
    float GetAlphaAt(CachedImage*, float, float, bool, bool) override { return 1.0f; }
    void StartPerforming(COpaqueErrorReporter) override { calls.push_back("start"); }
    void StopPerforming() override { calls.push_back("stop"); }
    bool BeginFrame(bool& drawLayers) override
    {
        drawLayers = true;
        calls.push_back("begin");
        return false;
    }
    void SetupView(const float*) override { calls.push_back("view"); }
    void EndFrame() override { calls.push_back("end"); }
    void StartPicking(const float*, const float*) override {}
    MLayer2DWithAlpha* StopPicking(bool, float*) override { return nullptr; }
    void ClearBackground(uint32_t, bool) override { calls.push_back("clear"); }
    void DrawImage(CachedImage*, bool, const float color[4], bool, float aspect, const MTransformationMatrix& transform,
                   float pickId) override
    {
        draws.push_back({pickId, color[0], aspect, transform});
        calls.push_back("draw");
    }
    void Transition_CaptureNextFrame() override {}
    void Transition_Stop() override {}
    void Transition_Start(const void*, bool) override {}
    void Transition_SetValue(float) override {}
    bool CopyPixels(int32_t, int32_t, int32_t, void*, bool yCbCr) override
    {
        lastCopyYCbCr = yCbCr;
        return true;
    }
    bool IsBusy() override { return false; }
    void GetViewportSize(float& width, float& height) override
    {
        width = viewport[0];
        height = viewport[1];
    }
    // The pick identifiers drawn since the last call, in drawing order.
    std::vector<float> takeDraws()
    {
        std::vector<float> ids;
        for (const Draw& d : draws)
            ids.push_back(d.pickId);
        draws.clear();
        return ids;
    }
};

inline RecordingRenderer* gRenderer = nullptr;

inline std::unique_ptr<GenericRenderer> makeRecording(VideoOutput&, const ZImageServicesAPI*, PatchSettings&)
{
    auto renderer = std::make_unique<RecordingRenderer>();
    gRenderer = renderer.get();
    return renderer;
}

// Module services: every picture input has one connection that accepts and answers a picture; event and
// controller inputs have connections only where a test adds them.
struct Services {
    ZModuleServicesAPI api {};
    std::map<ZCode, int32_t> connections;
    std::map<ZCode, float> controllerValues;
    std::map<ZCode, int32_t> suspended;
    std::map<ZCode, uint32_t> offeredWidth;
    int pictureDummy = 0;
    int descriptionDummy = 0;

    Services()
    {
        api.context = this;
        api.ConnectionCount = [](void* c, ZCode terminal) -> int32_t {
            auto* s = static_cast<Services*>(c);
            if ((terminal >> 16) == ((uint32_t('i') << 8) | 'm'))
                return 1;
            auto it = s->connections.find(terminal);
            return it == s->connections.end() ? 0 : it->second;
        };
        api.FrameContext = [](void*) -> int32_t { return 7; };
        api.DescribeConnection = [](void* c, ZCode terminal, int32_t, ZConnectionOffer* offer) -> ZBool {
            auto* s = static_cast<Services*>(c);
            if (offer->dataType == Z_CODE('i', 'm', 'a', 'g'))
                s->offeredWidth[terminal] = static_cast<ImageDescription*>(offer->descriptor)->width;
            return 1;
        };
        api.SendOutput = [](void*, ZCode terminal, int32_t, const ZDataRecord* data, uint8_t* ready,
                            uint8_t*) -> ZBool {
            const uint32_t value = *static_cast<const uint32_t*>(data->value);
            gLog.push_back(std::string("send ") + char(terminal >> 24) + char(terminal >> 16) + " " +
                           std::to_string(value));
            *ready = 1;
            return 1;
        };
        api.GetInputFrame = [](void* c, ZCode terminal, int32_t, ZInputRequest* request, uint8_t* ready,
                               uint8_t* valid) {
            auto* s = static_cast<Services*>(c);
            *ready = 1;
            if ((terminal >> 16) == ((uint32_t('i') << 8) | 'm')) {
                request->replyA = &s->pictureDummy;
                request->replyB = &s->descriptionDummy;
                *valid = 1;
            } else if (auto it = s->controllerValues.find(terminal); it != s->controllerValues.end()) {
                request->replyA = &it->second;
                *valid = 1;
            }
        };
        api.SetConnectionState = [](void* c, ZCode terminal, int32_t, const ZConnectionState* state) {
            static_cast<Services*>(c)->suspended[terminal] = state->suspended;
        };
        api.ReleaseInputFrame = [](void*, ZCode, int32_t, int32_t) {};
    }
};

// A hand-stepped clock: CurrentFrame answers gFrame.
inline int64_t gFrame = 0;

struct Reports {
    CErrorHandler handler {};
    std::vector<std::pair<CErrorType, std::string>> reports;
    Reports()
    {
        handler.reporterWord = this;
        handler.ErrorError = [](void* word, CErrorType type, const char* message, const char*, const char*, long) {
            static_cast<Reports*>(word)->reports.emplace_back(type, message);
        };
    }
};

// A patch with engine services, its top group and whatever groups and instances a test opens. Objects
// close in reverse order of opening.
struct Stage {
    FakeHost host;
    Services services;
    Reports reports;
    ZPatchTimeManagerAPI clock {};
    ZRecordHeader imageServices {Z_CODE('s', 'a', 'p', 'i'), Z_CODE('b', 'm', 's', 'v'), 5, 1};
    RendererFactory previous;
    void* patch = nullptr;
    struct Opened {
        int32_t closeSelector;
        std::unique_ptr<void*> word;
    };
    std::vector<Opened> opened;
    std::map<uintptr_t, GroupNode*> groups;

    explicit Stage(bool withImageServices = true)
    {
        gLog.clear();
        gRenderer = nullptr;
        previous = SetRendererFactory(makeRecording);
        clock.header = {Z_CODE('s', 'a', 'p', 'i'), Z_CODE('p', 't', 'i', 'm'), 4, 0};
        clock.CurrentFrame = [](void*, double) { return gFrame; };
        clock.CurrentTime = [](void*, double) { return 0.0; };
        clock.TimeOfFrame = [](int64_t frame, double rate) { return double(frame) / rate; };
        host.published.push_back(&clock.header);
        if (withImageServices)
            host.published.push_back(&imageServices);
        host.services.ParentGroup = [](ZModuleCall* call) -> ZGroup* {
            return reinterpret_cast<FakeHost::Call*>(call)->host->parent;
        };
        EXPECT_EQ(call(kZPatchOpen, &patch), 1);
    }
    ~Stage()
    {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            host.call(it->closeSelector, it->word.get());
        host.call(kZPatchClose, &patch);
        SetRendererFactory(previous);
        gRenderer = nullptr;
    }
    int32_t call(int32_t selector, void** word, ZGroup* group = nullptr, ZCode type = 0)
    {
        FakeHost::Call c;
        c.host = &host;
        c.call.selector = selector;
        host.context.code = type;
        c.call.host = &host.context;
        c.call.objectWord = word;
        c.call.group = group;
        c.call.services = &host.services;
        c.call.moduleServices = &services.api;
        c.call.reporter = &reports.handler;
        return ModuleMain(&c.call);
    }
    // Opens the node of group n (n = 1 is the top group) under parent group p.
    GroupNode* group(uintptr_t n, uintptr_t p = 0)
    {
        host.parent = p ? groupHandle(p) : nullptr;
        opened.push_back({kZGroupClose, std::make_unique<void*>(nullptr)});
        EXPECT_EQ(call(kZGroupOpen, opened.back().word.get(), groupHandle(n)), 1);
        return groups[n] = static_cast<GroupNode*>(*opened.back().word);
    }
    ModuleInstance* instance(uintptr_t groupNumber, ZCode type = Z_CODE('v', 'o', 0, 1))
    {
        opened.push_back({kZInstanceClose, std::make_unique<void*>(nullptr)});
        if (call(kZInstanceOpen, opened.back().word.get(), groupHandle(groupNumber), type) != 1)
            return nullptr;
        return static_cast<ModuleInstance*>(*opened.back().word);
    }
    // What the engine does at a start, for every instance: configure, reset enables, start.
    void start(const std::vector<ModuleInstance*>& instances)
    {
        for (ModuleInstance* i : instances)
            i->Configure(&services.api);
        for (ModuleInstance* i : instances)
            i->ResetEnables();
        for (ModuleInstance* i : instances)
            i->StartPerforming(&services.api);
        output()->PerformStart(nullptr);
    }
    PatchData* patchData() { return static_cast<PatchData*>(patch); }
    VideoOutput* output() { return patchData()->videoOutput.get(); }
    // Gives the output a context of the given calculation size.
    void attach(float width = 720, float height = 480)
    {
        const ZSize32 size {width, height};
        output()->SetOutputContext(this, 1.0f, 30.0, &size, false, false);
    }
    std::vector<float> frame()
    {
        ++gFrame;
        output()->Perform();
        return gRenderer ? gRenderer->takeDraws() : std::vector<float>();
    }
};

} // namespace stage
