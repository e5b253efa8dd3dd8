// A disc language and a 16-entry colour palette by id, for the disc and menu editors and the
// compilers.
//
//   DVDLanguageInterface languages(*project);
//   languages.setLanguageCode(languageID, 'f' << 8 | 'r');
//   DVDColorPaletteInterface palettes(*project);
//   DVDPalette colours;
//   if (palettes.getPalette(paletteID, &colours)) ...
//
// Both forward to the model object, which changes its properties by message (undoable,
// announced). An id that names no object of the class answers 0, none or an empty name, leaves
// the caller's record untouched and changes nothing.
#pragma once

#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class DVDLanguage;

class DVDLanguageInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    QString getLanguageName(DVDOID language) const;
    void setLanguageName(DVDOID language, const QString& name);
    uint16_t getLanguageCode(DVDOID language) const;
    void setLanguageCode(DVDOID language, uint16_t code);

protected:
    DVDLanguage* languageObj(DVDOID language) const;
};

class DVDColorPaletteInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    uint32_t getPaletteColor(DVDOID palette, uint8_t index) const;
    void setPaletteColor(DVDOID palette, uint8_t index, uint32_t color);
    // Fills the caller's record; none, and nothing filled, without a palette.
    DVDPalette* getPalette(DVDOID palette, DVDPalette* record) const;
    void setPalette(DVDOID palette, const DVDPalette* record);

protected:
    DVDColorPalette* paletteObj(DVDOID palette) const;
};
