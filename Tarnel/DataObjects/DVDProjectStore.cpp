#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDAssetPathRepair.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDLoadDamage.h"
#include "DataObjects/Serialize/Converters/DVDDataObjectConverting.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/PropertyList.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/Serialize/DVDDataObjectBuilderFactory.h"
#include "DataObjects/Tarnelobject.h"
#include "CoreUtils/PMR/PMRMeasurement.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DVDUtils/Thumbnails/QAVProjectThumbnailArchive.h"
#include "Runtime/Format.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace {
std::function<void(const QString&)>& beforeCopyDataWrite()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// A bundle this store made goes by its name: a link put in its place while it was written goes as a
// link, and nothing it leads to is touched.
void removeByName(const QString& path)
{
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
}

void stopProgressDialog()
{
    if (auto context = OZR::theContext(); context && context->progressReporter()->appProgressReporter())
        context->progressReporter()->stopProgressDialog();
}

void showProgressText(const QString& key)
{
    if (auto context = OZR::theContext(); context && context->progressReporter()->appProgressReporter()) {
        context->progressReporter()->setProgressText2(DVDProjectBundle::errorText(key));
        context->progressReporter()->setProgressToBarberPole();
    }
}

// Undo recording stopped for the scope (loading builds and renames record no steps).
class NoUndoScope {
public:
    explicit NoUndoScope(DVDProject& project) : m_undo(project.getUndoManager())
    {
        if (m_undo)
            m_undo->stopUndoRecording();
    }
    ~NoUndoScope()
    {
        if (m_undo)
            m_undo->resumeUndoRecording();
    }

private:
    DVDUndoManager* m_undo;
};

// Broadcast by the project when its bundle path changed.
constexpr int32_t kPathChangedMessage = 750;

} // namespace

DVDProjectStore::DVDProjectStore(DVDProject& project) : m_project(project) {}

DVDProjectStore::~DVDProjectStore()
{
    _freeBundleMarker();
    // A closed project's own themes and styles leave the theme manager with it (a manager already
    // showing another project's keeps those).
    if (m_toldThemeManager && !m_path.isEmpty() && Platform::isMainThread()) {
        QAVThemeManager& themes = QAVThemeManager::getSharedThemeManager();
        if (themes.projectPath() == m_path)
            themes.clearProjectPath();
    }
}

// ---- Paths ----

QString DVDProjectStore::getName() const { return DVDProjectBundle::nameOfBundle(m_path); }

bool DVDProjectStore::setPath(const QString& path, bool createIfNeeded, bool broadcastThisChange)
{
    QString bundle = path;
    bool ok = !bundle.isEmpty() && QFileInfo(bundle).suffix() == DVDProjectBundle::kExtension &&
              DVDProjectBundle::isCompleteBundle(bundle);
    if (!ok && createIfNeeded && !bundle.isEmpty()) {
        if (QFileInfo(bundle).suffix() != DVDProjectBundle::kExtension)
            bundle += QLatin1Char('.') + DVDProjectBundle::kExtension;
        // An incomplete bundle keeps everything it holds (media, styles, templates): only what is
        // missing is created.
        QString error;
        ok = DVDProjectBundle::completeBundle(bundle, &error);
        if (!ok)
            DVDProjectBundle::recordError(Platform::formatString(
                DVDProjectBundle::errorText(QStringLiteral("ProjectSaveFailed")), Platform::FormatArgList{error}));
    }
    if (ok) {
        m_path = bundle;
        m_thumbnailPath = DVDProjectBundle::thumbnailPath(bundle);
    } else {
        m_path.clear();
        m_thumbnailPath.clear();
    }
    if (ok && broadcastThisChange)
        m_project.broadcastSelfStateMessage(kPathChangedMessage);
    // The project's own themes and styles live in its bundle: the theme manager lists those of this
    // path (none when the bundle is not there).
    if (broadcastThisChange) {
        m_project.tellThemeManagerProjectPath(m_path);
        m_toldThemeManager = m_toldThemeManager || Platform::isMainThread();
    }
    return ok;
}

// ---- Reading ----

std::optional<QVariantMap> DVDProjectStore::readProjectData(const QString& bundle)
{
    PMRMeasurement measure(QStringLiteral("DataObjects"));
    QString error;
    auto data = DVDProjectBundle::readProjectData(bundle, &error);
    if (!data)
        DVDProjectBundle::recordError(error);
    measure.log(QStringLiteral("Dictionary Load"));
    return data;
}

// ---- Loading ----

bool DVDProjectStore::loadProjectData(const QString& bundle, const QVariantMap& dict)
{
    m_project.setLoading(true);
    const QString perUserFile = DVDProjectBundle::perUserDataPathForReading(bundle);
    if (perUserFile.isEmpty() || !dict.value(DVDProjectBundle::kDiskKey).canConvert<QVariantMap>() ||
        dict.value(DVDProjectBundle::kDiskKey).typeId() != QMetaType::QVariantMap) {
        DVDProjectBundle::recordError(DVDProjectBundle::errorText(QStringLiteral("InvalidProjectFileFormat")));
        stopProgressDialog();
        m_project.setLoading(false);
        return false;
    }
    const std::optional<uint32_t> validVersion = DVDProjectBundle::validFileFormatVersionFrom(dict);
    if (!validVersion) {
        DVDProjectBundle::recordError(DVDProjectBundle::invalidVersionText(dict));
        stopProgressDialog();
        m_project.setLoading(false);
        return false;
    }
    const std::optional<QVariantMap> perUser = DVDProjectBundle::readPerUserData(perUserFile);
    const uint32_t version = *validVersion;

    std::unique_ptr<DVDDataObjectTreeBuilder> builder = DVDDataObjectBuilderFactory::createBuilderWithVersion(version);
    if (!builder->missingConverters().isEmpty()) {
        // Built without its converters the project would come out half-converted.
        DVDProjectBundle::recordError(
            Platform::formatString(DVDProjectBundle::errorText(QStringLiteral("UnsupportedFileFormatVersion")),
                                   Platform::FormatArgList{version}));
        stopProgressDialog();
        m_project.setLoading(false);
        return false;
    }
    if (auto allocation = DVDDataObjectConverterRegistry::make(QStringLiteral("DVDVideoTitleSet_DisableAllocation")))
        builder->_addConverterDelegate(std::move(allocation));
    // Where the bundle lay when it was saved, for finding media that moved along with it.
    m_pathRepair = std::make_unique<DVDAssetPathRepair>();
    if (dict.value(DVDProjectBundle::kPathKey).typeId() == QMetaType::QString)
        m_pathRepair->_setRelativPathInformation(dict.value(DVDProjectBundle::kPathKey).toString(), bundle);

    bool answer = false;
    m_damagedOriginal.clear();
    {
        // What the records held that could not be used: the project opens without it, the
        // author is told what was dropped, and the damaged file is not replaced by a plain save.
        DVDLoadDamage::Scope damage;
        NoUndoScope noUndo(m_project);
        m_project.willLoad();
        builder->preBuild();
        std::shared_ptr<Tarnelobject> disk =
            builder->buildIntoProject(dict.value(DVDProjectBundle::kDiskKey).toMap(), &m_project);
        m_project.setLoading(false);
        if (!disk || builder->isCanceled()) {
            if (disk)
                disk->deleteRecursive();
            stopProgressDialog();
        } else {
            m_project.setFileFormatVersion(version);
            m_project.setDisk(disk);
            if (perUser)
                setPerUserDictionary(*perUser);
            setPath(bundle, false, true);
            m_project.setSavedFlag(true);
            disk->clearAllDirtyFlags();
            answer = postDiskAssignWithBuilder(builder.get());
            if (answer) {
                m_project.didLoad();
                // The thumbnails saved with the project; a damaged archive is only logged.
                QAVProjectThumbnailArchive::load(m_project, bundle);
                m_stamp = stampOf(QDir::cleanPath(QFileInfo(bundle).absoluteFilePath()));
                if (!damage.notes().isEmpty()) {
                    m_damagedOriginal = QDir::cleanPath(QFileInfo(bundle).absoluteFilePath());
                    DVDProjectBundle::recordError(Platform::formatString(
                        DVDProjectBundle::errorText(QStringLiteral("DamagedProjectOpened")),
                        Platform::FormatArgList{Platform::FormatArg(DVDProjectBundle::nameOfBundle(bundle)),
                                                Platform::FormatArg(damage.summary())}));
                }
            }
        }
    }
    return answer;
}

DVDProjectStore::DiskStamp DVDProjectStore::stampOf(const QString& bundle)
{
    DiskStamp stamp;
    stamp.bundle = bundle;
    for (const QString& item : {DVDProjectBundle::kObjectDataB, DVDProjectBundle::kObjectData}) {
        struct stat st {};
        if (::stat(QFile::encodeName(DVDProjectBundle::resourceItemPath(bundle, item)).constData(), &st) != 0)
            continue;
        stamp.size = qint64(st.st_size);
        stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.inode = quint64(st.st_ino);
        break;
    }
    return stamp;
}

bool DVDProjectStore::postDiskAssignWithBuilder(DVDDataObjectTreeBuilder* builder)
{
    Tarnelobject* disk = m_project.getDVDDisk();
    if (!disk)
        return false;
    PMRMeasurement measure(QStringLiteral("DataObjects"));
    m_project.setLoading(false);
    disk->clearAllDirtyFlags();
    disk->updateObjectStatus(Tarnelobject::kStatusAttached);
    m_project.setPostProcessing(true);
    // The lists' caches may have been filled while the objects were still being built (or for the
    // disc this one replaces): the links read by name are resolved against the disc now in place.
    m_project.triggerAllTargetChange();
    // From here on the lists cache their answers, as they do for a disc made new, and their index of
    // names is read from the disc now in place.
    m_project.activateAllTargetChange();
    m_project.reloadAllPNameCaches();
    const bool finished = disk->postProcess();
    if (!finished || (builder && builder->isCanceled())) {
        stopProgressDialog();
        m_project.setPostProcessing(false);
        return false;
    }
    showProgressText(builder && builder->version() < DVDProjectBundle::kCurrentFileFormatVersion
                         ? QStringLiteral("ConvertingMsg")
                         : QStringLiteral("FinishLoad"));
    if (builder) {
        NoUndoScope noUndo(m_project);
        builder->postBuild();
    }
    showProgressText(QStringLiteral("FinishLoad"));
    // Media of a moved bundle, then element files in this computer's element folders.
    if (m_pathRepair) {
        const DVDFileReferenceSet missing = m_pathRepair->_resolveMissingAssetsRelativeToProject(disk);
        m_pathRepair.reset();
        if (const auto still = DVDFileReferenceSet::invalidSubsetOf(missing))
            DVDAssetPathRepair::_resolveMissingAssetsRelativeToStockAndCustomLocations(*still);
    }
    const bool wasDirty = disk->isDirty();
    disk->updateObjectStatus(Tarnelobject::kStatusDetached);
    disk->recalcSizeRec();
    disk->recalcDurationRec();
    disk->updateObjectStatus(Tarnelobject::kStatusAttached);
    if (!wasDirty)
        disk->clearAllDirtyFlags();
    if (m_project.getUndoManager())
        m_project.getUndoManager()->reset();
    stopProgressDialog();
    m_project.setPostProcessing(false);
    if (m_project.showAssetRefreshWarningAfterLoading()) {
        // Media read again while the project was opened: the author hears of it once the project
        // is open (the changes themselves are in the project's log).
        m_project.setShowAssetRefreshWarningAfterLoading(false);
        if (QCoreApplication::instance()) {
            const std::weak_ptr<DVDMessageClient> project = m_project.weak_from_this();
            QTimer::singleShot(0, QCoreApplication::instance(), [project] {
                if (const auto opened = std::dynamic_pointer_cast<DVDProject>(project.lock()))
                    opened->showAssetRefreshWarningDialog();
            });
        }
    }
    _resetBundleMarker();
    measure.logTime(QStringLiteral("PostProcess Time"));
    return true;
}

// ---- Projects from outside ----

bool DVDProjectStore::importDiskItemDescription(const QString& path)
{
    m_project.setLoading(true);
    const std::optional<QVariant> plist = Platform::readPropertyListFile(path);
    const QVariantMap top = plist && plist->typeId() == QMetaType::QVariantMap ? plist->toMap() : QVariantMap();
    const QVariant items = top.value(QStringLiteral("Items"));
    const QVariantList list = items.typeId() == QMetaType::QVariantList ? items.toList() : QVariantList();
    if (!plist || plist->typeId() != QMetaType::QVariantMap ||
        (items.isValid() && (list.isEmpty() || list.first().typeId() != QMetaType::QVariantMap))) {
        DVDProjectBundle::recordError(Platform::formatString(
            DVDProjectBundle::errorText(QStringLiteral("ItemDescriptionCannotBeRead-%@")),
            Platform::FormatArgList{Platform::FormatArg(path)}));
        stopProgressDialog();
        m_project.setLoading(false);
        return false;
    }
    if (list.isEmpty()) {
        m_project.setLoading(false);
        return false;
    }
    const std::optional<uint32_t> validVersion = DVDProjectBundle::validFileFormatVersionFrom(top);
    if (!validVersion) {
        DVDProjectBundle::recordError(DVDProjectBundle::invalidVersionText(top));
        stopProgressDialog();
        m_project.setLoading(false);
        return false;
    }
    const uint32_t version = *validVersion;
    std::unique_ptr<DVDDataObjectTreeBuilder> builder = DVDDataObjectBuilderFactory::createBuilderWithVersion(version);
    bool answer = false;
    if (builder->missingConverters().isEmpty()) {
        if (auto allocation = DVDDataObjectConverterRegistry::make(QStringLiteral("DVDVideoTitleSet_DisableAllocation")))
            builder->_addConverterDelegate(std::move(allocation));
        m_project.setFileFormatVersion(version);
        NoUndoScope noUndo(m_project);
        builder->preBuild();
        std::shared_ptr<Tarnelobject> disk = builder->buildIntoProject(list.first().toMap(), &m_project);
        if (disk && !builder->isCanceled()) {
            disk->setName(disk->getName());
            m_project.setDisk(disk);
            disk->setDirty();
            answer = postDiskAssignWithBuilder(builder.get());
        } else if (disk) {
            disk->deleteRecursive();
        }
    } else {
        DVDProjectBundle::recordError(
            Platform::formatString(DVDProjectBundle::errorText(QStringLiteral("UnsupportedFileFormatVersion")),
                                   Platform::FormatArgList{version}));
    }
    m_project.setLoading(false);
    return answer;
}

namespace {
bool refuseImport(const QString& path)
{
    DVDProjectBundle::recordError(
        Platform::formatString(DVDProjectBundle::errorText(QStringLiteral("CannotImportProjectKind-%@")),
                               Platform::FormatArgList{Platform::FormatArg(path)}));
    return false;
}
} // namespace

bool DVDProjectStore::importProjectData(const QString& path) { return refuseImport(path); }

bool DVDProjectStore::importNimbrel(const QString& path) { return refuseImport(path); }

int32_t DVDProjectStore::retrieveNimbrelVersion(const QString&) { return 0; }

// ---- Saving ----

bool DVDProjectStore::saveProjectData(const QString& bundle)
{
    Tarnelobject* disk = m_project.getDVDDisk();
    if (!disk)
        return false;
    // Where the bundle will be, and whether this save makes it: a bundle made by a save that
    // fails is removed again rather than left half-made.
    QString target = bundle;
    if (!target.isEmpty() && QFileInfo(target).suffix() != DVDProjectBundle::kExtension)
        target += QLatin1Char('.') + DVDProjectBundle::kExtension;
    const QString cleanTarget = target.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    if (!m_damagedOriginal.isEmpty() && cleanTarget == m_damagedOriginal) {
        DVDProjectBundle::recordError(
            Platform::formatString(DVDProjectBundle::errorText(QStringLiteral("DamagedProjectSaveRefused")),
                                   Platform::FormatArgList{Platform::FormatArg(target)}));
        return false;
    }
    if (!m_stamp.bundle.isEmpty() && cleanTarget == m_stamp.bundle) {
        const DiskStamp now = stampOf(cleanTarget);
        if (now.size >= 0 && !(now == m_stamp)) {
            DVDProjectBundle::recordError(
                Platform::formatString(DVDProjectBundle::errorText(QStringLiteral("ProjectChangedOnDiskSaveRefused")),
                                       Platform::FormatArgList{Platform::FormatArg(target)}));
            return false;
        }
    }
    const bool makesBundle = !target.isEmpty() && !QFileInfo::exists(target) && !QFileInfo(target).isSymLink();
    const auto removeMadeBundle = [&] {
        if (makesBundle)
            removeByName(target);
    };
    if (disk->getName() == DVDProjectBundle::defaultDiscName()) {
        const QString name = DVDProjectBundle::createDiskNameFromPath(bundle);
        if (!name.isEmpty()) {
            NoUndoScope noUndo(m_project);
            auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, m_project.getID(), disk->getID());
            m->appendNSStringValue(QStringLiteral("Name"));
            m->appendNSStringValue(name);
            m_project.sendMessage(m.get());
        }
    }
    const QString oldPath = m_path;
    if (!setPath(bundle, true, false)) {
        removeMadeBundle();
        if (!oldPath.isEmpty())
            setPath(oldPath, false, false);
        return false;
    }

    PMRMeasurement measure(QStringLiteral("DataObjects"));
    QVariantMap top;
    QVariantMap diskDict;
    const bool complete = disk->saveToDictionary(diskDict);
    top.insert(DVDProjectBundle::kDiskKey, diskDict);
    top.insert(DVDProjectBundle::kPathKey, m_path);
    DVDProjectBundle::insertFileFormatVersionInto(top);
    measure.log(QStringLiteral("Dictionary Storage"));

    bool written = false;
    QString error;
    // Ends (and is waited for) when the save does.
    std::jthread freeing;
    if (!complete) {
        // Two children under one name: the dictionary lacks one of them, and writing it would
        // replace a good file with an incomplete one.
        error = QStringLiteral("two objects of the project have the same name");
    } else {
        measure.restart();
        const std::optional<QByteArray> data = DVDProjectBundle::projectDataBytes(top, &error);
        // The dictionary is tens of thousands of small blocks, and freeing them took about as long
        // as writing them out: it is done beside the write and its wait for the disk. Nothing else
        // holds the dictionary; the texts it shares with the model count their users atomically.
        try {
            freeing = std::jthread([tree = std::move(top), disc = std::move(diskDict)]() mutable {
                tree = QVariantMap();
                disc = QVariantMap();
            });
        } catch (const std::system_error&) {
            // No thread to be had: the dictionary went with the attempt, freed here.
        }
        written = data && DVDProjectBundle::writeProjectDataBytes(m_path, *data, &error);
        measure.log(QStringLiteral("Dictionary Save"));
    }
    if (!written) {
        DVDProjectBundle::recordError(Platform::formatString(
            DVDProjectBundle::errorText(QStringLiteral("ProjectSaveFailed")), Platform::FormatArgList{error}));
        if (makesBundle) {
            // Nothing of a new place is kept; the project stays where it was.
            removeMadeBundle();
            m_path.clear();
            m_thumbnailPath.clear();
            if (!oldPath.isEmpty())
                setPath(oldPath, false, false);
            return false;
        }
    }

    // Only into a bundle that took the data: one that refused it (a linked folder in it) gets nothing.
    if (written && !oldPath.isEmpty() && QDir::cleanPath(oldPath) != QDir::cleanPath(m_path))
        DVDProjectBundle::copyEmbeddedResources(oldPath, m_path);
    if (written) {
        m_project.setSavedFlag(true);
        disk->clearAllDirtyFlags();
        QFile folder(m_path);
        if (folder.open(QIODevice::ReadOnly))
            folder.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
        QAVProjectThumbnailArchive::save(m_project, m_path);
        m_stamp = stampOf(QDir::cleanPath(QFileInfo(m_path).absoluteFilePath()));
    }
    _resetBundleMarker();
    _savePerUserData(m_path);
    return written;
}

void DVDProjectStore::setBeforeCopyDataWriteForTesting(std::function<void(const QString&)> hook)
{
    beforeCopyDataWrite() = std::move(hook);
}

bool DVDProjectStore::writeCopyTo(const QString& bundle, QString* error) const
{
    Tarnelobject* disk = m_project.getDVDDisk();
    if (!disk || bundle.isEmpty() || QFileInfo::exists(bundle) || QFileInfo(bundle).isSymLink()) {
        if (error)
            *error = QStringLiteral("no project, or something is already at the copy's place");
        return false;
    }
    QVariantMap diskDict;
    if (!disk->saveToDictionary(diskDict)) {
        if (error)
            *error = QStringLiteral("two objects of the project have the same name");
        return false;
    }
    QVariantMap top;
    top.insert(DVDProjectBundle::kDiskKey, diskDict);
    top.insert(DVDProjectBundle::kPathKey, m_path);
    DVDProjectBundle::insertFileFormatVersionInto(top);
    if (DVDProjectBundle::completeBundle(bundle, error)) {
        if (beforeCopyDataWrite())
            beforeCopyDataWrite()(bundle);
        if (DVDProjectBundle::writeProjectData(bundle, top, error))
            return true;
    }
    removeByName(bundle);
    return false;
}

bool DVDProjectStore::storeToBackupPath(const QString& path)
{
    if (path.isEmpty() || m_path.isEmpty())
        return false;
    QString error;
    const bool ok = DVDProjectBundle::copyDataFiles(m_path, path, &error);
    if (!ok)
        DVDProjectBundle::recordError(Platform::formatString(
            DVDProjectBundle::errorText(QStringLiteral("ProjectSaveFailed")), Platform::FormatArgList{error}));
    return ok;
}

bool DVDProjectStore::restoreFromBackupPath(const QString& path)
{
    if (path.isEmpty() || m_path.isEmpty())
        return false;
    QString error;
    const bool ok = DVDProjectBundle::copyDataFiles(path, m_path, &error);
    if (!ok)
        DVDProjectBundle::recordError(error);
    return ok;
}

// ---- Per-user dictionary ----

void DVDProjectStore::setPerUserDictionaryObject(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        m_perUserDict.remove(key);
        return;
    }
    const auto it = m_perUserDict.constFind(key);
    if (it != m_perUserDict.cend() && *it == value)
        return;
    m_perUserDict.insert(key, value);
}

bool DVDProjectStore::savePerUserData()
{
    if (m_path.isEmpty())
        return false;
    return _savePerUserData(m_path);
}

bool DVDProjectStore::_savePerUserData(const QString& bundle)
{
    QString error;
    const bool ok = DVDProjectBundle::writePerUserData(bundle, m_perUserDict, &error);
    if (!ok)
        DVDProjectBundle::recordError(error);
    return ok && !m_perUserDict.isEmpty();
}

// ---- Openers marker ----

void DVDProjectStore::_resetBundleMarker()
{
    _freeBundleMarker();
    if (m_path.isEmpty())
        return;
    m_marker = std::make_unique<DVDBundleMarker>(m_path);
    m_marker->setDelegate(this);
}

void DVDProjectStore::_freeBundleMarker()
{
    if (m_marker)
        m_marker->invalidate();
    m_marker.reset();
}

void DVDProjectStore::bundleMarkedByAnotherUser(DVDBundleMarker& marker)
{
    const QVariantList openers = marker.dictionary().value(QStringLiteral("Openers")).toList();
    Platform::NotificationCenter::defaultCenter().postNotification(kDVDProjectOpenedByAnotherUserNotification,
                                                                   &m_project, openers.value(0).toMap());
}
