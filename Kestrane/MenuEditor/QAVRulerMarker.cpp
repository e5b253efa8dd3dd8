#include "MenuEditor/QAVRulerMarker.h"

#include "MenuEditor/AlignmentRulerView.h"

namespace {

struct RulerMarkerLook {
    const char* image;
    QPointF origin;
    bool removable;
    int nextMarker;
    bool drawFirst;
};

RulerMarkerLook rulerMarkerLook(QAVRulerMarker::Kind kind)
{
    switch (kind) {
    case QAVRulerMarker::LeftTab: return {"RulerTabLeft", {0, 15}, true, QAVRulerMarker::kCenterTabType, false};
    case QAVRulerMarker::CenterTab: return {"RulerTabCenter", {5, 15}, true, QAVRulerMarker::kRightTabType, false};
    case QAVRulerMarker::RightTab: return {"RulerTabRight", {5, 15}, true, QAVRulerMarker::kDecimalTabType, false};
    case QAVRulerMarker::DecimalTab: return {"RulerTabDecimal", {5, 15}, true, QAVRulerMarker::kLeftTabType, false};
    case QAVRulerMarker::LeftIndent: return {"RulerParaMargin", {4, 15}, false, -1, false};
    case QAVRulerMarker::FirstLineIndent: return {"RulerFirstParaLine", {4, 14}, false, -1, true};
    case QAVRulerMarker::RightIndent: return {"RulerParaRightMargin", {4, 15}, false, -1, false};
    }
    return {"RulerTabLeft", {0, 15}, true, QAVRulerMarker::kCenterTabType, false};
}

} // namespace

std::unique_ptr<QAVRulerMarker> QAVRulerMarker::markerOfKind(Kind kind, AlignmentRulerView* ruler, double location)
{
    if (!ruler || ruler->orientation() != AlignmentRulerView::Horizontal)
        return nullptr;
    const RulerMarkerLook look = rulerMarkerLook(kind);
    const QString name = QString::fromLatin1(look.image);
    auto marker = std::make_unique<QAVRulerMarker>(ruler, location, AlignmentRulerView::imageNamed(name), look.origin);
    marker->m_kind = kind;
    marker->setSelectedImage(AlignmentRulerView::imageNamed(name + QStringLiteral("Selected")));
    marker->setRemovable(look.removable);
    marker->setNextMarker(look.nextMarker);
    marker->setWantsToDrawFirst(look.drawFirst);
    return marker;
}

std::unique_ptr<QAVRulerMarker> QAVRulerMarker::tabMarkerOfType(int tabType, AlignmentRulerView* ruler, double location)
{
    switch (tabType) {
    case kLeftTabType: return markerOfKind(LeftTab, ruler, location);
    case kRightTabType: return markerOfKind(RightTab, ruler, location);
    case kCenterTabType: return markerOfKind(CenterTab, ruler, location);
    case kDecimalTabType: return markerOfKind(DecimalTab, ruler, location);
    default: return nullptr;
    }
}

QAVRulerMarker::QAVRulerMarker(AlignmentRulerView* ruler, double location, const QPixmap& image, const QPointF& imageOrigin)
    : m_ruler(ruler), m_location(location), m_image(image), m_originalImage(image), m_imageOrigin(imageOrigin)
{
}

int QAVRulerMarker::tabType() const
{
    switch (m_kind) {
    case LeftTab: return kLeftTabType;
    case CenterTab: return kCenterTabType;
    case RightTab: return kRightTabType;
    case DecimalTab: return kDecimalTabType;
    default: return -1;
    }
}

void QAVRulerMarker::select(bool selected)
{
    m_selected = selected;
    m_image = selected && !m_selectedImage.isNull() ? m_selectedImage : m_originalImage;
    if (m_ruler)
        m_ruler->update(imageRectInRuler().adjusted(-1, -1, 1, 1).toAlignedRect());
}

QPointF QAVRulerMarker::originPointInRuler() const
{
    if (!m_ruler)
        return {m_location, 0};
    if (m_ruler->draggingMarker() == this)
        return m_ruler->m_lastDragOrigin;
    const double along = m_ruler->rulerFromClient(m_location);
    const double base = m_ruler->baselineLocation();
    return m_ruler->orientation() == AlignmentRulerView::Horizontal ? QPointF(along, base) : QPointF(base, along);
}

QSizeF QAVRulerMarker::imageSize() const
{
    if (m_image.isNull())
        return {9, 9};
    return m_image.deviceIndependentSize();
}

QRectF QAVRulerMarker::imageRectInRuler() const
{
    const QPointF origin = originPointInRuler();
    return QRectF(origin - m_imageOrigin, imageSize());
}
