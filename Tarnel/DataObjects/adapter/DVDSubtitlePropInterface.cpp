#include "DataObjects/adapter/DVDSubtitlePropInterface.h"

#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"

// The subtitle info's own operations do the work; these only resolve ids.

DVDSubtitleInfo* DVDSubtitlePropInterface::subtitleInfoObj(DVDOID info) const
{
    return objectOfClass<DVDSubtitleInfo>(info, "subtitleInfoObj");
}

#define SUB_VALUE(Type, getter, fallback)                                                                              \
    Type DVDSubtitlePropInterface::getter(DVDOID info) const                                                           \
    {                                                                                                                  \
        const DVDSubtitleInfo* s = subtitleInfoObj(info);                                                              \
        return s ? Type(s->getter()) : fallback;                                                                       \
    }
#define SUB_CHANGE(Type, setter)                                                                                       \
    void DVDSubtitlePropInterface::setter(DVDOID info, Type value)                                                     \
    {                                                                                                                  \
        if (DVDSubtitleInfo* s = subtitleInfoObj(info))                                                                \
            s->setter(value);                                                                                          \
    }

SUB_VALUE(QString, getSubPropBitmapFileName, QString())
SUB_CHANGE(const QString&, setSubPropBitmapFileName)
SUB_VALUE(bool, getSubPropIsBitmap, false)
SUB_CHANGE(bool, setSubPropIsBitmap)
SUB_VALUE(QFont, getSubPropNSFont, QFont())
SUB_VALUE(uint32_t, getSubPropFontSize, 0)
SUB_CHANGE(uint32_t, setSubPropFontSize)
SUB_VALUE(QString, getSubPropFontName, QString())
SUB_CHANGE(const QString&, setSubPropFontName)
SUB_VALUE(int32_t, getSubPropTextAlignment, 0)
SUB_CHANGE(int32_t, setSubPropTextAlignment)
SUB_VALUE(int32_t, getSubPropVertTextAlignment, 0)
SUB_VALUE(bool, getSubPropTextBold, false)
SUB_CHANGE(bool, setSubPropTextBold)
SUB_VALUE(bool, getSubPropTextUnderlined, false)
SUB_CHANGE(bool, setSubPropTextUnderlined)
SUB_VALUE(bool, getSubPropTextItalic, false)
SUB_CHANGE(bool, setSubPropTextItalic)
SUB_VALUE(bool, getSubPropIsAntialias, false)
SUB_CHANGE(bool, setSubPropIsAntialias)
SUB_VALUE(bool, getSubPropIsChromaConversion, false)
SUB_VALUE(DVDStyledText, getSubPropAttribString, DVDStyledText())
SUB_CHANGE(const DVDStyledText&, setSubPropAttribString)
SUB_VALUE(DVDStyledText, getSubPropAttribStringForRendering, DVDStyledText())
SUB_CHANGE(const QString&, setSubPropString)
SUB_VALUE(QVariantMap, getSubPropTextAttributes, QVariantMap())
SUB_CHANGE(const QVariantMap&, setSubPropTextAttributes)
SUB_VALUE(QVariantMap, getSubPropTextAttributesForRendering, QVariantMap())
SUB_VALUE(bool, getSubPropForcedDisplay, false)
SUB_CHANGE(bool, setSubPropForcedDisplay)
SUB_VALUE(QPointF, getSubPropTextOffset, QPointF())
SUB_CHANGE(QPointF, setSubPropTextOffset)
SUB_VALUE(QPointF, getSubPropImageOffset, QPointF())
SUB_CHANGE(QPointF, setSubPropImageOffset)
SUB_VALUE(uint16_t, getSubPropScanStart, 0)
SUB_VALUE(uint32_t, getSubPropFadeIn, 0)
SUB_CHANGE(uint32_t, setSubPropFadeIn)
SUB_VALUE(uint32_t, getSubPropFadeOut, 0)
SUB_CHANGE(uint32_t, setSubPropFadeOut)
SUB_VALUE(bool, isSubPropGraphic, false)
SUB_VALUE(bool, isSubPropText, false)
SUB_VALUE(bool, isSubPropGraphicOnly, false)

void DVDSubtitlePropInterface::setSubPropNSFont(DVDOID info, const QFont& font)
{
    if (DVDSubtitleInfo* s = subtitleInfoObj(info))
        s->setSubPropNSFont(&font);
}

void DVDSubtitlePropInterface::setSubPropVertTextAlignment(DVDOID info, int32_t align)
{
    if (DVDSubtitleInfo* s = subtitleInfoObj(info))
        s->setSubPropVertTextAlignment(uint32_t(align));
}

DVDOID DVDSubtitlePropInterface::getSubPropColorInfoID(DVDOID info) const
{
    const DVDSubtitleInfo* s = subtitleInfoObj(info);
    const DVDColorInfo* colors = s ? s->getSubPropColorInfo() : nullptr;
    return colors ? colors->getID() : 0;
}

BColorInfo* DVDSubtitlePropInterface::getSubPropColorInfo(DVDOID info, BColorInfo* colorInfo) const
{
    const DVDSubtitleInfo* s = subtitleInfoObj(info);
    if (!s || !colorInfo)
        return nullptr;
    return s->getSubPropColorInfo(colorInfo);
}

void DVDSubtitlePropInterface::setSubPropColorInfo(DVDOID info, const BColorInfo* colorInfo)
{
    if (DVDSubtitleInfo* s = subtitleInfoObj(info))
        s->setSubPropColorInfo(colorInfo);
}
