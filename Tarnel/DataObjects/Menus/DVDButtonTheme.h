// Themes and styles on buttons, text objects and drop zones (DVDButtonStyles.cpp,
// DVDButtonStyleCapture.cpp). A style fills in: a content asset only where none is set, an auto-fill
// text only where there is no text. The button's message 3200 applies a theme dictionary, 3201 a
// style dictionary of a kind.
//
//   DVDButtonTheme::applyButtonStyleDictionary(*button, style);
//   const QVariantMap look = DVDButtonTheme::createButtonStyleDictionary(*button);
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>

class DVDButton;
class QAVStyle;

namespace DVDButtonTheme {

void applyButtonStyleDictionary(DVDButton& button, const QVariantMap& dictionary);
void applyTextStyleDictionary(DVDButton& button, const QVariantMap& dictionary);
void applyDropZoneStyleDictionary(DVDButton& button, const QVariantMap& dictionary);
void applyButtonStyle(DVDButton& button, const QAVStyle& style);
void applyTextStyle(DVDButton& button, const QAVStyle& style);
void applyDropZoneStyle(DVDButton& button, const QAVStyle& style);
// A style of the kind (102 text, 103 button, 104 drop zone) made from the dictionary; nothing when
// the dictionary makes none.
void applyStyle(DVDButton& button, const QVariantMap& dictionary, int32_t type);
void applyTheme(DVDButton& button, const QVariantMap& dictionary);

// The centre to a pixel position, or the size around the present centre, in pixels of the named
// resolution (the standard-definition default when the name is unknown or empty).
void moveToX(DVDButton& button, float x, float y, const QString& resolution);
void resizeToWidth(DVDButton& button, int32_t width, int32_t height, const QString& resolution);

// The look as a style dictionary of a kind; empty for an object of a kind the style leaves out
// (button: real buttons; text: buttons and text objects; drop zone: drop zones).
QVariantMap createButtonStyleDictionary(const DVDButton& button);
QVariantMap createTextStyleDictionary(const DVDButton& button);
QVariantMap createDropZoneStyleDictionary(const DVDButton& button);
// The same wrapped as a single style ({"Type": "Style", "Styles", "Format", "DVDStandard"}).
QVariantMap createButtonStyleDictionaryComp(const DVDButton& button);
QVariantMap createTextStyleDictionaryComp(const DVDButton& button);
QVariantMap createDropZoneStyleDictionaryComp(const DVDButton& button);
// The wrapped style of a kind: 102 text, 103 button, 104 drop zone; empty for any other kind.
QVariantMap getStyleForType(const DVDButton& button, int32_t type);

} // namespace DVDButtonTheme
