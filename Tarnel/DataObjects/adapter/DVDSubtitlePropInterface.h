// The look of one subtitle by the id of its subtitle info: bitmap or text, font and alignment,
// offsets, fades, forced display and colours (DVDSubtitlePropInterface.cpp); and the subtitle's
// layout in the frame and its overlay picture for the editors, the renderers and the disc
// compilers (DVDSubtitlePropUtility.cpp).
//
//   DVDSubtitlePropInterface subtitles(*project);
//   subtitles.setSubPropString(infoID, "Hello");
//   int16_t x = 0, y = 0;
//   const QImage overlay = subtitles.getSubPropImage(infoID, &x, &y, true);
//
// The frame is the resolution of the subtitle's track raised to D1 size (W x H below). Text is
// laid out W - 2·W/10 wide and drawn without anti-aliasing in black with a one-pixel inner and a
// one-pixel outer ring around the glyphs, over a white background, so an overlay holds four
// colours only: white, black, and the two ring colours of the track's overlay encoding (greys
// 64 and 128 for grayscale, red and blue for chroma). Text bounds have their origin at the lower
// left of the frame.
//
// An id that names no subtitle info answers 0, false or none and changes nothing. Layout and
// drawing use their own text layout per call, so the compilers' build thread and the editors
// may ask at the same time.
#pragma once

#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QFont>
#include <QImage>
#include <QRect>

class DVDSubtitleInfo;
class QPainter;

// What a subtitle's overlay picture is drawn from, copied out of the model as plain values: the
// picture can then be drawn on any thread (DVDSubtitlePropInterface::getSubPropImage(source, ...))
// while the model itself is read on the main thread only. A default source names no subtitle.
struct DVDSubtitlePictureSource {
    bool valid = false;
    QSize frame{720, 480};
    // A bitmap is shown (if its file can be read) and whether it is all there is.
    bool graphic = false;
    bool graphicOnly = false;
    bool text = false;
    QString bitmapFileName;
    QPointF imageOffset;
    // The text with its runs as they are rendered (the horizontal scale as expansion), its offset
    // and alignments, and the ring colours of the track's overlay encoding.
    DVDStyledText string;
    QPointF textOffset;
    int32_t textAlignment = 0;
    uint32_t vertTextAlignment = 0;
    bool chromaOverlay = false;
};

class DVDSubtitlePropInterface : public DVDTrackInterface {
public:
    using DVDTrackInterface::DVDTrackInterface;

    // Overlay pixels (ARGB).
    static constexpr QRgb kTextPixel = 0xFF000000u;
    static constexpr QRgb kGrayInnerRing = 0xFF404040u;
    static constexpr QRgb kGrayOuterRing = 0xFF808080u;
    static constexpr QRgb kChromaInnerRing = 0xFFFF0000u;
    static constexpr QRgb kChromaOuterRing = 0xFF0000FFu;

    // ==== Properties ====
    QString getSubPropBitmapFileName(DVDOID info) const;
    void setSubPropBitmapFileName(DVDOID info, const QString& name);
    bool getSubPropIsBitmap(DVDOID info) const;
    void setSubPropIsBitmap(DVDOID info, bool set);
    QFont getSubPropNSFont(DVDOID info) const;
    void setSubPropNSFont(DVDOID info, const QFont& font);
    uint32_t getSubPropFontSize(DVDOID info) const;
    void setSubPropFontSize(DVDOID info, uint32_t size);
    QString getSubPropFontName(DVDOID info) const;
    void setSubPropFontName(DVDOID info, const QString& name);
    int32_t getSubPropTextAlignment(DVDOID info) const;
    void setSubPropTextAlignment(DVDOID info, int32_t align);
    int32_t getSubPropVertTextAlignment(DVDOID info) const;
    void setSubPropVertTextAlignment(DVDOID info, int32_t align);
    bool getSubPropTextBold(DVDOID info) const;
    void setSubPropTextBold(DVDOID info, bool set);
    bool getSubPropTextUnderlined(DVDOID info) const;
    void setSubPropTextUnderlined(DVDOID info, bool set);
    bool getSubPropTextItalic(DVDOID info) const;
    void setSubPropTextItalic(DVDOID info, bool set);
    bool getSubPropIsAntialias(DVDOID info) const;
    void setSubPropIsAntialias(DVDOID info, bool set);
    bool getSubPropIsChromaConversion(DVDOID info) const;
    DVDStyledText getSubPropAttribString(DVDOID info) const;
    void setSubPropAttribString(DVDOID info, const DVDStyledText& string);
    DVDStyledText getSubPropAttribStringForRendering(DVDOID info) const;
    void setSubPropString(DVDOID info, const QString& string);
    QVariantMap getSubPropTextAttributes(DVDOID info) const;
    void setSubPropTextAttributes(DVDOID info, const QVariantMap& attributes);
    QVariantMap getSubPropTextAttributesForRendering(DVDOID info) const;
    bool getSubPropForcedDisplay(DVDOID info) const;
    void setSubPropForcedDisplay(DVDOID info, bool set);
    DVDOID getSubPropColorInfoID(DVDOID info) const;
    BColorInfo* getSubPropColorInfo(DVDOID info, BColorInfo* colorInfo) const;
    void setSubPropColorInfo(DVDOID info, const BColorInfo* colorInfo);
    QPointF getSubPropTextOffset(DVDOID info) const;
    void setSubPropTextOffset(DVDOID info, QPointF offset);
    QPointF getSubPropImageOffset(DVDOID info) const;
    void setSubPropImageOffset(DVDOID info, QPointF offset);
    uint16_t getSubPropScanStart(DVDOID info) const;
    uint32_t getSubPropFadeIn(DVDOID info) const;
    void setSubPropFadeIn(DVDOID info, uint32_t fade);
    uint32_t getSubPropFadeOut(DVDOID info) const;
    void setSubPropFadeOut(DVDOID info, uint32_t fade);
    bool isSubPropGraphic(DVDOID info) const;
    bool isSubPropText(DVDOID info) const;
    bool isSubPropGraphicOnly(DVDOID info) const;

    // ==== Layout and rendering ====
    // Where the text lies in the frame, origin at the lower left, rounded outward to whole pixels
    // and at least 1 wide; the size is the text's own (the paragraph alignment taken off).
    QRect calcTextBounds(DVDOID info) const { return _calcTextBounds(info, false); }
    QRect calcTextBounds(DVDOID info, bool forRendering) const { return _calcTextBounds(info, false, forRendering); }
    QRect _calcTextBounds(DVDOID info, bool usedRect) const { return _calcTextBounds(info, usedRect, true); }
    // usedRect: the lines' full width (the layout width) and their heights, as the text is drawn.
    QRect _calcTextBounds(DVDOID info, bool usedRect, bool forRendering) const;
    // The ringed text drawn into a painter on the frame (origin at the top left).
    void renderSubPropIntoTextCGContextForCompiler(QPainter* context, DVDOID info, uint16_t width,
                                                   uint16_t height) const;
    // The text into three painters: filled into text, stroked 2 wide into border and 1 wide into
    // outline (without anti-aliasing, when the subtitle has it off).
    void renderSubPropIntoTextCGContext(QPainter* text, QPainter* border, QPainter* outline, DVDOID info,
                                        uint16_t width, uint16_t height) const;
    // The overlay picture of the subtitle (Format_ARGB32_Premultiplied). A picture-only subtitle
    // with an image offset at y >= 0 comes cropped to its bitmap, with the offset in x and y,
    // unless fullImage is set; everything else as the full frame with zero offsets.
    QImage getSubPropImage(DVDOID info, int16_t* xOffset, int16_t* yOffset, bool fullImage) const;
    // What getSubPropImage draws from (a source that is not valid for an id that names no subtitle
    // info), and the picture drawn from it: the same picture, on any thread.
    DVDSubtitlePictureSource getSubPropPictureSource(DVDOID info) const;
    static QImage getSubPropImage(const DVDSubtitlePictureSource& source, int16_t* xOffset, int16_t* yOffset,
                                  bool fullImage);
    // For a source without a bitmap, whose picture is a white frame with the ringed text drawn on
    // it: the ringed text alone (Format_ARGB32_Premultiplied, transparent around it) and where its
    // top left lies on the frame; a null image for any other source or one with no text.
    static QImage getSubPropTextLayer(const DVDSubtitlePictureSource& source, QPoint* at);
    // The whole subtitle drawn into a painter on the frame.
    void renderSubPropImage(DVDOID info, QPainter* intoContext) const;

    // The ring passes over a bitmap whose text pixels are kTextPixel: every other pixel with a
    // text pixel among its 8 neighbours becomes inner, then every pixel that is neither with an
    // inner pixel among its neighbours becomes outer. The first and last rows and columns are
    // never changed.
    static void _ringTextPixels(QImage& bitmap, QRgb inner, QRgb outer);

protected:
    DVDSubtitleInfo* subtitleInfoObj(DVDOID info) const;

private:
    QSize frameSize(const DVDSubtitleInfo& info) const;
    bool chromaOverlay(DVDOID info) const;
};
