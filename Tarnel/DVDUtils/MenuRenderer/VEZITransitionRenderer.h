// Renders one transition of a project offscreen, without a view: as MPEG-2 video for the disc build
// and as a still picture for thumbnails.
//
// The renderer owns a memory canvas of the transition's picture size, one transition layer with its
// OpenGL stack info, and during an export a '2vuy' world of one row more than the picture into which
// each frame is written for the encoder. Interlaced transitions are rendered field by field: two
// pictures per frame, half a frame apart, meshed line by line (the top field holds the earlier one).
//
//   VEZITransitionRenderer renderer(VEZITransitionRenderer::kForExport);
//   renderer.setOIDWithLanguage(transition, project, language);
//   const int16_t status = renderer.exportVideoWithParams(params, "/out/t.m2v", progress, language);
#pragma once

#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/Rendering/QAVPixelArray.h"
#include "DataObjects/DVDObjectID.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class DVDProject;
class QAVRenderCanvas;
class VEZICompositeLayerTransition;
class VEZIOpenGLTransitionStackInfo;

class FrameCountComputer {
public:
    // ceil(duration ÷ frame duration); 0 for a frame duration of 0.
    static int32_t totalFramesForDuration(uint64_t duration, uint64_t frameDuration);
};

class VEZITransitionRenderer {
public:
    enum Purpose { kForExport, kForThumbnailGeneration };
    // An export renderer takes the hardware flag from the user preference; a thumbnail renderer
    // renders into video memory.
    explicit VEZITransitionRenderer(Purpose purpose);
    ~VEZITransitionRenderer();
    VEZITransitionRenderer(const VEZITransitionRenderer&) = delete;
    VEZITransitionRenderer& operator=(const VEZITransitionRenderer&) = delete;

    void setOIDWithLanguage(DVDOID transition, DVDProject* project, uint8_t languageIndex);
    void setOID(DVDOID transition, DVDProject* project);
    // Chooses the transition again only when the checksum, the project or the id changed.
    void setOID(DVDOID transition, DVDProject* project, uint64_t checksum);

    // Encodes the transition to an MPEG-2 elementary stream; answers the encoder's status (0 for
    // success), -1 without a canvas, kPictureMissing when the picture it starts from or ends at
    // cannot be had (transitionLayer() says which), or the path's error. A failed encode leaves no
    // file behind.
    static constexpr int16_t kPictureMissing = -2;
    int16_t exportVideoWithParams(EncodingParams& params, const QString& filePath, const MPEGProgressProc& progress,
                                  uint8_t languageIndex);
    // The transition at the time, upright; a null image without a canvas.
    QImage exportStillImage(uint8_t languageIndex, uint64_t time);

    // Renders frame n into the export world; nothing without one.
    void renderFrame(int32_t n);
    // The export world: '2vuy' rows of width × 2 bytes, height + 1 rows; empty outside an export.
    const std::vector<uint8_t>& getExportGWorld() const { return m_ExportGWorld; }

    uint64_t frameDuration() const { return m_FrameDuration; }
    int32_t totalFrames() const { return m_TotalFrames; }
    bool isProgressive() const { return m_IsProgressive; }
    VEZICompositeLayerTransition* transitionLayer() const { return mTransitionObject.get(); }
    // The times of frame n's two fields, as renderFrame renders them.
    void fieldTimes(int32_t n, uint64_t* t0, uint64_t* t1) const;

    // Meshes the two read-back fields into 4:2:2 rows: source row r (even) from the second field,
    // r + 1 from the first, each corrected from gamma 1.8 to 2.2; not flipped, source row r lands on
    // destination row height − 1 − r. Only rows below height are read or written.
    void _convertAndMeshOffScreenToYUV(uint8_t* destination, int32_t destinationRowBytes, int32_t width,
                                      int32_t height, bool flipped);
    QAVPixelArray& oddPixels() { return mOddPixels; }
    QAVPixelArray& evenPixels() { return mEvenPixels; }

private:
    bool _needsRebuildFor(DVDOID transition, DVDProject* project) const;
    void _setupCanvas();
    void _createLayers();
    void _deleteLayers();
    void _removeCanvas();
    // Lets go of the canvas's context on this thread once a piece of work is done with it: the thread
    // (the GUI thread in a build) shows windows between frames, and their contexts cannot be made
    // current while this one is.
    void _doneWithCanvas();
    void _createExportGWorld();
    void readBack(QAVPixelArray& pixels, int32_t width, int32_t height);
    void renderAt(uint64_t time);

    DVDProject* m_Project = nullptr;
    DVDOID m_TransitionOID = 0;
    uint64_t m_TransitionDuration = 0;
    uint64_t m_FrameDuration = 0;
    bool m_EncoderIsDone = false;
    int32_t m_TotalFrames = 0;
    std::unique_ptr<VEZICompositeLayerTransition> mTransitionObject;
    std::shared_ptr<VEZIOpenGLTransitionStackInfo> mTransitionObjectStackInfo;
    std::vector<uint8_t> m_ExportGWorld;
    int32_t m_ExportWidth = 0;
    int32_t m_ExportHeight = 0;
    QAVRenderCanvas* m_canvas = nullptr;
    QAVPixelArray mOddPixels;
    QAVPixelArray mEvenPixels;
    bool m_UseHardwareRenderer = false;
    bool m_IsProgressive = false;
    uint64_t m_TransitionChecksum = 0;
};

// The encoder's frame procedure: renders the frame into the renderer's export world and hands the
// world over; answers 0.
int16_t transitionRendererGetFrameProc(uint32_t frameNumber, YUVFrameWorld* world, void* renderer);
