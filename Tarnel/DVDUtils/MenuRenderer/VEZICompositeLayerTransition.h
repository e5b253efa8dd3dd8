// A transition between two pictures as a composite layer, and its drawing through OpenGL.
//
// VEZICompositeLayerTransition holds the picture where a transition of the project starts (the base
// bitmap, "source") and the one where it ends ("target"), knows the transition's duration less one
// frame and turns a time into the advance from 0 to 1. QAVTransitionTextures uploads both bitmaps in
// the form the layer engine's transition library reads; VEZIOpenGLTransitionStackInfo draws the
// transition through that library into the current OpenGL target.
//
// The start and end pictures come from the installed VEZITransitionPictureSource; without one from
// the transition adapter. A picture that cannot be had leaves its bitmap black and is remembered, so
// that an export refuses to encode it.
#pragma once

#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZICompositorStackInfo.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDObjectID.h"
#include "Zephron/ZephronTransition.h"

#include <QImage>
#include <QSizeF>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class DVDProject;

// Where the pictures of a transition come from: the last picture before it and the first after it,
// drawn at the given size.
class VEZITransitionPictureSource {
public:
    virtual ~VEZITransitionPictureSource() = default;
    virtual QImage getTransitionStartImage(DVDProject& project, DVDOID transition, uint8_t languageIndex, QSizeF size,
                                           bool squarePixels, bool aspect16x9, bool doFullRender) = 0;
    virtual QImage getTransitionEndImage(DVDProject& project, DVDOID transition, uint8_t languageIndex, QSizeF size,
                                         bool squarePixels, bool aspect16x9, bool doFullRender) = 0;

    // The installed source or none; the caller keeps it alive while installed.
    static VEZITransitionPictureSource* shared();
    static void setShared(VEZITransitionPictureSource* source);
};

// ceil(log2(x)); an assertion report when x is not positive (answers 0 then).
int32_t powerOf2(float x);

class SizeManager {
public:
    // The resolution spec of the transition's visual object, else the disc's default; none without a
    // project.
    static DVDResolutionSpecPtr resolutionSpecFrom(DVDOID oid, DVDProject* project);
    // The size of the resolution spec of the transition's picture (its visual object's, else the
    // disc's default); an assertion report and the zero size for id 0 or no spec.
    static QSizeF sizeFrom(DVDOID oid, DVDProject* project);
    static QSizeF textureSizeFrom(DVDOID oid, DVDProject* project, bool isPowerOfTwo);
    static bool textureSizeEqualsTextureSizeOfTransition(QSizeF size, DVDOID oid, DVDProject* project,
                                                         bool isPowerOfTwo);
};

class TimeCorrector {
public:
    static uint64_t correctTime(uint64_t time, uint64_t duration) { return time <= duration ? time : duration; }
};

class VEZICompositeLayerTransition : public VEZICompositeLayerBase {
public:
    VEZICompositeLayerTransition(DVDOID transition, DVDProject* project, bool isPowerOfTwoLayer = false);
    ~VEZICompositeLayerTransition() override;

    void setOID(DVDOID transition, DVDProject* project);
    void setOIDWithLanguage(DVDOID transition, DVDProject* project, uint8_t languageIndex);
    void setLanguageIndex(uint8_t languageIndex);

    const QImage& getSourceComposedImage() const { return getComposedImage(); }
    uint8_t* getSourceComposedMemory() const { return getComposedMemory(); }
    int32_t getSourcePixelWidth() const { return getPixelWidth(); }
    int32_t getSourcePixelHeight() const { return getPixelHeight(); }
    int32_t getSourceColorBytesPerRow() const { return getColorBytesPerRow(); }
    const QImage& getTargetComposedImage() const { return mTargetContext.mImage; }
    uint8_t* getTargetComposedMemory() const { return mTargetContext.mMemory; }
    const std::shared_ptr<Platform::GraphicsContext>& getTargetNSGraphicsContext() const
    {
        return mTargetContext.mNSContext;
    }
    int32_t getTargetPixelWidth() const { return mTargetContext.mWidth; }
    int32_t getTargetPixelHeight() const { return mTargetContext.mHeight; }
    int32_t getTargetColorBytesPerRow() const { return mTargetContext.mColorBytesPerRow; }
    int32_t getSourceImageWidth() const { return int32_t(mSourceSize.width()); }
    int32_t getSourceImageHeight() const { return int32_t(mSourceSize.height()); }
    int32_t getTargetImageWidth() const { return int32_t(mTargetSize.width()); }
    int32_t getTargetImageHeight() const { return int32_t(mTargetSize.height()); }

    // The transition's engine dictionary with its media paths made absolute.
    QVariantMap getTransitionParameter() const;
    // A time within the transition, measured from the layer's start offset.
    void setCurrentTime(uint64_t time);
    float getTransitionAdvance() const;
    bool isPowerOfTwoLayer() const { return m_IsPowerOfTwoLayer; }

    DVDOID transitionOID() const { return mTransitionOID; }
    // Whether the last refresh had no picture to start from or to end at (the bitmap stayed black).
    bool startPictureMissing() const { return m_StartPictureMissing; }
    bool endPictureMissing() const { return m_EndPictureMissing; }
    uint64_t duration() const { return mDuration; }
    uint64_t currentTime() const { return m_CurrentTime; }

    void _createTextures();
    void _refreshTextures();
    bool _texturesNeedRefresh() const;
    QSizeF _textureSize() const { return QSizeF(getPixelWidth(), getPixelHeight()); }
    void _destroyTextures();

private:
    void releaseTarget();

    QSizeF mSourceSize;
    QSizeF mTargetSize;
    CLB_ComposedContext mTargetContext;
    std::unique_ptr<uint8_t[]> mTargetMemory;
    std::shared_ptr<class QPainter> mTargetPainter;
    DVDOID mTransitionOID = 0;
    uint64_t mDuration = 0;
    uint64_t m_CurrentTime = 0;
    DVDProject* m_Project = nullptr;
    uint8_t m_LanguageIndex = 0;
    bool m_IsPowerOfTwoLayer = false;
    bool m_TexturesCreated = false;
    bool m_StartPictureMissing = false;
    bool m_EndPictureMissing = false;
};

class TransitionTexture {
public:
    TransitionTexture() = default;
    ~TransitionTexture() { clear(); }
    TransitionTexture(const TransitionTexture&) = delete;
    TransitionTexture& operator=(const TransitionTexture&) = delete;

    void create(float pictureWidth, float pictureHeight, int32_t pixelWidth, int32_t pixelHeight, int32_t bytesPerRow,
                const void* pixels, bool isPowerOfTwo);
    void refresh(int32_t pixelWidth, int32_t pixelHeight);
    void clear();

    ZTTextureRecord mRecord {};
    QRectF mTextureRect;
    uint32_t mTextureBytesPerRow = 0;
    uint32_t mTextureRowLength = 0;
    uint32_t mTextureInternalFormat = 0;
    uint32_t mTextureBytesPerPixel = 0;
    uint32_t mTextureFormat = 0;
    uint32_t mTextureType = 0;
    uint32_t mTextureCount = 0;
    const void* mTexturePixels = nullptr;
};

class QAVTransitionTextures {
public:
    QAVTransitionTextures() = default;
    ~QAVTransitionTextures() { clear(); }
    QAVTransitionTextures(const QAVTransitionTextures&) = delete;
    QAVTransitionTextures& operator=(const QAVTransitionTextures&) = delete;

    // Answers the OpenGL error pending afterwards (0 when both textures were made).
    uint32_t create(const VEZICompositeLayerTransition& layer, bool isPowerOfTwo);
    void refresh(int32_t sourcePixelWidth, int32_t sourcePixelHeight, int32_t targetPixelWidth,
                 int32_t targetPixelHeight);
    void clear();

    bool generated() const { return mGenerated; }
    const ZTTextureRecord* sourceTransition() const { return &mSource.mRecord; }
    const ZTTextureRecord* targetTransition() const { return &mTarget.mRecord; }
    float sourceTextureWidth() const { return mSource.mRecord.width; }
    float sourceTextureHeight() const { return mSource.mRecord.height; }
    float targetTextureWidth() const { return mTarget.mRecord.width; }
    float targetTextureHeight() const { return mTarget.mRecord.height; }

private:
    TransitionTexture mSource;
    TransitionTexture mTarget;
    bool mGenerated = false;
};

class VEZIOpenGLTransitionStackInfo : public VEZICompositorStackInfo {
public:
    static std::shared_ptr<VEZIOpenGLTransitionStackInfo> createStackInfo(VEZICompositeLayerTransition* layer);
    explicit VEZIOpenGLTransitionStackInfo(VEZICompositeLayerTransition* layer);
    ~VEZIOpenGLTransitionStackInfo() override;

    void redraw() override;
    void redrawOnCanvas(QAVRenderCanvas* canvas) override;
    void redrawWithViewport(QAVRenderCanvas* canvas) override;
    void refresh() override;
    void reloadParameters() override;
    void removeTexture() override;
    void moveBy(float dx, float dy) override;
    void moveTo(float x, float y) override;
    void setOutputRect(const QAVRect& rect) override;

    const QAVTransitionTextures* textures() const { return mTextures.get(); }

private:
    VEZICompositeLayerTransition* transitionLayer() const;
    // Makes or refreshes the textures and the transition handle; false when there is nothing to draw.
    bool prepare();
    void render();

    std::unique_ptr<QAVTransitionTextures> mTextures;
    QAVRect mOutputRect;
    ZTTransitionRef mTransitionHandle = nullptr;
};
