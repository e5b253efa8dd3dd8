// DVDButton: everything that sits on a menu page or over a track. One class in three kinds: a
// button (selectable, with a jump target and navigation links), a text object (text without an
// action) and a drop zone (a frame a picture or movie is dropped into); the two properties
// "IsTextOnlyButton" and "IsDropZoneButton" say which. A button lives in a button folder
// (DVDButtonArray) whose owner, a menu or a button-highlight marker, is its button parent.
//
//   auto b = DVDButton::createButton(project, name, folder);
//   folder->addCreatedChild(b);
//   b->setRect(QRectF(100, 100, 80, 40));   // pixels of the menu's resolution
//
// Sources: DVDButton.cpp (kinds, properties, changes, messages, references), DVDButtonLanguageSupport.cpp
// (texts per disc language), DVDButtonGeometry.cpp (rectangle, bounds, text box, simulated displays),
// DVDButtonInterfaceLayer.cpp (the operations the adapter layer calls).
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Menus/DVDTransitionOwnerRoles.h"
#include "DataObjects/Tarnelobject.h"
#include "Runtime/NotificationCenter.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class DVDButtonArray;
class DVDButtonParentP;
class DVDChoiceList;
class DVDMenuTransition;
class MethodsFromInterfaceLayer;

// Something that keeps a dragged rectangle valid (the menu renderer attaches one while the user drags
// an edge).
class DVDButtonRectConstraint {
public:
    virtual ~DVDButtonRectConstraint() = default;
    virtual QRectF validRectFromTarget(const QRectF& requested, const QRectF& current) const = 0;
};

class DVDButton : public Tarnelobject, public DVDTransitionButtonP {
public:
    // Jump targets that are never object ids.
    static constexpr uint64_t kStopTarget = 0xFFFFFF00u;
    static constexpr uint64_t kResumeTarget = 0xFFFFFF01u;
    // Smallest side of a rectangle, in pixels.
    static constexpr double kMinimumSide = 8.0;
    // Text-box alignments ("TextboxAllignment").
    enum TextboxAlignment : int32_t { kTextBottom = 0, kTextTop = 1, kTextRight = 2, kTextLeft = 3, kTextCenter = 4 };
    // Messages the button answers.
    enum : uint32_t { kConvertToButtonMessage = 3160, kConvertToDropZoneMessage = 3161, kConvertToTextMessage = 3162,
                      kApplyThemeMessage = 3200, kApplyStyleMessage = 3201 };
    // Orders of the work a rectangle change leaves for the end of the turn.
    static constexpr int kNavigationOrder = 1000;
    static constexpr int kCloseUndoGroupOrder = 3000;
    static constexpr int kMaxLanguages = 16;

    // ---- Construction (DVDButton.cpp) ----
    static std::shared_ptr<DVDButton> createButton(DVDProject* project, const QString& name, Tarnelobject* parent);
    static std::shared_ptr<DVDButton> createTextField(DVDProject* project, const QString& name, Tarnelobject* parent);
    static std::shared_ptr<DVDButton> createDropZone(DVDProject* project, const QString& name, Tarnelobject* parent);
    // A button read from an imported project: edges in pixels; the renderer id is not used.
    static std::shared_ptr<DVDButton> createNimbrelButton(DVDProject* project, Tarnelobject* parent, int32_t buttonType,
                                                          const QString& buttName, const QString& shapeName,
                                                          int32_t top, int32_t left, int32_t bottom, int32_t right,
                                                          int32_t rendererID, uint64_t jumpTo);
    bool initIntern(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t buttonType,
                    const QString& buttName, const QString& shapeName, int32_t top, int32_t left, int32_t bottom,
                    int32_t right, uint64_t jumpTo, bool textField, bool dropZone);
    ~DVDButton() override;

    int32_t getClassID() const override { return eDVDButton_CLASSID; }
    QString getBaseName() const override;
    QString getRelRefName() const override;
    QString getShortRelRefName(uint32_t level) const override;

    // ---- Kind ----
    bool isDVDButton() const { return !isTextOnlyButton() && !isDropZone(); }
    bool isTextOnlyButton() const;
    bool isDropZone() const;
    void convertToDVDButton() { convertButton_DropZone(false, false); }
    void convertToDropZone() { convertButton_DropZone(true, false); }
    void convertToTextObject() { convertButton_DropZone(false, true); }
    void convertButton_DropZone(bool dropZone, bool textObject);

    // ---- Property access ----
    uint64_t getJumpAction() const;
    DVDOID getNavUp() const { return choiceValue(m_NavUpPropID); }
    DVDOID getNavDown() const { return choiceValue(m_NavDownPropID); }
    DVDOID getNavLeft() const { return choiceValue(m_NavLeftPropID); }
    DVDOID getNavRight() const { return choiceValue(m_NavRightPropID); }
    void setNavUp(DVDOID oid) { changeOwnUInt64(m_NavUpPropID, oid); }
    void setNavDown(DVDOID oid) { changeOwnUInt64(m_NavDownPropID, oid); }
    void setNavLeft(DVDOID oid) { changeOwnUInt64(m_NavLeftPropID, oid); }
    void setNavRight(DVDOID oid) { changeOwnUInt64(m_NavRightPropID, oid); }
    DVDOID getContentAsset() const { return choiceValue(mButtonContentAssetID); }
    uint64_t getStartFrame() const;
    void setStartFrame(uint64_t frame) { changeOwnUInt64(m_StartFramePropertyID, frame); }
    void resetButtonContentOffset();
    void clearLabel();
    int32_t getTextboxAlignment() const { return int32_t(choiceValue(m_TextboxAlignmentPropertyID)); }
    bool isTextInHighlight() const { return choiceValue(m_TextInHighlightPropertyID) != 0; }
    DVDMenuTransition* getTransition() const;
    uint64_t getTransitionMode() const { return choiceValue(m_TransitionModeID); }
    // DVDTransitionButtonP: the jump target, 0 when none.
    DVDOID getTarget() const override { return getJumpAction(); }

    // ---- Structure and lists ----
    // The menu or marker that owns the folder; none while the button is in no such folder.
    const DVDButtonParentP* getButtonParent() const;
    Tarnelobject* getButtonParentObject() const;
    bool buttonParentIsMenu() const;
    DVDButtonArray* getButtonFolder() const;
    std::shared_ptr<DVDChoiceList> getChoiceList(int32_t nr) const override;
    std::shared_ptr<DVDChoiceList> getRelativeMenuButtonChoiceList() const;
    // Gives other the links to the buttons at the same positions of its own folder.
    void copyNavigationPropertyValuesToObject(Tarnelobject* other) const;
    // Deleting with references: the jump target goes too, unless something else still links to it.
    void removeReferencesExcept(DVDOID except) override;
    void attachRectConstraint(std::shared_ptr<DVDButtonRectConstraint> constraint);
    void removeRectConstraint(const DVDButtonRectConstraint* constraint);
    const DVDButtonRectConstraint* getRectConstraint() const { return mRectConstraint.get(); }

    // ---- Base-class overrides ----
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    bool handleDirectMessages(DVDMessage* message) override;
    void _postAttach(Tarnelobject* parent) override;
    void unRegister() override;
    bool postProcess() override;
    void recalcSize_recalcParent(bool recalcParent) override;
    bool skipProperty(const DVDProperty* property) const override;
    QString archiveClassName() const override { return QStringLiteral("DVDButton"); }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    void initMembers();
    // Whether a rectangle change is waiting for the deferred navigation step.
    bool isRectangleChangePending() const { return mRectangleChanged; }
    void _processRectangleChanged();
    // A new content asset: a video switches the button's motion on and gives a still menu its
    // motion; a patch gives a still menu the default motion length.
    void _adjustDurationAndMotion(const Tarnelobject* asset);
    // The content asset is watched while the button is attached: a changed asset may cut the start
    // frame off, and holders hear "QAVAssociatedAssetWasModifiedNotification".
    void _addObservers() { _addAssetChangedObserver(); }
    void _addAssetChangedObserver();
    void _removeAssetChangedObserver();
    void _assetChanged();
    void _preDetach(Tarnelobject* parent) override;

    // ---- Texts per language (DVDButtonLanguageSupport.cpp) ----
    // The menu hands each of its buttons the disc's language messages: value 0 the position (added,
    // deleted), values 0 and 1 from and to (moved), value 0 the changed property (disc property).
    void languageAdded(const DVDMessage& message);
    void languageMoved(const DVDMessage& message);
    void languageDeleted(const DVDMessage& message);
    void diskPropChanged(const DVDMessage& message);
    void _resetActualLanguage();
    uint32_t getActualLanguageIndex() const { return m_ActualLanguage; }

    // ---- Geometry (DVDButtonGeometry.cpp); pixels of the button's resolution ----
    DVDResolutionSpecPtr _resolutionSpecFromParent() const;
    QRectF _getUnscaledRect() const;
    QPointF _getUnscaledTextPos() const;
    QPointF _getUnscaledContentAssetOffset() const;
    QRectF _unitRectFromPixelRect(const QRectF& pixels, const DVDResolutionSpec* resolution) const;
    QRectF _unitRectFromPixelRect(const QRectF& pixels) const;
    QRectF _pixelRectFromUnitRect(const QRectF& unit) const;
    QPointF _unitPointFromPixelPoint(const QPointF& pixels, const DVDResolutionSpec* resolution) const;
    QPointF _pixelPointFromUnitPoint(const QPointF& unit, const DVDResolutionSpec* resolution) const;
    QPointF _unitPointFromPixelPoint(const QPointF& pixels) const;
    QPointF _pixelPointFromUnitPoint(const QPointF& unit) const;
    QRectF getRect() const;
    void setRect(const QRectF& rect);
    void setRect(const QRectF& rect, const DVDResolutionSpec* resolution);
    void setInvertRect(const QRectF& rect);
    QRectF getInvertRect() const;
    QPointF getCenter() const;
    void moveButtonOriginByOffset(QPointF offset);
    QRectF getBounds() const;
    QRectF getBoundsForAlignment() const;
    // The rectangle of the text as it is drawn beside (or on) the button.
    QRectF textRect(const QRectF& rect) const;
    QPointF getTextPositionAsPoint() const;
    void setTextPositionWithRelPos(QPointF pixels);
    void setTextPositionWithRelPos(QPointF pixels, const DVDResolutionSpec* source);
    void setTextPositionWithRelPosX(int16_t x, int16_t y);
    QPointF getContentAssetOffset() const { return _getUnscaledContentAssetOffset(); }
    void setContentAssetOffset(QPointF offset);
    // The bounds as a simulated letterbox (0) or pan-and-scan (1) display of the track shows them.
    QRectF getMarkerCorrectedRectForSimulationAspectRatio(int32_t mode) const;

    // ---- Operations for the interface layer (DVDButtonInterfaceLayer.cpp) ----
    Tarnelobject* getUp() const { return objectOf(getNavUp()); }
    Tarnelobject* getDown() const { return objectOf(getNavDown()); }
    Tarnelobject* getLeft() const { return objectOf(getNavLeft()); }
    Tarnelobject* getRight() const { return objectOf(getNavRight()); }
    bool setUp(const Tarnelobject* b) { return setByName("NavigationUp", idOf(b)); }
    bool setDown(const Tarnelobject* b) { return setByName("NavigationDown", idOf(b)); }
    bool setLeft(const Tarnelobject* b) { return setByName("NavigationLeft", idOf(b)); }
    bool setRight(const Tarnelobject* b) { return setByName("NavigationRight", idOf(b)); }
    bool isAutoAction() const { return getByName("Auto-Action") != 0; }
    bool setAutoActionWithFlag(bool on) { return setByName("Auto-Action", on ? 1 : 0); }
    bool isInvisible() const { return getByName("InvisibleButton") != 0; }
    bool setInvisibleWithFlag(bool on) { return setByName("InvisibleButton", on ? 1 : 0); }
    bool isComplex() const { return getByName("ComplexButton") != 0; }
    bool setComplexWithFlag(bool on) { return setByName("ComplexButton", on ? 1 : 0); }
    uint64_t getTargetAsInteger() const { return getByName("JumpWhenActivated"); }
    bool setTargetAsInteger(uint64_t target) { return setByName("JumpWhenActivated", target); }
    Tarnelobject* getTargetObject() const { return objectOf(getTargetAsInteger()); }
    bool setTarget(const Tarnelobject* target) { return setByName("JumpWhenActivated", idOf(target)); }
    uint8_t getGroup() const;
    bool setGroup(uint8_t group);
    uint8_t getLayout() const;
    bool getMotion() const { return getByName("Motion") != 0; }
    bool setMotion(bool on) { return setByName("Motion", on ? 1 : 0); }
    bool getIsButton() const { return getByName("isButton") != 0; }
    bool setIsButton(bool on) { return setByName("isButton", on ? 1 : 0); }
    bool getIsTextPartOfHighlight() const { return getByName("TextIsPartOfHighlight") != 0; }
    bool setIsTextPartOfHighlightWithFlag(bool on) { return setByName("TextIsPartOfHighlight", on ? 1 : 0); }
    int32_t getTextHighlightColorCode() const { return int32_t(getByName("TextHighlightColorCode")); }
    bool setTextHighlightColorCode(int32_t code) { return setByName("TextHighlightColorCode", uint64_t(code)); }
    int32_t getHighlightColorCode() const { return int32_t(getByName("ButtonHighlightColorCode")); }
    bool setHighlightColorCode(int32_t code) { return setByName("ButtonHighlightColorCode", uint64_t(code)); }
    bool getHasShadow() const { return getByName("HasShadow") != 0; }
    bool setHasShadowWithValue(bool on) { return setByName("HasShadow", on ? 1 : 0); }
    bool getHasTextShadow() const { return getByName("HasTextShadow") != 0; }
    bool setHasTextShadowWithValue(bool on) { return setByName("HasTextShadow", on ? 1 : 0); }
    int32_t getTextPositionAsEnum() const { return int32_t(getByName("TextboxAllignment")); }
    bool setTextPosition(int32_t alignment) { return setByName("TextboxAllignment", uint64_t(alignment)); }
    Tarnelobject* getShapeAsset() const { return objectOf(choiceValue(mButtonShapeID)); }
    bool setShapeAssetWithAsset(const Tarnelobject* asset) { return setByName("ButtonShape", idOf(asset)); }
    Tarnelobject* getContentAssetAsAsset() const { return objectOf(getContentAsset()); }
    bool setContentAssetWithValue(const Tarnelobject* asset);
    bool setStartFrameWithValue(uint64_t frame);
    std::shared_ptr<DVDChoiceList> getLayerList() const;
    std::shared_ptr<DVDBitset> getSelectedLayersInNormalMode() const;
    std::shared_ptr<DVDBitset> getSelectedLayersInSelectedMode() const;
    std::shared_ptr<DVDBitset> getSelectedLayersInActivatedMode() const;
    bool setSelectedLayersInNormalModeWithValue(const std::shared_ptr<DVDBitset>& layers);
    bool setSelectedLayersInSelectedModeWithValue(const std::shared_ptr<DVDBitset>& layers);
    bool setSelectedLayersInActivatedModeWithValue(const std::shared_ptr<DVDBitset>& layers);
    float getRotation() const;
    bool setRotationWithValue(float turns);
    bool getIsTextOnly() const { return isTextOnlyButton(); }
    bool setIsTextOnlyWithValue(bool on) { return setByName("IsTextOnlyButton", on ? 1 : 0); }
    bool getIsDropZone() const { return isDropZone(); }
    bool setIsDropZoneWithValue(bool on) { return setByName("IsDropZoneButton", on ? 1 : 0); }
    bool getIsDVDButton() const { return isDVDButton(); }
    bool convertToDVDButtonUsingMessage() { return sendOwnMessage(kConvertToButtonMessage); }
    bool convertToDropZoneUsingMessage() { return sendOwnMessage(kConvertToDropZoneMessage); }
    bool convertToTextObjectUsingMessage() { return sendOwnMessage(kConvertToTextMessage); }
    Tarnelobject* getTransitionAsAsset() const;
    uint64_t getTransitionModeUsingMessage() const { return getByName("TransitionMode"); }
    bool setTransitionMode(uint64_t mode) { return setByName("TransitionMode", mode); }
    uint16_t getSetAudioStreamTo() const { return uint16_t(getByName("SetAudioStreamTo")); }
    bool setSetAudioStreamTo(uint16_t v) { return setByName("SetAudioStreamTo", v); }
    uint16_t getSetSubtitleStreamTo() const { return uint16_t(getByName("SetSubtitleStreamTo")); }
    bool setSetSubtitleStreamTo(uint16_t v) { return setByName("SetSubtitleStreamTo", v); }
    uint16_t getSetAngleTo() const { return uint16_t(getByName("SetAngleTo")); }
    bool setSetAngleToWithAngleStream(uint16_t v) { return setByName("SetAngleTo", v); }
    bool getSetSubtitleOnOff() const { return getByName("SetSubtitle") == 1; }
    bool setSetSubtitleOnOffWithValue(bool on) { return setByName("SetSubtitle", on ? 1 : 0); }

    // Texts: "Text" is the current language's; an index names that language's slot (0 to 15).
    bool hasText() const;
    bool hasTextAtLanguageIndex(uint8_t index) const;
    DVDStyledText getText() const;
    DVDStyledText getTextWithLanguageIndex(uint8_t index) const;
    DVDStyledText getTextForRendering() const;
    DVDStyledText getTextForRenderingWithLanguageIndex(uint8_t index) const;
    // A button of a themed menu draws its name as its caption while it has no text of its own (the
    // text rendered is then the name in the text's style); the text replaces the name. Text objects
    // and drop zones never do, nor buttons of a menu in the default look.
    bool drawsNameAsCaption() const;
    bool setTextWithAttrString(const DVDStyledText& text);
    bool setTextWithAttrString(const DVDStyledText& text, uint8_t index);
    bool setTextWithString(const QString& text);
    bool setTextWithString(const QString& text, uint8_t index);
    QVariantMap getTextAttributes() const;
    QVariantMap getTextAttributesForRendering() const;
    bool setTextAttributes(const QVariantMap& attributes);
    bool isRendered() const;
    bool isRenderedWithLanguageIndex(uint8_t index) const;
    bool _isRelatedToRenderedState(const DVDProperty* property) const;
    // Rotated text on non-square pixels: rotation (turns), scale, expansion and obliqueness.
    float getRotationForRendering() const;
    float textScalingFactorForRendering() const;
    float _horizontalScaleFactor() const;
    static int _quadrant(double angle);

private:
    void addProperties(const QRectF& unitRect, int32_t buttonType, const QString& buttName, const QString& shapeName,
                       uint64_t jumpTo, bool textField, bool dropZone);
    uint64_t choiceValue(uint32_t index) const;
    void changeOwnUInt64(uint32_t index, uint64_t value);
    void changeOwnValue(uint32_t index, const std::function<void(DVDMessage&)>& appendValue);
    bool kindFlag(uint32_t index) const;
    bool projectBusy() const;
    void scheduleRectangleWork();
    void _setAttributedStringAllignment(int32_t alignment);
    void setLanguageFields();
    // A new button takes its menu's button style, a new text object its text style.
    void applyMenuStyle();
    void copyTextSlot(uint32_t from, uint32_t to);
    DVDStyledText storedText(uint32_t index) const;
    DVDStyledText textForDisplay(const DVDStyledText& stored) const;
    DVDStyledText textForRendering(DVDStyledText text) const;
    QVariantMap renderingAttributes() const;
    uint32_t languageCount() const;
    bool languageChangeApplies(uint32_t* count, uint32_t maxCount, const char* assertion) const;
    MethodsFromInterfaceLayer adapter() const;
    uint64_t getByName(const char* name) const;
    bool setByName(const char* name, uint64_t value);
    bool sendOwnMessage(uint32_t type);
    Tarnelobject* objectOf(DVDOID oid) const;
    static DVDOID idOf(const Tarnelobject* object) { return object ? object->getID() : 0; }
    QString textPropertyName(uint8_t index) const;

    mutable const DVDButtonParentP* mButtonParent = nullptr;
    mutable std::shared_ptr<DVDChoiceList> m_RelButtonChoiceList;
    DVDMenuTransition* m_Transition = nullptr;
    std::shared_ptr<DVDButtonRectConstraint> mRectConstraint;
    uint32_t m_RectPropertyID = kNotFound;
    uint32_t m_JumpActionPropertyID = kNotFound;
    uint32_t m_NavUpPropID = kNotFound;
    uint32_t m_NavDownPropID = kNotFound;
    uint32_t m_NavRightPropID = kNotFound;
    uint32_t m_NavLeftPropID = kNotFound;
    // While the kind properties do not exist yet these hold the constructor's flags (0 or 1).
    uint32_t m_IsTextOnlyPropertyID = 0;
    uint32_t m_IsDropZonePropertyID = 0;
    bool m_kindPropertiesExist = false;
    uint32_t m_TextPositionPropertyID = kNotFound;
    uint32_t m_TextboxAlignmentPropertyID = kNotFound;
    uint32_t m_TextInHighlightPropertyID = kNotFound;
    uint32_t m_ButtonContentOffsetID = kNotFound;
    uint32_t mButtonContentAssetID = kNotFound;
    uint32_t mButtonShapeID = kNotFound;
    uint32_t m_TransitionModeID = kNotFound;
    uint32_t m_StartFramePropertyID = kNotFound;
    uint32_t m_ActualTextPropertyID = kNotFound;
    uint32_t m_FirstTextPropertyID = kNotFound;
    uint32_t m_ActualLanguage = 0;
    uint32_t m_ActualLanguageOID = 0;
    bool m_hasLanguageFolder = false;
    bool mRectangleChanged = false;
    bool mfreezeActualLanguage = false;
    DVDOID m_observedAsset = 0;
    // Last: ends before the members its handler uses.
    Platform::ObserverGroup m_assetObservers{this};
};
