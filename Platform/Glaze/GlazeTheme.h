// Glaze's theme store: the artwork of an interface theme, looked up the way the kit's callers name
// it. Images by image-set code (an "atom"), index and state; nine-part elements (a small picture
// whose corners stay and whose edges and middle stretch) by element code and index; patterns;
// cursors by id; named colours. A code may carry a state (0-15) in the low four bits of its highest
// byte: 2 pressed, 4 disabled. A state without artwork of its own is derived from the normal one
// (pressed darker, disabled faded).
//
// Themes are registered by name with a function that fills them; the function runs on first use,
// so a library can register its theme when it loads and read its files only when they are needed.
#pragma once

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QHash>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>

class QPainter;

namespace Glaze {

class Theme {
public:
    explicit Theme(QString name) : m_name(std::move(name)) {}
    const QString& name() const { return m_name; }

    static uint32_t stateOf(uint32_t code) { return (code >> 24) & 0xFu; }
    static uint32_t withoutState(uint32_t code) { return code & ~0x0F000000u; }
    static uint32_t withState(uint32_t code, uint32_t state) { return withoutState(code) | ((state & 0xFu) << 24); }

    void setImage(uint32_t atom, int index, const QPixmap& image, uint32_t state = 0);
    void setNinePart(uint32_t element, int index, const QPixmap& image, const QMargins& slices, uint32_t state = 0);
    void setPattern(uint32_t atom, const QPixmap& tile);
    void setCursor(int cursorID, const QPixmap& image, const QPoint& hotSpot);
    void setColor(const QString& name, const QColor& color);

    // Null when the theme has no such image.
    QPixmap image(uint32_t atom, int index) const;
    // False (nothing drawn) when the theme has no such element.
    bool drawNinePart(QPainter& painter, const QRectF& rect, uint32_t element, int index) const;
    // Qt::NoBrush when there is no such pattern.
    QBrush pattern(uint32_t atom) const;
    // The arrow cursor when there is no such cursor.
    QCursor cursor(int cursorID) const;
    bool hasCursor(int cursorID) const { return m_cursors.contains(cursorID); }
    // Invalid when there is no such colour.
    QColor color(const QString& name) const { return m_colors.value(name); }

    static void registerTheme(const QString& name, std::function<void(Theme&)> fill);
    // Filled on first use; null for a name never registered.
    static Theme* named(const QString& name);

private:
    // Code without state, index and state in one number.
    using Key = quint64;
    static Key key(uint32_t code, int index, uint32_t state)
    {
        return (quint64(code) << 32) | (quint64(uint16_t(index)) << 8) | (state & 0xFu);
    }
    struct NinePart {
        QPixmap image;
        QMargins slices;
    };
    static QPixmap derived(const QPixmap& normal, uint32_t state);

    QString m_name;
    QHash<Key, QPixmap> m_images;
    QHash<Key, NinePart> m_nineParts;
    QHash<uint32_t, QPixmap> m_patterns;
    QHash<int, QCursor> m_cursors;
    QHash<QString, QColor> m_colors;
};

// The kit's calls by theme name.
QPixmap GetThemeAtomImageAtIndex(const QString& theme, uint32_t atom, int index);
bool DrawNinePartElement(QPainter& painter, const QRectF& rect, const QString& theme, uint32_t element);
bool DrawNinePartElementAtIndex(QPainter& painter, const QRectF& rect, const QString& theme, uint32_t element, int index);
QBrush GetThemeAtomPattern(const QString& theme, uint32_t atom);

} // namespace Glaze
