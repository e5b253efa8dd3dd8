#include "InfoPanes/VEZIColorMappingControls.h"

#include "Glaze/Glaze.h"
#include "Utilities/VEZIColorUtilities.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>

namespace VEZIColorMappingControls {

void colorInfoToBytes(BColorInfo word, uint8_t bytes[4])
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(word >> (8 * i));
}

QSlider* contrastSlider(QWidget* parent, const QString& name)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(0, 15);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setMinimumWidth(90);
    return slider;
}

QLineEdit* contrastField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaximumWidth(36);
    field->setAlignment(Qt::AlignRight);
    return field;
}

// The colours are named here because a style sheet resolves palette roles when the cell is made,
// before the pane's window gives it the dark palette.
QString segmentStyle(int end)
{
    const QPalette dark = Glaze::darkPalette();
    const QString radius = end < 0   ? QStringLiteral("border-top-left-radius: 3px; border-bottom-left-radius: 3px;")
                           : end > 0 ? QStringLiteral("border-top-right-radius: 3px; border-bottom-right-radius: 3px;")
                                     : QStringLiteral("border-radius: 0px;");
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; %4 %5 padding: 2px 0px; }"
                          "QPushButton:checked { background: %6; color: %7; }"
                          "QPushButton:disabled { background: %8; color: %9; }")
        .arg(dark.color(QPalette::Button).name(), dark.color(QPalette::ButtonText).name(),
             dark.color(QPalette::Shadow).name(), radius, end > 0 ? QString() : QStringLiteral("border-right: none;"),
             dark.color(QPalette::Highlight).name(), dark.color(QPalette::HighlightedText).name(),
             dark.color(QPalette::Window).name(), dark.color(QPalette::Disabled, QPalette::ButtonText).name());
}

void fillPalettePopUp(QComboBox* popUp, const QList<QColor>& colors)
{
    if (!popUp)
        return;
    if (popUp->count() != 16) {
        popUp->clear();
        popUp->setIconSize(QSize(18, 9));
        for (int i = 0; i < 16; ++i)
            popUp->addItem(QString());
    }
    for (int i = 0; i < 16 && i < colors.size(); ++i) {
        popUp->setItemIcon(i, QIcon(QPixmap::fromImage(VEZIColorUtilities::createSwatchForColor(colors.at(i)))));
        popUp->setItemData(i, colors.at(i), VEZIColorUtilities::kColorRole);
        popUp->setItemData(i, i, VEZIColorUtilities::kTagRole);
    }
}

void selectIndex(QComboBox* popUp, uint32_t index)
{
    if (popUp && int(index) < popUp->count())
        popUp->setCurrentIndex(int(index));
}

} // namespace VEZIColorMappingControls
