#include "DataObjects/adapter/DVDLanguageInterface.h"

#include "DataObjects/DVDLanguage.h"

DVDLanguage* DVDLanguageInterface::languageObj(DVDOID language) const
{
    return objectOfClass<DVDLanguage>(language, "languageObj");
}

QString DVDLanguageInterface::getLanguageName(DVDOID language) const
{
    const DVDLanguage* l = languageObj(language);
    return l ? getPropertyName(l->getID()) : QString();
}

void DVDLanguageInterface::setLanguageName(DVDOID language, const QString& name)
{
    if (const DVDLanguage* l = languageObj(language))
        setPropertyName(l->getID(), name);
}

uint16_t DVDLanguageInterface::getLanguageCode(DVDOID language) const
{
    const DVDLanguage* l = languageObj(language);
    return l ? l->getCode() : 0;
}

void DVDLanguageInterface::setLanguageCode(DVDOID language, uint16_t code)
{
    if (DVDLanguage* l = languageObj(language))
        l->setCode(code);
}

DVDColorPalette* DVDColorPaletteInterface::paletteObj(DVDOID palette) const
{
    return objectOfClass<DVDColorPalette>(palette, "paletteObj");
}

uint32_t DVDColorPaletteInterface::getPaletteColor(DVDOID palette, uint8_t index) const
{
    const DVDColorPalette* p = paletteObj(palette);
    return p ? p->getColorWithIndex(index) : 0;
}

void DVDColorPaletteInterface::setPaletteColor(DVDOID palette, uint8_t index, uint32_t color)
{
    if (DVDColorPalette* p = paletteObj(palette))
        p->setColorWithIndex(index, color);
}

DVDPalette* DVDColorPaletteInterface::getPalette(DVDOID palette, DVDPalette* record) const
{
    const DVDColorPalette* p = paletteObj(palette);
    if (!p || !record)
        return nullptr;
    return p->get(record);
}

void DVDColorPaletteInterface::setPalette(DVDOID palette, const DVDPalette* record)
{
    if (DVDColorPalette* p = paletteObj(palette); p && record)
        p->set(record);
}
