// Styles: one kind of look (text, button, drop zone, menu, guide, layout) kept as an ordered list of
// named settings. Each setting holds one property-list value and a check state that says whether it
// takes part when the style is saved, merged or applied. Themes hold several styles, single saved
// styles one (QAVTheme).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DVDButton;
class DVDMenu;
class DVDMenuTransition;
class DVDResolutionSpec;
class DVDStyledText;
class Tarnelobject;
class QAVStyleSetting;
using QAVStyleSettingPtr = std::shared_ptr<QAVStyleSetting>;

// Kind codes of styles and themes.
enum QAVStyleType : int32_t {
    kQAVStyleNone = 100,
    kQAVStyleTheme = 101,
    kQAVStyleText = 102,
    kQAVStyleButton = 103,
    kQAVStyleDropZone = 104,
    kQAVStyleMenu = 105,
    kQAVStyleGuide = 106,
    kQAVStyleLayout = 107,
};

// The key of a button-style setting by its number (1 to 17); "unknown" for any other number.
QString getSettingNameForEnum(uint32_t number);

// The persistent name of a kind (102 to 107; "Unknown Style" otherwise) and its short name from old
// descriptions ("" for other kinds).
QString QAVStylePersistentNameForType(int32_t type);
QString QAVStyleShortNameForType(int32_t type);

// The default version of a description that names none.
constexpr float kQAVDefaultTemplateVersion = 0.8f;

class QAVStyleSetting {
public:
    QAVStyleSetting(const QVariant& value, const QString& name, bool checked = true);
    virtual ~QAVStyleSetting() = default;

    // copyWithZone: a new setting of the same class with the same value, key and check state.
    virtual QAVStyleSettingPtr copy() const;

    const QString& getPersistentName() const { return mSettingPName; }
    QString getUserName() const;
    bool getCheckStateOfSetting() const { return mCheckStatus; }
    void setCheckStateOfSetting(bool checked) { mCheckStatus = checked; }
    const QVariant& getSettingDictionaryRep() const { return mValue; }
    bool setSettingDictionaryRep(const QVariant& value);

    // The text shown for the value (display keys "Rep", "RepLoc", "RepFormat", "RepLocFormat",
    // "RepImage"; else every key and value).
    virtual QString getSettingStringRep() const;
    QString getTableRepresentation() const { return getSettingStringRep(); }
    // "(r, g, b)" per colour 0xRRGGBB, after the text when there is one, joined with spaces.
    static QString _createColorSwatches(const QVariantList& colors, const QString& text);

    // ---- Value kinds ----
    // A value of these kinds is a dictionary with "Data" (the value proper) and its display form
    // ("RepLocFormat"; colours "RepImage"). Reads and display forms: QAVStyleSettingValues.cpp;
    // texts, captures from data objects and writes into them: DataObjects/Menus/DVDStyleSettingValues.cpp.
    bool isDefaultMarker() const; // the value is "--default--"
    QVariant settingData() const; // the value's "Data"; invalid without one

    // Reads. Each gives the kind's zero value when the value or its "Data" is missing; the motion
    // and shadow reads fill only the parts the value holds.
    void getMotionSettings(uint64_t* start, uint64_t* loop, uint64_t* duration, uint64_t* endState,
                           uint32_t* timeout) const;
    void getShadowSettings(float* angle, float* alpha, float* diffusion, float* distance, uint32_t* color) const;
    QSizeF getSizeSettings() const; // parts missing from the value come from the default button size
    QPointF getOffsetSettings() const;
    uint64_t getMapTypeSettings() const;
    bool getYesNoSettings() const;
    uint64_t getTextPosSettings() const;
    std::optional<QFont> getFontSettings() const;
    uint32_t getColorSetSettings() const; // 1 without a value
    QString getTextSettingsIsRTF(bool isRTF) const;
    std::optional<DVDStyledText> getAttributedTextSettingsIsRTF(bool isRTF) const;
    bool isAttributedTextSetting() const;
    float getAngleSettings() const; // a fraction of a full turn
    QColor getColorSettings() const;

    // Writes into an object's properties, named by property-name numbers; an object without the
    // property keeps it.
    void applyMotionSettings(Tarnelobject* object, int32_t start, int32_t loop, int32_t duration, int32_t endState,
                             int32_t timeout) const;
    void applyShadowSettings(Tarnelobject* object, int32_t angle, int32_t alpha, int32_t diffusion, int32_t distance,
                             int32_t color) const;
    void applySizeSettings(DVDButton* button, const QAVStyleSetting* resolution) const;
    void applyMapTypeSettings(Tarnelobject* object, int32_t nameNr) const;
    void applyYesNoSettings(Tarnelobject* object, int32_t nameNr) const;
    void applyTextPosSettings(Tarnelobject* object, int32_t nameNr) const;
    void applyColorSetSettings(Tarnelobject* object, int32_t nameNr) const;
    void applyAngleSettings(Tarnelobject* object, int32_t nameNr) const;
    void applyTransitionSetting(DVDMenu* menu) const;

    // Captures from an object's properties: the whole setting value.
    static QVariantMap getMotionSettingsDictionary(const Tarnelobject* object, int32_t start, int32_t loop,
                                                   int32_t duration, int32_t endState, int32_t timeout);
    static QVariantMap getShadowSettingsDictionary(const Tarnelobject* object, int32_t angle, int32_t alpha,
                                                   int32_t diffusion, int32_t distance, int32_t color);
    static QVariantMap getSizeSettingsDictionary(const DVDButton* button);
    // 503 the content offset, 354 the text position, (0, 0) for any other number.
    static QVariantMap getOffsetSettingsDictionary(const DVDButton* button, int32_t nameNr);
    static QVariantMap getMapTypeSettingsDictionary(const Tarnelobject* object, int32_t nameNr);
    static QVariantMap getYesNoSettingsDictionary(const Tarnelobject* object, int32_t nameNr);
    static QVariantMap getTextPosSettingsDictionary(const Tarnelobject* object, int32_t nameNr);
    static QVariantMap getFontSettingsDictionary(const Tarnelobject* object, int32_t nameNr);
    static QVariantMap getColorSetSettingsDictionary(const Tarnelobject* object, int32_t nameNr);
    // The styled text in its byte form (docs/formats.md, "Styled text").
    static QVariantMap getTextSettingsDictionary(const Tarnelobject* object, int32_t nameNr);
    static QVariantMap getAngleSettingsDictionary(const Tarnelobject* object, int32_t nameNr);
    static QVariantMap getColorSettingsDictionary(const Tarnelobject* object, int32_t nameNr);
    static QVariantMap getTransitionSettingDictionary(const DVDMenuTransition* transition);

    // Display forms: a format key of the "StyleNames" table and its arguments.
    static QVariantList createMotionRep(uint64_t start, uint64_t loop, uint64_t duration, uint64_t endState,
                                        uint32_t timeout, bool ntsc);
    static QVariantList createShadowRep(float angle, float alpha, float diffusion, float distance, uint32_t color);
    static QVariantList createSizeRep(float width, float height);
    static QVariantList createOffsetRep(float horizontal, float vertical);
    static QString createMapTypeRep(uint64_t type);
    static QString createYesNoRep(bool yes);
    static QString createTextPosRep(uint64_t position);
    static QVariantList createFontRep(const std::optional<QFont>& font);
    static QVariantList createTextRep(const QString& text);
    static QVariantList createAngleRep(float angle);
    static QString createIntRep(int32_t number);
    static QVariantList createColorRep(uint32_t color);
    static QVariantList create3ColorRep(uint32_t color1, uint32_t color2, uint32_t color3);
    static QVariantList createAssetRefRep(const QString& path);
    static QVariantList createAssetArrayRefRep(const QStringList& paths);
    static QVariantList createAssetRefRep(const QString& path, uint64_t position, bool ntsc);
    static QVariantList createNButtonRep(uint32_t count);
    static QVariantList createNTextObjctRep(uint32_t count);
    static QVariantList createNDropZoneRep(uint32_t count);
    static QVariantList createNGuidesRep(uint32_t count);
    static QString createListRep(const QStringList& list);
    static QString createQuotedListRep(const QStringList& list);
    // A DVD time as a timecode (29.97 frames per second for NTSC, else 25).
    static QString _formatTC(uint64_t time, bool ntsc);

    // 0xRRGGBB: each component times 256, truncated, 255 at most, 0 when negative.
    static uint32_t packedColor(const QColor& color);
    // "Bottom", "Top", "Right", "Left", "Center" for 0 to 4; null otherwise.
    static QString textPositionName(uint64_t position);
    // A decimal number at the start of the text (blanks and a sign allowed); 0 without one.
    static int64_t scanDecimal(const QString& text);
    // A number's unsigned value, a string's scanned value (0 when negative), 0 for anything else.
    static uint64_t unsignedFromNumberOrString(const QVariant& value);

protected:
    QString mSettingPName;
    bool mCheckStatus = true;
    QVariant mValue;
    mutable QString mColorArray; // cached swatch text; null until computed
};

// The colour setting of button styles: a user interface recognises it by its class.
class QAVColorSetting : public QAVStyleSetting {
public:
    using QAVStyleSetting::QAVStyleSetting;
    QAVStyleSettingPtr copy() const override;
};

// A setting whose value may be the marker "--default--": its text then comes from the object that
// knows the default.
class QAVDefaultSetting : public QAVStyleSetting {
public:
    using Describer = std::function<QString(const QVariant& param)>;
    QAVDefaultSetting(const QVariant& value, const QString& name, bool checked, Describer describer,
                      const QVariant& param);
    QAVDefaultSetting(const QVariant& value, const QString& name, Describer describer, const QVariant& param)
        : QAVDefaultSetting(value, name, true, std::move(describer), param)
    {
    }
    QAVStyleSettingPtr copy() const override;
    QString getSettingStringRep() const override;

private:
    Describer mDefaultReprSelector; // the default source's description, bound to it
    QVariant mParam;
};

class QAVStyle;
using QAVStylePtr = std::shared_ptr<QAVStyle>;

class QAVStyle {
public:
    virtual ~QAVStyle() = default;

    // A style of the kind (102 to 107) made from the dictionary; null for any other kind.
    static QAVStylePtr createQAVStyleWithDictionary(const QVariantMap& dictionary, int32_t type,
                                                    float version = kQAVDefaultTemplateVersion);
    // The kind from its name ("StyleName_Menu"; below version 0.5 also "Menu"), compared ignoring
    // case; null for an empty or unknown name.
    static QAVStylePtr createQAVStyleWithDictionary(const QVariantMap& dictionary, const QString& name,
                                                    float version = kQAVDefaultTemplateVersion);
    // The kind a name stands for at a version; 0 when none.
    static int32_t typeForName(const QString& name, float version);

    virtual int32_t getType() const { return kQAVStyleNone; }
    QString getPersistentName() const { return QAVStylePersistentNameForType(getType()); }
    QString getUserName() const;
    float version() const { return mTemplateVersion; }

    uint32_t getNumOfSettings() const { return uint32_t(mSettings.size()); }
    QAVStyleSettingPtr getSetting(uint32_t index) const;
    QAVStyleSettingPtr findSettingByPersistentName(const QString& name) const;
    QAVStyleSettingPtr findSettingByUserName(const QString& name) const;
    QString getSettingUserName(uint32_t index) const;
    QString getSettingStringRep(uint32_t index) const;

    // 1 all checked, 0 none (or no settings), -1 mixed.
    int getCheckState() const;
    void setCheckState(bool checked);
    bool getCheckStateOfSetting(uint32_t index) const;
    void setCheckStateOfSetting(uint32_t index, bool checked);

    // Each checked setting's key mapped to its value.
    QVariantMap getDictionary() const;
    // Appends a checked setting; a key already present is added again, not replaced.
    virtual void addSetting(const QString& name, const QVariant& value);
    // Merges the other style's checked settings into this one (same kind only).
    void applyStyle(const QAVStyle& other);
    void applyDictionary(const QVariantMap& dictionary);

    // Media files the style refers to, their replacement after a copy, and translation of names
    // and texts through a theme bundle's label table.
    virtual void collectUsedAssetsInto(QSet<QString>& paths) const;
    virtual bool replaceAssets(const QHash<QString, QString>& map);
    virtual void localizeWithBundle(const QString& bundlePath);
    virtual QImage createStyleThumbnail() const;

    // Applying to a button, text object or drop zone (DataObjects/Menus/DVDButtonStyles.cpp): every
    // checked setting in list order; a setting for another kind of object changes nothing, one whose
    // value has the wrong form is skipped with a log line.
    virtual void applyToButton(DVDButton* button) const;
    virtual void applySetting(const QAVStyleSetting& setting, DVDButton* button) const;

    // Applying to a whole menu and capturing a menu (DataObjects/Menus/DVDMenuTheme*.cpp). The match
    // policy says what happens to a menu child whose name an entry of the style names: 0 replaced by
    // a new one, 1 kept, moved and restyled, 2 kept and a new one added beside it, other values kept
    // untouched. The base ignores policy, addNew and deleteOld and applies every checked setting.
    virtual void applyToMenu(DVDMenu* menu, int32_t matchPolicy, bool addNew, bool deleteOld) const;
    virtual void applyToMenu(DVDMenu* menu) const;
    virtual void applySetting(const QAVStyleSetting& setting, DVDMenu* menu) const;
    void applyResolutionSetting(const QAVStyleSetting&, DVDMenu*) const {}
    // Writes the menu's look into the style's settings; the base captures nothing.
    virtual void updateWithMenu(DVDMenu* menu);
    // Replaces the value of the setting of that name, or appends a checked setting.
    void storeSetting(const QString& name, const QVariant& value);
    // The value of "MenuStyle_Resolution" (the resolution the style was made at); null without one.
    QString _resolutionSettingString() const;

protected:
    explicit QAVStyle(float version) : mTemplateVersion(version) {}
    // Adds the settings of the dictionary: every key in the base, the kind's keys in the kinds.
    virtual void loadDictionary(const QVariantMap& dictionary);
    // Adds the listed keys that the dictionary holds, in the list's order.
    void addKeys(const QVariantMap& dictionary, const QStringList& keys);

    // Helpers for the path-valued settings: the "Path" of a dictionary value when it names a file.
    static QString usedPath(const QVariant& value);
    // Replaces the "Path" of the setting's dictionary value through the map; true when it did.
    bool replacePathOfSetting(const QString& key, const QHash<QString, QString>& map);

    QList<QAVStyleSettingPtr> mSettings;
    float mTemplateVersion = kQAVDefaultTemplateVersion;

    friend struct QAVStyleFactory;
};

class QAVTextStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleText; }
    QImage createStyleThumbnail() const override;
    void localizeWithBundle(const QString& bundlePath) override;

    // Auto-fill settings are applied last (the later of two wins).
    void applyToButton(DVDButton* button) const override;
    void applySetting(const QAVStyleSetting& setting, DVDButton* button) const override;
    using QAVStyle::applySetting;
    using QAVStyle::applyToMenu;
    // Merged into the menu's default text style and its "TextDefault".
    void applyToMenu(DVDMenu* menu) const override;
    // The default markers, then the menu's "TextDefault".
    void setFromDefaults(DVDMenu* menu);

    // Values with the user's defaults for "--default--".
    QFont getFont() const;
    QColor getFontColor() const;
    QString getTextPosition() const;
    float getRotation() const;
    QString getAutoFillText() const;
    QSizeF getSize() const;

protected:
    void loadDictionary(const QVariantMap& dictionary) override;
};

class QAVButtonStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleButton; }
    void addSetting(const QString& name, const QVariant& value) override;
    void collectUsedAssetsInto(QSet<QString>& paths) const override;
    bool replaceAssets(const QHash<QString, QString>& map) override;
    void localizeWithBundle(const QString& bundlePath) override;

    // Auto-fill settings are applied last (the later of two wins).
    void applyToButton(DVDButton* button) const override;
    void applySetting(const QAVStyleSetting& setting, DVDButton* button) const override;
    using QAVStyle::applySetting;
    using QAVStyle::applyToMenu;
    // Merged into the menu's default button style and its "ButtonDefault".
    void applyToMenu(DVDMenu* menu) const override;
    // The default markers, then the menu's "ButtonDefault".
    void setFromDefaults(DVDMenu* menu);
    // A dictionary property of the object, by property-name number, set through a change message;
    // nothing when the object has no such property.
    static void setDictionaryPropertyOfObject(Tarnelobject* object, int32_t nameNr, const QVariantMap& value);
    // A content asset only for an object without one; the shape found in the stock or user folder,
    // else added to the project's.
    void applyContentAsset(const QAVStyleSetting& setting, DVDButton* button) const;
    void applyShape(const QAVStyleSetting& setting, DVDButton* button) const;
    // The resolution record named by the style's "MenuStyle_Resolution" (the SD default when unknown).
    std::shared_ptr<DVDResolutionSpec> _resSpec(const DVDButton* button) const;

    // Values with the user's defaults for "--default--".
    QSizeF getSize() const;
    bool getMotionFlag() const;
    bool getShadowFlag() const;
    bool getTextShadowFlag() const;
    QFont getFont() const;
    QColor getFontColor() const;
    QString getTextPosition() const;
    bool getTextHighlightFlag() const;
    QPointF getTextOffset() const;
    int64_t getHighlightCode() const;
    int64_t getShapeHighlightCode() const;
    uint32_t getHighlightSet() const;

protected:
    void loadDictionary(const QVariantMap& dictionary) override;
};

class QAVDropZoneStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleDropZone; }
    void collectUsedAssetsInto(QSet<QString>& paths) const override;
    bool replaceAssets(const QHash<QString, QString>& map) override;

    void applySetting(const QAVStyleSetting& setting, DVDButton* button) const override;
    using QAVStyle::applySetting;
    void applyContentAsset(const QAVStyleSetting& setting, DVDButton* button) const;
    void applyShape(const QAVStyleSetting& setting, DVDButton* button) const;

protected:
    void loadDictionary(const QVariantMap& dictionary) override;
};

class QAVMenuStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleMenu; }
    // Background, audio, overlay, drop-zone and transition media (DataObjects/Menus/DVDMenuStyleAssets.cpp).
    void collectUsedAssetsInto(QSet<QString>& paths) const override;
    bool replaceAssets(const QHash<QString, QString>& map) override;
    // Text fields and drop zones get "LocalName"; auto-fill texts are translated.
    void localizeWithBundle(const QString& bundlePath) override;

    // ---- Applying to a menu (DataObjects/Menus/DVDMenuTheme.cpp, DVDMenuThemeSettings.cpp) ----
    using QAVStyle::applySetting;
    using QAVStyle::applyToMenu;
    void applyToMenu(DVDMenu* menu, int32_t matchPolicy, bool addNew, bool deleteOld) const override;
    void applySetting(const QAVStyleSetting& setting, DVDMenu* menu, int32_t matchPolicy, bool addNew,
                      bool deleteOld) const;
    void applyTextFieldSetting(const QAVStyleSetting& setting, DVDMenu* menu, int32_t matchPolicy, bool addNew,
                               bool deleteOld) const;
    void applyDropZoneSetting(const QAVStyleSetting& setting, DVDMenu* menu, int32_t matchPolicy, bool addNew,
                              bool deleteOld) const;
    void applyBackgroundSetting(const QAVStyleSetting& setting, DVDMenu* menu) const;
    void applyAudioSetting(const QAVStyleSetting& setting, DVDMenu* menu) const;
    void applyMultipleAudioSetting(const QAVStyleSetting& setting, DVDMenu* menu) const;
    void applyOverlaySetting(const QAVStyleSetting& setting, DVDMenu* menu) const;
    void applyMotionLoopSetting(const QAVStyleSetting& setting, DVDMenu* menu) const;
    void applyColorSetting(const QAVStyleSetting& setting, DVDMenu* menu) const;
    void applyAspectRatioSetting(const QAVStyleSetting& setting, DVDMenu* menu) const;
    static void applyColorPalette(DVDMenu* menu, const QVariant& values);
    static void applyColorInfo(Tarnelobject* colorInfo, const QVariant& values);
    // The audio asset of the file in the menu's theme folder, added when missing; 0 for no path
    // or "notset".
    static uint64_t _createAssetIfNotExists(const QString& path, DVDMenu* menu);

    // ---- Capturing a menu (DataObjects/Menus/DVDMenuThemeCapture.cpp) ----
    void updateWithMenu(DVDMenu* menu) override;
    static QVariantMap getColorSettings(const DVDMenu* menu);
    static QVariant getColorPalette(const DVDMenu* menu);
    static QVariant getColorInfo(const Tarnelobject* colorInfo);

protected:
    void loadDictionary(const QVariantMap& dictionary) override;
};

class QAVGuideStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleGuide; }
    // The guide style keeps every key of its dictionary (the base behaviour).

    // Every checked setting rebuilds the menu's guides from its list, offsets unchanged.
    using QAVStyle::applySetting;
    void applySetting(const QAVStyleSetting& setting, DVDMenu* menu) const override;
    void updateWithMenu(DVDMenu* menu) override;
    // The "GuideStyle_GuideSetting" value of the menu's guides.
    static QVariantMap guideSettingOfMenu(const DVDMenu* menu);
};

class QAVLayoutStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleLayout; }
    // The placements' button styles, the asset fragments and the transitions (DataObjects/Menus/DVDMenuStyleAssets.cpp).
    void collectUsedAssetsInto(QSet<QString>& paths) const override;
    bool replaceAssets(const QHash<QString, QString>& map) override;
    // Placements get "LocalName"; auto-fill texts are translated.
    void localizeWithBundle(const QString& bundlePath) override;

    // ---- Placing buttons on a menu (DataObjects/Menus/DVDMenuThemeLayout.cpp) ----
    // Settings take part whatever their check state.
    using QAVStyle::applySetting;
    using QAVStyle::applyToMenu;
    void applyToMenu(DVDMenu* menu, int32_t matchPolicy, bool addNew, bool deleteOld) const override;
    void applySetting(const QAVStyleSetting&, DVDMenu*) const override {}
    void applyPlacementSettings(const QAVStyleSetting* placement, const QAVStyleSetting* autoFill,
                                const QAVStyleSetting* buttonAsset, const QAVStyleSetting* transition,
                                const QAVStyleSetting* defaultButton, DVDMenu* menu, int32_t matchPolicy, bool addNew,
                                bool deleteOld) const;
    // The guides rebuilt from the setting, converted from the named resolution to the menu's.
    void applyGuideSetting(const QAVStyleSetting& setting, DVDMenu* menu, const QString& resolution) const;
    static void setMenuDefaultButton(Tarnelobject* buttonFolder, uint64_t button);

    // ---- Capturing a menu (DataObjects/Menus/DVDMenuThemeCapture.cpp) ----
    void updateWithMenu(DVDMenu* menu) override;
    // The name of the folder's child with that id; null for 0 or an id the folder does not hold.
    static QString getButtonName(uint64_t oid, const Tarnelobject* buttonFolder);
    // Display strings of the auto-fill and asset lists.
    static QString generateDefaultTextListRep(const QVariantList& entries);
    static QString generateAssettListRep(const QVariantList& entries);

    uint32_t getNumOfAllButtons() const { return uint32_t(getAllButtonNames().size()); }
    QStringList getAllButtonNames() const;
    static bool isSpecialButtonName(const QString& name);
    static bool isActiveButton(const QVariant& buttonStyle);
    uint32_t getNumOfNormalButtons() const { return uint32_t(getNormalButtonNames().size()); }
    QStringList getNormalButtonNames() const;
    uint32_t getNumOfSpecialButtons() const { return uint32_t(getSpecialButtonNames().size()); }
    QStringList getSpecialButtonNames() const;
    uint32_t getNumOfNonActiveButtons() const { return uint32_t(getNonActiveButtonNames().size()); }
    QStringList getNonActiveButtonNames() const;

protected:
    void loadDictionary(const QVariantMap& dictionary) override;

private:
    // The placement entries (dictionaries); empty without the setting or its array.
    QVariantList placementEntries() const;
    QStringList buttonNames(int filter) const;
};
