// What the editor that plays hears from the viewer's video view (VEZIPreviewView); every call is
// optional. Kept apart from the view so that editors need not see the view's OpenGL headers.
#pragma once

#include <cstdint>

class VEZIPreviewView;

class VEZIPreviewViewDelegate {
public:
    virtual ~VEZIPreviewViewDelegate() = default;
    virtual void previewViewWillStartPlaying(VEZIPreviewView*) {}
    virtual void previewViewDidStopPlaying(VEZIPreviewView*) {}
    virtual void previewViewDidUpdate(VEZIPreviewView*, uint64_t currentTime) { (void)currentTime; }
    virtual uint64_t delegateCurrentTime() const { return 0; }
};
