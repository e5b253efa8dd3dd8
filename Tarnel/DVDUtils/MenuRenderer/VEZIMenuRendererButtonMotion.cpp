// Motion content of a menu button: the stream a motion button asks of the renderer's decoder, the
// streaming layer that shows it while the menu plays, and the still frame shown otherwise.
#include "VEZIMenuRendererButton.h"

#include "QAVMenuPixelFormat.h"
#include "QAVMenuStreamingLayers.h"
#include "QAVZephronShapeMaskImage.h"
#include "SXStackHandleClass.h"
#include "VEZIMenuRendererLayer.h"
#include "VEZIMenuRendererMotionSegments.h"
#include "VEZIMenuRendererStreamingClient.h"

#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCountsPerSecond = 27000000.0;
constexpr int32_t kPropMotion = 197;
constexpr int32_t kPropButtonStartFrame = 488;
const QString kLogAspect = QStringLiteral("VEZI_MenuRenderer");

} // namespace

// What the streaming client talks to: forwards to the button, which outlives it (the button detaches
// the client before it lets go of this).
class VEZIMenuRendererButton::StreamTarget : public VEZIMenuRendererStreamClient {
public:
    explicit StreamTarget(VEZIMenuRendererButton* button) : m_button(button) {}
    void streamReady(const _StreamConfig& config) override { m_button->streamReady(config); }
    void refresh() override { m_button->refresh(); }

private:
    VEZIMenuRendererButton* m_button;
};

void VEZIMenuRendererButton::setLoopDuration(uint64_t duration)
{
    m_LoopDuration = duration;
    _adjustButtonTimes();
}

void VEZIMenuRendererButton::_restartingPlaybackAround(const std::function<void()>& change)
{
    const bool playing = m_MenuRenderer->isPlaying();
    const uint64_t time = m_MenuRenderer->currentTime();
    if (playing)
        m_MenuRenderer->stopPlayback();
    change();
    if (playing)
        m_MenuRenderer->startPlaybackWithTime(time);
}

bool VEZIMenuRendererButton::_motionPropertyChanged(int32_t property)
{
    if (property != kPropMotion && property != kPropButtonStartFrame)
        return false;
    _restartingPlaybackAround([this, property] {
        if (property == kPropMotion)
            m_MotionButton = DVDButtonInterface(*m_Project).getButtonMotion(m_ButtonOID);
        _adjustButtonTimes();
    });
    return true;
}

void VEZIMenuRendererButton::_releaseMotionStream()
{
    // The decoder's thread refreshes through the client under the same lock.
    if (m_StreamingClient || m_StreamingMediaLayer) {
        m_MenuRenderer->lock();
        if (m_StreamingClient)
            m_StreamingClient->setClient(nullptr);
        m_StreamingMediaLayer.reset();
        m_MenuRenderer->unlock();
    }
    if (m_StreamingClient) {
        m_MenuRenderer->removeVideoStream(m_StreamingClient);
        m_StreamingClient.reset();
    }
    m_StreamingVirtualVideoAsset.reset();
}

void VEZIMenuRendererButton::_adjustButtonTimes()
{
    if (!m_Project || !m_MenuRenderer)
        return;
    _releaseMotionStream();
    const uint64_t start = DVDButtonInterface(*m_Project).getButtonStartFrame(m_ButtonOID);
    VEZIMenuRendererLayer* content = mImageWithMaskLayer.mLayer.get();
    if (!m_MotionButton) {
        _refreshThumbnailImageWithTime(start);
        if (content)
            content->refresh();
        return;
    }
    const uint64_t duration = m_MenuRenderer->duration();
    if (m_ContentOID == 0 || !m_HasMotionContent) {
        if (content)
            content->refresh();
        return;
    }
    if (!m_IsInScrubbingSession) {
        const DVDAssetInterface assets(*m_Project);
        const int32_t format = assets.getAssetFormat(m_ContentOID);
        const bool useOriginal = format != DVDAsset::eASSETFORMAT_VIDEO_MPEG1 && format != DVDAsset::eASSETFORMAT_VIDEO_MPEG2;
        // Only a video of more than one frame moves; the video asset object keeps the attribute record
        // (a still picture has none).
        _VideoAttributes attributes{};
        const bool moving = assets.getAssetVideoAttributes(m_ContentOID, &attributes) && attributes.totalFrames > 1;
        if (moving) {
            const VEZISize pixel = _contentPixelScale();
            const float iw = mImageWithMaskLayer.mSize.width, ih = mImageWithMaskLayer.mSize.height;
            const VEZISize s = _calcMaskToShapeScale();
            const bool bitmapShape = m_ShapeOID != 0 && !m_IsPatchBasedButton;
            const bool patchShape = m_ShapeOID != 0 && m_IsPatchBasedButton;
            float W = m_ShapeRect.size.width, H = m_ShapeRect.size.height;
            // The extents of the picture relative to the area the video covers.
            float uw = W, vh = H;
            if (bitmapShape) {
                // A mask that lets nothing through frames nothing: no picture of the clip would show.
                const bool emptyMask = mShapeMaskImage && mShapeMaskImage->isEmpty();
                W = emptyMask ? 0 : s.width * m_MaskRect.size.width;
                H = emptyMask ? 0 : s.height * m_MaskRect.size.height;
                uw = W;
                vh = H;
            } else if (patchShape) {
                uw = s.width * m_MaskRect.size.width;
                vh = s.height * m_MaskRect.size.height;
            }
            // Sizes that are empty or not numbers decode nothing.
            const bool sized = W >= 1 && H >= 1 && uw > 0 && vh > 0 && iw > 0 && ih > 0 && pixel.width > 0 &&
                               pixel.height > 0;
            if (sized) {
                const float u = iw * pixel.width / uw;
                const float v = ih * pixel.height / vh;
                if (u < v)
                    H = std::max(H, iw / u);
                else
                    W = std::max(W, ih / v);
                W = std::floor(W);
                H = std::floor(H);
            }
            if (sized && W >= 1 && H >= 1 && duration != 0) {
                m_StreamingVirtualVideoAsset = VEZIMenuMotionAsset(m_Project, m_ContentOID, start, duration);
                if (m_StreamingVirtualVideoAsset) {
                    const int32_t pixelFormat = QAVMenuPixelFormat(m_MenuRenderer->useRGBAForPatch())
                                                    .getPixelFormat(m_IsPatchBasedButton, m_ContentOID, m_Project);
                    if (!m_StreamTarget)
                        m_StreamTarget = std::make_shared<StreamTarget>(this);
                    m_StreamImageSize = {W, H};
                    m_StreamingClient = m_MenuRenderer->addVideoStream(m_StreamingVirtualVideoAsset, m_StreamImageSize,
                                                                       useOriginal, pixelFormat, 2, m_StreamTarget.get());
                }
            }
            if (!m_StreamingClient) {
                TSLog(kLogAspect, 2, QStringLiteral("Button %llu plays no stream of its content %llu"),
                      static_cast<unsigned long long>(m_ButtonOID), static_cast<unsigned long long>(m_ContentOID));
                m_StreamingVirtualVideoAsset.reset();
                m_StreamImageSize = {};
            }
        }
    }
    _offsetContentImage();
    _refreshThumbnailImageWithTime(start);
    if (m_IsDropZoneButton)
        _setShapeLayerRotation(m_Rotation);
    if (content)
        content->refresh();
}

void VEZIMenuRendererButton::streamReady(const _StreamConfig& config)
{
    if (!mStackHandle)
        return;
    m_MenuRenderer->lock();
    if (VEZIMenuRendererLayer* content = mImageWithMaskLayer.mLayer.get())
        content->setVisible(false);
    m_StreamingMediaLayer.reset();
    const bool bitmapShape = m_ShapeOID != 0 && !m_IsPatchBasedButton && m_ShapeLayer;
    const QAVRect rect = bitmapShape ? _scaledMaskRect() : m_ShapeRect;
    const int32_t index = bitmapShape ? m_ShapeLayer->getLayerIndex() : getButtonTopMostLayer();
    const bool hasShape = m_ShapeOID != 0;
    m_StreamingMediaLayer.reset(
        QAVMenuLayerFactory().newStreamingLayer(config, hasShape, index, mStackHandle->getStackHandle(), rect, m_PatchFile));
    if (!m_StreamingMediaLayer) {
        m_MenuRenderer->unlock();
        TSLog(kLogAspect, 1, QStringLiteral("Button %llu got no streaming layer"),
              static_cast<unsigned long long>(m_ButtonOID));
        return;
    }
    if (hasShape) {
        if (m_IsPatchBasedButton) {
            m_StreamingMediaLayer->setFieldMode(1);
        } else if (mShapeMaskImage) {
            m_StreamingMediaLayer->enableLayerMask(true);
            m_StreamingMediaLayer->setLayerMask(mShapeMaskImage.get());
        }
    } else {
        m_StreamingMediaLayer->setAlphaMode(gEnableButtonAlphaChannel, false, false);
    }
    m_StreamingMediaLayer->setVisible(false);
    m_MenuRenderer->unlock();
    if (m_IsDropZoneButton)
        _setShapeLayerRotation(m_Rotation);
    _offsetContentImage();
}

void VEZIMenuRendererButton::startPlayback(uint64_t time)
{
    if (!m_MotionButton || m_MenuRenderer->loopDuration() == 0)
        return;
    const bool show = m_MenuRenderer->getBackgroundLayersVisible() && m_MenuRenderer->isPlaying();
    m_MenuRenderer->lock();
    VEZIMenuRendererLayer* content = mImageWithMaskLayer.mLayer.get();
    if (m_StreamingMediaLayer) {
        m_StreamingMediaLayer->setTimeInSeconds(double(time) / kCountsPerSecond);
        m_StreamingMediaLayer->setVisible(show);
        if (content)
            content->setVisible(false);
    } else if (content) {
        content->setVisible(show);
    }
    m_MenuRenderer->unlock();
}

void VEZIMenuRendererButton::stopPlayback()
{
    m_MenuRenderer->lock();
    if (VEZIMenuRendererLayer* content = mImageWithMaskLayer.mLayer.get())
        content->setVisible(m_MenuRenderer->getBackgroundLayersVisible());
    if (m_StreamingMediaLayer) {
        m_StreamingMediaLayer->setVisible(false);
        if (m_StreamingClient) {
            m_StreamingMediaLayer->removeMedia();
            m_StreamingMediaLayer.reset();
        }
    }
    m_MenuRenderer->unlock();
}

void VEZIMenuRendererButton::setThumbnailFrame(uint64_t time)
{
    if (!m_Project)
        return;
    const uint64_t start = DVDButtonInterface(*m_Project).getButtonStartFrame(m_ButtonOID);
    uint64_t at = start;
    if (m_MotionButton) {
        // The stream repeats the clip from the start frame on to cover the menu: the still of a time past
        // the clip's end is the frame the stream shows then, not one the clip does not have.
        const uint64_t length = m_HasMotionContent ? DVDAssetInterface(*m_Project).getAssetDuration(m_ContentOID) : 0;
        at = length > start ? start + time % (length - start) : start + time;
    }
    _refreshThumbnailImageWithTime(at);
    if (VEZIMenuRendererLayer* content = mImageWithMaskLayer.mLayer.get())
        content->setTimeInSeconds(double(time) / kCountsPerSecond);
}

void VEZIMenuRendererButton::scrubbingSessionStarted() { m_IsInScrubbingSession = true; }

void VEZIMenuRendererButton::scrubbingSessionEnded()
{
    m_IsInScrubbingSession = false;
    _adjustButtonTimes();
}

void VEZIMenuRendererButton::refresh()
{
    if (m_StreamingMediaLayer)
        m_StreamingMediaLayer->refresh();
}
