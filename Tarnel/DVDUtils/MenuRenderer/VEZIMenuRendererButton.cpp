#include "VEZIMenuRendererButton.h"

#include "QAVMenuRendererPerformanceMonitor.h"
#include "QAVZephronShapeMaskImage.h"
#include "SXStackHandleClass.h"
#include "VEZIMenuRendererLayer.h"

#include "CoreUtils/VEZIGraphicUtilities.h"
#include "DataObjects/DVDPixelScaleTransform.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/ImageRep.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>

#include <cmath>

namespace {

// 4 × the width rounded up to whole 16-pixel blocks: shape, highlight and content bitmaps.
int32_t blockRowBytes(float width)
{
    const int32_t pixels = width > 0 ? int32_t(width) : 0;
    return 4 * ((pixels + 15) / 16 * 16);
}

// 4 × the width rounded up to a multiple of 16 bytes: shadow bitmaps.
int32_t shadowRowBytes(float width)
{
    const int32_t bytes = 4 * (width > 0 ? int32_t(width) : 0);
    return (bytes + 15) / 16 * 16;
}

QAVRect fromQRect(const QRectF& r)
{
    return QAVRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

QRectF toQRect(const QAVRect& r) { return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height); }

VEZISize fromQSize(const QSizeF& s) { return {float(s.width()), float(s.height())}; }

// A zeroed bitmap of whole pixels over the memory, rows of rowBytes.
QImage makeBitmap(std::vector<uint32_t>& memory, float width, float height, int32_t rowBytes)
{
    const int w = width > 0 ? int(width) : 0;
    const int h = height > 0 ? int(height) : 0;
    memory.assign(size_t(rowBytes / 4) * size_t(h), 0);
    if (w == 0 || h == 0)
        return {};
    return QImage(reinterpret_cast<uchar*>(memory.data()), w, h, rowBytes, QImage::Format_ARGB32_Premultiplied);
}

// The pixel-scale questions answered from a project through the adapters.
class ProjectPixelScaleSource : public DVDPixelScaleSource {
public:
    explicit ProjectPixelScaleSource(DVDProject& project) : m_visual(project), m_assets(project) {}
    int32_t getClassID(DVDOID oid) const override { return m_visual.getClassID(oid); }
    VEZISize getAssetEncodedImageSize(DVDOID oid) const override { return fromQSize(m_assets.getAssetEncodedImageSize(oid)); }
    std::optional<_VideoAttributes> getAssetVideoAttributes(DVDOID oid) const override
    {
        _VideoAttributes attributes{};
        if (!m_visual.getAssetVideoAttributes(oid, &attributes))
            return std::nullopt;
        return attributes;
    }
    const DVDStandard* getDVDStandard() const override { return m_visual.getDVDStandard(); }
    DVDOID visualObjectIDFor(DVDOID oid) const override { return m_visual.visualObjectIDFor(oid); }
    DVDResolutionSpecPtr getResolutionSpec(DVDOID oid) const override { return m_visual.getResolutionSpec(oid); }
    int32_t getAspectRatio(DVDOID oid) const override { return m_visual.getAspectRatio(oid); }
    bool isNTSC() const override { return m_visual.isNTSC(); }

private:
    DVDVisualContentInterface m_visual;
    DVDAssetInterface m_assets;
};

// Holds the renderer's lock (waiting for a render in progress) until the end of the scope, also when
// an exception passes.
class RendererLock {
public:
    explicit RendererLock(VEZIMenuRenderer* renderer) : m_renderer(renderer)
    {
        if (m_renderer)
            m_renderer->lockAndFinish();
    }
    ~RendererLock()
    {
        if (m_renderer)
            m_renderer->unlock();
    }
    RendererLock(const RendererLock&) = delete;
    RendererLock& operator=(const RendererLock&) = delete;

private:
    VEZIMenuRenderer* m_renderer;
};

bool isMotionFormat(int32_t format)
{
    switch (format) {
    case 1: case 2: case 3: case 4: case 5: case 14: return true;
    default: return false;
    }
}

} // namespace

// ---- Arithmetic ---------------------------------------------------------------------------------------

QAVRect VEZIMenuRendererButton::scaledMaskRect(const QAVRect& shapeRect, const VEZISize& shapeSize,
                                               const QAVRect& mask)
{
    const float sx = shapeSize.width != 0 ? shapeRect.size.width / shapeSize.width : 1.0f;
    const float sy = shapeSize.height != 0 ? shapeRect.size.height / shapeSize.height : 1.0f;
    return QAVRect{{sx * mask.origin.x + shapeRect.origin.x, sy * mask.origin.y + shapeRect.origin.y},
                   {sx * mask.size.width, sy * mask.size.height}};
}

VEZISize VEZIMenuRendererButton::shrinkToMenu(VEZISize image, VEZISize menu)
{
    float w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || menu.width <= 0 || menu.height <= 0)
        return image;
    if (w / h >= menu.width / menu.height) {
        if (menu.height < h) {
            w = w * (menu.height / h);
            h = menu.height;
        }
    } else if (menu.width < w) {
        h = h * (menu.width / w);
        w = menu.width;
    }
    return {w, h};
}

QAVRect VEZIMenuRendererButton::contentLayout(float xr, float yr, const VEZIPoint& offset)
{
    // An image without extent, or an area without one, is shown as it is.
    if (!(xr > 0) || !(yr > 0) || !std::isfinite(xr) || !std::isfinite(yr))
        return QAVRect{{0, 0}, {1, 1}};
    if (xr < yr) {
        const float ratio = yr / xr;
        const float t = ratio - 1;
        return QAVRect{{0, offset.y * t * 0.5f - t * 0.5f}, {1.0f, ratio}};
    }
    const float ratio = xr / yr;
    const float t = ratio - 1;
    return QAVRect{{offset.x * t * 0.5f - t * 0.5f, 0}, {ratio, 1.0f}};
}

void VEZIMenuRendererButton::drawImageInto(QImage& bitmap, const std::shared_ptr<Platform::Image>& image,
                                           const QRectF& destination, Platform::CompositingOperation operation)
{
    if (bitmap.isNull() || !image || destination.isEmpty())
        return;
    auto painter = std::make_shared<QPainter>(&bitmap);
    Platform::GraphicsContext::saveGraphicsState();
    Platform::GraphicsContext::setCurrentContext(Platform::GraphicsContext::initWithDrellworkContext(painter));
    image->drawInRect(destination, QRectF(), operation, 1.0);
    Platform::GraphicsContext::restoreGraphicsState();
    painter->end();
}

VEZIPoint VEZIMenuRendererButton::shadowOffsetVector(float offset, float angleTurns)
{
    const double a = double(angleTurns) * 2 * 3.141592654;
    return {float(offset * std::sin(a)), float(-offset * std::cos(a))};
}

// ---- Creation and tear-down ---------------------------------------------------------------------------

std::unique_ptr<VEZIMenuRendererButton> VEZIMenuRendererButton::initWithOID(uint64_t oid, DVDProject* project,
                                                                           VEZIMenuRenderer* renderer,
                                                                           const ShadowInfo& shadow)
{
    if (!project || !renderer)
        return nullptr;
    std::unique_ptr<VEZIMenuRendererButton> button(new VEZIMenuRendererButton);
    button->m_Project = project;
    button->m_ButtonOID = oid;
    button->m_MenuRenderer = renderer;
    button->mStackHandle = renderer->getStackHandleClass();
    button->m_NeedsReRead = renderer->isComplexNotificationInProgress();
    button->m_ShadowInfo = shadow;
    button->_calcShadowOffsetVector();
    button->m_IsLayeredMenu = renderer->isLayeredMenu();
    button->m_renderingState = renderer->getRenderingState();
    button->_readFromDO();

    // The hidden selection layer lands just under the overlay and anchors the button's place.
    SXOpaqueStack stack = button->mStackHandle ? button->mStackHandle->getStackHandle() : nullptr;
    button->m_SelectionLayer.reset(
        VEZIMenuRendererLayer::initSelectionLayerAtIndex(renderer->getMaxLayerIndex(), stack, button->m_ShapeRect));
    if (button->m_SelectionLayer)
        button->m_SelectionLayer->setVisible(false);

    if (!button->m_IsLayeredMenu)
        button->_setContentAsset(DVDButtonInterface(*project).getButtonContentAsset(oid));
    button->_setSelected(DVDButtonInterface(*project).isSelected(oid));
    return button;
}

VEZIMenuRendererButton::~VEZIMenuRendererButton()
{
    _releaseShapeShadow();
    m_SelectionLayer.reset();
    _deleteShapeLayers();
    m_StreamingMediaLayer.reset();
    m_TextShadowLayer.reset();
    m_TextImageLayer.reset();
    _releaseContentImage();
}

void VEZIMenuRendererButton::_readFromDO()
{
    const DVDButtonInterface buttons(*m_Project);
    const DVDAssetInterface assets(*m_Project);
    const uint64_t b = m_ButtonOID;
    m_IsTextOnlyButton = buttons.getButtonIsTextOnly(b);
    m_IsDropZoneButton = buttons.getButtonIsDropZone(b);
    m_Rotation = buttons.getButtonRotationForRendering(b);
    m_Visible = buttons.isButtonInvisible(b);
    m_Selected = buttons.isSelected(b);
    m_MotionButton = buttons.getButtonMotion(b);
    m_TextIsPartOfHighlight = buttons.getIsTextPartOfHighlight(b);
    m_TextHighlightColorCode = buttons.getTextHighlightColorCode(b);
    m_ButtonHighlightColorCode = buttons.getButtonHighlightColorCode(b);
    m_ShapeHasShadow = buttons.getButtonHasShadow(b);
    m_TextHasShadow = buttons.getButtonHasTextShadow(b);
    m_ShapeRect = fromQRect(buttons.getButtonRect(b));
    const QPointF offset = buttons.getButtonContentAssetOffset(b);
    m_CurrentImageOffset = {float(offset.x()), float(offset.y())};
    m_ButtonGroup = buttons.getButtonGroup(b) & 0xFF;
    m_ShapeOID = buttons.getButtonShapeAsset(b);
    if (m_ShapeOID != 0)
        m_IsPatchBasedButton = assets.getClassID(m_ShapeOID) != kShapeAssetClassID;
    m_ButtonBoundsRect = fromQRect(buttons.getButtonBounds(b));
    m_InfoText = m_IsTextOnlyButton ? QString() : buttons.getButtonName(b);
}

void VEZIMenuRendererButton::reReadButton()
{
    if (m_NeedsReRead) {
        m_TextShadowLayer.reset();
        m_TextImageLayer.reset();
        m_NeedsReRead = false;
        _readFromDO();
        if (!m_IsLayeredMenu)
            _setContentAsset(DVDButtonInterface(*m_Project).getButtonContentAsset(m_ButtonOID));
        _setSelected(m_Selected);
    }
    m_NeedsReRead = false;
}

void VEZIMenuRendererButton::menuAspectRatioChanged()
{
    _calcShapeScale();
    if (!m_NeedsReRead) {
        m_NeedsReRead = true;
        reReadButton();
    }
}

// ---- Selection ----------------------------------------------------------------------------------------

int32_t VEZIMenuRendererButton::selectionType() const
{
    if (m_IsTextOnlyButton)
        return kSelectionTextObject;
    if (m_IsDropZoneButton)
        return kSelectionDropZone;
    return kSelectionButton;
}

void VEZIMenuRendererButton::forceOff()
{
    m_Selected = false;
    m_Activated = false;
}

void VEZIMenuRendererButton::forceSelected()
{
    m_Selected = true;
    m_Activated = false;
}

void VEZIMenuRendererButton::forceActivated()
{
    m_Selected = false;
    m_Activated = true;
}

void VEZIMenuRendererButton::_setSelected(bool selected)
{
    m_Selected = selected;
    if (selected && m_MenuRenderer)
        m_MenuRenderer->setKeyButtonOID(m_ButtonOID);
}

void VEZIMenuRendererButton::setRect(const QAVRect& rect)
{
    DVDButtonInterface(*m_Project).setButtonRect(m_ButtonOID, toQRect(rect));
}

void VEZIMenuRendererButton::moveBy(const VEZISize& delta)
{
    DVDButtonInterface buttons(*m_Project);
    const QRectF rect = buttons.getButtonRect(m_ButtonOID);
    buttons.setButtonRect(m_ButtonOID, rect.translated(delta.width, delta.height));
}

// ---- Layer order --------------------------------------------------------------------------------------

std::vector<VEZIMenuRendererLayer*> VEZIMenuRendererButton::layers() const
{
    std::vector<VEZIMenuRendererLayer*> all;
    for (VEZIMenuRendererLayer* layer : {m_ShapeShadowLayer.get(), m_StreamingMediaLayer.get(),
                                         mImageWithMaskLayer.mLayer.get(), m_ShapeLayer.get(),
                                         m_TextShadowLayer.get(), m_TextImageLayer.get(), m_SelectionLayer.get()})
        if (layer)
            all.push_back(layer);
    return all;
}

void VEZIMenuRendererButton::insertBehindLayerIndex(int32_t index)
{
    if (!m_SelectionLayer)
        return;
    m_SelectionLayer->setLayerIndex(index);
    for (VEZIMenuRendererLayer* layer : {m_ShapeShadowLayer.get(), m_StreamingMediaLayer.get(),
                                         mImageWithMaskLayer.mLayer.get(), m_ShapeLayer.get(),
                                         m_TextShadowLayer.get(), m_TextImageLayer.get()})
        if (layer)
            layer->setLayerIndex(m_SelectionLayer->getLayerIndex() - 1);
}

int32_t VEZIMenuRendererButton::getButtonTopMostLayer() const
{
    for (VEZIMenuRendererLayer* layer : {m_TextShadowLayer.get(), m_TextImageLayer.get(), m_SelectionLayer.get()})
        if (layer)
            return layer->getLayerIndex();
    return m_MenuRenderer ? m_MenuRenderer->getMaxLayerIndex() : -1;
}

int32_t VEZIMenuRendererButton::getButtonBottomMostLayer() const
{
    for (VEZIMenuRendererLayer* layer : {m_ShapeShadowLayer.get(), mImageWithMaskLayer.mLayer.get(),
                                         m_ShapeLayer.get(), m_TextShadowLayer.get(), m_TextImageLayer.get(),
                                         m_SelectionLayer.get()})
        if (layer)
            return layer->getLayerIndex();
    return m_MenuRenderer ? m_MenuRenderer->getMaxLayerIndex() : -1;
}

// ---- Shape and content --------------------------------------------------------------------------------

std::unique_ptr<VEZIMenuRendererLayer> VEZIMenuRendererButton::makeImageLayer(const QImage& image, int32_t index,
                                                                              const QAVRect& rect,
                                                                              const QString& patchFile)
{
    if (!mStackHandle || image.isNull())
        return nullptr;
    return std::unique_ptr<VEZIMenuRendererLayer>(VEZIMenuRendererLayer::initWithImage(
        image.constBits(), image.width(), image.height(), int32_t(image.bytesPerLine()), index,
        mStackHandle->getStackHandle(), rect, patchFile));
}

void VEZIMenuRendererButton::_setContentAsset(uint64_t assetOID)
{
    if (m_IsLayeredMenu || (m_MenuRenderer && m_MenuRenderer->isComplexNotificationInProgress()))
        return;
    m_ContentOID = assetOID;
    const DVDAssetInterface assets(*m_Project);
    m_HasMotionContent =
        assetOID != 0 && !assets.getAssetFileName(assetOID).isEmpty() && isMotionFormat(assets.getAssetFormat(assetOID));
    // The content bitmap first, so that the content layer is made over its pixels.
    _createThumbnailImageFromAsset(assetOID);
    _createShapeLayers();
}

void VEZIMenuRendererButton::_deleteShapeLayers()
{
    m_IsPatchBasedButton = false;
    m_PatchFile.clear();
    m_ShapeLayer.reset();
    mImageWithMaskLayer.mLayer.reset();
    m_ShapeImage = QImage();
    m_ShapeImageMemory.clear();
    mShapeMaskImage.reset();
    m_HighlightImage = QImage();
    m_HighlightImageMemory.clear();
}

void VEZIMenuRendererButton::_createShapeLayers()
{
    if (m_IsLayeredMenu)
        return;
    _deleteShapeLayers();
    if (m_IsTextOnlyButton)
        return;
    const DVDAssetInterface assets(*m_Project);
    const bool hasContent = m_ContentOID != 0;
    const bool bitmapShape = m_ShapeOID != 0 && assets.getClassID(m_ShapeOID) == kShapeAssetClassID;
    QImage& content = mImageWithMaskLayer.mRef;

    if (bitmapShape) {
        m_ShapeSize = fromQSize(assets.getButtonShapeBounds(m_ShapeOID));
        m_ShapeAspectRatio = m_ShapeSize.width != 0 ? m_ShapeSize.height / m_ShapeSize.width : 1.0f;
        m_ShapeColorBytesPerRow = blockRowBytes(m_ShapeSize.width);
        m_ShapeImage = makeBitmap(m_ShapeImageMemory, m_ShapeSize.width, m_ShapeSize.height, m_ShapeColorBytesPerRow);
        const QRectF shapeRect = assets.getButtonShapeShapeRect(m_ShapeOID);
        if (shapeRect.width() > 0 && shapeRect.height() > 0) {
            // The picture at its natural size in an image of the rectangle's size, then into the shape.
            std::vector<uint32_t> scratch;
            QImage intermediate = makeBitmap(scratch, float(shapeRect.width()), float(shapeRect.height()),
                                             blockRowBytes(float(shapeRect.width())));
            drawImageInto(intermediate, assets.getButtonShapeShapeImage(m_ShapeOID),
                     QRectF(0, 0, intermediate.width(), intermediate.height()),
                     Platform::CompositingOperation::SourceOver);
            if (!m_ShapeImage.isNull() && !intermediate.isNull()) {
                QPainter painter(&m_ShapeImage);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                painter.drawImage(shapeRect, intermediate);
            }
        }
        mShapeMaskImage = std::make_unique<QAVZephronShapeMaskImage>(m_ShapeOID, m_Project);
        m_MaskRect = mShapeMaskImage->rect();
        m_HighlightImage = makeBitmap(m_HighlightImageMemory, m_ShapeSize.width, m_ShapeSize.height,
                                      m_ShapeColorBytesPerRow);
        m_ShapeLayer = makeImageLayer(m_ShapeImage, getButtonTopMostLayer(), m_ShapeRect, m_PatchFile);
        if (m_ShapeLayer) {
            m_ShapeLayer->setLayerPremultiplied(true);
            m_ShapeLayer->setUseBicubicResampling(true);
        }
        if (hasContent) {
            const int32_t index = m_ShapeLayer ? m_ShapeLayer->getLayerIndex() : getButtonTopMostLayer();
            mImageWithMaskLayer.mLayer = makeImageLayer(content, index, _scaledMaskRect(), m_PatchFile);
            if (VEZIMenuRendererLayer* layer = mImageWithMaskLayer.mLayer.get()) {
                layer->enableLayerMask(true);
                layer->setLayerMask(mShapeMaskImage.get());
                layer->setAlphaMode(gEnableButtonAlphaChannel, false, true);
            }
        }
    } else if (m_ShapeOID != 0) {
        m_PatchFile = assets.getAssetFileName(m_ShapeOID);
        m_ShapeSize = fromQSize(assets.getButtonShapeBounds(m_ShapeOID));
        m_MaskRect = QAVRect{{0, 0}, m_ShapeSize};
        m_ShapeColorBytesPerRow = blockRowBytes(m_ShapeSize.width);
        m_IsPatchBasedButton = true;
        m_HighlightImage = makeBitmap(m_HighlightImageMemory, m_ShapeSize.width, m_ShapeSize.height,
                                      m_ShapeColorBytesPerRow);
        if (hasContent) {
            mImageWithMaskLayer.mLayer = makeImageLayer(content, getButtonTopMostLayer(), _scaledMaskRect(), m_PatchFile);
        } else if (mStackHandle) {
            mImageWithMaskLayer.mLayer.reset(VEZIMenuRendererLayer::initWithPatchFile(
                m_PatchFile, getButtonTopMostLayer(), mStackHandle->getStackHandle(), m_ShapeRect));
        }
        if (mImageWithMaskLayer.mLayer)
            mImageWithMaskLayer.mLayer->setFieldMode(1);
    } else {
        m_ShapeSize = m_ShapeRect.size;
        m_ShapeAspectRatio = m_ShapeSize.width != 0 ? m_ShapeSize.height / m_ShapeSize.width : 1.0f;
        if (hasContent)
            mImageWithMaskLayer.mLayer = makeImageLayer(content, getButtonTopMostLayer(), m_ShapeRect, QString());
    }

    if (mImageWithMaskLayer.mLayer)
        mImageWithMaskLayer.mLayer->setLayerPremultiplied(true);
    const bool background = m_MenuRenderer->getBackgroundLayersVisible();
    if (m_ShapeLayer)
        m_ShapeLayer->setVisible(background);
    applyContentVisibility();
    if (m_TextImageLayer)
        m_TextImageLayer->setVisible(background);
    if (m_TextShadowLayer)
        m_TextShadowLayer->setVisible(background);
    _renderShapeShadowForCurrentButtonSize();
    if (m_IsDropZoneButton)
        _setShapeLayerRotation(m_Rotation);
    _calcShapeScale();
    _offsetContentImage();
}

void VEZIMenuRendererButton::applyContentVisibility()
{
    const bool background = m_MenuRenderer->getBackgroundLayersVisible();
    const bool playing = m_MenuRenderer->isPlaying();
    if (VEZIMenuRendererLayer* layer = mImageWithMaskLayer.mLayer.get()) {
        if (m_HasMotionContent && m_MotionButton && m_MenuRenderer->loopDuration() != 0)
            layer->setVisible(background && !playing);
        else
            layer->setVisible(background);
    }
    if (m_StreamingMediaLayer)
        m_StreamingMediaLayer->setVisible(background && playing);
}

void VEZIMenuRendererButton::_releaseContentImage()
{
    mImageWithMaskLayer.mRef = QImage();
    mImageWithMaskLayer.mMemory.clear();
    mImageWithMaskLayer.mColorBytesPerRow = 0;
    mImageWithMaskLayer.mSize = {};
}

void VEZIMenuRendererButton::_createThumbnailImageFromAsset(uint64_t assetOID)
{
    if (mImageWithMaskLayer.mLayer)
        mImageWithMaskLayer.mLayer->removeMedia();
    _releaseContentImage();
    if (assetOID == 0)
        return;
    const DVDAssetInterface assets(*m_Project);
    VEZISize size = fromQSize(assets.getAssetEncodedImageSize(assetOID));
    if (!(size.width >= 1) || !(size.height >= 1)) {
        // Nothing to size the picture by: the content covers the shape area, empty.
        size = m_ShapeRect.size;
    }
    size = shrinkToMenu(size, m_MenuRenderer->size());
    size = {std::floor(size.width), std::floor(size.height)};
    mImageWithMaskLayer.mSize = size;
    mImageWithMaskLayer.mColorBytesPerRow = blockRowBytes(size.width);
    mImageWithMaskLayer.mRef =
        makeBitmap(mImageWithMaskLayer.mMemory, size.width, size.height, mImageWithMaskLayer.mColorBytesPerRow);
    _refreshThumbnailImageWithTime(DVDButtonInterface(*m_Project).getButtonStartFrame(m_ButtonOID));
    const QImage& image = mImageWithMaskLayer.mRef;
    if (mImageWithMaskLayer.mLayer && !image.isNull()) {
        mImageWithMaskLayer.mLayer->insertMedia(image.constBits(), image.width(), image.height(),
                                                int32_t(image.bytesPerLine()));
        _offsetContentImage();
    }
}

void VEZIMenuRendererButton::_refreshThumbnailImageWithTime(uint64_t time)
{
    if (m_ContentOID == 0 || mImageWithMaskLayer.mRef.isNull())
        return;
    QElapsedTimer timer;
    timer.start();
    const DVDAssetInterface assets(*m_Project);
    const QString file = assets.getAssetFileName(m_ContentOID);
    const QSizeF size(mImageWithMaskLayer.mRef.width(), mImageWithMaskLayer.mRef.height());
    std::shared_ptr<Platform::Image> thumbnail;
    if (QFileInfo(file).isReadable())
        thumbnail = assets.getAssetThumbnail(m_ContentOID, time, true, size, false);
    if (!thumbnail) {
        // The button keeps its empty content; the menu goes on loading.
        Platform::systemLog(QStringLiteral("VEZIMenuRendererButton: the content asset %1 of button %2 cannot be read\n")
                                .arg(m_ContentOID)
                                .arg(m_ButtonOID));
        return;
    }
    drawImageInto(mImageWithMaskLayer.mRef, thumbnail, QRectF(QPointF(0, 0), size), Platform::CompositingOperation::Copy);
    if (mImageWithMaskLayer.mLayer)
        mImageWithMaskLayer.mLayer->refresh();
    if (gMenuPerformanceMonitor)
        gMenuPerformanceMonitor->getRecorder().recordButtonThumbnailTime(double(timer.nsecsElapsed()) / 1e9);
}

VEZISize VEZIMenuRendererButton::_calcMaskToShapeScale() const
{
    return {m_ShapeSize.width != 0 ? m_ShapeRect.size.width / m_ShapeSize.width : 1.0f,
            m_ShapeSize.height != 0 ? m_ShapeRect.size.height / m_ShapeSize.height : 1.0f};
}

void VEZIMenuRendererButton::_offsetContentImage()
{
    if (m_ContentOID == 0)
        return;
    RendererLock lock(m_MenuRenderer);
    ProjectPixelScaleSource source(*m_Project);
    const VEZISize scale = DVDPixelScaleTransform::scalingForObject(m_ContentOID, m_MenuRenderer->menu(), &source);
    const float w = mImageWithMaskLayer.mSize.width, h = mImageWithMaskLayer.mSize.height;
    float xr, yr;
    if (m_ShapeOID != 0) {
        const VEZISize s = _calcMaskToShapeScale();
        xr = w * scale.width / (s.width * m_MaskRect.size.width);
        yr = h * scale.height / (s.height * m_MaskRect.size.height);
    } else {
        xr = w * scale.width / m_ShapeRect.size.width;
        yr = h * scale.height / m_ShapeRect.size.height;
    }
    const QAVRect layout = contentLayout(xr, yr, m_CurrentImageOffset);
    for (VEZIMenuRendererLayer* layer : {mImageWithMaskLayer.mLayer.get(), m_StreamingMediaLayer.get()})
        if (layer)
            layer->setImageLayoutWithBackgroundColor(0, layout.origin.x, layout.origin.y, layout.size.width,
                                                     layout.size.height);
}

void VEZIMenuRendererButton::_calcShapeScale()
{
    const DVDMenuInterface menus(*m_Project);
    const uint64_t menu = m_MenuRenderer->menu();
    QSizeF size;
    if (m_ShapeOID != 0) {
        const int32_t kind = menus.getClassID(m_ShapeOID);
        if (kind == kPatchAssetClassID)
            size = QSizeF(m_ShapeSize.width, m_ShapeSize.height);
        else if (kind == kShapeAssetClassID)
            size = DVDAssetInterface(*m_Project).getButtonShapeBounds(m_ShapeOID);
        else
            size = QSizeF(1, 1);
        size = menus.correctMenuSize(menu, size);
    } else if (m_ContentOID != 0) {
        const QSizeF encoded = DVDAssetInterface(*m_Project).getAssetEncodedImageSize(m_ContentOID);
        ProjectPixelScaleSource source(*m_Project);
        const VEZISize scale = DVDPixelScaleTransform::scalingForObject(m_ContentOID, menu, &source);
        size = QSizeF(encoded.width() * scale.width, encoded.height() * scale.height);
    } else {
        size = menus.correctMenuSize(menu, QSizeF(m_ButtonBoundsRect.size.width, m_ButtonBoundsRect.size.height));
    }
    if (size.width() > 0 && size.height() > 0)
        m_ShapeAspectRatio = float(size.height() / size.width());
}

// ---- Shadow -------------------------------------------------------------------------------------------

void VEZIMenuRendererButton::_calcShadowOffsetVector()
{
    m_ShadowOffsetVector = shadowOffsetVector(m_ShadowInfo.offset, m_ShadowInfo.angle);
}

void VEZIMenuRendererButton::setShadowInfo(const ShadowInfo& shadow)
{
    m_ShadowInfo = shadow;
    _calcShadowOffsetVector();
    _renderShapeShadowForCurrentButtonSize();
}

void VEZIMenuRendererButton::_releaseShapeShadow()
{
    m_ShapeShadowLayer.reset();
    m_ShapeShadowImage = QImage();
    m_ShapeShadowMemory.clear();
    m_ShapeShadowSize = {};
    m_ShapeShadowBytesPerRow = 0;
}

void VEZIMenuRendererButton::_renderShapeShadowForCurrentButtonSize()
{
    RendererLock lock(m_MenuRenderer);
    _releaseShapeShadow();
    if (m_ShapeOID == 0 || m_IsPatchBasedButton || !m_ShapeHasShadow || m_IsTextOnlyButton)
        return;
    const int32_t r = std::max(0, m_ShadowInfo.radius);
    const QAVRect& shape = m_ShapeRect;
    m_ShapeShadowSize = {float(int32_t(shape.size.width) + 2 * r), float(int32_t(shape.size.height) + 2 * r)};
    m_ShapeShadowBytesPerRow = shadowRowBytes(m_ShapeShadowSize.width);
    m_ShapeShadowImage =
        makeBitmap(m_ShapeShadowMemory, m_ShapeShadowSize.width, m_ShapeShadowSize.height, m_ShapeShadowBytesPerRow);
    if (m_ShapeShadowImage.isNull())
        return;
    const float sx = m_ShapeSize.width != 0 ? shape.size.width / m_ShapeSize.width : 1.0f;
    const float sy = m_ShapeSize.height != 0 ? shape.size.height / m_ShapeSize.height : 1.0f;
    const DVDAssetInterface assets(*m_Project);
    const auto place = [&](const QRectF& inShape) {
        return QRectF(sx * inShape.x() + r, sy * inShape.y() + r, sx * inShape.width(), sy * inShape.height());
    };
    drawImageInto(m_ShapeShadowImage, assets.getButtonShapeMaskImage(m_ShapeOID),
             place(assets.getButtonShapeMaskRect(m_ShapeOID)), Platform::CompositingOperation::SourceOver);
    drawImageInto(m_ShapeShadowImage, assets.getButtonShapeShapeImage(m_ShapeOID),
             place(assets.getButtonShapeShapeRect(m_ShapeOID)), Platform::CompositingOperation::SourceOver);
    VEZIGraphicUtilities::renderShadow(m_ShapeShadowMemory.data(), m_ShapeShadowImage.width(),
                                       m_ShapeShadowImage.height(), uint32_t(m_ShapeShadowBytesPerRow), r,
                                       m_ShadowInfo.opacity, m_ShadowInfo.color);
    const QAVRect where{{shape.origin.x - r + m_ShadowOffsetVector.x, shape.origin.y - r + m_ShadowOffsetVector.y},
                        m_ShapeShadowSize};
    m_ShapeShadowLayer = makeImageLayer(m_ShapeShadowImage, getButtonBottomMostLayer(), where, QString());
    if (m_ShapeShadowLayer) {
        m_ShapeShadowLayer->enableLayerMask(false);
        m_ShapeShadowLayer->setLayerPremultiplied(true);
        m_ShapeShadowLayer->setVisible(m_MenuRenderer->getBackgroundLayersVisible());
    }
    _setShapeLayerRotation(m_Rotation);
}

// ---- Rotation, size and visibility ------------------------------------------------------------------

void VEZIMenuRendererButton::_setShapeLayerRotation(float turns)
{
    VEZIMenuRendererLayer* content = mImageWithMaskLayer.mLayer.get();
    if (!m_IsDropZoneButton) {
        // Only drop zones turn their shape.
        for (VEZIMenuRendererLayer* layer : {m_ShapeShadowLayer.get(), m_StreamingMediaLayer.get(),
                                             m_ShapeLayer.get(), content})
            if (layer)
                layer->setRotation(0);
        return;
    }
    for (VEZIMenuRendererLayer* layer : {m_StreamingMediaLayer.get(), content})
        if (layer)
            layer->setRotation(turns);
    if (!m_ShapeLayer)
        return;
    if (m_ShapeShadowLayer)
        m_ShapeShadowLayer->setRotation(turns);
    m_ShapeLayer->setRotation(turns);
    // The content turns about the centre of the shape rectangle, not about its own.
    const QAVRect mask = _scaledMaskRect();
    const double a = double(turns) * 6.283185308;
    const double v = (mask.origin.x + mask.size.width / 2) - (m_ShapeRect.origin.x + m_ShapeRect.size.width / 2);
    const double w = (mask.origin.y + mask.size.height / 2) - (m_ShapeRect.origin.y + m_ShapeRect.size.height / 2);
    const double A = std::sin(a) * w + (std::cos(a) - 1) * v;
    const double B = -std::sin(a) * v + (std::cos(a) - 1) * w;
    for (VEZIMenuRendererLayer* layer : {content, m_StreamingMediaLayer.get()})
        if (layer)
            layer->setPosition(float(mask.origin.x + A), float(mask.origin.y + B));
}

void VEZIMenuRendererButton::_resizeShapeLayers(bool sizeChanged)
{
    {
        RendererLock lock(m_MenuRenderer);
        if (m_ShapeLayer)
            m_ShapeLayer->setBounds(m_ShapeRect);
        const QAVRect area = m_ShapeOID != 0 ? _scaledMaskRect() : m_ShapeRect;
        for (VEZIMenuRendererLayer* layer : {mImageWithMaskLayer.mLayer.get(), m_StreamingMediaLayer.get()})
            if (layer)
                layer->setBounds(area);
        _offsetContentImage();
        if (!sizeChanged && m_ShapeShadowLayer) {
            const float r = float(m_ShadowInfo.radius);
            m_ShapeShadowLayer->setBounds(QAVRect{{m_ShapeRect.origin.x - r + m_ShadowOffsetVector.x,
                                                   m_ShapeRect.origin.y - r + m_ShadowOffsetVector.y},
                                                  {m_ShapeRect.size.width + 2 * r, m_ShapeRect.size.height + 2 * r}});
        }
    }
    if (sizeChanged)
        _renderShapeShadowForCurrentButtonSize();
}

void VEZIMenuRendererButton::setBackgroundLayersVisible(bool visible)
{
    for (VEZIMenuRendererLayer* layer : {m_ShapeLayer.get(), m_ShapeShadowLayer.get()})
        if (layer)
            layer->setVisible(visible);
    const bool playing = m_MenuRenderer->isPlaying();
    if (VEZIMenuRendererLayer* content = mImageWithMaskLayer.mLayer.get())
        content->setVisible(m_StreamingMediaLayer ? visible && !playing : visible);
    if (m_StreamingMediaLayer)
        m_StreamingMediaLayer->setVisible(visible && playing);
    for (VEZIMenuRendererLayer* layer : {m_TextImageLayer.get(), m_TextShadowLayer.get()})
        if (layer)
            layer->setVisible(visible);
}

void VEZIMenuRendererButton::setMenuRenderingState(int32_t state)
{
    m_renderingState = state;
    if (state > 2)
        switchToLanguage(m_MenuRenderer->getMenuLanguageIndex());
}
