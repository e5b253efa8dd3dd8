#include "Templates/VEZIWorkspaceTemplate.h"

#include "Preferences/VEZIPreferencesHelper.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/adapter/DVDPathInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Preferences/VEZIPreferencesHelper.h"
#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "VEZIProjectDocument.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {
const QString kCategoryKey = QStringLiteral("Category");
const QString kTypeKey = QStringLiteral("Type");
const QString kAutoLayoutKey = QStringLiteral("Auto Layout");
const QString kKeyEquivalentKey = QStringLiteral("Key Equivalent");
const QString kScreenSizeKey = QStringLiteral("ScreenSize");
const QString kBoundsKey = QStringLiteral("Bounds");
const QString kConfigurationsKey = QStringLiteral("Configurations");
const QString kNameKey = QStringLiteral("Name");
const QString kCategoryDictionaryKey = QStringLiteral("Category Dictionary");
const QString kCacheListKey = QStringLiteral("Cache List");
const QString kTimestampKey = QStringLiteral("Timestamp");
const QString kVersionKey = QStringLiteral("Version");
const QString kShowFirstLaunchDialogKey = QStringLiteral("showFirstLaunchDialog");

Platform::Bundle& kestrane()
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"));
}

QString templatesText(const QString& key)
{
    return kestrane().localizedString(key, QString(), QStringLiteral("Templates"));
}

std::function<QSizeF()>& screenSizeProvider()
{
    static std::function<QSizeF()> provider;
    return provider;
}

VEZIWorkspaceTemplateManager::FirstLaunchRunner& firstLaunchRunner()
{
    static VEZIWorkspaceTemplateManager::FirstLaunchRunner runner;
    return runner;
}

std::function<bool()>& creatingNewDocument()
{
    static std::function<bool()> provider;
    return provider;
}

std::unique_ptr<VEZIWorkspaceTemplateManager>& sharedManager()
{
    static std::unique_ptr<VEZIWorkspaceTemplateManager> manager;
    return manager;
}

std::optional<QVariantMap> readDictionary(const QString& path)
{
    const auto plist = Platform::readPropertyListFile(path);
    if (!plist || plist->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return plist->toMap();
}

QString fmt(double v)
{
    return QString::number(v, 'g', 10);
}

// The numbers of a "{a, b}" or "{{a, b}, {c, d}}" text, in order.
QList<double> numbersIn(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QList<double> values;
    for (auto it = number.globalMatch(text); it.hasNext();)
        values << it.next().captured().toDouble();
    return values;
}

bool sortByName(const VEZIWorkspaceTemplateRef& a, const VEZIWorkspaceTemplateRef& b)
{
    return VEZIWorkspaceTemplate::compareNames(a.get(), b.get()) < 0;
}
} // namespace

QString VEZIStringFromSize(const QSizeF& size)
{
    return QStringLiteral("{%1, %2}").arg(fmt(size.width()), fmt(size.height()));
}

QSizeF VEZISizeFromString(const QString& text)
{
    const QList<double> v = numbersIn(text);
    return v.size() >= 2 ? QSizeF(v[0], v[1]) : QSizeF(0, 0);
}

QString VEZIStringFromRect(const QRectF& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(fmt(rect.x()), fmt(rect.y()), fmt(rect.width()), fmt(rect.height()));
}

QRectF VEZIRectFromString(const QString& text)
{
    const QList<double> v = numbersIn(text);
    return v.size() >= 4 ? QRectF(v[0], v[1], v[2], v[3]) : QRectF();
}

int menuItemIndexForKeyEquivalent(const QString& keyEquivalent)
{
    if (keyEquivalent.isEmpty())
        return 0;
    return int(keyEquivalent.at(0).unicode()) - 0xF703;
}

// ---- VEZIWorkspaceTemplate ----

VEZIWorkspaceTemplate::VEZIWorkspaceTemplate(const QString& name)
    : _name(name.isNull() ? templatesText(QStringLiteral("UntitledName")) : name)
{
}

VEZIWorkspaceTemplateRef VEZIWorkspaceTemplate::fromFile(const QString& path)
{
    const auto dictionary = readDictionary(path);
    if (!dictionary)
        return nullptr;
    auto t = std::make_shared<VEZIWorkspaceTemplate>(QFileInfo(path).completeBaseName());
    t->_templateDictionary = *dictionary;
    t->readStateFromDictionary(*dictionary);
    t->m_fromFile = true;
    t->m_filePath = path;
    return t;
}

VEZIWorkspaceTemplateRef VEZIWorkspaceTemplate::fromCache(const QVariantMap& entry, int category)
{
    auto t = std::make_shared<VEZIWorkspaceTemplate>(entry.value(kNameKey).toString());
    t->readStateFromDictionary(entry);
    t->setCategory(category);
    t->m_fromCache = true;
    return t;
}

VEZIWorkspaceTemplateRef VEZIWorkspaceTemplate::copy() const
{
    auto t = std::make_shared<VEZIWorkspaceTemplate>(_name);
    t->_keyEquivalent = _keyEquivalent;
    t->_screenSize = _screenSize;
    t->_bounds = _bounds;
    t->m_category = m_category;
    t->m_type = m_type;
    t->m_autolayout = m_autolayout;
    t->m_fromFile = m_fromFile;
    t->m_fromCache = m_fromCache;
    t->m_manager = m_manager;
    t->_templateDictionary = _templateDictionary;
    if (!t->_templateDictionary && (m_fromFile || m_fromCache))
        t->_templateDictionary = const_cast<VEZIWorkspaceTemplate*>(this)->dictionary();
    return t;
}

VEZIWorkspaceTemplateManager& VEZIWorkspaceTemplate::manager() const
{
    return m_manager ? *m_manager : VEZIWorkspaceTemplateManager::sharedInstance();
}

QString VEZIWorkspaceTemplate::displayName() const
{
    if (category() == kFactoryCategory)
        return kestrane().localizedString(_name, _name, QStringLiteral("FactoryTemplateNames"));
    return _name;
}

void VEZIWorkspaceTemplate::loadDictionaryIfNeeded()
{
    if (_templateDictionary)
        return;
    if (m_fromFile || m_fromCache) {
        const QString path = m_filePath.isEmpty() ? manager().pathForTemplate(*this) : m_filePath;
        _templateDictionary = path.isEmpty() ? QVariantMap() : readDictionary(path).value_or(QVariantMap());
    }
    else
        _templateDictionary = QVariantMap();
}

QVariantMap VEZIWorkspaceTemplate::dictionary()
{
    loadDictionaryIfNeeded();
    writeStateToDictionary(*_templateDictionary);
    return *_templateDictionary;
}

void VEZIWorkspaceTemplate::setDictionary(const QVariantMap& dictionary)
{
    _templateDictionary = dictionary;
    readStateFromDictionary(dictionary);
    manager().workspaceTemplateDidChange(this);
}

void VEZIWorkspaceTemplate::updateScreenSize()
{
    _screenSize = VEZIWorkspaceTemplateManager::firstScreenSize();
}

void VEZIWorkspaceTemplate::setConfigurationArray(const QVariantList& array)
{
    loadDictionaryIfNeeded();
    updateScreenSize();
    _templateDictionary->insert(kConfigurationsKey, array);
    _bounds = boundsOfConfigurationArray(array);
    manager().workspaceTemplateDidChange(this);
}

QVariantList VEZIWorkspaceTemplate::configurationArray()
{
    loadDictionaryIfNeeded();
    return _templateDictionary->value(kConfigurationsKey).toList();
}

QRectF VEZIWorkspaceTemplate::boundsOfConfigurationArray(const QVariantList& array)
{
    QRectF bounds;
    for (qsizetype k = array.size() - 1; k >= 0; --k) {
        const QVariantMap dict = array[k].toMap();
        if (dict.contains(QStringLiteral("WindowFrame")))
            bounds = bounds.united(VEZIRectFromString(dict.value(QStringLiteral("WindowFrame")).toString()));
        bounds = bounds.united(boundsOfConfigurationArray(dict.value(QStringLiteral("Submodules")).toList()));
    }
    return bounds;
}

void VEZIWorkspaceTemplate::writeStateToDictionary(QVariantMap& d) const
{
    d.insert(kCategoryKey, m_category);
    d.insert(kTypeKey, m_type);
    d.insert(kAutoLayoutKey, m_autolayout);
    d.insert(kKeyEquivalentKey, _keyEquivalent);
    d.insert(kScreenSizeKey, VEZIStringFromSize(_screenSize));
    d.insert(kBoundsKey, VEZIStringFromRect(_bounds));
}

void VEZIWorkspaceTemplate::readStateFromDictionary(const QVariantMap& d)
{
    m_category = d.value(kCategoryKey, 0).toInt() & 3;
    m_type = d.value(kTypeKey, 0).toInt() & 7;
    m_autolayout = d.value(kAutoLayoutKey, false).toBool();
    _keyEquivalent = d.value(kKeyEquivalentKey).toString();
    _screenSize = d.contains(kScreenSizeKey) ? VEZISizeFromString(d.value(kScreenSizeKey).toString()) : QSizeF(0, 0);
    _bounds = d.contains(kBoundsKey) ? VEZIRectFromString(d.value(kBoundsKey).toString()) : QRectF();
}

QVariantMap VEZIWorkspaceTemplate::cache() const
{
    QVariantMap d;
    writeStateToDictionary(d);
    d.insert(kNameKey, _name);
    return d;
}

bool VEZIWorkspaceTemplate::writeToFile(const QString& path)
{
    return Platform::writePropertyListFile(dictionary(), path, Platform::PropertyListFormat::XML);
}

bool VEZIWorkspaceTemplate::isUsableName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

int VEZIWorkspaceTemplate::compareNames(const VEZIWorkspaceTemplate* a, const VEZIWorkspaceTemplate* b)
{
    if (!a || !b)
        return !a && !b ? 0 : (!a ? -1 : 1);
    return a->_name.compare(b->_name, Qt::CaseInsensitive);
}

int VEZIWorkspaceTemplate::compareDisplayNames(const VEZIWorkspaceTemplate* a, const VEZIWorkspaceTemplate* b)
{
    if (!a || !b)
        return !a && !b ? 0 : (!a ? -1 : 1);
    return a->displayName().compare(b->displayName(), Qt::CaseInsensitive);
}

// ---- VEZIWorkspaceTemplateManager ----

VEZIWorkspaceTemplateManager::VEZIWorkspaceTemplateManager(Folders folders) : m_folders(std::move(folders))
{
    _alwaysShowFirstLaunchDialogOnStartupWithType =
        int(Platform::UserDefaults::standard().integerForKey(kShowFirstLaunchDialogKey));
    TSSetLogDetailLevelFromDefault(className(), QStringLiteral("VEZIWorkspaceTemplateManagerDebugLevel"));
    _loadTemplates();
}

VEZIWorkspaceTemplateManager& VEZIWorkspaceTemplateManager::sharedInstance()
{
    if (!sharedManager())
        sharedManager() = std::make_unique<VEZIWorkspaceTemplateManager>();
    return *sharedManager();
}

void VEZIWorkspaceTemplateManager::setSharedInstance(std::unique_ptr<VEZIWorkspaceTemplateManager> manager)
{
    sharedManager() = std::move(manager);
}

QString VEZIWorkspaceTemplateManager::text(const QString& key) const
{
    return templatesText(key);
}

QString VEZIWorkspaceTemplateManager::userTemplatesDirectory() const
{
    if (!m_folders.user.isEmpty()) {
        QDir().mkpath(m_folders.user);
        return m_folders.user;
    }
    return DVDPathInterface::userApplicationSupportPath(DVDPathInterface::kConfigurations);
}

QString VEZIWorkspaceTemplateManager::sharedTemplatesDirectory() const
{
    if (!m_folders.shared.isEmpty())
        return m_folders.shared;
    const QString base = DVDPathInterface::localApplicationSupportPath(DVDPathInterface::kBase);
    return base.isEmpty() ? QString() : DVDPathInterface::localApplicationSupportPath(DVDPathInterface::kConfigurations);
}

QString VEZIWorkspaceTemplateManager::factoryTemplatesDirectory() const
{
    if (!m_folders.factory.isEmpty())
        return m_folders.factory;
    return kestrane().resourcePath() + QStringLiteral("/Configurations");
}

QStringList VEZIWorkspaceTemplateManager::searchPaths() const
{
    return {userTemplatesDirectory(), sharedTemplatesDirectory(), factoryTemplatesDirectory()};
}

QString VEZIWorkspaceTemplateManager::dateOfLastTemplateChangesKey()
{
    return QStringLiteral("NorvDateOfLastTemplateChanges");
}

QStringList VEZIWorkspaceTemplateManager::categoryNames()
{
    return {QStringLiteral("User"), QStringLiteral("Shared"), QStringLiteral("Factory")};
}

QString VEZIWorkspaceTemplateManager::directoryForCategory(int category) const
{
    if (category < 0 || category >= 3) {
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "category >= 0 && category < [[self searchPaths] count]");
        return QString();
    }
    return searchPaths().at(category);
}

QString VEZIWorkspaceTemplateManager::nameForCategory(int category)
{
    return category >= 0 && category < 3 ? categoryNames().at(category) : QString();
}

QString VEZIWorkspaceTemplateManager::defaultTemplatePath() const
{
    return userTemplatesDirectory() + u'/' + text(QStringLiteral("DefaultName")) + u'.' + VEZITemplateExtension;
}

QString VEZIWorkspaceTemplateManager::templateCachePath() const
{
    return userTemplatesDirectory() + u'/' + text(QStringLiteral("TemplateCacheNameKey"));
}

QString VEZIWorkspaceTemplateManager::pathForTemplate(const VEZIWorkspaceTemplate& t) const
{
    // A name never leads out of its folder (names come from the cache file and from typing).
    if (!VEZIWorkspaceTemplate::isUsableName(t.name()))
        return QString();
    return directoryForCategory(t.category()) + u'/' + t.name() + u'.' + VEZITemplateExtension;
}

QStringList VEZIWorkspaceTemplateManager::factoryTemplateNames()
{
    return {QStringLiteral("1 - Basic"), QStringLiteral("2 - Extended"), QStringLiteral("3 - Advanced"),
            QStringLiteral("4 - Advanced Large Display")};
}

// ---- Loading ----

void VEZIWorkspaceTemplateManager::moveStaleFactoryCopies()
{
    const QString user = userTemplatesDirectory();
    for (const QString& name : factoryTemplateNames()) {
        const QString file = user + u'/' + name + u'.' + VEZITemplateExtension;
        if (!QFileInfo(file).isFile())
            continue;
        const QString target = QAVAdditions::uniquePath(user + u'/' + name);
        if (!QFile::rename(file, target))
            TSLog(className(), 1, QStringLiteral("could not move %@ aside"), file);
    }
}

void VEZIWorkspaceTemplateManager::_loadTemplates()
{
    moveStaleFactoryCopies();
    _templateNamesToBeRemoved.clear();
    _editedTemplates.clear();
    for (auto& list : _categoryArrays)
        list.clear();
    _templates.clear();
    const QVariantMap cache = templateCache();
    if (validateTemplateCache(cache))
        loadFromCache(cache);
    else
        loadFromFolders();
}

void VEZIWorkspaceTemplateManager::addLoaded(const VEZIWorkspaceTemplateRef& t, int category, QSet<QString>& shortcuts)
{
    t->setCategory(category);
    t->setManager(this);
    if (!t->keyEquivalent().isEmpty()) {
        if (shortcuts.contains(t->keyEquivalent()))
            t->setKeyEquivalent(QString());
        else
            shortcuts.insert(t->keyEquivalent());
    }
    _categoryArrays[category].push_back(t);
    _templates.push_back(t);
}

void VEZIWorkspaceTemplateManager::loadFromCache(const QVariantMap& cache)
{
    QSet<QString> shortcuts;
    const QVariantMap categories = cache.value(kCategoryDictionaryKey).toMap();
    for (int category = 0; category < 3; ++category) {
        // A category without its list stays empty: the cache says it had no templates.
        const QVariantList list = categories.value(nameForCategory(category)).toMap().value(kCacheListKey).toList();
        for (const QVariant& entry : list)
            if (VEZIWorkspaceTemplate::isUsableName(entry.toMap().value(kNameKey).toString()))
                addLoaded(VEZIWorkspaceTemplate::fromCache(entry.toMap(), category), category, shortcuts);
    }
}

void VEZIWorkspaceTemplateManager::loadFromFolders()
{
    QSet<QString> shortcuts;
    const QString defaultName = text(QStringLiteral("DefaultName"));
    for (int category = 0; category < 3; ++category) {
        const QString folder = directoryForCategory(category);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QStringList files;
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (QFileInfo(path).suffix() == VEZITemplateExtension)
                files << path;
        }
        files.sort();
        for (const QString& path : files) {
            QString relative = QDir(folder).relativeFilePath(path);
            relative.chop(VEZITemplateExtension.size() + 1);
            if (relative.normalized(QString::NormalizationForm_C) == defaultName)
                continue;
            if (auto t = VEZIWorkspaceTemplate::fromFile(path))
                addLoaded(t, category, shortcuts);
        }
    }
}

bool VEZIWorkspaceTemplateManager::isListed(const VEZIWorkspaceTemplate* t) const
{
    return std::any_of(_templates.begin(), _templates.end(), [t](const auto& x) { return x.get() == t; });
}

// ---- List ----

std::vector<VEZIWorkspaceTemplateRef> VEZIWorkspaceTemplateManager::templatesInCategory(int category) const
{
    if (category < 0 || category >= 3)
        return {};
    auto list = _categoryArrays[category];
    std::stable_sort(list.begin(), list.end(), sortByName);
    return list;
}

std::vector<VEZIWorkspaceTemplateRef> VEZIWorkspaceTemplateManager::workspaceTemplates() const
{
    std::vector<VEZIWorkspaceTemplateRef> all;
    for (int category = 0; category < 3; ++category)
        for (const auto& t : templatesInCategory(category))
            all.push_back(t);
    return all;
}

VEZIWorkspaceTemplateRef VEZIWorkspaceTemplateManager::workspaceTemplateWithName(const QString& name) const
{
    for (const auto& t : workspaceTemplates())
        if (t->name() == name || t->displayName() == name)
            return t;
    return nullptr;
}

QString VEZIWorkspaceTemplateManager::uniqueTemplateName(const QString& name) const
{
    if (!workspaceTemplateWithName(name))
        return name;
    for (int n = 1;; ++n) {
        const QString candidate = QAVAdditions::stringByInsertingCountAfterName(name, n);
        if (candidate.isEmpty() || !workspaceTemplateWithName(candidate))
            return candidate;
    }
}

bool VEZIWorkspaceTemplateManager::templateFits(const VEZIWorkspaceTemplate& t, const QSizeF& size)
{
    return t.bounds().width() <= size.width() && t.bounds().height() <= size.height();
}

std::vector<VEZIWorkspaceTemplateRef> VEZIWorkspaceTemplateManager::_factoryTemplatesForScreenSize(const QSizeF& size,
                                                                                                   int type) const
{
    std::vector<VEZIWorkspaceTemplateRef> result;
    for (const auto& t : _categoryArrays[VEZIWorkspaceTemplate::kFactoryCategory])
        if (templateFits(*t, size) && (type == 0 || t->type() == type || t->type() == 0))
            result.push_back(t);
    return result;
}

bool VEZIWorkspaceTemplateManager::hasFactoryTemplatesOfType(int type) const
{
    const QSizeF screen = firstScreenSize();
    for (const auto& t : _categoryArrays[VEZIWorkspaceTemplate::kFactoryCategory])
        if (t->type() == type && templateFits(*t, screen))
            return true;
    return false;
}

// ---- Default template ----

VEZIWorkspaceTemplateRef VEZIWorkspaceTemplateManager::defaultWorkspaceTemplateCreateIfNeeded(bool create)
{
    // A call made while the dialog is open (a timer, a menu, an activation served by its event loop)
    // or after its Cancel gets none and asks nothing.
    if (_firstLaunch == FirstLaunch::Asking || _firstLaunch == FirstLaunch::Cancelled)
        return nullptr;
    const QString path = defaultTemplatePath();
    bool missing = !QFileInfo::exists(path);
    if (_firstLaunch == FirstLaunch::NotAsked && creatingNewDocument() && creatingNewDocument()() &&
        _alwaysShowFirstLaunchDialogOnStartupWithType != 0)
        missing = true;
    _alwaysShowFirstLaunchDialogOnStartupWithType = 0;
    if (missing) {
        // Answered in this run: the template it made (its file not written, or gone since), never the
        // question again.
        if (_firstLaunch == FirstLaunch::Answered)
            return _answeredDefault;
        return create ? newDefaultWorkspaceTemplate() : nullptr;
    }
    if (QFileInfo(path).isDir())
        return nullptr;
    auto t = VEZIWorkspaceTemplate::fromFile(path);
    if (t) {
        t->setManager(this);
        t->setCategory(VEZIWorkspaceTemplate::kUserCategory);
        t->setType(VEZIWorkspaceTemplate::kDefaultType);
        // A stored answer counts as one given in this run: the file going later brings no question.
        if (_firstLaunch == FirstLaunch::NotAsked)
            _firstLaunch = FirstLaunch::Answered;
        _answeredDefault = t;
    } else if (_firstLaunch == FirstLaunch::Answered) {
        return _answeredDefault;
    }
    return t;
}

VEZIWorkspaceTemplateRef VEZIWorkspaceTemplateManager::newDefaultWorkspaceTemplate()
{
    if (_firstLaunch != FirstLaunch::NotAsked)
        return _firstLaunch == FirstLaunch::Answered ? _answeredDefault : nullptr;
    _firstLaunch = FirstLaunch::Asking;
    int type = 0;
    if (firstLaunchRunner()) {
        type = firstLaunchRunner()(*this);
    } else {
        VEZITemplateStartupController dialog(*this);
        if (dialog.runModal() == 1)
            type = dialog.selectedType();
    }
    if (type == 0) {
        // Cancel quits: there is no layout to show a project in. exit() rather than quit(), which a
        // window refusing to close would turn down; queued, since before the main event loop runs
        // exit() does nothing, and from a nested loop (a menu's, a dialog's) it ends them all.
        _firstLaunch = FirstLaunch::Cancelled;
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return nullptr;
    }
    _firstLaunch = FirstLaunch::Answered;
    _answeredDefault = makeDefaultTemplateOfType(type, firstScreenSize());
    return _answeredDefault;
}

VEZIWorkspaceTemplateRef VEZIWorkspaceTemplateManager::makeDefaultTemplateOfType(int type, const QSizeF& screenSize)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QSizeF size = type == VEZIWorkspaceTemplate::kBasicType ? QSizeF(inf, inf) : screenSize;
    const auto candidates = _factoryTemplatesForScreenSize(size, type);
    if (candidates.empty())
        return nullptr;
    VEZIWorkspaceTemplateRef chosen;
    QSizeF chosenSize(0, 0);
    for (const auto& t : candidates)
        if (t->bounds().width() >= chosenSize.width() || t->bounds().height() >= chosenSize.height()) {
            chosen = t;
            chosenSize = t->bounds().size();
        }
    const auto dictionary = readDictionary(pathForTemplate(*chosen));
    if (!dictionary)
        return nullptr;
    auto made = std::make_shared<VEZIWorkspaceTemplate>(text(QStringLiteral("DefaultName")));
    made->setManager(this);
    made->setDictionary(*dictionary);
    made->setCategory(VEZIWorkspaceTemplate::kUserCategory);
    made->setType(VEZIWorkspaceTemplate::kDefaultType);
    made->setKeyEquivalent(QString());
    if (!made->writeToFile(defaultTemplatePath()))
        TSLog(className(), 0, QStringLiteral("could not write the default template %@"), defaultTemplatePath());
    return made;
}

// ---- Edits ----

bool VEZIWorkspaceTemplateManager::addWorkspaceTemplate(const VEZIWorkspaceTemplateRef& t)
{
    if (!t || workspaceTemplateWithName(t->name()) || workspaceTemplateWithName(t->displayName()))
        return false;
    t->setManager(this);
    const int category = std::clamp(t->category(), 0, 2);
    _categoryArrays[category].push_back(t);
    _templates.push_back(t);
    _templateNamesToBeRemoved.remove(t->name());
    _editedTemplates.insert(t.get());
    return true;
}

void VEZIWorkspaceTemplateManager::removeWorkspaceTemplate(const VEZIWorkspaceTemplateRef& t)
{
    if (!t || !t->canBeDeleted() || !isListed(t.get()))
        return;
    _templateNamesToBeRemoved.insert(t->name());
    auto drop = [&](std::vector<VEZIWorkspaceTemplateRef>& list) {
        list.erase(std::remove(list.begin(), list.end(), t), list.end());
    };
    for (auto& list : _categoryArrays)
        drop(list);
    drop(_templates);
    _editedTemplates.erase(t.get());
}

void VEZIWorkspaceTemplateManager::workspaceTemplateDidChange(const VEZIWorkspaceTemplate* t)
{
    if (isListed(t))
        _editedTemplates.insert(t);
}

void VEZIWorkspaceTemplateManager::workspaceTemplateDidChangeName(const VEZIWorkspaceTemplate* t, const QString& originalName)
{
    if (!isListed(t))
        return;
    _editedTemplates.insert(t);
    _templateNamesToBeRemoved.insert(originalName);
}

bool VEZIWorkspaceTemplateManager::saveTemplate(VEZIWorkspaceTemplate& t)
{
    if (t.category() != VEZIWorkspaceTemplate::kUserCategory || !VEZIWorkspaceTemplate::isUsableName(t.name()))
        return false;
    t.updateScreenSize();
    return t.writeToFile(userTemplatesDirectory() + u'/' + t.name() + u'.' + VEZITemplateExtension);
}

void VEZIWorkspaceTemplateManager::saveChangedTemplates()
{
    bool changed = false;
    QSet<QString> stillScheduled;
    for (const QString& name : std::as_const(_templateNamesToBeRemoved)) {
        if (!VEZIWorkspaceTemplate::isUsableName(name))
            continue;
        const QString file = userTemplatesDirectory() + u'/' + name + u'.' + VEZITemplateExtension;
        if (!QFileInfo::exists(file))
            continue;
        if (QFile::remove(file))
            changed = true;
        else
            stillScheduled.insert(name);
    }
    for (const auto& t : _templates)
        if (_editedTemplates.count(t.get()) && !_templateNamesToBeRemoved.contains(t->name()) && saveTemplate(*t))
            changed = true;
    _templateNamesToBeRemoved = stillScheduled;
    _editedTemplates.clear();
    writeTemplateCache();
    if (changed) {
        Platform::UserDefaults::standard().setString(VEZIProjectDocument::referenceDateSecondsText(QDateTime::currentDateTimeUtc()),
                                                     VEZIWorkspaceTemplateManager::dateOfLastTemplateChangesKey());
        if (m_onSaved)
            m_onSaved();
    }
}

// ---- Cache ----

QVariantMap VEZIWorkspaceTemplateManager::templateCache() const
{
    return readDictionary(templateCachePath()).value_or(QVariantMap());
}

bool VEZIWorkspaceTemplateManager::validateTemplateCache(const QVariantMap& cache) const
{
    if (cache.isEmpty() || !cache.contains(kTimestampKey))
        return false;
    const QDateTime stamp = cache.value(kTimestampKey).toDateTime();
    for (int category = 2; category >= 0; --category) {
        const auto modified = QAVAdditions::lastModifiedDateAtPath(directoryForCategory(category));
        if (modified && stamp.isValid() && *modified > stamp)
            return false;
    }
    return true;
}

bool VEZIWorkspaceTemplateManager::writeTemplateCache()
{
    QVariantMap categories;
    for (int category = 0; category < 3; ++category) {
        QVariantList list;
        for (const auto& t : _categoryArrays[category])
            list << t->cache();
        categories.insert(nameForCategory(category),
                          QVariantMap{{kNameKey, nameForCategory(category)}, {kCacheListKey, list}});
    }
    // The cache lives in the user folder, so writing it dates that folder, and a folder dated after the cache's
    // stamp makes the next load read the folders instead. Both are whole seconds: a write that ends in a later
    // second than it began is stamped again with the time it ended.
    const QString userFolder = userTemplatesDirectory();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        for (auto it = categories.begin(); it != categories.end(); ++it) {
            QVariantMap category = it.value().toMap();
            category.insert(kTimestampKey, now);
            it.value() = category;
        }
        const QVariantMap cache{{kCategoryDictionaryKey, categories}, {kVersionKey, 1.0}, {kTimestampKey, now}};
        // Written whole through a temporary file: a cut-off cache would hide every template.
        if (!Platform::writePropertyListFile(cache, templateCachePath(), Platform::PropertyListFormat::XML))
            return false;
        const auto dated = QAVAdditions::lastModifiedDateAtPath(userFolder);
        if (!dated || *dated <= now)
            break;
    }
    return true;
}

// ---- Menu ----

void VEZIWorkspaceTemplateManager::setWorkspaceTemplateMenu(QMenu* menu)
{
    _menu = menu;
    if (!menu)
        return;
    _originalMenuCount = int(menu->actions().size());
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { menuNeedsUpdate(menu); });
}

void VEZIWorkspaceTemplateManager::menuNeedsUpdate(QMenu* menu)
{
    if (!menu)
        return;
    QList<QAction*> actions = menu->actions();
    for (qsizetype k = actions.size() - 1; k >= _originalMenuCount; --k) {
        menu->removeAction(actions[k]);
        delete actions[k];
    }
    const QSizeF screen = firstScreenSize();
    bool added = false;
    auto addItems = [&](const std::vector<VEZIWorkspaceTemplateRef>& list) {
        for (const auto& t : list) {
            QAction* item = menu->addAction(t->displayName());
            if (!t->keyEquivalent().isEmpty()) {
                const int n = menuItemIndexForKeyEquivalent(t->keyEquivalent());
                if (n >= 1 && n <= 35)
                    item->setShortcut(QKeySequence(Qt::Key(Qt::Key_F1 + n - 1)));
            }
            item->setEnabled(!t->isAutolayout() || templateFits(*t, screen));
            QObject::connect(item, &QAction::triggered, menu, [this, t] { applyTemplate(t); });
            added = true;
        }
    };
    addItems(templatesInCategory(VEZIWorkspaceTemplate::kUserCategory));
    if (menu->actions().size() > _originalMenuCount)
        menu->addSeparator();
    addItems(templatesInCategory(VEZIWorkspaceTemplate::kSharedCategory));
    addItems(templatesInCategory(VEZIWorkspaceTemplate::kFactoryCategory));
    if (!added)
        menu->addAction(text(QStringLiteral("<No Configurations Available>Key")))->setEnabled(false);
}

// ---- Screen and first launch ----

QSizeF VEZIWorkspaceTemplateManager::firstScreenSize()
{
    if (screenSizeProvider())
        return screenSizeProvider()();
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? QSizeF(0, 0) : QSizeF(screens.first()->geometry().size());
}

void VEZIWorkspaceTemplateManager::setScreenSizeProvider(std::function<QSizeF()> provider)
{
    screenSizeProvider() = std::move(provider);
}

void VEZIWorkspaceTemplateManager::setFirstLaunchRunner(FirstLaunchRunner runner)
{
    firstLaunchRunner() = std::move(runner);
}

void VEZIWorkspaceTemplateManager::setCreatingNewDocumentProvider(std::function<bool()> provider)
{
    creatingNewDocument() = std::move(provider);
}

// ---- First-launch dialog ----

VEZITemplateStartupController::VEZITemplateStartupController(VEZIWorkspaceTemplateManager& manager, QWidget* parent)
    : QDialog(parent), m_manager(manager)
{
    setWindowTitle(manager.text(QStringLiteral("FirstStartTitle")));
    setObjectName(QStringLiteral("FirstStartDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(manager.text(QStringLiteral("FirstStartMessage"))));

    auto group = [&](const QString& title, QButtonGroup*& buttons, const QList<std::pair<QString, int>>& cells) {
        auto* box = new QGroupBox(title, this);
        auto* boxLayout = new QVBoxLayout(box);
        buttons = new QButtonGroup(box);
        for (const auto& [label, tag] : cells) {
            auto* radio = new QRadioButton(label, box);
            buttons->addButton(radio, tag);
            boxLayout->addWidget(radio);
        }
        layout->addWidget(box);
    };
    group(manager.text(QStringLiteral("LayoutLabel")), _typeMatrix,
          {{manager.text(QStringLiteral("BasicLayout")), 2},
           {manager.text(QStringLiteral("ExtendedLayout")), 3},
           {manager.text(QStringLiteral("AdvancedLayout")), 4}});
    group(manager.text(QStringLiteral("VideoStandardLabel")), _videoStandardMatrix, {{"NTSC", 0}, {"PAL", 1}});
    group(manager.text(QStringLiteral("DiscFormatLabel")), _targetDiscFormatMatrix, {{"DVD", 0}, {"HD DVD", 1}});
    group(manager.text(QStringLiteral("PictureShapeLabel")), _pictureShapeMatrix,
          {{manager.text(QStringLiteral("PictureShape4x3")), 0}, {manager.text(QStringLiteral("PictureShape16x9")), 1}});
    _languagePopup = new QComboBox(this);
    VEZIPreferencesHelper::populateLanguageMenuForPopup(_languagePopup);
    layout->addWidget(_languagePopup);
    _alwaysShowFirstLaunchCheckbox = new QCheckBox(manager.text(QStringLiteral("AlwaysShowLabel")), this);
    layout->addWidget(_alwaysShowFirstLaunchCheckbox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    VEZIUserPreferences prefs;
    _videoStandardMatrix->button(prefs.isNTSC() ? 0 : 1)->setChecked(true);
    const int always = manager.alwaysShowFirstLaunchDialogOnStartupWithType();
    _alwaysShowFirstLaunchCheckbox->setChecked(always != 0);
    setSelectedType(always >= 2 && always <= 4 ? always : 2);
    const int index = _languagePopup->findData(prefs.getProjectDefaultLanguageCode());
    if (index >= 0)
        _languagePopup->setCurrentIndex(index);
    _targetDiscFormatMatrix->button(prefs.getDefaultDVDStandardVersion() == 1 ? 0 : 1)->setChecked(true);
    _pictureShapeMatrix->button(prefs.getDefaultDisplayModeForStandardVersion(1) != 0 ? 1 : 0)->setChecked(true);
    // An HD DVD is always 16:9: with it chosen the shape shows 16:9 and cannot be changed; the DVD's
    // choice comes back with DVD.
    _dvdPictureShape = _pictureShapeMatrix->checkedId();
    connect(_pictureShapeMatrix, &QButtonGroup::idClicked, this, [this](int id) { _dvdPictureShape = id; });
    connect(_targetDiscFormatMatrix, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            showPictureShapeForFormat();
    });
    showPictureShapeForFormat();
    validateTypeMatrix();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, [this] { validateTypeMatrix(); });
}

void VEZITemplateStartupController::showPictureShapeForFormat()
{
    const bool hd = _targetDiscFormatMatrix->checkedId() == 1;
    if (QAbstractButton* cell = _pictureShapeMatrix->button(hd ? 1 : _dvdPictureShape))
        cell->setChecked(true);
    for (QAbstractButton* cell : _pictureShapeMatrix->buttons())
        cell->setEnabled(!hd);
}

bool VEZITemplateStartupController::isTypeEnabled(int type) const
{
    return type == 2 || m_manager.hasFactoryTemplatesOfType(type);
}

void VEZITemplateStartupController::validateTypeMatrix()
{
    for (QAbstractButton* cell : _typeMatrix->buttons()) {
        const bool enabled = isTypeEnabled(_typeMatrix->id(cell));
        cell->setEnabled(enabled);
        cell->setToolTip(enabled ? QString() : m_manager.text(QStringLiteral("NotAvailableTooltip")));
    }
    if (QAbstractButton* selected = _typeMatrix->checkedButton(); !selected || !selected->isEnabled())
        setSelectedType(2);
}

int VEZITemplateStartupController::selectedType() const
{
    return _typeMatrix->checkedId() < 0 ? 2 : _typeMatrix->checkedId();
}

void VEZITemplateStartupController::setSelectedType(int type)
{
    if (QAbstractButton* cell = _typeMatrix->button(type))
        cell->setChecked(true);
}

void VEZITemplateStartupController::ok()
{
    VEZIUserPreferences prefs;
    prefs.setNTSC(_videoStandardMatrix->checkedId() == 0);
    prefs.setDefaultDVDStandardVersion(_targetDiscFormatMatrix->checkedId() == 1 ? 2 : 1);
    // New menus, tracks and slideshows of a DVD are 16:9 letterbox or 4:3; an HD DVD's are 16:9 in
    // any case. Movies keep their own shape (the encoding preferences).
    const int32_t mode = _dvdPictureShape == 1 ? 2 : 0;
    if (mode != prefs.getDefaultDisplayModeForStandardVersion(1))
        prefs.setDefaultDisplayMode(mode, 1);
    const uint32_t code = _languagePopup->currentData().toUInt();
    if (code != prefs.getProjectDefaultLanguageCode())
        prefs.setProjectDefaultLanguageCode(code);
    Platform::UserDefaults::standard().setInteger(_alwaysShowFirstLaunchCheckbox->isChecked() ? selectedType() : 0,
                                                  QStringLiteral("showFirstLaunchDialog"));
    done(1);
}

int VEZITemplateStartupController::runModal()
{
    validateTypeMatrix();
    setWindowModality(Qt::ApplicationModal);
    const int result = exec();
    close();
    return result == 1 ? 1 : 0;
}
