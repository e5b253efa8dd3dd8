#include "Utilities/VEZIColorUtilities.h"

#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace VEZIColorUtilities {

QColor colorWithIntValue(uint32_t packed)
{
    if ((packed & 0xFFFFFFu) == 0)
        return QColor();
    return colorWithIntValueEx(packed);
}

QColor colorWithIntValueEx(uint32_t packed)
{
    return QColor::fromRgbF(float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                            float(packed & 0xFF) / 255.0f, 1.0f);
}

uint32_t intValue(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const auto byte = [](float component) { return uint32_t(int32_t(255.0f * component)) & 0xFFu; };
    return byte(rgb.redF()) << 16 | byte(rgb.greenF()) << 8 | byte(rgb.blueF());
}

QImage createSwatchForColor(const QColor& color)
{
    return createSwatchForColor(color, QRect(0, 0, 18, 9));
}

QImage createSwatchForColor(const QColor& color, const QRect& rect)
{
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRect area(QPoint(0, 0), rect.size());
    if (color.isValid())
        painter.fillRect(area, color);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    return image;
}

namespace {
void configure(QComboBox* menu, bool ex, const QRect& rect)
{
    if (!menu)
        return;
    menu->setIconSize(rect.size());
    for (int i = 0; i < menu->count(); ++i) {
        const uint32_t tag = menu->itemData(i, kTagRole).toUInt();
        const QColor color = ex ? colorWithIntValueEx(tag) : colorWithIntValue(tag);
        menu->setItemData(i, color.isValid() ? QVariant(color) : QVariant(), kColorRole);
        menu->setItemIcon(i, QIcon(QPixmap::fromImage(createSwatchForColor(color, rect))));
    }
}
} // namespace

void configureColorMenu(QComboBox* menu)
{
    configure(menu, false, QRect(0, 0, 18, 9));
}

void configureColorMenu(QComboBox* menu, const QRect& rect)
{
    configure(menu, true, rect);
}

} // namespace VEZIColorUtilities
