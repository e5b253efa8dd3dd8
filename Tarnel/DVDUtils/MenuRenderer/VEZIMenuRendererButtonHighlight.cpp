// A button's part of the menu's subpicture: its shape's highlight picture and, when the text belongs
// to the highlight, a two-level picture of its text, both tagged with the highlight colour code by a
// colour the overlay manager recognises (red 255, green 0, blue 6, 4, 2 or 8 for codes 0 to 3), and
// the selection or activation stamp of its highlight rectangle with its button group.
#include "VEZIMenuAlignment.h"
#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererEditing.h"
#include "VEZISubpictureOverlayManager.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QPainter>

#include <algorithm>

std::optional<QColor> VEZIMenuRendererButton::highlightTagColor(int32_t colorCode)
{
    static const int kBlue[4] = {6, 4, 2, 8};
    if (colorCode < 0 || colorCode > 3)
        return std::nullopt;
    return QColor(255, 0, kBlue[colorCode], 255);
}

namespace {

// Every pixel keeps its coverage and takes the tag colour (nothing for an unknown code).
void tagImage(QImage& image, const QRectF& area, int32_t colorCode)
{
    const std::optional<QColor> tag = VEZIMenuRendererButton::highlightTagColor(colorCode);
    if (image.isNull() || !tag)
        return;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(area, *tag);
}

} // namespace

void VEZIMenuRendererButton::_redrawHighlightImage()
{
    if (m_ShapeOID == 0 || !m_Project)
        return;
    if (m_HighlightImage.isNull()) {
        _TSAssertionToLog(TSAssertionObject(), nullptr, __func__, "VEZIMenuRendererButtonHighlight", __LINE__,
                          QStringLiteral("m_HighlightContext"));
        return;
    }
    const DVDAssetInterface assets(*m_Project);
    const QRectF r = assets.getButtonShapeHighlightRect(m_ShapeOID);
    m_HighlightImage.fill(Qt::transparent);
    // The bitmap's rows run down as the shape's do: the rectangle goes in unflipped.
    drawImageInto(m_HighlightImage, assets.getButtonShapeHighlightImage(m_ShapeOID), r,
                  Platform::CompositingOperation::Copy);
    tagImage(m_HighlightImage, r, m_ButtonHighlightColorCode);
}

void VEZIMenuRendererButton::_redrawTextHighlightImage()
{
    m_TextHighlightImage = QImage();
    m_TextHighlightImageMemory.clear();
    if (!m_HasTextToDraw)
        return;
    const QAVRect r = _calcTextRect();
    const float radius = float(std::max(0, m_ShadowInfo.radius));
    const int w = int(r.size.width - 2 * radius), h = int(r.size.height - 2 * radius);
    if (w <= 0 || h <= 0)
        return;
    m_TextHighlightImageMemory.assign(size_t(w) * size_t(h), 0);
    m_TextHighlightImage = QImage(reinterpret_cast<uchar*>(m_TextHighlightImageMemory.data()), w, h, w * 4,
                                  QImage::Format_ARGB32_Premultiplied);
    const DVDStyledText black = menu_editing::withAttribute(m_Text, kDVDForegroundColorAttribute, QColor(Qt::black));
    drawStyledText(m_TextHighlightImage, black, QRectF(0, 0, w, h), 1.0f, m_TextLayoutManager);
    // Two levels: antialiasing never reaches the subpicture.
    for (uint32_t& pixel : m_TextHighlightImageMemory)
        pixel = (pixel >> 24) > 127 ? 0xFF000000u : 0u;
    tagImage(m_TextHighlightImage, QRectF(0, 0, w, h), m_TextHighlightColorCode);
}

QAVRect VEZIMenuRendererButton::getHighlightRect() const
{
    if (!m_Selected)
        return QAVRect{};
    const float H = m_MenuRenderer ? m_MenuRenderer->size().height : 0;
    const QAVRect& b = m_ButtonBoundsRect;
    return QAVRect{{b.origin.x, H - b.origin.y - b.size.height}, b.size};
}

void VEZIMenuRendererButton::renderIntoOverlayContext(QPainter* context, bool ignoreSelectSetting,
                                                      VEZISubpictureOverlayManager* overlayManager)
{
    if (m_IsTextOnlyButton || m_IsDropZoneButton || m_Visible || !context)
        return;
    // The overlay's rows run down as the menu's do, so the pictures go where they show on the menu.
    // Their tags become keys of the overlay's own encoding: blending them into its key words would
    // leave nothing that its tint can read.
    if (overlayManager && m_TextIsPartOfHighlight && !m_TextHighlightImage.isNull() && !m_EditField) {
        const QAVRect r = _calcTextRect();
        const float radius = float(std::max(0, m_ShadowInfo.radius));
        overlayManager->compositeTaggedImage(m_TextHighlightImage,
                                             QRectF(QPointF(r.origin.x + radius, r.origin.y + radius),
                                                    QSizeF(m_TextHighlightImage.size())));
    }
    if (overlayManager && !m_HighlightImage.isNull())
        overlayManager->compositeTaggedImage(m_HighlightImage, QRectF(m_ShapeRect.origin.x, m_ShapeRect.origin.y,
                                                                      m_ShapeRect.size.width, m_ShapeRect.size.height));
    if ((m_Selected || m_Activated) && !ignoreSelectSetting && m_renderingState >= 1 && m_renderingState <= 3 &&
        overlayManager) {
        const bool activated = m_renderingState == 2 || m_Activated;
        // An activated button that is not selected still stamps its bounds.
        QAVRect rect = getHighlightRect();
        if (!m_Selected) {
            const float H = m_MenuRenderer ? m_MenuRenderer->size().height : 0;
            const QAVRect& b = m_ButtonBoundsRect;
            rect = QAVRect{{b.origin.x, H - b.origin.y - b.size.height}, b.size};
        }
        overlayManager->compositeRect(rect, m_ButtonGroup, activated);
    }
}

// ---- The editor's drop highlight ------------------------------------------------------------------------

void VEZIMenuRendererButton::showDropHighlight(bool visible)
{
    Aligner* aligner = m_MenuRenderer ? m_MenuRenderer->getAlignmentController() : nullptr;
    if (visible) {
        if (m_OverlayHighlightObject || !aligner)
            return;
        const QAVRect& r = m_ButtonBoundsRect;
        m_OverlayHighlightObject = aligner->createHighlightForRect(
            QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height), true, 0, std::nullopt);
        return;
    }
    if (!m_OverlayHighlightObject)
        return;
    const std::shared_ptr<VEZICompositeDrawing> highlight = std::move(m_OverlayHighlightObject);
    m_OverlayHighlightObject.reset();
    if (aligner)
        aligner->removeHighlight(highlight);
}
