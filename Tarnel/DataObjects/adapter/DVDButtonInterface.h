// A button, text object or drop zone of a menu (or of a marker) by its id, for the user interface
// and the compilers: geometry, navigation and jump target, its plain settings, its text per
// language, shape, content and layers, conversions between the three kinds, and the utilities:
// the stream settings packed into one word, the bounding rectangle of several buttons, the stream
// settings of any stream-controlling object, and the measuring of button text.
//
//   DVDButtonInterface buttons(*project);
//   buttons.setButtonSystemSetting(buttonID, 0x60A1); // audio 2, subtitle 1 shown, angle unchanged
//   const QSizeF size = buttons.calcTextSizeForString(&text, *menuResolution);
//
// Every operation forwards to the button, which changes its properties by message (undoable,
// announced). An id that names no button answers 0, false, none, the zero rectangle or point and
// changes nothing; an object of another class is reported as a failed assertion first. Other ids
// (targets, assets) are resolved without a class check; one that names nothing clears the link.
// Main thread only.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/adapter/DVDStreamSetting.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QSizeF>
#include <memory>
#include <vector>

class DVDButton;
class DVDButtonRectConstraint;

// The process-wide text measurer of button texts. Made on first use, released when the
// application is about to quit. Each measure lays the text out afresh, so no font outlives the
// application object.
class BITextHelper {
public:
    BITextHelper();
    virtual ~BITextHelper();
    BITextHelper(const BITextHelper&) = delete;
    BITextHelper& operator=(const BITextHelper&) = delete;

    // The shared instance; none after the application said it will quit (an assertion).
    static BITextHelper* sharedHelper();
    // Puts another measurer in place of the shared one (none: the next use makes a fresh one);
    // answers the one that was there.
    static std::unique_ptr<BITextHelper> replaceSharedHelper(std::unique_ptr<BITextHelper> helper);

    // The used size of the text laid out in a box of the resolution's width and height; the empty size
    // for an empty text and where no GUI application can lay text out.
    virtual QSizeF sizeFrom(const DVDStyledText& text, const DVDResolutionSpec& resolution);

private:
    static void initialize();
    static void _applicationWillTerminate();
};

class DVDButtonInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    // ==== Geometry ====
    QRectF getButtonRect(DVDOID button) const;
    void setButtonRect(DVDOID button, const QRectF& rect);
    QRectF getInvertButtonRect(DVDOID button) const;
    void setInvertButtonRect(DVDOID button, const QRectF& rect);
    QRectF getButtonBounds(DVDOID button) const;
    QRectF getMarkerButtonCorrectedRect(DVDOID button, int32_t forSimulationAspectRatio) const;
    void attachButtonRectConstraint(DVDOID button, std::shared_ptr<DVDButtonRectConstraint> constraint);
    void removeButtonRectConstraint(DVDOID button, const DVDButtonRectConstraint* constraint);

    // ==== Navigation and jump target ====
    DVDOID getButtonUp(DVDOID button) const;
    void setButtonUp(DVDOID button, DVDOID other);
    DVDOID getButtonDown(DVDOID button) const;
    void setButtonDown(DVDOID button, DVDOID other);
    DVDOID getButtonLeft(DVDOID button) const;
    void setButtonLeft(DVDOID button, DVDOID other);
    DVDOID getButtonRight(DVDOID button) const;
    void setButtonRight(DVDOID button, DVDOID other);
    uint64_t getButtonTarget(DVDOID button) const;
    void setButtonTarget(DVDOID button, uint64_t target);
    // The button's place among its folder's children; 255 when there is no button.
    uint8_t getButtonLayoutID(DVDOID button) const;

    // ==== Plain values ====
    QString getButtonName(DVDOID button) const;
    void setButtonName(DVDOID button, const QString& name);
    bool isButtonAutoAction(DVDOID button) const;
    void setButtonAutoAction(DVDOID button, bool flag);
    bool isButtonInvisible(DVDOID button) const;
    void setButtonInvisible(DVDOID button, bool flag);
    uint8_t getButtonGroup(DVDOID button) const;
    void setButtonGroup(DVDOID button, uint8_t group);
    bool isButtonComplex(DVDOID button) const;
    void setButtonComplex(DVDOID button, bool flag);
    bool getIsButton(DVDOID button) const;
    void setIsButton(DVDOID button, bool flag);
    bool getIsTextPartOfHighlight(DVDOID button) const;
    void setIsTextPartOfHighlight(DVDOID button, bool flag);
    int32_t getTextHighlightColorCode(DVDOID button) const;
    void setTextHighlightColorCode(DVDOID button, int32_t colorCode);
    int32_t getButtonHighlightColorCode(DVDOID button) const;
    void setButtonHighlightColorCode(DVDOID button, int32_t colorCode);
    bool getButtonMotion(DVDOID button) const;
    void setButtonMotion(DVDOID button, bool motion);
    uint64_t getButtonStartFrame(DVDOID button) const;
    void setButtonStartFrame(DVDOID button, uint64_t value);
    bool getButtonHasShadow(DVDOID button) const;
    void setButtonHasShadow(DVDOID button, bool value);
    bool getButtonHasTextShadow(DVDOID button) const;
    void setButtonHasTextShadow(DVDOID button, bool value);
    float getButtonRotation(DVDOID button) const;
    void setButtonRotation(DVDOID button, float value);
    float getButtonRotationForRendering(DVDOID button) const;
    bool getButtonIsTextOnly(DVDOID button) const;
    void setButtonIsTextOnly(DVDOID button, bool value);
    bool getButtonIsDropZone(DVDOID button) const;
    void setButtonIsDropZone(DVDOID button, bool value);
    bool getButtonIsDVDButton(DVDOID button) const;
    int32_t getTextPosition(DVDOID button) const;
    void setTextPosition(DVDOID button, int32_t position);
    uint64_t getButtonTransitionMode(DVDOID button) const;
    void setButtonTransitionMode(DVDOID button, uint64_t mode);
    uint16_t getSetAudioStreamTo(DVDOID button) const;
    bool isButtonRendered(DVDOID button) const;
    bool isButtonRendered(DVDOID button, uint8_t languageIndex) const;

    // ==== Text (current language, or "Text0" to "Text15") ====
    DVDStyledText getButtonText(DVDOID button) const;
    DVDStyledText getButtonTextForRendering(DVDOID button) const;
    // Whether the button's caption is its name while it has no text (a themed menu's button).
    bool getButtonDrawsNameAsCaption(DVDOID button) const;
    void setButtonText(DVDOID button, const DVDStyledText& attrString);
    void setButtonText(DVDOID button, const QString& string);
    QVariantMap getButtonTextAttributes(DVDOID button) const;
    void setButtonTextAttributes(DVDOID button, const QVariantMap& attributes);
    QVariantMap getButtonTextAttributesForRendering(DVDOID button) const;
    DVDStyledText getButtonText(DVDOID button, uint8_t languageIndex) const;
    DVDStyledText getButtonTextForRendering(DVDOID button, uint8_t languageIndex) const;
    void setButtonText(DVDOID button, const DVDStyledText& attrString, uint8_t languageIndex);
    void setButtonText(DVDOID button, const QString& string, uint8_t languageIndex);
    QPointF getButtonTextPosition(DVDOID button) const;
    void setButtonTextPosition(DVDOID button, QPointF relPos);
    void setButtonTextPosition(DVDOID button, int16_t relPosX, int16_t relPosY);

    // ==== Assets, transition and layers ====
    DVDOID getButtonShapeAsset(DVDOID button) const;
    void setButtonShapeAsset(DVDOID button, DVDOID assetID);
    DVDOID getButtonContentAsset(DVDOID button) const;
    void setButtonContentAsset(DVDOID button, DVDOID value);
    QPointF getButtonContentAssetOffset(DVDOID button) const;
    void setButtonContentAssetOffset(DVDOID button, QPointF offset);
    DVDOID getButtonTransitionID(DVDOID button) const;
    std::shared_ptr<DVDChoiceList> getButtonLayerList(DVDOID button) const;
    std::shared_ptr<DVDBitset> getSelectedButtonLayersInNormalMode(DVDOID button) const;
    void setSelectedButtonLayersInNormalMode(DVDOID button, const std::shared_ptr<DVDBitset>& value);
    std::shared_ptr<DVDBitset> getSelectedButtonLayersInSelectedMode(DVDOID button) const;
    void setSelectedButtonLayersInSelectedMode(DVDOID button, const std::shared_ptr<DVDBitset>& value);
    std::shared_ptr<DVDBitset> getSelectedButtonLayersInActivatedMode(DVDOID button) const;
    void setSelectedButtonLayersInActivatedMode(DVDOID button, const std::shared_ptr<DVDBitset>& value);

    // ==== Conversions (messages 3160 to 3162 to the button itself) ====
    void convertToDVDButton(DVDOID button);
    void convertToDropZone(DVDOID button);
    void convertToTextObject(DVDOID button);

    // ==== Utilities ====
    // The stream settings packed as a DVDStreamSettingWord (16 bits: subtitle stream − 1 in bits
    // 0-4, display in bit 5, audio − 1 in bits 6-8, angle − 1 in bits 9-12; bits 13, 14 and 15 say
    // that subtitle, audio and angle are set).
    uint16_t getButtonSystemSetting(DVDOID button) const;
    void setButtonSystemSetting(DVDOID button, uint16_t sysSetting);
    // As a DVDStreamSetting32 (32 bits: the audio byte in bits 0-7, the subtitle byte in bits 8-15, the angle byte in bits
    // 16-23; in each byte 0x80 says set and the low bits carry the number − 1; 0x40 of the subtitle
    // byte is the display flag). The setter reads the bytes where the getter writes them.
    uint32_t getButtonSystemSetting32(DVDOID button) const;
    void setButtonSystemSetting32(DVDOID button, uint32_t sysSetting);
    // What the button's settings select (both packed forms are made from it).
    DVDStreamSelection streamSelection(DVDOID button) const;
    // The union of the buttons' bounds; the zero rectangle for none.
    QRectF getBoundingRectOfButtons(const std::vector<DVDOID>& buttons) const;
    // Of any stream-controlling object (a button is one); another object reads 0 or false.
    uint16_t getSetSubtitleStreamTo(DVDOID oid) const;
    void setSetSubtitleStreamTo(DVDOID oid, uint16_t subtitleStream);
    bool getSetSubtitleOnOff(DVDOID oid) const;
    void setSetSubtitleOnOff(DVDOID oid, bool value);
    uint16_t getSetAngleTo(DVDOID oid) const;
    void setSetAngleTo(DVDOID oid, uint16_t angleStream);
    void setSetAudioStreamTo(DVDOID oid, uint16_t audioStream);
    // Whole pixels: the measured width + 1 (0.1 for an empty measure) and the height, each + 0.9 and
    // truncated; the height no more than the resolution's. (20, 20) without a text or a measurer.
    static QSizeF calcTextSizeForString(const DVDStyledText* text, const DVDResolutionSpec& resolution);

protected:
    DVDButton* buttonObj(DVDOID button) const;
    DVDButton* streamControllerOf(DVDOID oid) const;
};
