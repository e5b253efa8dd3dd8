#include "Glaze/GlazeTheme.h"

#include <QImage>
#include <QPainter>
#include <memory>
#include <mutex>

namespace Glaze {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, std::function<void(Theme&)>> fills;
    QHash<QString, std::shared_ptr<Theme>> themes;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void Theme::setImage(uint32_t atom, int index, const QPixmap& image, uint32_t state)
{
    m_images.insert(key(withoutState(atom), index, state), image);
}

void Theme::setNinePart(uint32_t element, int index, const QPixmap& image, const QMargins& slices, uint32_t state)
{
    m_nineParts.insert(key(withoutState(element), index, state), NinePart{image, slices});
}

void Theme::setPattern(uint32_t atom, const QPixmap& tile)
{
    m_patterns.insert(withoutState(atom), tile);
}

void Theme::setCursor(int cursorID, const QPixmap& image, const QPoint& hotSpot)
{
    m_cursors.insert(cursorID, QCursor(image, hotSpot.x(), hotSpot.y()));
}

void Theme::setColor(const QString& name, const QColor& color)
{
    m_colors.insert(name, color);
}

QPixmap Theme::derived(const QPixmap& normal, uint32_t state)
{
    if (normal.isNull() || (state != 2 && state != 4))
        return normal;
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    if (state == 2) {
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(image.rect(), QColor(0, 0, 0, 90));
    } else {
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(image.rect(), QColor(0, 0, 0, 115));
    }
    p.end();
    return QPixmap::fromImage(image);
}

QPixmap Theme::image(uint32_t atom, int index) const
{
    const uint32_t state = stateOf(atom);
    const uint32_t base = withoutState(atom);
    if (const auto it = m_images.constFind(key(base, index, state)); it != m_images.constEnd())
        return *it;
    return derived(m_images.value(key(base, index, 0)), state);
}

bool Theme::drawNinePart(QPainter& painter, const QRectF& rect, uint32_t element, int index) const
{
    const uint32_t state = stateOf(element);
    const uint32_t base = withoutState(element);
    auto it = m_nineParts.constFind(key(base, index, state));
    NinePart part;
    if (it != m_nineParts.constEnd()) {
        part = *it;
    } else if (auto normal = m_nineParts.constFind(key(base, index, 0)); normal != m_nineParts.constEnd()) {
        part = NinePart{derived(normal->image, state), normal->slices};
    } else {
        return false;
    }
    const QPixmap& img = part.image;
    const QMargins& m = part.slices;
    const qreal w = img.width(), h = img.height();
    // Source columns and rows (left, middle, right / top, middle, bottom), and the target ones.
    const qreal sx[] = {0, qreal(m.left()), w - m.right(), w};
    const qreal sy[] = {0, qreal(m.top()), h - m.bottom(), h};
    const qreal left = std::min<qreal>(m.left(), rect.width() / 2), right = std::min<qreal>(m.right(), rect.width() / 2);
    const qreal top = std::min<qreal>(m.top(), rect.height() / 2), bottom = std::min<qreal>(m.bottom(), rect.height() / 2);
    const qreal tx[] = {rect.left(), rect.left() + left, rect.right() - right, rect.right()};
    const qreal ty[] = {rect.top(), rect.top() + top, rect.bottom() - bottom, rect.bottom()};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF source(QPointF(sx[col], sy[row]), QPointF(sx[col + 1], sy[row + 1]));
            const QRectF target(QPointF(tx[col], ty[row]), QPointF(tx[col + 1], ty[row + 1]));
            if (source.isEmpty() || target.isEmpty())
                continue;
            painter.drawPixmap(target, img, source);
        }
    return true;
}

QBrush Theme::pattern(uint32_t atom) const
{
    const QPixmap tile = m_patterns.value(withoutState(atom));
    return tile.isNull() ? QBrush(Qt::NoBrush) : QBrush(tile);
}

QCursor Theme::cursor(int cursorID) const
{
    return m_cursors.value(cursorID, QCursor(Qt::ArrowCursor));
}

void Theme::registerTheme(const QString& name, std::function<void(Theme&)> fill)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.fills.insert(name, std::move(fill));
    r.themes.remove(name);
}

Theme* Theme::named(const QString& name)
{
    Registry& r = registry();
    std::function<void(Theme&)> fill;
    {
        std::lock_guard lock(r.mutex);
        if (const auto it = r.themes.constFind(name); it != r.themes.constEnd())
            return it->get();
        if (!r.fills.contains(name))
            return nullptr;
        fill = r.fills.value(name);
    }
    auto theme = std::make_shared<Theme>(name);
    fill(*theme);
    std::lock_guard lock(r.mutex);
    r.themes.insert(name, theme);
    return r.themes.value(name).get();
}

QPixmap GetThemeAtomImageAtIndex(const QString& theme, uint32_t atom, int index)
{
    const Theme* t = Theme::named(theme);
    return t && index >= 0 ? t->image(atom, index) : QPixmap();
}

bool DrawNinePartElement(QPainter& painter, const QRectF& rect, const QString& theme, uint32_t element)
{
    return DrawNinePartElementAtIndex(painter, rect, theme, element, 0);
}

bool DrawNinePartElementAtIndex(QPainter& painter, const QRectF& rect, const QString& theme, uint32_t element, int index)
{
    const Theme* t = Theme::named(theme);
    return t && t->drawNinePart(painter, rect, element, index);
}

QBrush GetThemeAtomPattern(const QString& theme, uint32_t atom)
{
    const Theme* t = Theme::named(theme);
    return t ? t->pattern(atom) : QBrush(Qt::NoBrush);
}

} // namespace Glaze
