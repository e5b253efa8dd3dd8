#include "CoreUtils/QAVThemes/QAVThemeManager.h"

#include "CoreUtils/PMR/PMRMeasurement.h"
#include "CoreUtils/QAVThemes/QAVBundlePaths.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDPathInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/FileAccess.h"

#include <QDir>
#include <QDebug>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kQAVThemeManagerThemeExtension = QStringLiteral("qavtemplate");
const QString kQAVThemeManagerStyleExtension = QStringLiteral("qavstyle");
const QString kDefaultButtonStyleEntry = QStringLiteral("DefaultButtonStyle.qavstyle");
const QString kStockPrefix = QStringLiteral("STOCK/");
const QString kUserPrefix = QStringLiteral("USER/");
const QString kProjectPrefix = QStringLiteral("PROJECT/");

QString tarnelText(const QString& key, const QString& table)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel")).localizedString(key, QString(), table);
}

bool isKnownKind(int32_t type)
{
    return type >= kQAVStyleTheme && type <= kQAVStyleLayout;
}

size_t indexOfKind(int32_t type)
{
    return size_t(type - kQAVStyleTheme);
}

QString stockFolder(int32_t kind)
{
    if (DVDPathInterface::userDefinedStockElementsPathExistsForType(kind))
        return DVDPathInterface::userDefinedStockElementsPathForType(kind);
    const QString installed = DVDPathInterface::installedStockElementsPathForType(kind);
    return installed.isEmpty() ? DVDPathInterface::applicationResourcePath(kind) : installed;
}

QString userFolder(int32_t kind)
{
    if (DVDPathInterface::userDefinedCustomElementsPathExistsForType(kind))
        return DVDPathInterface::userDefinedCustomElementsPathForType(kind);
    return DVDPathInterface::userApplicationSupportPath(kind);
}

QString projectFolderInBundle(int32_t kind)
{
    return QStringLiteral("Contents/Resources/") + DVDPathInterface::subPathOfType(kind);
}

QString projectFolder(const QString& projectPath, int32_t kind)
{
    return projectPath + QLatin1Char('/') + projectFolderInBundle(kind);
}

// The project's folder of one kind, made inside its bundle when missing: a link on the way (a
// bundle that leads elsewhere) gives no folder, so that nothing is made or read where it leads.
QString madeProjectFolder(const QString& projectPath, int32_t kind)
{
    QString why;
    // A project not written yet has no bundle: its folder is made as the project's own.
    if (!QFileInfo::exists(projectPath))
        QDir().mkpath(projectPath);
    if (!Platform::makeFolderInsideFolder(projectPath, projectFolderInBundle(kind), &why)) {
        qWarning().noquote() << "The project's element folder is not used:" << why;
        return QString();
    }
    return projectFolder(projectPath, kind);
}

class DialogManagerUI : public QAVThemeManagerUI {
public:
    void startProgressDialogNoCancelButton() override { DVDDialogManagerInterface::sendStartProgressDialogNoCancelButton(); }
    void setProgressToBarberPole() override { DVDDialogManagerInterface::sendSetProgressToBarberPole(); }
    void setProgressText1(const QString& text) override { DVDDialogManagerInterface::sendSetProgressText1(text); }
    void setProgressText2(const QString& text) override { DVDDialogManagerInterface::sendSetProgressText2(text); }
    void stopProgressDialog() override { DVDDialogManagerInterface::sendStopProgressDialog(); }
    void showErrorDialog(const QString& message) override { DVDDialogManagerInterface::sendShowErrorDialog(message); }
};

} // namespace

std::shared_ptr<QAVThemeManagerUI> QAVThemeManagerUI::dialogManagerUI()
{
    return std::make_shared<DialogManagerUI>();
}

QAVThemeManager::QAVThemeManager(std::shared_ptr<QAVThemeManagerUI> ui) : mUI(std::move(ui))
{
    PMRMeasurement meter(QStringLiteral("Templates"));
    _loadFromDirectoriesWithProgress(false);
    meter.log(QStringLiteral("Manager Initialization"));
}

QAVThemeManager& QAVThemeManager::getSharedThemeManager()
{
    static QAVThemeManager manager;
    return manager;
}

// ---- loading ----

void QAVThemeManager::_loadFromDirectoriesWithProgress(bool progress)
{
    if (progress) {
        mUI->startProgressDialogNoCancelButton();
        mUI->setProgressToBarberPole();
        mUI->setProgressText1(tarnelText(QStringLiteral("ReloadingPaletteElementsKey"), QStringLiteral("ObjectName")));
    }
    QString hint;
    using Path = DVDPathInterface;
    _loadFolder(stockFolder(Path::kTemplates), kQAVThemeManagerThemeExtension, kStockPrefix, kQAVThemeLocationStock, &hint, progress, false);
    _loadFolder(stockFolder(Path::kStyles), kQAVThemeManagerStyleExtension, kStockPrefix, kQAVThemeLocationStock, &hint, progress, true);

    if (!m_DefaultButtonStyleNTSC && !m_DefaultButtonStylePAL) {
        // The stock default ships with the program and the library's resources.
        for (const QString& folder : {Path::applicationResourcePath(Path::kStyles), Path::frameworkResourcePath(Path::kStyles)}) {
            const QString path = folder + QLatin1Char('/') + kDefaultButtonStyleEntry;
            if (folder.isEmpty() || !QFileInfo(path).isDir())
                continue;
            const QAVThemePtr element = QAVTheme::createQAVThemeFromFile(path, kStockPrefix + kDefaultButtonStyleEntry,
                                                                          kQAVThemeLocationStock, &hint);
            if (!element)
                continue;
            if (!element->isTheme())
                _considerDefaultButtonStyle(element);
            _addLoadedThemeStyle(element);
            break;
        }
    }

    _loadFolder(Path::localApplicationSupportPath(Path::kTemplates), kQAVThemeManagerThemeExtension, kUserPrefix,
                kQAVThemeLocationShared, &hint, progress, false);
    _loadFolder(Path::localApplicationSupportPath(Path::kStyles), kQAVThemeManagerStyleExtension, kUserPrefix,
                kQAVThemeLocationShared, &hint, progress, false);
    _loadFolder(userFolder(Path::kTemplates), kQAVThemeManagerThemeExtension, kUserPrefix, kQAVThemeLocationShared, &hint, progress,
                false);
    _loadFolder(userFolder(Path::kStyles), kQAVThemeManagerStyleExtension, kUserPrefix, kQAVThemeLocationShared, &hint, progress,
                false);
    if (progress)
        mUI->stopProgressDialog();
}

void QAVThemeManager::_loadFolder(const QString& folder, const QString& extension, const QString& prefix,
                                  int32_t location, QString* hint, bool progress, bool defaultsFolder)
{
    if (folder.isEmpty())
        return;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QString suffix = QFileInfo(entry).suffix();
        if (suffix != extension && suffix != extension.toUpper())
            continue;
        if (progress) {
            mUI->setProgressText1(tarnelText(QStringLiteral("LoadingKey"), QStringLiteral("ObjectName")));
            mUI->setProgressText2(entry);
        }
        const QAVThemePtr element =
            QAVTheme::createQAVThemeFromFile(folder + QLatin1Char('/') + entry, prefix + entry, location, hint);
        if (!element)
            continue;
        if (defaultsFolder && entry == kDefaultButtonStyleEntry)
            _considerDefaultButtonStyle(element);
        _addLoadedThemeStyle(element);
    }
}

void QAVThemeManager::_considerDefaultButtonStyle(const QAVThemePtr& element)
{
    if (element->getStyleType() != kQAVStyleButton)
        return;
    if (!m_DefaultButtonStyleNTSC && element->hasNTSCContent())
        m_DefaultButtonStyleNTSC = element;
    if (!m_DefaultButtonStylePAL && element->hasPALContent())
        m_DefaultButtonStylePAL = element;
}

void QAVThemeManager::sortByName(ThemeList& list)
{
    std::stable_sort(list.begin(), list.end(), [](const QAVThemePtr& a, const QAVThemePtr& b) {
        return a->getUserName().compare(b->getUserName(), Qt::CaseInsensitive) < 0;
    });
}

bool QAVThemeManager::_isTheme(const QAVThemePtr& element, bool hdProject)
{
    const QString& standard = element->getDVDStandardCompatibilityString();
    return standard.isNull() || standard == QLatin1String("DVDStandard_SD_or_HD") ||
           (hdProject && standard == QLatin1String("DVDStandard_HD_only")) ||
           (!hdProject && standard == QLatin1String("DVDStandard_SD_only"));
}

bool QAVThemeManager::_isCompatibleTheme(const QAVThemePtr& element, bool ntsc, bool checkDVDStandard) const
{
    if (!element)
        return false;
    const bool content = ntsc ? element->hasNTSCContent() : element->hasPALContent();
    return content && (!checkDVDStandard || _isTheme(element, m_IsHDProject));
}

bool QAVThemeManager::_addLoadedThemeStyle(const QAVThemePtr& element)
{
    if (!element || !isKnownKind(element->getStyleType()))
        return false;
    const size_t kind = indexOfKind(element->getStyleType());
    const bool project = element->getLocation() == kQAVThemeLocationProject;
    ThemeLists& ntscLists = project ? mProjectThemeArrayNTSC : mThemeArrayNTSC;
    ThemeLists& palLists = project ? mProjectThemeArrayPAL : mThemeArrayPAL;
    bool addedToPAL = false;
    if (_isCompatibleTheme(element, true, true)) {
        ntscLists[kind].append(element);
        sortByName(ntscLists[kind]);
    }
    if (_isCompatibleTheme(element, false, true)) {
        palLists[kind].append(element);
        sortByName(palLists[kind]);
        addedToPAL = true;
    }
    if (project)
        return addedToPAL;
    if (!_isTheme(element, false)) {
        if (element->hasNTSCContent())
            mHDResThemeArrayNTSC[kind].append(element);
        if (element->hasPALContent())
            mHDResThemeArrayPAL[kind].append(element);
    }
    if (!_isTheme(element, true)) {
        if (element->hasNTSCContent())
            mSDOnlyThemeArrayNTSC[kind].append(element);
        if (element->hasPALContent())
            mSDOnlyThemeArrayPAL[kind].append(element);
    }
    return addedToPAL;
}

void QAVThemeManager::_updateThemeArrays()
{
    const ThemeLists& leaveNTSC = m_IsHDProject ? mSDOnlyThemeArrayNTSC : mHDResThemeArrayNTSC;
    const ThemeLists& leavePAL = m_IsHDProject ? mSDOnlyThemeArrayPAL : mHDResThemeArrayPAL;
    const ThemeLists& joinNTSC = m_IsHDProject ? mHDResThemeArrayNTSC : mSDOnlyThemeArrayNTSC;
    const ThemeLists& joinPAL = m_IsHDProject ? mHDResThemeArrayPAL : mSDOnlyThemeArrayPAL;
    auto update = [](ThemeList& general, const ThemeList& leave, const ThemeList& join) {
        for (const QAVThemePtr& element : leave)
            general.removeAll(element);
        if (join.isEmpty())
            return;
        for (const QAVThemePtr& element : join)
            if (!general.contains(element))
                general.append(element);
        sortByName(general);
    };
    for (size_t kind = 0; kind < 8; ++kind) {
        update(mThemeArrayNTSC[kind], leaveNTSC[kind], joinNTSC[kind]);
        update(mThemeArrayPAL[kind], leavePAL[kind], joinPAL[kind]);
    }
}

void QAVThemeManager::_unloadThemes()
{
    for (ThemeLists* lists : {&mThemeArrayNTSC, &mThemeArrayPAL, &mHDResThemeArrayNTSC, &mHDResThemeArrayPAL,
                              &mSDOnlyThemeArrayNTSC, &mSDOnlyThemeArrayPAL})
        for (ThemeList& list : *lists)
            list.clear();
    m_DefaultButtonStyleNTSC.reset();
    m_DefaultButtonStylePAL.reset();
}

void QAVThemeManager::reloadThemesFromDisk(bool fromDisk)
{
    if (!fromDisk) {
        _updateThemeArrays();
        return;
    }
    PMRMeasurement meter(QStringLiteral("Templates"));
    _unloadThemes();
    _loadFromDirectoriesWithProgress(true);
    meter.log(QStringLiteral("Manager Reload"));
}

// ---- the project ----

void QAVThemeManager::clearProjectPath()
{
    mPathToProject = QString();
    for (ThemeLists* lists : {&mProjectThemeArrayNTSC, &mProjectThemeArrayPAL})
        for (ThemeList& list : *lists)
            list.clear();
}

void QAVThemeManager::setProjectPath(const QString& projectPath)
{
    if (projectPath == mPathToProject || (projectPath.isEmpty() && mPathToProject.isEmpty()))
        return;
    clearProjectPath();
    mPathToProject = projectPath;
    if (projectPath.isEmpty() || !QFileInfo(projectPath).isDir())
        return;
    for (const int32_t kind : {int32_t(DVDPathInterface::kTemplates), int32_t(DVDPathInterface::kStyles)}) {
        const QString folder = madeProjectFolder(projectPath, kind);
        if (folder.isEmpty())
            continue;
        QString hint;
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
            _addLoadedThemeStyle(QAVTheme::createQAVThemeFromFile(folder + QLatin1Char('/') + entry,
                                                                   kProjectPrefix + entry, kQAVThemeLocationProject,
                                                                   &hint));
    }
}

bool QAVThemeManager::setProjectPath(const QString& given, bool isHDProject)
{
    const QString projectPath = given; // the caller may pass the manager's own path, cleared below
    const bool changed = isHDProject != m_IsHDProject;
    m_IsHDProject = isHDProject;
    if (changed) {
        reloadThemes();
        // The project's own elements are filtered by the standard too: read them again even when
        // the path stays the same (a project converted between SD and HD).
        if (projectPath == mPathToProject)
            clearProjectPath();
        setProjectPath(projectPath);
        return true;
    }
    if (!projectPath.isNull() && projectPath == mPathToProject)
        return false;
    setProjectPath(projectPath);
    return true;
}

// ---- saving, importing, deleting ----

QString QAVThemeManager::removeInvalideCharacters(const QString& text)
{
    QString cleaned = text;
    cleaned.replace(QLatin1Char('/'), QLatin1Char('!'))
        .replace(QLatin1Char(':'), QLatin1Char('!'))
        .replace(QLatin1Char('.'), QLatin1Char(','))
        .replace(QLatin1Char('~'), QLatin1Char('-'));
    return cleaned.left(50);
}

QString QAVThemeManager::_targetFolder(bool isTheme, bool shared, int32_t* location) const
{
    const int32_t kind = isTheme ? DVDPathInterface::kTemplates : DVDPathInterface::kStyles;
    QString folder;
    if (shared) {
        folder = DVDPathInterface::sharedWritablePathForType(kind, true);
        *location = kQAVThemeLocationShared;
    } else {
        if (mPathToProject.isEmpty()) {
            mUI->showErrorDialog(tarnelText(QStringLiteral("CantSaveThemeProjectNotCreated"), QStringLiteral("ErrorMessages")));
            return QString();
        }
        folder = madeProjectFolder(mPathToProject, kind);
        *location = kQAVThemeLocationProject;
    }
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString QAVThemeManager::_freeBundleName(const QString& folder, const QString& base, bool isTheme)
{
    const QString extension = isTheme ? kQAVThemeManagerThemeExtension : kQAVThemeManagerStyleExtension;
    QString name = base + QLatin1Char('.') + extension;
    for (int counter = 0; QFileInfo::exists(folder + QLatin1Char('/') + name); ++counter) {
        if (counter > 99997)
            return QString();
        name = base + QLatin1Char('_') + QString::number(counter) + QLatin1Char('.') + extension;
    }
    return name;
}

int32_t QAVThemeManager::saveAndAddThemeToThemeManager(const QAVThemePtr& theme, const QString& userName,
                                                       const QImage& thumbnail, bool shared, bool selfContained)
{
    if (!theme)
        return kSaveFailed;
    int32_t location = kQAVThemeLocationTemporary;
    const QString folder = _targetFolder(theme->isTheme(), shared, &location);
    if (folder.isNull())
        return kSaveFailed;
    const QString name = _freeBundleName(folder, removeInvalideCharacters(userName), theme->isTheme());
    if (name.isNull() ||
        !theme->saveAs(folder + QLatin1Char('/') + name, userName, thumbnail, location, selfContained))
        return kSaveFailed;
    _addLoadedThemeStyle(theme);
    return kSaveSucceeded;
}

int32_t QAVThemeManager::importThemeToThemeManager(const QString& bundlePath, bool shared)
{
    const int32_t readLocation = shared ? kQAVThemeLocationShared : kQAVThemeLocationProject;
    const QAVThemePtr read = QAVTheme::createQAVThemeFromFile(bundlePath, QString(), readLocation, nullptr);
    if (!read)
        return kSaveFailed;
    int32_t location = kQAVThemeLocationTemporary;
    const QString folder = _targetFolder(read->isTheme(), shared, &location);
    if (folder.isNull())
        return kSaveFailed;
    const QString name = _freeBundleName(folder, removeInvalideCharacters(read->getUserName()), read->isTheme());
    if (name.isNull())
        return kSaveFailed;
    const QString target = folder + QLatin1Char('/') + name;
    if (!QAVBundlePaths::copyItem(bundlePath, target, true)) {
        QAVTheme::_cleanupFailedTheme(target);
        return kSaveFailed;
    }
    const QAVThemePtr copy = QAVTheme::createQAVThemeFromFile(
        target, (shared ? kUserPrefix : kProjectPrefix) + name, location, nullptr);
    if (!copy) {
        QAVTheme::_cleanupFailedTheme(target);
        return kSaveFailed;
    }
    _addLoadedThemeStyle(copy);
    return kSaveSucceeded;
}

void QAVThemeManager::_checkAllStylesInThemeArray(ThemeLists& lists, const QAVThemePtr& element)
{
    for (ThemeList& list : lists)
        list.removeAll(element);
}

void QAVThemeManager::deleteTheme(const QAVThemePtr& theme)
{
    if (!theme)
        return;
    for (size_t kind = 0; kind < 8; ++kind) {
        ThemeLists* ntsc = nullptr;
        ThemeLists* pal = nullptr;
        if (mThemeArrayNTSC[kind].contains(theme) || mThemeArrayPAL[kind].contains(theme)) {
            ntsc = &mThemeArrayNTSC;
            pal = &mThemeArrayPAL;
        } else if (mProjectThemeArrayNTSC[kind].contains(theme) || mProjectThemeArrayPAL[kind].contains(theme)) {
            ntsc = &mProjectThemeArrayNTSC;
            pal = &mProjectThemeArrayPAL;
        } else {
            continue;
        }
        theme->deleteFromDisk();
        (*ntsc)[kind].removeAll(theme);
        (*pal)[kind].removeAll(theme);
        for (ThemeLists* side : {&mHDResThemeArrayNTSC, &mHDResThemeArrayPAL, &mSDOnlyThemeArrayNTSC, &mSDOnlyThemeArrayPAL})
            _checkAllStylesInThemeArray(*side, theme);
        return;
    }
}

// ---- queries ----

uint32_t QAVThemeManager::getNumOfThemeStyle(int32_t type, int32_t location, bool ntsc) const
{
    if (!isKnownKind(type))
        return 0;
    const ThemeList& general = generalList(type, ntsc);
    const ThemeList& project = projectList(type, ntsc);
    if (location == kQAVThemeLocationAny)
        return uint32_t(general.size() + project.size());
    if (location == kQAVThemeLocationProject)
        return uint32_t(project.size());
    return uint32_t(std::count_if(general.begin(), general.end(),
                                  [location](const QAVThemePtr& element) { return element->getLocation() == location; }));
}

QAVThemePtr QAVThemeManager::getNthOfThemeStyle(int32_t type, int32_t location, uint32_t nth, bool ntsc) const
{
    if (!isKnownKind(type))
        return nullptr;
    const ThemeList& general = generalList(type, ntsc);
    const ThemeList& project = projectList(type, ntsc);
    if (nth >= uint32_t(general.size() + project.size())) {
        _TSAssertionToLog(TSAssertionObject(this), __func__, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "nth<num");
        return nullptr;
    }
    uint32_t index = 0;
    for (const ThemeList* list : {&general, &project})
        for (const QAVThemePtr& element : *list)
            if (location == kQAVThemeLocationAny || element->getLocation() == location)
                if (index++ == nth)
                    return element;
    return nullptr;
}

uint32_t QAVThemeManager::getNumOfThemeStyle(int32_t type, bool locProject, bool locShared, bool locStock,
                                             bool ntsc) const
{
    return (locProject ? getNumOfThemeStyle(type, kQAVThemeLocationProject, ntsc) : 0) +
           (locShared ? getNumOfThemeStyle(type, kQAVThemeLocationShared, ntsc) : 0) +
           (locStock ? getNumOfThemeStyle(type, kQAVThemeLocationStock, ntsc) : 0);
}

QAVThemePtr QAVThemeManager::getNthOfThemeStyle(int32_t type, bool locProject, bool locShared, bool locStock,
                                                uint32_t nth, bool ntsc) const
{
    const std::pair<bool, int32_t> chosen[] = {{locProject, kQAVThemeLocationProject},
                                               {locShared, kQAVThemeLocationShared},
                                               {locStock, kQAVThemeLocationStock}};
    for (const auto& [wanted, location] : chosen) {
        if (!wanted)
            continue;
        const uint32_t count = getNumOfThemeStyle(type, location, ntsc);
        if (nth < count)
            return getNthOfThemeStyle(type, location, nth, ntsc);
        nth -= count;
    }
    return nullptr;
}

uint32_t QAVThemeManager::getNumOfAllThemeStyle(bool ntsc) const
{
    uint32_t count = 0;
    for (int32_t type = kQAVStyleTheme; type <= kQAVStyleLayout; ++type)
        count += uint32_t(generalList(type, ntsc).size() + projectList(type, ntsc).size());
    return count;
}

QAVThemePtr QAVThemeManager::getNthOfAllThemeStyle(uint32_t nth, bool ntsc) const
{
    for (const bool project : {false, true})
        for (int32_t type = kQAVStyleTheme; type <= kQAVStyleLayout; ++type) {
            const ThemeList& list = project ? projectList(type, ntsc) : generalList(type, ntsc);
            if (nth < uint32_t(list.size()))
                return list[qsizetype(nth)];
            nth -= uint32_t(list.size());
        }
    return nullptr;
}

QAVThemePtr QAVThemeManager::getThemeWithID(const QString& themeID, bool ntsc) const
{
    for (const ThemeList* list : {&generalList(kQAVStyleTheme, ntsc), &projectList(kQAVStyleTheme, ntsc)})
        for (const QAVThemePtr& element : *list)
            if (element->getThemeID() == themeID)
                return element;
    return nullptr;
}

QList<QAVThemePtr> QAVThemeManager::getAssociatedStyles(const QAVThemePtr& theme, int32_t type, bool ntsc) const
{
    QList<QAVThemePtr> styles;
    if (!isKnownKind(type))
        return styles;
    for (const ThemeList* list : {&generalList(type, ntsc), &projectList(type, ntsc)})
        for (const QAVThemePtr& element : *list) {
            if (type == kQAVStyleTheme) {
                if (!element->isTheme())
                    _TSAssertionToLog(TSAssertionObject(this), __func__, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                      QStringLiteral("Assertion failed: %s"), "[style isTheme]");
                styles.append(element);
            } else if (theme && !element->isTheme() && element->isAssociatedWithThemeID(theme->getThemeID())) {
                styles.append(element);
            }
        }
    return styles;
}
