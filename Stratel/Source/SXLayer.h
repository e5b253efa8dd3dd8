// A layer as its stack sees it: one engine group under the stack's top group, optionally filled from a
// patch file, drawn by the video output that lives in the group at the position the stack gives it.
#pragma once

#include "SXEngine.h"

#include <vector>

class QUrl;
class SXModule;
class SXStack;

class SXLayer : public SXUserPtrHolder {
public:
    // Builds the layer complete (group, file contents, place in the stack) or answers null.
    static SXLayer* Create(SXStack* stack, SXRect rect, const QUrl* patchURL, int32_t index);
    ~SXLayer() override;

    SXStack* GetStack() const { return mStack; }
    ZGroup* GetGroup() const { return mGroup; }
    // Group to layer through the group's front-end word; null for no group or a word that is no live layer.
    static SXLayer* RetrieveLayer(ZGroup* group);

    void AddModule(SXModule* module) { mModules.push_back(module); }
    void RemoveModule(SXModule* module);
    // Gives the layer's video output its draw position.
    void SetLayerIndex(int32_t index);

    void SetMouseCallback(SXMouseCallback callback) { mMouseCallback = callback; }
    void SetPosition(float x, float y);
    void GetPosition(float* x, float* y) const;
    void SetSize(float width, float height, bool restart);
    void GetSize(float* width, float* height) const;
    void SetRotationCenter(float x, float y, float z);
    void SetRotation1(float angle, const float* axis);
    void SetRotation2(float a, float b, float c);
    void SetRotation3(float angle, const float* axis);
    void SetScale(float scale);
    void SetZ(float z);
    void SetVisible(bool flag);
    bool GetVisible() const { return mVisible; }
    void SetFreezeFrame(bool flag);
    bool GetFreezeFrame() const { return mFrozen; }
    void SetConstantColor(float alpha, float red, float green, float blue);
    void GetConstantColor(float* alpha, float* red, float* green, float* blue) const;
    void StartTime();
    void StopTime();
    void SetTime(double seconds);
    void Restart();
    void PrintDescription() const;

    static void MouseCallbackGlue(int32_t action, void* layer);

private:
    explicit SXLayer(SXStack* stack);
    void HandOverRect();

    SXStack* mStack;
    std::vector<SXModule*> mModules;
    SXMouseCallback mMouseCallback = nullptr;
    ZGroup* mGroup = nullptr;
    ZTimeControlAPI* mTimeControl = nullptr;
    ZGroupVideoOutputControlAPI* mVideoOutputControl = nullptr;
    SXRect mRect {0.0f, 0.0f, 1.0f, 1.0f};
    float mZ = 0.0f;
    float mRotationCenter[3] {0.0f, 0.0f, 0.0f};
    float mScale = 1.0f;
    float mRotation1Angle = 0.0f;
    float mRotation1Axis[3] {0.0f, 0.0f, 0.0f};
    float mRotation2[3] {0.0f, 0.0f, 0.0f};
    float mRotation3Angle = 0.0f;
    float mRotation3Axis[3] {0.0f, 0.0f, 0.0f};
    bool mVisible = true;
    bool mFrozen = false;
    float mColor[4] {1.0f, 1.0f, 1.0f, 1.0f};
};
