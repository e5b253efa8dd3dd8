// Workspace templates: saved arrangements of all the application's windows (the project document's
// configuration array) with a name, an optional function-key shortcut, a layout kind, an auto-layout
// flag, the screen size they were made on and the bounds they cover, kept as property-list files
// with the extension "qavconfig" in three folders (the user's, the machine's and the factory set of
// the Kestrane bundle). The manager lists them, keeps a cache of the list, fills the Templates menu,
// tracks edits and writes changed user templates back. The default template (the layout a project
// without its own workspace state gets) is made on first launch through the first-launch dialog.
// Main thread only.
//
//   auto& manager = VEZIWorkspaceTemplateManager::sharedInstance();
//   auto def = manager.defaultWorkspaceTemplate();        // runs the first-launch dialog when missing
//   document->applyWorkspaceTemplate(def ? &state : nullptr);
#pragma once

#include "Utilities/QAVAdditions.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;


inline const QString VEZITemplateExtension = QStringLiteral("qavconfig");

// "{w, h}" and "{{x, y}, {w, h}}" with y growing upwards, as in configuration dictionaries.
QString VEZIStringFromSize(const QSizeF& size);
QSizeF VEZISizeFromString(const QString& text);
QString VEZIStringFromRect(const QRectF& rect);
QRectF VEZIRectFromString(const QString& text);
// The function-key characters U+F704 (F1) to U+F712 (F15).
inline constexpr char16_t kFirstFunctionKey = 0xF704;
inline constexpr char16_t kLastFunctionKey = 0xF712;
// The index of a shortcut in the shortcut pop-up: 0 for none, n for Fn.
int menuItemIndexForKeyEquivalent(const QString& keyEquivalent);

class VEZIWorkspaceTemplateManager;

class VEZIWorkspaceTemplate : public NSObjectQAVAdditions {
public:
    enum Category : int { kUserCategory = 0, kSharedCategory = 1, kFactoryCategory = 2 };
    enum Type : int { kUntyped = 0, kUserType = 1, kBasicType = 2, kExtendedType = 3, kAdvancedType = 4, kDefaultType = 5 };

    // A plain template named by the name, or the localised "UntitledName" without one: no shortcut,
    // category 0, kind 1, no auto-layout.
    explicit VEZIWorkspaceTemplate(const QString& name = QString());
    // None when the file cannot be read as a dictionary.
    static std::shared_ptr<VEZIWorkspaceTemplate> fromFile(const QString& path);
    // A template of the category from a cache entry; its dictionary is read from its file on first use.
    static std::shared_ptr<VEZIWorkspaceTemplate> fromCache(const QVariantMap& entry, int category);
    std::shared_ptr<VEZIWorkspaceTemplate> copy() const;

    QString className() const override { return QStringLiteral("VEZIWorkspaceTemplate"); }
    QString localizationStringTableName() const override { return QStringLiteral("Templates"); }

    QString name() const { return _name; }
    void setName(const QString& name) { _name = name; }
    // A factory template shows its name from "FactoryTemplateNames"; the others their name.
    QString displayName() const override;
    bool canBeDeleted() const { return category() == kUserCategory; }

    // The kept dictionary with the state keys written into it (read from the file on first use).
    QVariantMap dictionary();
    void setDictionary(const QVariantMap& dictionary);
    // Refreshes the screen size, sets "Configurations" and recomputes the bounds.
    void setConfigurationArray(const QVariantList& array);
    QVariantList configurationArray();

    int category() const { return m_category; }
    void setCategory(int category) { m_category = category & 3; }
    int type() const { return m_type; }
    void setType(int type) { m_type = type & 7; }
    QSizeF screenSize() const { return _screenSize; }
    void setScreenSize(const QSizeF& size) { _screenSize = size; }
    void updateScreenSize();
    bool isAutolayout() const { return m_autolayout; }
    void setAutolayout(bool on) { m_autolayout = on; }
    QString keyEquivalent() const { return _keyEquivalent; }
    void setKeyEquivalent(const QString& key) { _keyEquivalent = key; }
    QRectF bounds() const { return _bounds; }
    bool wasInitFromFile() const { return m_fromFile; }
    bool wasInitFromCache() const { return m_fromCache; }

    void writeStateToDictionary(QVariantMap& dictionary) const;
    void readStateFromDictionary(const QVariantMap& dictionary);
    // The state keys and "Name"; never the configurations.
    QVariantMap cache() const;
    bool writeToFile(const QString& path);

    // Ignoring case; a missing template sorts first.
    static int compareNames(const VEZIWorkspaceTemplate* a, const VEZIWorkspaceTemplate* b);
    static int compareDisplayNames(const VEZIWorkspaceTemplate* a, const VEZIWorkspaceTemplate* b);
    // The union of the "WindowFrame" rects of the dictionaries, their "Submodules" included.
    static QRectF boundsOfConfigurationArray(const QVariantList& array);

    // Whether a name can name a file in a template folder: not empty, no folder separator, not "." or "..".
    static bool isUsableName(const QString& name);
    // The file the template was read from (none for one made otherwise).
    QString filePath() const { return m_filePath; }

    // The manager told of changes (none: the shared one).
    void setManager(VEZIWorkspaceTemplateManager* manager) { m_manager = manager; }

private:
    VEZIWorkspaceTemplateManager& manager() const;
    void loadDictionaryIfNeeded();

    QString _name;
    QString _keyEquivalent;
    QRectF _bounds;
    QSizeF _screenSize;
    std::optional<QVariantMap> _templateDictionary;
    int m_category = 0;
    int m_type = kUserType;
    bool m_autolayout = false;
    bool m_fromFile = false;
    bool m_fromCache = false;
    VEZIWorkspaceTemplateManager* m_manager = nullptr;
    QString m_filePath;
};

using VEZIWorkspaceTemplateRef = std::shared_ptr<VEZIWorkspaceTemplate>;

class VEZIWorkspaceTemplateManager : public NSObjectQAVAdditions {
public:
    // The three folders in search order: user, shared, factory. Empty strings take the standard
    // folders (the user's and the machine's data folders, the Kestrane bundle's "Configurations").
    struct Folders {
        QString user;
        QString shared;
        QString factory;
    };
    explicit VEZIWorkspaceTemplateManager(Folders folders = {});
    static VEZIWorkspaceTemplateManager& sharedInstance();
    // Replaces the shared instance (none: made again on next use); for tests.
    static void setSharedInstance(std::unique_ptr<VEZIWorkspaceTemplateManager> manager);

    QString className() const override { return QStringLiteral("VEZIWorkspaceTemplateManager"); }
    QString localizationStringTableName() const override { return QStringLiteral("Templates"); }
    QString text(const QString& key) const;

    int alwaysShowFirstLaunchDialogOnStartupWithType() const { return _alwaysShowFirstLaunchDialogOnStartupWithType; }
    void setAlwaysShowFirstLaunchDialogOnStartupWithType(int type) { _alwaysShowFirstLaunchDialogOnStartupWithType = type; }

    // ---- Folders ----
    QString userTemplatesDirectory() const;
    QString sharedTemplatesDirectory() const;
    QString factoryTemplatesDirectory() const;
    QStringList searchPaths() const;
    // The user default holding when the user's templates last changed (the document compares it
    // with the template it was made from).
    static QString dateOfLastTemplateChangesKey();
    static QStringList categoryNames();
    QString directoryForCategory(int category) const;
    static QString nameForCategory(int category);
    QString defaultTemplatePath() const;
    QString templateCachePath() const;
    QString pathForTemplate(const VEZIWorkspaceTemplate& t) const;
    // The factory set's file names (without extension), in order.
    static QStringList factoryTemplateNames();

    // ---- List ----
    // User, then shared, then factory templates, each sorted by name ignoring case.
    std::vector<VEZIWorkspaceTemplateRef> workspaceTemplates() const;
    std::vector<VEZIWorkspaceTemplateRef> templatesInCategory(int category) const;
    VEZIWorkspaceTemplateRef workspaceTemplateWithName(const QString& name) const;
    QString uniqueTemplateName(const QString& name) const;
    bool hasFactoryTemplatesOfType(int type) const;
    std::vector<VEZIWorkspaceTemplateRef> _factoryTemplatesForScreenSize(const QSizeF& size, int type) const;
    static bool templateFits(const VEZIWorkspaceTemplate& t, const QSizeF& size);
    bool templateFitsOnScreen(const VEZIWorkspaceTemplate& t) const { return templateFits(t, firstScreenSize()); }

    // ---- Default template ----
    VEZIWorkspaceTemplateRef defaultWorkspaceTemplate() { return defaultWorkspaceTemplateCreateIfNeeded(true); }
    VEZIWorkspaceTemplateRef defaultWorkspaceTemplateCreateIfNeeded(bool create);
    // Runs the first-launch dialog (Cancel makes the application quit) and makes the default
    // template from the best fitting factory template of the chosen kind. The dialog shows at most
    // once in the manager's life (the program's run): while it is open, after its OK (the template
    // it made is kept here when it could not be written) and after its Cancel, the default
    // template is never asked for again.
    VEZIWorkspaceTemplateRef newDefaultWorkspaceTemplate();
    // Whether the first-launch dialog was cancelled in this run (the program is quitting: no
    // project is made).
    bool firstLaunchCancelled() const { return _firstLaunch == FirstLaunch::Cancelled; }
    // The default template from the factory templates of the kind that fit the size (kind 2:
    // any size); none without a candidate.
    VEZIWorkspaceTemplateRef makeDefaultTemplateOfType(int type, const QSizeF& screenSize);
    static bool isDefaultTemplate(const VEZIWorkspaceTemplate& t) { return t.type() == VEZIWorkspaceTemplate::kDefaultType; }

    // ---- Edits ----
    bool addWorkspaceTemplate(const VEZIWorkspaceTemplateRef& t);
    void removeWorkspaceTemplate(const VEZIWorkspaceTemplateRef& t);
    void workspaceTemplateDidChange(const VEZIWorkspaceTemplate* t);
    void workspaceTemplateDidChangeName(const VEZIWorkspaceTemplate* t, const QString& originalName);
    bool saveTemplate(VEZIWorkspaceTemplate& t);
    void saveChangedTemplates();
    void discardChanges() { _loadTemplates(); }

    // ---- Cache ----
    QVariantMap templateCache() const;
    bool validateTemplateCache(const QVariantMap& cache) const;
    bool writeTemplateCache();

    // ---- Menu ----
    void setWorkspaceTemplateMenu(QMenu* menu);
    QMenu* workspaceTemplateMenu() const { return _menu; }
    void menuNeedsUpdate(QMenu* menu);
    // What a chosen item applies.
    using ApplyHandler = std::function<void(const VEZIWorkspaceTemplateRef&)>;
    void setApplyHandler(ApplyHandler handler) { m_apply = std::move(handler); }
    void applyTemplate(const VEZIWorkspaceTemplateRef& t)
    {
        if (m_apply)
            m_apply(t);
    }
    void setAutosizesTemplates(bool on) { m_autosizes = on; }
    // Runs after saved changes (the open project documents forget their template state).
    void setTemplatesSavedHandler(std::function<void()> handler) { m_onSaved = std::move(handler); }
    bool autosizesTemplates() const { return m_autosizes; }

    // ---- Screen and first-launch dialog (replaceable for tests) ----
    // The first screen's frame size.
    static QSizeF firstScreenSize();
    static void setScreenSizeProvider(std::function<QSizeF()> provider);
    // Answers the chosen kind (2-4), or 0 for Cancel.
    using FirstLaunchRunner = std::function<int(VEZIWorkspaceTemplateManager&)>;
    static void setFirstLaunchRunner(FirstLaunchRunner runner);
    // Whether the document controller is making a new document (the first-launch question may come
    // again then); the application wires it.
    static void setCreatingNewDocumentProvider(std::function<bool()> provider);

    // Loading (at creation and on discardChanges).
    void _loadTemplates();

private:
    void moveStaleFactoryCopies();
    void loadFromCache(const QVariantMap& cache);
    void loadFromFolders();
    void addLoaded(const VEZIWorkspaceTemplateRef& t, int category, QSet<QString>& shortcuts);
    bool isListed(const VEZIWorkspaceTemplate* t) const;

    Folders m_folders;
    std::vector<VEZIWorkspaceTemplateRef> _categoryArrays[3];
    std::vector<VEZIWorkspaceTemplateRef> _templates;
    std::set<const VEZIWorkspaceTemplate*> _editedTemplates;
    QSet<QString> _templateNamesToBeRemoved;
    QPointer<QMenu> _menu;
    int _originalMenuCount = 0;
    int _alwaysShowFirstLaunchDialogOnStartupWithType = 0;
    enum class FirstLaunch { NotAsked, Asking, Answered, Cancelled };
    FirstLaunch _firstLaunch = FirstLaunch::NotAsked;
    VEZIWorkspaceTemplateRef _answeredDefault; // made after the dialog's OK in this run
    bool m_autosizes = true;
    ApplyHandler m_apply;
    std::function<void()> m_onSaved;
};

// The first-launch dialog: the layout kind (2-4, a kind only when a factory template of it fits
// the screen), the video standard, the disc format, the default language and whether to ask
// again on later first launches.
class VEZITemplateStartupController : public QDialog {
public:
    explicit VEZITemplateStartupController(VEZIWorkspaceTemplateManager& manager, QWidget* parent = nullptr);
    // 1 for OK, 0 for Cancel.
    int runModal();
    int selectedType() const;
    void setSelectedType(int type);
    void validateTypeMatrix();
    void ok();
    bool isTypeEnabled(int type) const;
    QComboBox* languagePopup() const { return _languagePopup; }
    // The shape of new menus, tracks and slideshows: 0 4:3, 1 16:9.
    // Disabled and showing 16:9 with HD DVD chosen, which is always 16:9.
    QButtonGroup* pictureShapeMatrix() const { return _pictureShapeMatrix; }

private:
    void showPictureShapeForFormat();
    int _dvdPictureShape = 0; // the shape chosen for a DVD, kept while HD DVD is chosen
    VEZIWorkspaceTemplateManager& m_manager;
    QButtonGroup* _typeMatrix = nullptr;
    QButtonGroup* _videoStandardMatrix = nullptr;
    QButtonGroup* _targetDiscFormatMatrix = nullptr;
    QButtonGroup* _pictureShapeMatrix = nullptr;
    QComboBox* _languagePopup = nullptr;
    QCheckBox* _alwaysShowFirstLaunchCheckbox = nullptr;
};
