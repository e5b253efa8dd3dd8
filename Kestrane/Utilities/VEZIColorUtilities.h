// Colours as the model and the user defaults keep them (0x00RRGGBB, the top byte unused) and the
// small swatches that palette pop-ups show.
//
// Two readers on purpose: colorWithIntValue gives no colour (an invalid QColor) for 0, so menus
// built by configureColorMenu show a frame-only swatch there; colorWithIntValueEx gives black, which
// is what the palette pop-ups and wells of the colour panes show for palette entry 0x000000.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>

class QComboBox;

namespace VEZIColorUtilities {

// The item-data role that holds an item's tag (its packed colour in configureColorMenu).
inline constexpr int kTagRole = Qt::UserRole + 1;
// The role that holds an item's represented colour.
inline constexpr int kColorRole = Qt::UserRole;

QColor colorWithIntValue(uint32_t packed);
QColor colorWithIntValueEx(uint32_t packed);
// Each component times 255 in single precision, truncated.
uint32_t intValue(const QColor& color);
// 18 x 9 swatch: the colour (none: left empty) under a thin frame.
QImage createSwatchForColor(const QColor& color);
QImage createSwatchForColor(const QColor& color, const QRect& rect);
// Every item: represented colour from its tag through colorWithIntValue and its swatch as icon.
void configureColorMenu(QComboBox* menu);
// The same through colorWithIntValueEx, with swatches of rect's size.
void configureColorMenu(QComboBox* menu, const QRect& rect);

} // namespace VEZIColorUtilities
