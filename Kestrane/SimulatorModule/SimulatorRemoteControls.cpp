#include "SimulatorModule/SimulatorRemoteControls.h"

#include "SimulatorModule/SimulatorStopStateView.h"
#include "Utilities/KestraneTheme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

namespace {

// A wedge of the wheel between two angles (degrees, counter-clockwise from the positive x axis as
// seen on screen).
QPainterPath remoteWedgePath(const QSizeF& size, qreal startAngle, qreal endAngle)
{
    const QPointF centre(size.width() / 2, size.height() / 2);
    const qreal radius = size.width() / 2;
    QPainterPath path(centre);
    qreal sweep = endAngle - startAngle;
    if (sweep <= 0)
        sweep += 360;
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startAngle, sweep);
    path.closeSubpath();
    return path;
}

QPainterPath remoteCirclePath(const QSizeF& size, qreal diameter)
{
    const QPointF centre(size.width() / 2, size.height() / 2);
    QPainterPath path;
    path.addEllipse(centre, diameter / 2, diameter / 2);
    return path;
}

} // namespace

// ---- NavigationButton ----

NavigationButton::NavigationButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
    _buildRegions();
}

void NavigationButton::_buildRegions()
{
    const QSizeF size = this->size();
    _boundingPath = remoteCirclePath(size, size.width());
    // Left, up, right, down, centre.
    const struct {
        qreal start, end;
        Action action;
    } wedges[] = {{135, 225, kLeftAction}, {45, 135, kUpAction}, {315, 45, kRightAction}, {225, 315, kDownAction}};
    for (int i = 0; i < 4; ++i)
        _region[size_t(i)] = {remoteWedgePath(size, wedges[i].start, wedges[i].end), i + 1, wedges[i].action};
    _region[4] = {remoteCirclePath(size, kCentreDiameter), 5, kEnterAction};
}

void NavigationButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _buildRegions();
}

void NavigationButton::setState(int32_t state)
{
    _state = state;
    update();
}

int NavigationButton::regionAtPoint(const QPointF& point) const
{
    for (int i = 4; i >= 0; --i)
        if (_region[size_t(i)].path.contains(point))
            return i;
    return -1;
}

QPixmap NavigationButton::currentImage() const
{
    uint32_t stateCode = _state == 1 ? 0 : 4;
    uint32_t slice = 0;
    if (_pressedRegion >= 0) {
        stateCode = 2;
        slice = uint32_t(_region[size_t(_pressedRegion)].sliceIndex);
    }
    return KestraneTheme::image(KestraneTheme::kRemoteWheel + ((stateCode & 0xF) << 24) + ((slice & 0xF) << 28), 0);
}

void NavigationButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap image = currentImage();
    if (!image.isNull())
        painter.drawPixmap(QPointF(0, 0), image);
}

void NavigationButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (_state == 0) {
        QApplication::beep();
        return;
    }
    _pressedRegion = regionAtPoint(event->position());
    _tracking = _pressedRegion >= 0;
    update();
}

void NavigationButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!_tracking || _pressedRegion < 0)
        return;
    // Once the pointer leaves the region the press is let go for the rest of the drag.
    if (!_region[size_t(_pressedRegion)].path.contains(event->position())) {
        _pressedRegion = -1;
        update();
    }
}

void NavigationButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_tracking || event->button() != Qt::LeftButton)
        return;
    _tracking = false;
    const int pressed = _pressedRegion;
    if (pressed >= 0 && _region[size_t(pressed)].path.contains(event->position()))
        _performActionForRegion(pressed);
    _pressedRegion = -1;
    update();
}

void NavigationButton::_performActionForRegion(int index)
{
    if (_target)
        _target(_region[size_t(index)].action);
}

void NavigationButton::performAction(Action action)
{
    int index = -1;
    for (int i = 0; i < 5 && index < 0; ++i)
        if (_region[size_t(i)].action == action)
            index = i;
    if (index < 0)
        return;
    // Drawn pressed at once, so that the key shows on the wheel while the action runs.
    _pressedRegion = index;
    repaint();
    _performActionForRegion(index);
    _pressedRegion = -1;
    update();
}

// ---- LabelImage ----

LabelImage::LabelImage(QWidget* labeledControl, QWidget* parent) : QWidget(parent), _labeledControl(labeledControl)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

int LabelImage::labeledTag() const
{
    return _labeledControl ? _labeledControl->property("tag").toInt() : 0;
}

const QPixmap& LabelImage::_imageOnce() const
{
    if (!_fetched && _imageProvider) {
        _image = _imageProvider(this);
        _fetched = true;
    }
    return _image;
}

QSize LabelImage::sizeHint() const
{
    const QPixmap& image = _imageOnce();
    return image.isNull() ? QSize(20, 18) : image.size();
}

void LabelImage::paintEvent(QPaintEvent*)
{
    const QPixmap& image = _imageOnce();
    if (image.isNull())
        return;
    // Centred in the view; a picture of the view's own size lands at the origin.
    QPainter painter(this);
    painter.drawPixmap(QPointF((width() - image.width()) / 2.0, (height() - image.height()) / 2.0), image);
}

// ---- Transport keys ----

QIcon simulatorTransportIcon(SimulatorTransportGlyph glyph)
{
    // A small key of the remote's colours with a light glyph; the glyph is 24 x 16 in the middle.
    QPixmap pixmap(36, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(36, 38, 44));
    painter.setBrush(QColor(96, 100, 114));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 35, 23), 6, 6);
    painter.translate(6, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 235, 240));
    const auto triangle = [&](qreal x0, qreal x1) {
        painter.drawPolygon(QPolygonF{QPointF(x0, 2), QPointF(x1, 8), QPointF(x0, 14)});
    };
    switch (glyph) {
    case SimulatorTransportGlyph::kPlay:
        triangle(8, 18);
        break;
    case SimulatorTransportGlyph::kPause:
        painter.drawRect(QRectF(7, 2, 3.5, 12));
        painter.drawRect(QRectF(13.5, 2, 3.5, 12));
        break;
    case SimulatorTransportGlyph::kStop:
        painter.drawRect(QRectF(7, 3, 10, 10));
        break;
    case SimulatorTransportGlyph::kPrevious:
        painter.drawRect(QRectF(4, 2, 2.5, 12));
        triangle(20, 12);
        triangle(13, 6.5);
        break;
    case SimulatorTransportGlyph::kNext:
        triangle(4, 11);
        triangle(11, 18);
        painter.drawRect(QRectF(17.5, 2, 2.5, 12));
        break;
    }
    return QIcon(pixmap);
}

// ---- SimulatorPlayPauseButton ----

SimulatorPlayPauseButton::SimulatorPlayPauseButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    _update();
}

void SimulatorPlayPauseButton::showPauseGlyph(bool pause)
{
    _state = pause ? 0 : 1;
    _update();
}

void SimulatorPlayPauseButton::toggleGlyph()
{
    _state = _state == 1 ? 0 : 1;
    _update();
}

void SimulatorPlayPauseButton::_update()
{
    setIcon(simulatorTransportIcon(_state == 0 ? SimulatorTransportGlyph::kPause : SimulatorTransportGlyph::kPlay));
}

// ---- SimulatorRemoteBox ----

SimulatorRemoteBox::SimulatorRemoteBox(SimulatorTrackingDelegate* module, QWidget* parent)
    : QWidget(parent), _module(module)
{
}

void SimulatorRemoteBox::paintEvent(QPaintEvent*)
{
    const QPixmap panel = KestraneTheme::image(KestraneTheme::kRemotePanel, 0);
    if (panel.isNull())
        return;
    // Against the top edge (the picture's top row one point above it).
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, -1), panel);
}

void SimulatorRemoteBox::mousePressEvent(QMouseEvent* event)
{
    if (_module)
        _module->subviewMouseDown(this);
    QWidget::mousePressEvent(event);
}
