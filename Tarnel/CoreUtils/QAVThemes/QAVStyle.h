// Styles: one kind of look (text, button, drop zone, menu, guide, layout) kept as an ordered list of
// named settings. Each setting holds one property-list value and a check state that says whether it
// takes part when the style is saved, merged or applied. Themes hold several styles, single saved
// styles one (QAVTheme).
#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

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

protected:
    void loadDictionary(const QVariantMap& dictionary) override;
};

class QAVDropZoneStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleDropZone; }
    void collectUsedAssetsInto(QSet<QString>& paths) const override;
    bool replaceAssets(const QHash<QString, QString>& map) override;

protected:
    void loadDictionary(const QVariantMap& dictionary) override;
};

class QAVMenuStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleMenu; }
    void collectUsedAssetsInto(QSet<QString>& paths) const override;
    bool replaceAssets(const QHash<QString, QString>& map) override;

protected:
    void loadDictionary(const QVariantMap& dictionary) override;
};

class QAVGuideStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleGuide; }
    // The guide style keeps every key of its dictionary (the base behaviour).
};

class QAVLayoutStyle : public QAVStyle {
public:
    using QAVStyle::QAVStyle;
    int32_t getType() const override { return kQAVStyleLayout; }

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
