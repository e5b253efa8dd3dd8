// The controls that the colour-mapping panes share: contrast sliders and fields (0-15), the palette
// pop-ups of swatches, the segmented highlight-set cells, and the key order of the four overlay keys.
//
//   QSlider* slider = VEZIColorMappingControls::contrastSlider(parent, "m_RedSlider");
//   VEZIColorMappingControls::fillPalettePopUp(popUp, colors);   // 16 swatch items, updated in place
#pragma once

#include "DataObjects/Menus/DVDColorRecords.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>

class QColor;
class QComboBox;
class QLineEdit;
class QSlider;
class QWidget;

namespace VEZIColorMappingControls {

// The colour and contrast fields of the packed colour info by key: red, black, blue, white.
inline constexpr std::array<DVDColorInfoField, 4> kColorField{DVDColorInfoField::Emphasis1Color, DVDColorInfoField::PatternColor,
                                                              DVDColorInfoField::Emphasis2Color, DVDColorInfoField::BackgroundColor};
inline constexpr std::array<DVDColorInfoField, 4> kContrastField{DVDColorInfoField::Emphasis1Contrast,
                                                                 DVDColorInfoField::PatternContrast,
                                                                 DVDColorInfoField::Emphasis2Contrast,
                                                                 DVDColorInfoField::BackgroundContrast};

// The packed word as the four bytes the preferences keep, byte 0 the lowest.
void colorInfoToBytes(BColorInfo word, uint8_t bytes[4]);

QSlider* contrastSlider(QWidget* parent, const QString& name);
QLineEdit* contrastField(QWidget* parent, const QString& name);
// Style of one cell of the three highlight-set cells shown as one segmented control in the dark
// look: end -1 the left end, 0 a middle cell, 1 the right end.
QString segmentStyle(int end);
// Sixteen swatch items of the colours (tags 0-15); items already made are updated in place, so an
// open pop-up stays open and its choice stands.
void fillPalettePopUp(QComboBox* popUp, const QList<QColor>& colors);
// Selects item index when the pop-up has it.
void selectIndex(QComboBox* popUp, uint32_t index);

} // namespace VEZIColorMappingControls
