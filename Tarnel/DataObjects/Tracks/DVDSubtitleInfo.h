// What a subtitle clip shows and how: a styled text and/or a bitmap file, positions of text and
// image (unit coordinates, independent of the picture size), fades, forced display, antialiasing
// and vertical alignment. Every subtitle clip owns exactly one, named "SubtitleClipInfo".
//
// Stored values are resolution independent; the interface operations convert to and from the
// pixels and text sizes of the resolution the subtitle is shown in (the owning track's), so an
// editor always works in pixels. Every change goes through the adapter layer as a message, so it
// is undoable and observed.
//
// Text width for rendering is carried by the expansion attribute (the natural logarithm of the
// resolution's horizontal pixel scale) and slant by the obliqueness attribute; Qt's text formats
// have neither, so both stay attributes of DVDStyledText and are never stored for display.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tarnelobject.h"

#include <QFont>
#include <QPointF>

class DVDColorInfo;
using BColorInfo = uint32_t;

inline const QString kDVDExpansionAttribute = QStringLiteral("Expansion");
inline const QString kDVDObliquenessAttribute = QStringLiteral("Obliqueness");

class DVDSubtitleInfo : public Tarnelobject {
public:
    static constexpr int32_t kBitmapFilenameNr = 275;
    static constexpr int32_t kIsBitmapNr = 276;
    static constexpr int32_t kStringNr = 277;
    static constexpr int32_t kAntialiasNr = 278;
    static constexpr int32_t kFadeInFramesNr = 279;
    static constexpr int32_t kFadeOutFramesNr = 280;
    static constexpr int32_t kTextOffsetNr = 285;
    static constexpr int32_t kForceDisplayNr = 286;
    static constexpr int32_t kVerticalTextAlignmentNr = 287;
    static constexpr int32_t kImageOffsetNr = 528;
    enum VerticalAlignment : uint32_t { kTop = 0, kCenter = 1, kBottom = 2 };

    static std::shared_ptr<DVDSubtitleInfo> createSubtitleInfo(DVDProject* project, const QString& name,
                                                               Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDSubtitleInfo_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDSubtitleInfo"); }
    bool changesByValueAlone() const override { return true; }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // ---- Geometry ----
    // The owning track's resolution, else the default of the project's standard; raised to D1.
    DVDResolutionSpecPtr getResolutionSpec() const;
    QPointF _pixelPointFromUnitPoint(QPointF unit) const;
    QPointF _unitPointFromPixelPoint(QPointF pixel) const;
    DVDStyledText _scaledText(const DVDStyledText& text, bool up) const;
    QVariantMap _scaledAttributes(const QVariantMap& attributes, bool up) const;
    float _horizontalScaleFactor() const;

    // ---- Interface operations ----
    QString getSubPropBitmapFileName() const;
    bool setSubPropBitmapFileName(const QString& path);
    bool getSubPropIsBitmap() const;
    bool setSubPropIsBitmap(bool on);
    bool getSubPropForcedDisplay() const;
    bool setSubPropForcedDisplay(bool on);
    bool getSubPropIsAntialias() const;
    bool setSubPropIsAntialias(bool on);
    uint32_t getSubPropFadeIn() const;
    bool setSubPropFadeIn(uint32_t frames);
    uint32_t getSubPropFadeOut() const;
    bool setSubPropFadeOut(uint32_t frames);
    uint32_t getSubPropVertTextAlignment() const;
    bool setSubPropVertTextAlignment(uint32_t alignment);
    // In pixels of the display resolution.
    QPointF getSubPropTextOffset() const;
    bool setSubPropTextOffset(QPointF pixels);
    QPointF getSubPropImageOffset() const;
    bool setSubPropImageOffset(QPointF pixels);
    QPointF _getUnscaledSubPropTextOffset() const;
    QPointF _getUnscaledSubPropImageOffset() const;

    // The text for display: without expansion and obliqueness, scaled up.
    DVDStyledText getSubPropAttribString() const;
    bool setSubPropAttribString(const DVDStyledText& text);
    // What a text is scaled by (the disc's standard and the track's resolution), the same for every
    // subtitle of a track: read once for the many subtitles of an import.
    struct TextScaling {
        bool ntsc = true;
        DVDResolutionSpecPtr resolution;
    };
    TextScaling textScaling() const;
    bool setSubPropAttribString(const DVDStyledText& text, const TextScaling& scaling);
    bool setSubPropString(const QString& text);
    DVDStyledText getSubPropAttribStringForRendering() const;
    QVariantMap _getUnscaledSubPropTextAttributes() const;
    bool _setUnscaledSubPropTextAttributes(const QVariantMap& attributes);
    QVariantMap getSubPropTextAttributes() const;
    QVariantMap getSubPropTextAttributesForRendering() const;
    bool setSubPropTextAttributes(const QVariantMap& attributes);
    QFont getSubPropNSFont() const;
    bool setSubPropNSFont(const QFont* font);
    bool setSubPropNSFontWithoutScalingSize(const QFont& font);
    uint32_t getSubPropFontSize() const;
    bool setSubPropFontSize(uint32_t size);
    QString getSubPropFontName() const;
    bool setSubPropFontName(const QString& name);
    int32_t getSubPropTextAlignment() const;
    bool setSubPropTextAlignment(int32_t alignment);
    // Bold, italic and underline are the font's: the getters read it, the setters change it.
    bool getSubPropTextBold() const;
    bool setSubPropTextBold(bool on);
    bool getSubPropTextItalic() const;
    bool setSubPropTextItalic(bool on);
    bool getSubPropTextUnderlined() const;
    bool setSubPropTextUnderlined(bool on);

    // The subpicture colours and contrasts: the child "SubtitleColorInfo", or its values as one
    // record (read into info; written one undoable change per field). Null records change nothing.
    DVDColorInfo* getSubPropColorInfo() const;
    BColorInfo* getSubPropColorInfo(BColorInfo* info) const;
    bool setSubPropColorInfo(const BColorInfo* info);

    // ---- Guides ----
    // Guides live in an optional child folder "GuideFolder" that nothing here creates; without it
    // the answers are none, 0 and -1.
    Tarnelobject* guideFolder() const;
    uint32_t numGuides() const;
    DVDOID guideAtIndex(uint32_t index) const;
    int32_t guideIndex(DVDOID guide) const;
    // A new guide made by the folder (not inserted); all ones when none was made.
    DVDOID createGuide();
    // A guide added to the folder, then moved to index when that lies inside the folder.
    DVDOID newGuideWithIndex(int32_t index);

    bool isSubPropGraphic() const;
    bool isSubPropText() const;
    bool isSubPropGraphicOnly() const;
    // 2, or 0 for a graphic-only subtitle whose image lies 2 pixels or more below the top.
    int32_t getSubPropScanStart() const;
    bool getSubPropIsChromaConversion() const;
    bool hasGrahicAsset() const;

    bool getUsedAssets(DVDFileReferenceSet* references) const override;

private:
    uint32_t m_BitmapFilenameID = kNotFound;
    bool isNTSC() const;
    bool setFontAttribute(const QFont& font, bool scaled);
};
