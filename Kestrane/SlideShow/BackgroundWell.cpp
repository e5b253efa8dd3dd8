#include "SlideShow/BackgroundWell.h"

#include "Utilities/KestraneTheme.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

BackgroundWell::BackgroundWell(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAcceptDrops(true);
    // As loaded: no path, no icons, its picture may be dragged out, the theme's glyphs.
    _setFileIconGlyphs();
    setPathForFileIcon(QString());
}

BackgroundWell::~BackgroundWell() = default;

VEZIProject* BackgroundWell::project() const
{
    VEZIProjectDocument* document = VEZIDocumentController::sharedDocumentController().currentDocument();
    return document ? document->project() : nullptr;
}

void BackgroundWell::setImage(const QPixmap& image)
{
    m_image = image;
    update();
}

void BackgroundWell::_setFileIconGlyphs()
{
    const std::optional<int> clips = _delegate ? _delegate->numAudiosInWell() : std::nullopt;
    m_glyphIndex = clips && *clips > 0 ? 1 : 0;
    _defaultFileIcon = KestraneTheme::image(kFileIconAtom, m_glyphIndex);
    _defaultDisabledFileIcon = KestraneTheme::image(kDisabledFileIconAtom, m_glyphIndex);
    fileIcon = _defaultFileIcon;
    disabledFileIcon = _defaultDisabledFileIcon;
}

void BackgroundWell::setPathForFileIcon(const QString& path)
{
    _setFileIconGlyphs();
    setFile(path);
    update();
}

void BackgroundWell::setShowsNoAudioImage(bool on)
{
    showNoAudioImage = on;
    update();
}

void BackgroundWell::setShowsFileIcon(bool on)
{
    showFileIcon = on;
    update();
}

QImage BackgroundWell::textIcon(const QString& text, const QColor& colour) const
{
    // "Lucida Grande" bold at 9 points; fontconfig substitutes the nearest face installed.
    QFont font(QStringLiteral("Lucida Grande"));
    font.setBold(true);
    font.setPointSizeF(9.0);
    const QFontMetricsF metrics(font);
    const QSizeF bounds(width(), height());
    const qreal y = (bounds.height() - metrics.height()) * 0.5;
    const QSize size(std::max(1, width() - 8), std::max(1, height() - 2));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(7.0, y + metrics.ascent()), text);
    return image;
}

void BackgroundWell::setDisplayString(const QString& text)
{
    if (text.isNull())
        return;
    fileIcon = QPixmap::fromImage(textIcon(text, Qt::black));
    disabledFileIcon = QPixmap::fromImage(textIcon(text, palette().color(QPalette::Disabled, QPalette::Text)));
    update();
}

QPointF BackgroundWell::iconOrigin(const QSizeF& bounds, const QSizeF& icon)
{
    if (icon.width() < bounds.width() && icon.height() < bounds.height())
        return QPointF(bounds.width() * 0.5 - icon.width() * 0.5, bounds.height() * 0.5 - icon.height() * 0.5);
    return QPointF(0, 0);
}

// ---- Drop destination ----

bool BackgroundWell::acceptsDragType(int32_t dragType)
{
    return dragType == eDT_AUDIO || dragType == eDT_AUDIOS || dragType == eDT_VIDEOAUDIOPAIR;
}

Qt::DropAction BackgroundWell::draggingEntered(const QMimeData& drag)
{
    VEZIProject* proj = project();
    const int32_t type = proj ? VEZIDragNDropManager::determineDragTypeFromSender(drag, *proj, true, true) : eDT_NONE;
    if (!acceptsDragType(type))
        return Qt::IgnoreAction;
    m_highlighted = true;
    update();
    return Qt::CopyAction;
}

void BackgroundWell::draggingExited()
{
    m_highlighted = false;
    update();
}

bool BackgroundWell::performDragOperation(Qt::DropActions sourceActions) const
{
    return sourceActions & (Qt::CopyAction | Qt::LinkAction);
}

void BackgroundWell::concludeDragOperation(const QMimeData& drag, Qt::DropActions sourceActions)
{
    if ((drag.hasFormat(VEZIDragDropProjectItemsPboardType) || drag.hasUrls()) && _delegate)
        _delegate->addSlideShowAudioFromWell(drag, sourceActions);
    draggingExited();
}

void BackgroundWell::dragEnterEvent(QDragEnterEvent* event)
{
    if (draggingEntered(*event->mimeData()) == Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void BackgroundWell::dragLeaveEvent(QDragLeaveEvent*)
{
    draggingExited();
}

void BackgroundWell::dropEvent(QDropEvent* event)
{
    if (!performDragOperation(event->possibleActions())) {
        draggingExited();
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    concludeDragOperation(*event->mimeData(), event->possibleActions());
}

// ---- Drag-out ----

QImage BackgroundWell::dragPicture() const
{
    const QSize bounds = size();
    QImage picture(bounds, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    if (!m_image.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setOpacity(0.5);
        painter.drawPixmap(QRect(QPoint(), bounds), m_image, m_image.rect());
    } else {
        painter.fillRect(QRect(QPoint(), bounds), QColor(255, 255, 255, 128));
    }
    const QPixmap icon = currentIcon();
    if (showFileIcon && !icon.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(0.5);
        const int x = int(bounds.width() - icon.width()) / 2;
        const int y = int(bounds.height() - icon.height()) / 2;
        painter.drawPixmap(x, y, icon);
    }
    return picture;
}

bool BackgroundWell::startDragOut(const QPoint& at)
{
    if (!canDragOutImage || (m_image.isNull() && !(showFileIcon && !currentIcon().isNull())))
        return false;
    if (!rect().contains(at))
        return false;
    dragOffset = QPointF(at);
    const QImage picture = dragPicture();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto* data = new QMimeData;
    data->setData(kBackgroundWellDragType, png);
    // Qt deletes the drag once it is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(picture));
    drag->setHotSpot(at);
    const Qt::DropAction result = drag->exec(Qt::CopyAction);
    draggedImageEndedAt(QCursor::pos(), result);
    return true;
}

void BackgroundWell::draggedImageEndedAt(const QPoint& globalPoint, Qt::DropAction)
{
    if (rect().contains(mapFromGlobal(globalPoint)))
        return; // dropped back on the well
    VEZIPoofAnimation::showAt(globalPoint - dragOffset.toPoint() + QPoint(width() / 2, height() / 2));
    mPathString.clear();
    if (m_action)
        m_action(this);
}

void BackgroundWell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressPoint = event->position().toPoint();
}

void BackgroundWell::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = _delegate ? _delegate->menuForWell(this) : nullptr;
    if (!menu) {
        QFrame::contextMenuEvent(event);
        return;
    }
    menu->popup(event->globalPos());
    event->accept();
}

void BackgroundWell::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    m_pressed = false;
    // The first drag event decides: inside the well a drag starts, outside nothing.
    startDragOut(event->position().toPoint());
}

void BackgroundWell::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
}

void BackgroundWell::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (!m_image.isNull())
        painter.drawPixmap(rect(), m_image, m_image.rect());
    if (m_highlighted) {
        QColor glow = palette().color(QPalette::Highlight);
        painter.setPen(QPen(glow, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    const QPixmap icon = currentIcon();
    if (icon.isNull())
        return;
    const QPointF origin = iconOrigin(QSizeF(size()), QSizeF(icon.deviceIndependentSize()));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(origin, icon);
}

// ---- Poof ----

VEZIPoofAnimation::VEZIPoofAnimation()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kSize, kSize);
}

VEZIPoofAnimation* VEZIPoofAnimation::showAt(const QPoint& globalCentre)
{
    auto* poof = new VEZIPoofAnimation;
    poof->move(globalCentre - QPoint(kSize / 2, kSize / 2));
    auto* animation = new QVariantAnimation(poof);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kDurationMs);
    QObject::connect(animation, &QVariantAnimation::valueChanged, poof, [poof](const QVariant& value) {
        poof->m_progress = value.toReal();
        poof->update();
    });
    QObject::connect(animation, &QVariantAnimation::finished, poof, &QWidget::close);
    poof->show();
    animation->start();
    return poof;
}

void VEZIPoofAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal grow = 0.4 + 0.6 * m_progress;
    painter.setOpacity(1.0 - m_progress);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 235, 240));
    const QPointF c(width() / 2.0, height() / 2.0);
    const qreal r = kSize * 0.18 * grow;
    for (const QPointF& d : {QPointF(0, 0), QPointF(-0.9, 0.3), QPointF(0.9, 0.3), QPointF(-0.4, -0.7), QPointF(0.5, -0.6)})
        painter.drawEllipse(c + d * r * 1.3, r, r);
}
