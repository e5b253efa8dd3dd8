// The file identity of an asset, its refresh after the file changed, and relinking to another file.
#include "DataObjects/DVDAsset.h"

#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>

namespace {
constexpr int32_t kOrgFileSizeNr = 532;
constexpr int32_t kOrgFileModDateNr = 533;
// Class ids of the containers a refreshed asset's users are named by: menu, slideshow, track.
constexpr int32_t kNamingClassIDs[] = {36, 4, 3};

QString errorText(const char* key)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QString::fromLatin1(key), QString(), QStringLiteral("ErrorMessages"));
}

QString format(const char* key, std::initializer_list<QString> args)
{
    Platform::FormatArgList list;
    for (const QString& a : args)
        list.push_back(Platform::FormatArg(a));
    return Platform::formatString(errorText(key), list);
}
} // namespace

bool DVDAsset::getFileInfo(const QString& path, uint64_t* size, uint32_t* modDate, DVDFileStamp* stamp)
{
    if (path.isEmpty())
        return false;
    // Links resolved: the identity is the file's, not the link's.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    struct stat st {};
    if (resolved.isEmpty() || ::stat(QFile::encodeName(resolved).constData(), &st) != 0)
        return false;
    if (size)
        *size = uint64_t(st.st_size);
    if (modDate)
        *modDate = uint32_t(st.st_mtim.tv_sec);
    if (stamp)
        *stamp = DVDFileStamp::of(st);
    return true;
}

DVDFileStamp DVDAsset::readFileStamp() const
{
    std::lock_guard lock(m_ReadFileStampLock);
    return m_ReadFileStamp;
}

void DVDAsset::getSavedFileInfo(uint64_t* size, uint32_t* modDate) const
{
    if (size) {
        *size = 0;
        if (const auto* p = dynamic_cast<const DVDULIntegerProperty*>(getPropertyByNameNr(kInspectList, kOrgFileSizeNr)))
            *size = p->getValue();
    }
    if (modDate) {
        *modDate = 0;
        if (const auto* p = dynamic_cast<const DVDUIntegerProperty*>(getPropertyByNameNr(kInspectList, kOrgFileModDateNr)))
            *modDate = p->getValue();
    }
}

bool DVDAsset::savedAssetFileIsEqualToFile(const QString& path) const
{
    uint64_t size = 0;
    uint32_t date = 0;
    if (!getFileInfo(path, &size, &date))
        return false;
    uint64_t savedSize = 0;
    uint32_t savedDate = 0;
    getSavedFileInfo(&savedSize, &savedDate);
    if (savedSize != 0 && savedDate != 0)
        return savedSize == size && savedDate == date;
    return true;
}

bool DVDAsset::acceptsFileTypeForRelink(const QString& path)
{
    const auto* disk = getProject() ? getProject()->getDisk() : nullptr;
    return DVDAsset::isValidFileType(path, false, disk ? disk->getDVDStandardVersion() : 0);
}

bool DVDAsset::acceptThisFileToDrop(const QString& path)
{
    if (isValid())
        return false;
    uint64_t savedSize = 0;
    uint32_t savedDate = 0;
    getSavedFileInfo(&savedSize, &savedDate);
    uint64_t size = 0;
    getFileInfo(path, &size, nullptr);
    // Only the size: a copy of the lost file has a new modification time.
    if (savedDate != 0 && savedSize != size)
        return false;
    return acceptsFileTypeForRelink(path);
}

bool DVDAsset::relinkFile(DVDProperty* property, DVDMessage* message)
{
    if (!message || message->getCountValues() < 2 || message->getValueType(1) != eDATATYPE_NSSTRING)
        return false;
    const QString newPath = message->getNSStringValue(1);
    DVDProject* project = getProject();
    const bool quiet = project && project->isUndoingRedoingOrLoading();
    // Undo and redo put back a change that was accepted when it was made.
    if (!(project && project->isUndoingOrRedoing()) && !acceptThisFileToDrop(newPath))
        return false;
    auto* folder = dynamic_cast<DVDAssetArray*>(getParent());
    DVDAssetScheduler* scheduler = folder ? folder->getAssetScheduler() : nullptr;
    const bool wasListed = scheduler && scheduler->isListed(this);
    if (scheduler)
        scheduler->removeFromList(this);
    const QString oldPath = getAssetFileName();
    // A name the user gave stays.
    // The automatic name of a lost file cannot be derived by resolving it: its file name stands in.
    const QString lostName = QFileInfo(oldPath).fileName();
    const bool automatic = getName() == makeNameFromPath() || getName() == lostName ||
                           getName() == QFileInfo(oldPath).completeBaseName();
    const bool rename = !quiet && (getName().isEmpty() || automatic);
    const auto putBack = [&] {
        if (scheduler && wasListed)
            scheduler->addToList(this);
    };
    if (!Tarnelobject::changeProperty(property, message)) {
        putBack();
        return false;
    }
    _resetAssetFileHandle();
    if (!associateWithFile(newPath)) {
        _setFilePath(oldPath);
        putBack();
        return false;
    }
    setPropertiesFromAttributes();
    if (rename) {
        setNameFromPath();
        // Without a project to carry the rename message the name is set here.
        if (const QString name = makeNameFromPath(); !name.isEmpty() && getName() != name)
            setName(name);
    }
    recalcSizeAndDuration(false);
    checkAssetValidity();
    m_ParsingLevel = ePARSELEVEL_FIRST;
    _setParsingState(ePARSESTATE_NOTPARSED);
    putBack();
    if (!quiet && project)
        project->targetNameChanged(getID());
    return true;
}

void DVDAsset::refresh()
{
    QElapsedTimer timer;
    timer.start();
    _resetAssetFileHandle();
    const QString path = getAssetFileName();
    int32_t code = 0;
    if (!associateWithFile(path)) {
        DVDDialogManagerInterface::sendShowErrorDialog(format("AssetFormatInvalidAfterRefresh", {path}),
                                                       errorText("AssetFormatInvalidAfterRefreshTitle"));
        code = kAssetInvalidAfterRefresh;
    }
    // A failed refresh marks the asset unless it carries another error; a good one clears the mark.
    const int32_t error = getDVDAssetError();
    if ((error == 0 || error == kAssetInvalidAfterRefresh) && error != code)
        setDVDAssetError(code);
    checkAssetValidity();
    if (DVDProperty* date = getPropertyByNameNr(kInspectList, kOrgFileModDateNr)) {
        auto msg = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, getID(), modelBroadcastAddress());
        msg->appendPropertyValue(date->shared_from_this());
        sendMessage(msg.get());
    }
    Tarnelobject::refresh();
    if (auto* folder = dynamic_cast<DVDAssetArray*>(getParent()))
        folder->updateSchedulerPriority();
    stopBackEncoding();
    startBackEncoding();
    recordElapsed(QStringLiteral("Refresh"), QStringLiteral("DVDAsset"), path, timer);
}

void DVDTemporalAsset::refresh()
{
    QElapsedTimer timer;
    timer.start();
    Platform::NotificationCenter::defaultCenter().postNotification(
        QStringLiteral("VEZIStopPlaybackForAssetRefreshNotification"), this,
        QVariantMap{{QStringLiteral("assetOID"), QVariant::fromValue<qulonglong>(getID())}});
    DVDAsset::refresh();
    logRefreshChanges();
    // The time the author takes to answer is not the refresh's.
    recordElapsed(QStringLiteral("Refresh"), QStringLiteral("DVDTemporalAsset"), getAssetFileName(), timer);
    DVDProject* project = getProject();
    if (!project)
        return;
    if (project->isLoading() || project->isPostProcessing()) {
        project->setShowAssetRefreshWarningAfterLoading(true);
    } else if (areYouReferenced()) {
        const int32_t answer = DVDDialogManagerInterface::sendRunAlert(
            format("AssetLengthChangedAfterRefresh", {getName()}), errorText("AssetRefreshTitle"),
            {errorText("AssetRefreshOKButton"), errorText("AssetRefreshShowLogButton")});
        if (answer == 1)
            Platform::NotificationCenter::defaultCenter().postNotification(
                QStringLiteral("VEZIEncodeWillBeginNotification"), this, QVariantMap{{QStringLiteral("forceShow"), true}});
    }
}

QString DVDAsset::_getNameForConnection(DVDOID source) const
{
    DVDProject* project = getProject();
    for (Tarnelobject* o = project ? project->getObjectByID(source) : nullptr; o; o = o->getParent())
        if (std::find(std::begin(kNamingClassIDs), std::end(kNamingClassIDs), o->getClassID()) != std::end(kNamingClassIDs))
            return o->getName();
    return QString();
}

void DVDAsset::logRefreshChanges()
{
    DVDProject* project = getProject();
    if (!project)
        return;
    const bool busy = project->isLoadingOrImporting() || project->isPostProcessing();
    if (busy) {
        // Written once the project is ready.
        if (QCoreApplication::instance()) {
            const std::weak_ptr<DVDMessageClient> self = weak_from_this();
            QTimer::singleShot(0, QCoreApplication::instance(), [self] {
                if (const auto asset = std::dynamic_pointer_cast<DVDAsset>(self.lock()))
                    asset->logRefreshChanges();
            });
        }
        return;
    }
    std::vector<DVDOID> sources;
    if (DVDConnectionList* connections = project->getDVDConnectionList())
        sources = connections->getAllConnectionsWithTargetOID(getID());
    // Each source once, in the order first met.
    std::vector<DVDOID> unique;
    for (DVDOID id : sources)
        if (std::find(unique.begin(), unique.end(), id) == unique.end())
            unique.push_back(id);
    QString entry;
    if (unique.empty()) {
        entry = format("AssetLengthChangedAfterRefreshLogForUnusedAsset", {getName(), getAssetFileName()});
    } else {
        QString list;
        for (size_t i = unique.size() - 1; i >= 1; --i)
            list += format("AssetLengthChangedAfterRefreshLogListItem", {_getNameForConnection(unique[i])});
        list += _getNameForConnection(unique.front());
        entry = format("AssetLengthChangedAfterRefreshLog", {getName(), getAssetFileName(), list});
    }
    DVDDialogManagerInterface::sendLogStringForProject(entry, project, DVDDialogManagerInterface::kImportLog, 0, false);
}
