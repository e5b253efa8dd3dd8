// Themes and single saved styles. A theme is a set of styles of different kinds that gives a menu a
// whole look; a single style is the same object holding one style. On disk both are bundle folders
// ("<name>.qavtemplate", "<name>.qavstyle"):
//   Contents/PkgInfo                                   "qavTqavX" / "qavSqavX", 8 bytes
//   Contents/Resources/English.lproj/Description.plist the description (binary when written)
//   Contents/Resources/thumbnail.tif                   optional thumbnail
//   Contents/Resources/themeInfo.plist                 themes: {"ThemeID": id}
//   Contents/Resources/Connections.plist               single styles: the ids of associated themes
//   Contents/Resources/<media>                         copies of media in self-contained bundles
// The description's keys are listed in docs/formats.md. Main thread only.
#pragma once

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "Runtime/SequentialArchive.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>

class QAVTheme;
using QAVThemePtr = std::shared_ptr<QAVTheme>;

// Where a theme lives.
enum QAVThemeLocation : int32_t {
    kQAVThemeLocationTemporary = 0,
    kQAVThemeLocationProject = 1,
    kQAVThemeLocationShared = 3,
    kQAVThemeLocationStock = 4,
    kQAVThemeLocationAny = 5, // queries of the theme manager only
};

class QAVTheme : public Platform::SequentialCodable {
public:
    // initWithDictionary:pname:location:
    QAVTheme(const QVariantMap& dictionary, const QString& persistentName, int32_t location);

    // Reads a bundle; null when it is no folder or has no readable description. The hint (may be
    // null) keeps the folder of the description found first, so that a caller reading many bundles
    // skips the search; with a hint a "Label" table beside the description localises the names.
    static QAVThemePtr createQAVThemeFromFile(const QString& path, const QString& persistentName, int32_t location,
                                              QString* hint);
    // A temporary object (no bundle, location 0); an empty dictionary makes an empty theme.
    static QAVThemePtr createTempQAVThemeWithDictionary(const QVariantMap& dictionary);
    // Flag bits (1 standard definition, 2 HD) masked by a compatibility string.
    static uint32_t dvdStandardFlag(uint32_t flags, const QString& compatibility);

    bool isTheme() const { return mIsTheme; }
    const QString& getPersistentName() const { return mThemePName; }
    const QString& getUserName() const { return mThemeUName; }
    const QString& getResolution() const { return mResolutionString; }
    const QString& getDVDStandardCompatibilityString() const { return mDVDStandardCompatibilityString; }
    const QString& getBundlePath() const { return mPathToBundle; }
    int32_t getLocation() const { return mLocation; }
    bool hasNTSCContent() const { return mNTSCContent; }
    bool hasPALContent() const { return mPalContent; }
    float version() const { return mTemplateVersion; }
    // 101 theme, 100 a single style without styles, else the kind of its first style.
    int32_t getStyleType() const;
    // The id of a theme; null for a single style.
    QString getThemeID() const { return mIsTheme ? mThemeID : QString(); }

    uint32_t getNumOfStyles() const { return uint32_t(mStyles.size()); }
    QAVStylePtr getNthStyle(uint32_t index) const;
    const QList<QAVStylePtr>& getStyleEnumerator() const { return mStyles; }
    QAVStylePtr getStyleOfType(int32_t type) const;
    bool hasStyleOfType(int32_t type) const { return getStyleOfType(type) != nullptr; }
    QAVStylePtr getStyleOfPersistenName(const QString& name) const;
    QAVStylePtr getStyleOfUserName(const QString& name) const;
    QAVStylePtr getTextStyle() const;
    QAVStylePtr getButtonStyle() const;
    QAVStylePtr getDropZoneStyle() const;
    QAVStylePtr getMenuStyle() const;
    QAVStylePtr getGuideStyle() const;
    QAVStylePtr getLayoutStyle() const;
    // Appends an empty style of kind 102 to 107; null for other kinds.
    QAVStylePtr addEmptyStyle(int32_t type);

    // Archived (undo, clipboard) as persistent name, bundle path, location and description.
    QString archiveClassName() const override { return QStringLiteral("QAVTheme"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<QAVTheme> initWithCoder(Platform::SequentialUnarchiver& coder);
    static void registerArchiveClass();

    // The description dictionary and its "Styles" entry alone.
    QVariantMap getDictionary() const;
    QVariantMap subDictionaries() const;
    // Merges the other theme's checked styles into this one.
    void applyTheme(const QAVTheme& other);
    void applyDictionary(const QVariantMap& dictionary);

    // Media paths of the checked styles, without duplicates (sorted).
    QStringList collectAllUsedAssets() const;
    bool replaceAssets(const QHash<QString, QString>& map);
    void localizeWithBundle(const QString& bundlePath);
    // The button style, then the text style, each applied to the object (the drop-zone style is not).
    void applyToButton(DVDButton* button) const;
    // Applying to and capturing a whole menu (DataObjects/Menus/DVDMenuTheme*.cpp): the checked
    // styles in list order; a full theme first gives the menu its resolution.
    void applyToMenu(DVDMenu* menu, int32_t matchPolicy, bool addNew, bool deleteOld) const;
    // Makes sure of a button and a text style, then captures the menu and layout styles.
    void updateWithMenu(DVDMenu* menu);
    // A temporary theme holding a copy of the style of that kind; null when there is none.
    QAVThemePtr makeStyleFromTheme(int32_t type) const;
    // Relative paths of the list mapped to the bundle folder joined with them; a relative path
    // that leads out of the folder maps to "notset" and is reported. Empty when there is nothing
    // to map.
    static QHash<QString, QString> createAbsolutePathes(const QStringList& paths, const QString& bundlePath);
    // Copies a file or folder into Contents/Resources of the bundle under a free name (a.jpg, a0.jpg,
    // a1.jpg …); the bundle-relative path, or null.
    static QString copyFile(const QString& source, const QString& bundlePath);
    // Copies every path; source to bundle-relative path, or nothing (error recorded) when one fails.
    static std::optional<QHash<QString, QString>> copyAllAssets(const QStringList& paths, const QString& bundlePath);

    QImage getThumbnail() { return getThumbnailForceRefresh(false); }
    QImage getThumbnailForceRefresh(bool force);
    QString getThumbnailPath() const;

    // Writes the object as a new bundle at path (the extension is added when missing). Only a
    // temporary object can be saved. The bundle is built in a temporary folder beside the target
    // and renamed at the end; the object takes its new styles, name, thumbnail, bundle path and
    // location only when that succeeded.
    bool saveAs(const QString& path, const QString& userName, const QImage& thumbnail, int32_t location,
                bool selfContained);
    // Removes the bundle folder; the object becomes temporary.
    void deleteFromDisk();
    static void _cleanupFailedTheme(const QString& path);

    // Associations of a single style with themes (by theme id).
    QStringList getAssociatedThemes() const;
    void associateTheme(const QString& themeID);
    void removeThemeAssociation(const QString& themeID);
    void setAssociatedThemes(const QStringList& themeIDs);
    bool isAssociatedWithThemeID(const QString& themeID) const;
    bool saveThemeAssociations() const;
    void loadThemeAssociations();
    // The id file of a theme.
    bool saveThemeId() const;
    void loadThemeId();

    // QAVTheme(Private)
    void setThemeID(const QString& themeID);
    void _generateThemeID();
    QString _connectionPath() const;
    QString _themeIdPath() const;
    void loadDictionary(const QVariantMap& dictionary);
    void _setUserName(const QString& name) { mThemeUName = name; }
    void _setResolutionString(const QString& resolution) { mResolutionString = resolution; }
    void _setDVDStandardString(const QString& compatibility) { mDVDStandardCompatibilityString = compatibility; }

private:
    // Logs an association call on the wrong kind; true when the kind is wrong.
    bool wrongKind(bool wantTheme, const char* function, int line, const char* condition) const;
    static bool writeBinaryPlist(const QVariant& plist, const QString& path);
    // Writes the whole bundle into folder (which exists); false on a failure that ends the save.
    static bool writeBundle(const QString& folder, const QAVTheme& staged);

    bool mIsTheme = true;
    QString mThemePName;
    QString mThemeUName;
    QList<QAVStylePtr> mStyles;
    QString mPathToBundle;
    int32_t mLocation = kQAVThemeLocationTemporary;
    QImage mThumbnail;
    bool mPalContent = true;
    bool mNTSCContent = true;
    QString mThemeID;               // themes
    QStringList mAssociatedThemes; // single styles
    float mTemplateVersion = kQAVDefaultTemplateVersion;
    QString mResolutionString;
    QString mDVDStandardCompatibilityString;
};
