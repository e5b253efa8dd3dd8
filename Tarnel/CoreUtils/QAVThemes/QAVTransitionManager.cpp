#include "CoreUtils/QAVThemes/QAVTransitionManager.h"

#include "CoreUtils/QAVThemes/QAVBundlePaths.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "DataObjects/adapter/DVDPathInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"
#include "VimoAccess/VimoAccess.h"
#include "Runtime/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>

namespace {

const QString kQAVTransitionManagerLogAspect = QStringLiteral("QAVThemes");
const QString kTransitionsFolder = QStringLiteral("Transitions");
const QString kZephroInfo = QStringLiteral("ZephroInfo");
const QString kLocalizedName = QStringLiteral("LocalizedName");
const QString kInternalName = QStringLiteral("InternalName");
const QString kDefaultViewClass = QStringLiteral("VEZIInspectorTransitionParameterView1");
const QString kDurationOnlyNib = QStringLiteral("VEZIInspectorTransitionParameterViewDurationOnly");

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString>& viewRegistry()
{
    static QSet<QString> registry{kDefaultViewClass};
    return registry;
}

QString joined(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

// Movies the library opened, disposed of when the load is done.
struct MovieHolder {
    QAVVimoMovie movie = nullptr;
    ~MovieHolder()
    {
        if (movie)
            QAVVimoDisposeMovie(movie);
    }
    void reset(QAVVimoMovie other)
    {
        if (movie)
            QAVVimoDisposeMovie(movie);
        movie = other;
    }
};

} // namespace

QAVTransitionManager::QAVTransitionManager() : QAVTransitionManager(transitionFolders()) {}

QAVTransitionManager::QAVTransitionManager(const QStringList& folders)
{
    for (const QString& folder : folders)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            _addTransitionsFromFileArrayToGlobalDictionary(folder);
}

QAVTransitionManager& QAVTransitionManager::sharedInstance()
{
    static QAVTransitionManager manager;
    static const bool installed = [] {
        DVDTransitionSource::setSharedSource(&manager);
        return true;
    }();
    Q_UNUSED(installed);
    return manager;
}

QStringList QAVTransitionManager::transitionFolders()
{
    using Path = DVDPathInterface;
    QStringList folders;
    // The stock transitions of the library come first, so that the program's own resources and
    // every element folder can replace them.
    folders << Path::frameworkResourcePath(Path::kTransitions) << Path::applicationResourcePath(Path::kTransitions);
    QString root = Path::installedStockElementsPathForType(Path::kBase);
    if (root.isEmpty())
        root = Path::localApplicationSupportPath(Path::kTovarin);
    if (!QFileInfo::exists(joined(root, kTransitionsFolder)) &&
        Path::userDefinedStockElementsPathExistsForType(Path::kBase))
        root = Path::userDefinedStockElementsPathForType(Path::kBase);
    folders << joined(root, kTransitionsFolder);
    folders << joined(Path::userApplicationSupportPath(Path::kBase), kTransitionsFolder);
    folders << joined(Path::localApplicationSupportPath(Path::kBase), kTransitionsFolder);
    return folders;
}

// ---- the view registry ----

void QAVTransitionManager::registerTransitionViewClass(const QString& className)
{
    QMutexLocker lock(&registryMutex());
    viewRegistry().insert(className);
}

bool QAVTransitionManager::isRegisteredTransitionViewClass(const QString& className)
{
    QMutexLocker lock(&registryMutex());
    return viewRegistry().contains(className);
}

// ---- loading ----

void QAVTransitionManager::_addTransitionsFromFileArrayToGlobalDictionary(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::optional<QVariantMap> loaded = _loadTransition(dir.filePath(entry));
        if (!loaded)
            continue;
        for (auto it = loaded->cbegin(); it != loaded->cend(); ++it)
            _transitionDict.insert(it.key(), it.value());
    }
}

bool QAVTransitionManager::_isAssetPathKey(const QString& key)
{
    return key == QLatin1String("TransitionAssetMatte") || key == QLatin1String("TransitionAssetMovie") ||
           key == QLatin1String("TransitionMatte");
}

void QAVTransitionManager::_confineDefinition(QVariantMap& info, const QString& baseFolder, const QString& source)
{
    const QVariant className = info.value(QStringLiteral("ClassName"));
    if (className.isValid() && !isRegisteredTransitionViewClass(className.toString())) {
        TSLog(kQAVTransitionManagerLogAspect, 0, QStringLiteral("%@: the view class \"%@\" is not one of ours; the default view is used"),
              source, className.toString());
        info.remove(QStringLiteral("ClassName"));
        info.remove(QStringLiteral("NibName"));
    }
    if (info.value(kZephroInfo).typeId() != QMetaType::QVariantMap)
        return;
    QVariantMap engine = info.value(kZephroInfo).toMap();
    bool changed = false;
    for (auto it = engine.begin(); it != engine.end(); ++it) {
        if (!_isAssetPathKey(it.key()))
            continue;
        const QString path = it.value().toString();
        if (path.trimmed().isEmpty() || !QAVBundlePaths::resolveInside(baseFolder, path).isNull())
            continue;
        QAVBundlePaths::reportRefusedPath(source, path);
        it.value() = QString();
        changed = true;
    }
    if (changed)
        info.insert(kZephroInfo, engine);
}

void QAVTransitionManager::_localizeValue(QVariant& value, const QHash<QString, QString>& table, bool isLocalizedName)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            _localizeValue(it.value(), table, it.key() == kLocalizedName);
        value = map;
    } else if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& element : list)
            _localizeValue(element, table, false);
        value = list;
    } else if (isLocalizedName) {
        value = table.value(value.toString(), value.toString());
    }
}

std::optional<QVariantMap> QAVTransitionManager::_loadTransition(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QString suffix = info.suffix();

    if (suffix.compare(QLatin1String("plist"), Qt::CaseInsensitive) == 0) {
        const std::optional<QVariant> plist = Platform::readPropertyListFile(path);
        if (!plist || plist->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        QVariantMap definitions = plist->toMap();
        for (auto it = definitions.begin(); it != definitions.end(); ++it) {
            QVariantMap entry = it.value().toMap();
            _confineDefinition(entry, info.absolutePath(), path);
            it.value() = entry;
        }
        return definitions;
    }

    if (suffix.compare(QLatin1String("qavtransition"), Qt::CaseInsensitive) == 0) {
        if (!info.isDir())
            return std::nullopt;
        const QString folder = QAVBundlePaths::localizedResourceFolder(path, QStringLiteral("Transition.plist"));
        if (folder.isNull())
            return std::nullopt;
        const std::optional<QVariant> plist = Platform::readPropertyListFile(path + folder + QStringLiteral("Transition.plist"));
        if (!plist || plist->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        QHash<QString, QString> table;
        const QString tableFolder = QAVBundlePaths::localizedResourceFolder(path, QStringLiteral("Transition.strings"));
        QFile strings(path + tableFolder + QStringLiteral("Transition.strings"));
        if (!tableFolder.isNull() && Platform::openRegularFileForReading(strings))
            Platform::Bundle::parseStrings(QString::fromUtf8(strings.readAll()), table);

        QVariantMap definitions = plist->toMap();
        for (auto it = definitions.begin(); it != definitions.end(); ++it) {
            QVariantMap entry = it.value().toMap();
            const QString internalName = entry.value(kInternalName).toString();
            if (!internalName.isEmpty())
                _transitionInfoMapTable.insert(internalName, std::make_shared<QAVTransitionInfo>(info.absolutePath()));
            _confineDefinition(entry, info.absolutePath(), path);
            QVariant localized = entry;
            _localizeValue(localized, table, false);
            it.value() = localized;
        }
        return definitions;
    }

    if (info.isDir())
        return _loadMovieMatteTransition(path);
    return std::nullopt;
}

QAVVimoMovie QAVTransitionManager::_loadMovieFromPath(const QString& path)
{
    QAVVimoMovieFileRef reference = nullptr;
    if (QAVVimoOpenMovieFile(path, &reference, kQAVVimoReadPermission) != 0 || !reference)
        return nullptr;
    QAVVimoMovie movie = nullptr;
    const int16_t status = QAVVimoNewMovieFromFile(&movie, reference, nullptr, nullptr,
                                                   kQAVVimoNewMovieDontAskUnresolvedDataRefs, nullptr);
    QAVVimoCloseMovieFile(reference);
    if (status != 0 && movie) {
        QAVVimoDisposeMovie(movie);
        return nullptr;
    }
    return status == 0 ? movie : nullptr;
}

std::optional<QVariantMap> QAVTransitionManager::_loadMovieMatteTransition(const QString& folder)
{
    const QFileInfo folderInfo(folder);
    const QString name = folderInfo.fileName();
    const QString base = folderInfo.absolutePath();
    QString moviePath, mattePath, backgroundPath;
    MovieHolder movie, background;

    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString stem = QFileInfo(entry).completeBaseName();
        const bool isMovie = stem.compare(name, Qt::CaseInsensitive) == 0;
        const bool isMatte = stem.compare(name + QStringLiteral("-matte"), Qt::CaseInsensitive) == 0;
        const bool isBackground = stem.compare(name + QStringLiteral("-backgroundmatte"), Qt::CaseInsensitive) == 0;
        if (!isMovie && !isMatte && !isBackground)
            continue;
        const QString relative = name + QLatin1Char('/') + entry;
        // A link that leads out of the transitions folder is not followed.
        if (QAVBundlePaths::resolveInside(base, relative).isNull()) {
            QAVBundlePaths::reportRefusedPath(folder, entry);
            continue;
        }
        if (isMovie) {
            moviePath = relative;
            movie.reset(_loadMovieFromPath(joined(base, relative)));
        } else if (isMatte) {
            mattePath = relative;
        } else {
            backgroundPath = relative;
            background.reset(_loadMovieFromPath(joined(base, relative)));
        }
    }

    const QAVVimoMovie timing = movie.movie ? movie.movie : background.movie;
    if (!timing)
        return std::nullopt;
    const int64_t duration = QAVVimoGetMovieDuration(timing);
    const int32_t scale = QAVVimoGetMovieTimeScale(timing);
    if (duration <= 0 || scale <= 0)
        return std::nullopt;
    const double length = double(duration) / double(scale);

    double switchPoint = 0.5;
    if (auto markers = VimoMovieMarkerArray::initWithMovie(timing, true, true); markers && markers->count() > 0) {
        int chosen = 0;
        for (int i = 0; i < markers->count(); ++i)
            if (markers->nameOfMarkerAtIndex(i).compare(QLatin1String("TransitionSwitchPoint"), Qt::CaseInsensitive) == 0) {
                chosen = i;
                break;
            }
        switchPoint = double(markers->timeOfMarkerAtIndex(chosen)) / double(duration);
    }

    VimoMovieInfo movieInfo{};
    const bool pal = VimoAccess::getVimoMovieInfo(&movieInfo, timing) == 0 &&
                     (movieInfo.frameRate == 25.0 || movieInfo.frameRate == 50.0);

    const QVariantMap engine{
        {kInternalName, QStringLiteral("MotionMatte")},
        {QStringLiteral("TransitionAssetMovie"), moviePath},
        {QStringLiteral("TransitionAssetMatte"), mattePath},
        {QStringLiteral("TransitionMatte"), backgroundPath},
        {QStringLiteral("TransitionSwitchTime"), switchPoint},
    };
    const QVariantMap info{
        {QStringLiteral("ActiveParameters"), QVariantList()},
        {QStringLiteral("ClassName"), kDefaultViewClass},
        {QStringLiteral("NibName"), kDurationOnlyNib},
        {kInternalName, name},
        {kLocalizedName, name},
        {QStringLiteral("Duration"),
         QVariantMap{{QStringLiteral("Min"), length >= 2.0 ? length / 2.0 : 1.0},
                     {QStringLiteral("Max"), length * 2.0},
                     {QStringLiteral("Default"), length}}},
        {kZephroInfo, engine},
        {QStringLiteral("TVFormat"), pal ? QStringLiteral("PAL") : QStringLiteral("NTSC")},
    };
    _transitionInfoMapTable.insert(name, std::make_shared<QAVTransitionInfo>(base));
    return QVariantMap{{name, info}};
}

// ---- answers ----

QVariantMap QAVTransitionManager::transitionInfoDictionaryForKey(const QString& key) const
{
    return _transitionDict.value(key).toMap();
}

QVariantMap QAVTransitionManager::zephroInfoDictionaryForKey(const QString& key) const
{
    return transitionInfoDictionaryForKey(key).value(kZephroInfo).toMap();
}

QVariantMap QAVTransitionManager::zephroDictionaryWithAbsolutePathsFromDictionary(const QVariantMap& info) const
{
    QVariantMap engine = info.value(kZephroInfo).toMap();
    const auto found = _transitionInfoMapTable.constFind(info.value(kInternalName).toString());
    if (found == _transitionInfoMapTable.cend())
        return engine;
    const QString base = found.value()->path();
    for (auto it = engine.begin(); it != engine.end(); ++it) {
        if (!_isAssetPathKey(it.key()))
            continue;
        const QString path = it.value().toString();
        if (path.trimmed().isEmpty() || QDir::isAbsolutePath(path))
            continue;
        it.value() = base + QLatin1Char('/') + path;
    }
    return engine;
}

int QAVTransitionManager::localizedNameSort(const QString& key1, const QString& key2, const QVariantMap& transitions)
{
    const QString name1 = transitions.value(key1).toMap().value(kLocalizedName).toString();
    const QString name2 = transitions.value(key2).toMap().value(kLocalizedName).toString();
    return name1.compare(name2, Qt::CaseInsensitive);
}

QString QAVTransitionManager::localizedNameForKey(const QString& key) const
{
    return transitionInfoDictionaryForKey(key).value(kLocalizedName).toString();
}

QStringList QAVTransitionManager::arrayOfTransitionKeys(bool ntsc) const
{
    QStringList keys;
    const QString system = ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL");
    for (auto it = _transitionDict.cbegin(); it != _transitionDict.cend(); ++it) {
        const QVariantMap info = it.value().toMap();
        const QVariant format = info.value(QStringLiteral("TVFormat"));
        if (!format.isValid() || format.toString().compare(system, Qt::CaseInsensitive) == 0)
            keys << info.value(kInternalName).toString();
    }
    std::stable_sort(keys.begin(), keys.end(), [this](const QString& a, const QString& b) {
        return localizedNameSort(a, b, _transitionDict) < 0;
    });
    return keys;
}
