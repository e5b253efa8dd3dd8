// DVDMenu: one disc menu. It holds a background and an overlay picture for each of up to 16 disc
// languages ("Asset0"…"Asset15", "OverlayAsset0"…"OverlayAsset15"; "Asset" and "OverlayPicture"
// mirror the language the editors show), audio per language (the child "AudioStreamArray", one
// DVDMenuAudioStream per language), its motion timing, timeout and end state, display mode and
// resolution, the names of its encoded files, and its children: palette, colour and highlight info,
// precondition, view info, button folder, guides and transition.
//
//   auto menu = DVDMenu::createMenu(project, name, menuFolder, false);
//   menuFolder->addCreatedChild(menu);           // attaches: trackers, title set, audio observers
//   menu->addAudioAsset(audio->getID(), -1, 0);  // audio of language 0
//
// Every change goes through the object model's messages, so undo and notifications see it.
//
// Sources: DVDMenu.cpp (class, creation, changes, archiving, saving, life cycle), DVDMenuLanguages.cpp
// (languages, audio per language, the relay), DVDMenuTiming.cpp (motion, loop, timeout, durations),
// DVDMenuInterfaceLayer.cpp (the operations the adapter layer calls), DVDMenuFormat.cpp (display mode,
// resolution, spec records, encoded files, guides), DVDMenuTrackers.cpp (the background trackers).
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDPropertyTracker.h"
#include "DataObjects/Menus/DVDButtonParent.h"
#include "DataObjects/Menus/DVDTransitionOwnerRoles.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/TitleSets/DVDVideoTitleSetAttribute.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "Runtime/NotificationCenter.h"

#include <QSizeF>
#include <optional>

class DVDAsset;
class DVDBitset;
class DVDButton;
class DVDButtonArray;
class DVDColorInfo;
class DVDColorPalette;
class DVDGuide;
class DVDGuideArray;
class DVDHighlightInfo;
class DVDMenu;
class DVDMenuTransition;
class MethodsFromInterfaceLayer;
class QAVStyle;
class QAVTheme;
struct VEZIColor;

extern const QString DVDMenuRenderedStateDidChangeNotification; // "DVDMenuRenderedStateDidChangeNotification"
extern const QString DVDMenuAudioChangedNotification;           // "MenuAudioChanged"
extern const QString DVDVTSMenuAudioChangedNotification;        // "VTSMenuAudioChangedNotification"
extern const QString DVDMenuAudioObjectKey;                     // "MenuAudioObjectKey"

// The folder of a menu's audio streams, one per language (child n: language n).
class DVDMenuAudioStreamArray : public DVDStreamArray {
public:
    static std::shared_ptr<DVDMenuAudioStreamArray> createMenuAudioStreamFolder(DVDProject* project,
                                                                                const QString& name,
                                                                                Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDMenuAudioStreamFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDMenuAudioStreamArray"); }
    // The menu's duration follows its audio whatever recalcParent says.
    void recalcDuration_recalcParent(bool recalcParent) override;

protected:
    std::shared_ptr<DVDStream> makeStream() override;
};

// Re-posts "QAVAssociatedAssetWasModifiedNotification" of a menu's descendants with the menu as object.
class DVDMenu_AudioChangeNotificationRelay {
public:
    explicit DVDMenu_AudioChangeNotificationRelay(DVDMenu* menu);
    ~DVDMenu_AudioChangeNotificationRelay();
    DVDMenu_AudioChangeNotificationRelay(const DVDMenu_AudioChangeNotificationRelay&) = delete;
    DVDMenu_AudioChangeNotificationRelay& operator=(const DVDMenu_AudioChangeNotificationRelay&) = delete;
    static std::unique_ptr<DVDMenu_AudioChangeNotificationRelay> aRelayForMenu(DVDMenu* menu);
    void _associatedAssetWasModified(const Platform::Notification& notification);

private:
    DVDMenu* mMenu;
    Platform::ObserverGroup m_observers{this};
};

// Shortens a menu's timing when the video behind one of its background slots was refreshed from a
// changed file.
class DVDAdjustMenuDuration : public DVDPropertyTracker_AssetRefresh {
public:
    using DVDPropertyTracker_AssetRefresh::DVDPropertyTracker_AssetRefresh;

protected:
    void assetChanged(const Platform::Notification& notification) override;
};

// Menu trackers that act when a menu gets its first background.
class DVDPropertyTracker_InitialBackgroundAsset : public DVDPropertyTracker {
public:
    using DVDPropertyTracker::DVDPropertyTracker;
    void propertyWillChange(DVDProperty* property) override;
    void propertyDidChange(DVDProperty* property) override;

protected:
    virtual void initialBackgroundAssetAdded(DVDAsset* asset) = 0;
    DVDMenu* menu() const;

private:
    uint32_t _initialNumberOfBackgroundAssets = 0;
};

// A layered menu's first background shows all its layers.
class DVDPropertyTracker_EnableBackgroundLayers : public DVDPropertyTracker_InitialBackgroundAsset {
public:
    using DVDPropertyTracker_InitialBackgroundAsset::DVDPropertyTracker_InitialBackgroundAsset;

protected:
    void initialBackgroundAssetAdded(DVDAsset* asset) override;
};

// The first background gives the menu its resolution (high definition) and aspect ratio (video).
class DVDPropertyTracker_ResolutionFromAsset : public DVDPropertyTracker_InitialBackgroundAsset {
public:
    using DVDPropertyTracker_InitialBackgroundAsset::DVDPropertyTracker_InitialBackgroundAsset;
    DVDResolutionSpecPtr _resolutionSpec(DVDAsset* asset) const;
    QString _bestResolutionFor(DVDAsset* asset) const;

protected:
    void initialBackgroundAssetAdded(DVDAsset* asset) override;
};

class DVDMenu : public Tarnelobject,
                public DVDMenuP,
                public DVDTransitionMenuP,
                public DVDMenuButtonParent,
                public DVDVideoTitleSetMenuP {
public:
    static constexpr int32_t kMaxLanguages = 16;
    // Property-name numbers.
    static constexpr int32_t kAssetNr = 7;
    static constexpr int32_t kCurrentLanguageNr = 39;
    static constexpr int32_t kDisplayModeNr = 53;
    static constexpr int32_t kOverlayPictureNr = 105;
    static constexpr int32_t kMotionDurationNr = 184;
    static constexpr int32_t kFirstAssetNr = 398;
    static constexpr int32_t kFirstOverlayAssetNr = 430;
    static constexpr int32_t kTransitionModeNr = 544;
    static constexpr int32_t kResolutionNr = 555;
    // Choice lists of the menu's own layers.
    static constexpr int32_t kBackgroundLayerListNr = 10004;
    static constexpr int32_t kOverlayLayerListNr = 10005;
    // Messages.
    enum : uint32_t { kApplyThemeMessage = 3200, kApplyStyleMessage = 3201 };
    // "MenuEndState".
    enum EndState : uint32_t { kEndStill = 0, kEndTimeout = 1, kEndLoop = 2 };
    // "MenuMaxDuration" of a menu without motion material: 300 s at 27027000 units per second.
    static constexpr uint64_t kDefaultMaxDuration = 8108100000ull;
    // End-of-turn order of the deferred "MenuAudioChanged".
    static constexpr int kAudioChangedOrder = 100;
    // Answer of startForeEncoding: menus have no foreground encoding.
    static constexpr int32_t kNoForegroundEncoding = -4;

    // ---- Creation and identity (DVDMenu.cpp) ----
    // defButton has no effect: a menu gets its default button with its first real button.
    static std::shared_ptr<DVDMenu> createMenu(DVDProject* project, const QString& name, Tarnelobject* parent,
                                               bool defButton);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool defButton);
    ~DVDMenu() override;
    int32_t getClassID() const override { return eDVDMenu_CLASSID; }
    QString getBaseName() const override;
    static int32_t getMaxLanguages() { return kMaxLanguages; }

    // ---- Children and lists ----
    DVDButtonArray* getButtonArray() const;
    DVDButtonArray* getButtonFolder() const { return getButtonArray(); }
    const DVDMenu* getButtonParentMenu() const { return this; }
    DVDGuideArray* getGuideArray() const;
    DVDColorPalette* getPalette() const;
    DVDColorPalette* getColorPalette() const { return getPalette(); }
    DVDHighlightInfo* getHighlightInfo() const;
    DVDColorInfo* getColorInfo() const;
    DVDMenuTransition* getTransition() const;
    DVDMenuAudioStreamArray* getAudioStreamFolder() const { return m_AudioStreamLanguageArray; }
    std::shared_ptr<DVDChoiceList> getButtonChoiceList() const override;
    std::shared_ptr<DVDChoiceList> getActualPictureLayerChoiceList() const override;
    const Tarnelobject* buttonParentObject() const override { return this; }
    std::shared_ptr<DVDChoiceList> getOverlayPictureLayerChoiceList() const;
    std::shared_ptr<DVDChoiceList> getChoiceList(int32_t nr) const override;

    // ---- Current pictures and display ----
    uint64_t getActualPictureAsset() const override;
    uint64_t getOverlayPictureAsset() const override;
    // "MotionDuration" (the base's "Duration" is not the menu's).
    uint64_t getDuration() const;
    bool isLayeredMenu() const override;
    bool hasTransition(bool includeButtons) const;
    bool isEncodingPathSaved() const { return m_MenuEncodingPathSavedFlag; }
    bool _ignoreBackgroundAssetChanges() const { return mfreezeActualLanguage; }
    uint32_t getActualLanguageIndex() const { return m_ActualLanguage; }
    // The number of languages whose background slot names an asset.
    uint32_t numberOfBackgroundAssets() const;

    // ---- Validity and hooks ----
    // The used assets that are missing (into the set when one is given); false when none is.
    bool usedAndMissingAssetsSet(DVDFileReferenceSet* missing) const { return getUsedMissingAssets(missing); }
    void updateLocalValidity() override;
    bool hasValidAudio() const override;

    // ---- Base-class overrides ----
    bool handleDirectMessages(DVDMessage* message) override;
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    // After a rename: the names of jump targets to the menu's buttons follow.
    void nameHasChanged();
    void recalcSize_recalcParent(bool recalcParent) override;
    void recalcDuration_recalcParent(bool recalcParent) override;
    void _postAttach(Tarnelobject* parent) override;
    void _preDetach(Tarnelobject* parent) override;
    void unRegister() override;
    bool postProcess() override;
    bool skipProperty(const DVDProperty* property) const override;
    QString archiveClassName() const override { return QStringLiteral("DVDMenu"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    void initMembers();
    // The property the trackers hear of a change: "Asset" and "OverlayPicture" stand for the
    // actual language's slot.
    DVDProperty* _hackHackHackRemapProperty(DVDProperty* property) const;
    void _initPropertyChangeDelegates();
    DVDPropertyChangeDelegates* propertyChangeDelegates() const { return mPropertyChangeDelegates.get(); }
    void _lockGPRMUsage();
    void _releaseGPRMUsage();

    // ---- Languages and audio per language (DVDMenuLanguages.cpp) ----
    bool addAudioAsset(DVDOID asset, int32_t index, uint32_t language);
    bool addAudioAsset(DVDOID asset, int32_t index) { return addAudioAsset(asset, index, m_ActualLanguage); }
    bool moveAudioAssetFromIndex(uint32_t from, uint32_t to, uint32_t language);
    bool moveAudioAssetFromIndex(uint32_t from, uint32_t to) { return moveAudioAssetFromIndex(from, to, m_ActualLanguage); }
    bool removeAudioAssetAtIndex(uint32_t index, uint32_t language);
    bool removeAudioAssetAtIndex(uint32_t index) { return removeAudioAssetAtIndex(index, m_ActualLanguage); }
    uint32_t getNumAudioAssetsForLanguage(uint32_t language) const;
    uint32_t getNumAudioAssets() const { return getNumAudioAssetsForLanguage(m_ActualLanguage); }
    DVDOID getAudioAssetIDAtIndex(uint32_t index, uint32_t language) const;
    DVDOID getAudioAssetIDAtIndex(uint32_t index) const { return getAudioAssetIDAtIndex(index, m_ActualLanguage); }
    // 0 when the language has no stream; never makes one.
    DVDOID getAudioStreamForLanguage_ReadOnly(uint32_t language) const;
    bool _checkIfAudioAssetIsLegalForMenu(DVDOID asset) const;
    // Streams 0 to language exist afterwards (a new one starts as a copy of language 0's audio).
    void _addAudioStreamForLanguage(uint32_t language);
    void _moveAudioStreamForLanguage(uint32_t from, uint32_t to);
    void _removeAudioStreamForLanguage(uint32_t language);
    void _observeLanguageStream(DVDOID stream);
    void _unobserveLanguageStream(DVDOID stream);
    void _observeAllLanguageStreams();
    void _unobserveAllLanguageStreams();
    void _handleClipAdded();
    void _handleClipMoved();
    void _handleClipDeleted();
    DVDOID _getLanguageAtIndex(uint32_t language) const;
    void _mirrorContentsOf(DVDOID source, DVDOID target);
    void _vtsAllocationNotifyMenuAudioChanged();
    void _delayedNotifyMenuAudioChanged();
    void notifyMenuAudioChanged();
    void initLanguageObserver();
    void languageAdded(const DVDMessage& message);
    void languageMoved(const DVDMessage& message);
    void languageDeleted(const DVDMessage& message);
    void diskPropChanged(const DVDMessage& message);
    void _resetActualLanguage();
    void _postProcess_EnsureLanguagesExist();
    void _postProcess_addAudioAsset(const QString& assetName, uint32_t language);
    void _initCompositeObjects();

    // ---- Timing (DVDMenuTiming.cpp) ----
    uint64_t getMotionStart() const;
    bool setMotionStartWithTime(uint64_t time);
    uint64_t getLoopPoint() const;
    bool setLoopPointWithTime(uint64_t time);
    bool setLoopPointFromAssetMarker(DVDAsset* asset);
    uint64_t getLoopDuration() const;
    uint64_t getMotionDuration() const;
    bool setMotionDurationWithTime(uint64_t duration);
    uint64_t getMaxDuration() const;
    bool setMaxDuration(uint64_t duration);
    bool getBackgroundMotion() const;
    bool setBackgroundMotion(bool on);
    bool isMotion() const;
    bool isMotionWithLanguageIndex(uint32_t language) const;
    bool setMotionWithValue(bool on);
    bool is2Cell() const;
    bool is2CellWithLanguageIndex(uint32_t language) const;
    bool isValidLoop() const;
    bool isValidTimeout() const override;
    uint8_t getTimeoutValue() const;
    bool setTimeoutValue(uint8_t seconds);
    DVDOID getTimeoutTarget() const override;
    bool setTimeoutTarget(DVDOID target);
    uint32_t getPlaybackEndState() const;
    bool setPlaybackEndState(uint32_t state);
    bool _hasAudioButNoVideo() const;
    void recalcMaxDuration();
    void _adjustDuration(DVDAsset* asset);
    void _postProcess_clearHiddenLoopPoint();
    // Older projects kept PAL button texts at the NTSC size: scales the texts of every text-only and
    // ordinary button down once, with the menu's resolution (DVDMenuTextScale.cpp).
    void _fixupTextScale_DVDButtonTextScalePAL_Converter();
    void _fixupTextScale_DVDButtonTextScalePAL_Converter(DVDButton* button, const DVDResolutionSpec* spec);
    // DVDTransitionMenuP.
    uint64_t getMenuLoopPoint() const override { return getLoopPoint(); }

    // ---- Interface-layer operations (DVDMenuInterfaceLayer.cpp) ----
    DVDOID getVideoAsset() const;
    bool setVideoAsset(DVDOID asset);
    DVDOID getSubpictureAsset() const;
    bool setSubpictureAsset(DVDOID asset);
    DVDOID getVideoAssetWithLanguageIndex(uint8_t language) const;
    bool setVideoAsset(DVDOID asset, uint8_t language);
    DVDOID getSubpictureAssetWithLanguageIndex(uint8_t language) const;
    bool setSubpictureAsset(DVDOID asset, uint8_t language);
    std::shared_ptr<DVDBitset> getSelectedBackgroundLayers() const;
    bool setSelectedBackgroundLayersWithValue(const std::shared_ptr<DVDBitset>& layers);
    std::shared_ptr<DVDChoiceList> getBackgroundLayerList() const;
    uint64_t getSelectedOverlayLayer() const;
    bool setSelectedOverlayLayerWithValue(uint64_t layer);
    std::shared_ptr<DVDChoiceList> getOverlayLayerList() const;
    bool isLayered() const { return isLayeredMenu(); }
    bool setLayered(bool on);
    bool getBackgroundSingleField() const;
    bool setBackgroundSingleFieldWithValue(bool on);
    bool isAspectRatio4x3() const { return getDisplayMode() == 0; }
    bool isAspectRatio16x9() const override { return !isAspectRatio4x3(); }
    uint32_t getOverlayEncoding() const;
    bool setOverlayEncoding(uint32_t encoding);
    std::optional<VEZIColor> getBackgroundColor() const;
    bool setBackgroundColor(const std::optional<VEZIColor>& color);
    bool isSimpleColorMapping() const;
    bool setSimpleColorMappingWithEnable(bool on);
    uint64_t getTransitionMode() const;
    bool setTransitionMode(uint64_t mode);
    QString getLastAppliedTheme() const;
    float getShadowValue(const char* pname) const;
    bool setShadowValue(const char* pname, float value);
    std::optional<VEZIColor> getShadowColor() const;
    bool setShadowColorWithValue(const std::optional<VEZIColor>& color);
    uint64_t getGoUpTargetAsInteger() const;
    bool setGoUpTargetAsInteger(uint64_t target);
    DVDOID getPreScript() const;
    bool setPreScript(DVDOID script);
    uint32_t getTitleSet() const;
    bool setTitleSetWithTitle(uint32_t titleSet);
    std::shared_ptr<DVDBitset> getUOPs() const;
    bool setUOPs(const std::shared_ptr<DVDBitset>& bits);
    uint32_t getPreSelectSource() const;
    bool setPreSelectSource(uint32_t source);
    QString getAccessName() const;
    bool setAccessName(const QString& name);
    QString getAccessURL() const;
    bool setAccessURLWithName(const QString& url);
    bool getAccessEnabled() const;
    bool setAccessEnabledWithValue(bool on);
    const DVDMenu* getPreCondition() const { return this; }
    DVDOID getDefaultButton() const;
    bool setDefaultButton(DVDOID button);
    uint8_t getNumPadEnabledButtons() const;
    bool setNumPadEnabledButtonsWithNumButtons(uint8_t count);
    uint32_t getButtonOffset() const;
    bool setButtonOffset(uint32_t offset);

    std::vector<DVDOID> getListOfSelectedButtons() const;
    uint32_t getNumButtons() const;
    DVDButton* getButton(uint32_t index) const;
    int32_t getButtonIndex(const Tarnelobject* button) const;
    uint32_t getNumDVDButtons() const;
    DVDButton* getDVDButton(uint32_t index) const;
    int32_t getDVDButtonIndex(const Tarnelobject* button) const;
    uint32_t getNumTextObjects() const;
    DVDButton* getTextObject(uint32_t index) const;
    int32_t getTextObjectIndexWithButton(const Tarnelobject* button) const;
    uint32_t getNumDropZones() const;
    DVDButton* getDropZone(uint32_t index) const;
    int32_t getDropZoneIndex(const Tarnelobject* button) const;
    // Made by the button folder, not yet added (0 when the folder answered no id).
    DVDOID createButton();
    DVDOID createTextObject();
    DVDOID createDropZone();
    void addCreatedButton(DVDOID element, int32_t index);
    DVDOID newButtonWithIndex(int32_t index);
    DVDOID newTextObjectWithIndex(int32_t index);
    DVDOID newDropZoneWithIndex(int32_t index);
    void moveButtonToIndex(int32_t index, DVDOID button);
    bool menuHasMotionButtons() const;
    bool isRenderedButtonWithLanguageIndex(uint32_t language) const;
    bool isRenderedButton() const;
    // Arranging (messages to the button folder; 0 for no reference button).
    bool sendButtonFolderMessage(uint32_t type, std::optional<DVDOID> reference);
    bool autoAssignButtonNavigationWithHorzPattern(uint32_t horizontal, uint32_t vertical);
    bool canAlign() const;
    bool canSpaceEqual() const;

    uint64_t getSizeForInterface() const;
    uint64_t _backgroundSizeForLanguage(uint32_t language) const;
    uint64_t _audioSizeForLanguage(uint32_t language) const;
    bool isRenderedWithLanguageIndex(uint32_t language) const;
    bool isRendered() const;
    bool isRenderedInAnyLanguage() const;
    void _initializeRenderedState();
    void evaluateRenderedState();
    static bool _isRelatedToRenderedState(int32_t propertyNameNumber);
    QSizeF correctSize(QSizeF size) const;
    void setNowApplyingTheme(const void* theme) { mNowApplyingThisTheme = theme; }
    const void* nowApplyingTheme() const { return mNowApplyingThisTheme; }
    void _didApplyTheme(bool appliedObjectIsTheme);

    // ---- Themes and styles on the whole menu (DVDMenuTheme.cpp, DVDMenuThemeCapture.cpp) ----
    // A theme dictionary (or a single saved style read as one) or a style dictionary of a kind
    // (102 to 107) applied to the menu and its buttons, text objects, drop zones and guides. The
    // match policy: 0 replace matched children, 1 keep and restyle them, 2 add new ones beside them,
    // anything else leave them. A layered menu takes no theme.
    void applyTheme(const QVariantMap& theme, uint32_t matchPolicy, bool addNew, bool deleteOld);
    void applyStyle(const QVariantMap& style, int32_t type, uint32_t matchPolicy, bool addNew, bool deleteOld);
    void _setAppliedTheme(const QString& themeID);
    void _willApplyTheme(const QAVTheme&) {}
    // The menu's own theme record (made on first use) and its styles: the button and text styles
    // start from the defaults and "ButtonDefault" / "TextDefault"; the menu, guide and layout
    // styles are captured from the menu at every call.
    QAVTheme* getTheme();
    std::shared_ptr<QAVStyle> getButtonStyle();
    std::shared_ptr<QAVStyle> getTextStyle();
    std::shared_ptr<QAVStyle> getMenuStyle();
    std::shared_ptr<QAVStyle> getGuideStyle();
    std::shared_ptr<QAVStyle> getLayoutStyle();
    // The menu captured as a theme dictionary, or one kind of it as a single-style dictionary
    // ({"Type": "Style", "Styles", "Format", "DVDStandard"}; empty when the kind gives nothing).
    QVariantMap createThemeDictionary();
    // A new style dictionary of a kind: 101 the theme, 102 text, 103 button, 105 menu, 106 guides,
    // 107 layout; empty for any other kind (drop zones, 104, included).
    QVariantMap getStyleForType(int32_t type);
    QVariantMap createButtonStyleDictionary();
    QVariantMap createTextStyleDictionary();
    QVariantMap createMenuStyleDictionary();
    QVariantMap createGuidesStyleDictionary();
    QVariantMap createLayoutStyleDictionary();
    QVariantMap createStyleDict(const QString& styleName, const QVariantMap& dictionary) const;
    QVariantMap _createButtonStyleDictionary();
    QVariantMap _createTextStyleDictionary();
    QVariantMap _createMenuStyleDictionary();
    QVariantMap _createGuidesStyleDictionary();
    QVariantMap _createLayoutStyleDictionary();
    // 101: the theme record after a capture; 102, 103, 105, 106, 107: a temporary theme with that
    // style, captured; none for other kinds.
    std::shared_ptr<QAVTheme> getThemeDictionaryOfType(int32_t type);

    // Audio in object form.
    bool addAudioAssetWithAsset(const DVDAsset* asset, int32_t index = -1);
    bool addAudioAssetWithAsset(const DVDAsset* asset, int32_t index, uint32_t language);
    DVDAsset* getAudioAssetAtIndex(uint32_t index) const;
    DVDAsset* getAudioAssetAtIndex(uint32_t index, uint32_t language) const;
    DVDMenuAudioStream* getAudioStream_ReadOnlyForLanguage(uint32_t language) const;
    DVDMenuAudioStream* getAudioStreamForCurrentLanguage_ReadOnly() const;

    // ---- Format, encoded files, guides, title set (DVDMenuFormat.cpp) ----
    uint32_t getDisplayMode() const;
    bool setDisplayMode(uint32_t mode);
    int32_t getAspectRatio() const override;
    bool setAspectRatio(int32_t code);
    QString getResolution() const;
    bool setResolution(const QString& name);
    DVDMenuSpecPtr getMenuSpec() const override;
    DVDResolutionSpecPtr getResolutionSpec() const override;
    std::shared_ptr<DVDAudioSpec> getAudioSpec() const override;
    DVDVideoCodecSpecPtr getVideoCodecSpec() const override;
    bool _canChangeAspectRatioTo(int32_t code) const;
    void _errorTooManyButtonsForAspectRatio(int32_t code) const;
    static int32_t aspectRatioOfDisplayMode(uint64_t mode);
    static uint32_t displayModeOfAspectRatio(int32_t code);

    QString getMenuEncodedFileName() const;
    void setMenuEncodedFileName(const QString& name);
    bool getMenuIsEncoded() const;
    void setMenuIsEncoded(bool encoded);
    QString getMenuEncodedPath();
    QString getOverlayEncodedFileName() const;
    void setOverlayEncodedFileName(const QString& name);
    bool getOverlayIsEncoded() const;
    void setOverlayIsEncoded(bool encoded);
    QString getOverlayEncodedPath();
    int32_t startForeEncoding() const { return kNoForegroundEncoding; }
    void deleteEncodedMaterial();
    // The bundle folder of encoded menus ("Menu") or overlays ("Overlay"); empty without a bundle.
    QString encodedFolder(bool overlay) const;

    DVDGuideArray* guideFolder() const;
    uint32_t numGuides() const;
    DVDGuide* guideAtIndex(uint32_t index) const;
    int32_t guideIndex(const DVDGuide* guide) const;
    DVDOID createGuide();
    DVDGuide* newGuideWithIndex(int32_t index);

    bool isLockedToVideoTitleSet() const;
    bool setLockedToVideoTitleSet(bool locked);
    bool setExtCompatibilityWithVideoTitleSet(bool compatible);
    bool getExtCompatibilityWithVideoTitleSet() const;

private:
    MethodsFromInterfaceLayer adapter() const;
    uint64_t value(const char* pname) const;
    uint64_t valueAt(uint32_t index) const;
    bool setChoice(const char* pname, uint64_t v);
    bool setUInt64(const char* pname, uint64_t v);
    bool setUInt32(const char* pname, uint32_t v);
    Tarnelobject* childAt(uint32_t index) const;
    Tarnelobject* objectOf(DVDOID oid) const;
    DVDAsset* assetOf(DVDOID oid) const;
    uint32_t languageCount() const;
    // The language folder of the disc the menu belongs to (while a project is read, the disc being
    // built, not the project's current one).
    Tarnelobject* languageFolder() const;
    bool languageEventApplies(uint32_t maxCount, const char* assertion) const;
    void passToButtons(const std::function<void(DVDButton&)>& pass) const;
    QString encodedPath(uint32_t nameIndex, bool overlay);
    void postMenuAudioChanged(const QString& name);

    DVDButtonArray* m_ButtonFolder = nullptr;
    DVDColorPalette* m_Palette = nullptr;
    DVDHighlightInfo* m_HighlightInfo = nullptr;
    DVDColorInfo* m_ColorInfo = nullptr;
    Tarnelobject* m_Precondition = nullptr;
    Tarnelobject* m_ViewInfo = nullptr;
    DVDGuideArray* m_Guides = nullptr;
    DVDMenuTransition* m_Transition = nullptr;
    DVDMenuAudioStreamArray* m_AudioStreamLanguageArray = nullptr;
    std::unique_ptr<DVDPropertyChangeDelegates> mPropertyChangeDelegates;
    uint32_t m_ButtonFolderChildID = kNotFound;
    uint32_t m_PaletteChildID = kNotFound;
    uint32_t m_ColorInfoChildID = kNotFound;
    uint32_t m_HighlightInfoChildID = kNotFound;
    uint32_t m_DurationPropertyID = kNotFound;
    uint32_t m_LayersAVPropertyID = kNotFound;
    uint32_t m_LayerPropertyID = kNotFound;
    uint32_t m_EncodedMenuFilenameId = kNotFound;
    uint32_t m_IsMenuEncodedId = kNotFound;
    uint32_t m_EncodedOverlayFilenameId = kNotFound;
    uint32_t m_IsOverlayEncodedId = kNotFound;
    uint32_t m_PreconditionChildID = kNotFound;
    uint32_t m_ViewInfoChildID = kNotFound;
    uint32_t m_GuidesChildID = kNotFound;
    uint32_t m_TransitionID = kNotFound;
    uint32_t m_TransitionModeID = kNotFound;
    uint32_t m_ResolutionID = kNotFound;
    uint32_t m_DisplayModeID = kNotFound;
    bool m_IsMainMenu = false;
    bool m_IsMotionMenu = false;
    bool m_IsRenderedInAnyLanguage = false;
    // Archiving a menu for undo or the clipboard counts as saving its encoding path.
    mutable bool m_MenuEncodingPathSavedFlag = false;
    // The language folder observed now; compared, never followed (languageFolder() is).
    const Tarnelobject* m_LanguageFolder = nullptr;
    uint32_t m_ActualLanguage = 0;
    DVDOID m_ActualLanguageOID = 0;
    uint32_t m_ActualAssetPropertyID = kNotFound;
    uint32_t m_FirstAssetPropertyID = kNotFound;
    uint32_t m_ActualOverlayPropertyID = kNotFound;
    uint32_t m_FirstOverlayPropertyID = kNotFound;
    uint32_t m_MenuMotionDurationID = kNotFound;
    const void* mNowApplyingThisTheme = nullptr;
    std::shared_ptr<QAVTheme> mTheme;
    bool mfreezeActualLanguage = false;
    std::unique_ptr<DVDMenu_AudioChangeNotificationRelay> mAudioChangeNotificationRelay;
    // Streams observed now (by id), so each is observed once and released once.
    std::vector<DVDOID> m_ObservedStreams;
    bool m_LanguageObserversRegistered = false;
    Platform::ObserverGroup m_modelObservers{this};
};

// The disc's folder of menus.
class DVDMenuArray : public TarnelobjectArray {
public:
    static std::shared_ptr<DVDMenuArray> createMenusFolder(DVDProject* project, const QString& name,
                                                           Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDMenuContainer_CLASSID; }
    QString getBaseName() const override { return QStringLiteral("Menus"); }
    QString archiveClassName() const override { return QStringLiteral("DVDMenuArray"); }
    DVDMenu* getChildMenu(uint32_t index) const;
    // The most menus a disc holds: a DVD-Video disc's jumps reach its first 1535 menus (the build
    // refuses a menu past them), an HD DVD build takes 10000.
    static constexpr uint32_t kMaxMenusDVDVideo = 1535;
    static constexpr uint32_t kMaxMenusHD = 10000;
    // Whether the disc's menu folder takes `adding` more menus; else the refusal naming the limit is
    // recorded. Another menu folder (of a template) has no limit.
    bool roomForMenus(uint32_t adding) const;
    // A new menu with the default name, not yet added; none at the disc's limit.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    using TarnelobjectArray::createAndAddChildPropertyAtPos;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;
    void childChanged(int32_t classID) override;
    // The encoded files of menus changed since the last save (or never saved) go.
    void deleteEncodedMaterialForNotSavedMenus();
};

// Registers the menu classes with the model's archives (undo, clipboard).
void DVDRegisterMenuArchiveClasses();
