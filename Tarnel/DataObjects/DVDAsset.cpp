#include "DataObjects/DVDAsset.h"

#include "CoreUtils/ToolSupport/QAVFileManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "DataObjects/AccessUnit.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/FileAccess.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/ThreadCheck.h"
#include "Runtime/Format.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

constexpr int32_t kFileNr = 67;
constexpr int32_t kEncodedFileNr = 68;
constexpr int32_t kIsEncodedNr = 73;
constexpr int32_t kPercentEncodedNr = 74;
constexpr int32_t kFormatNr = 77;
constexpr int32_t kOrgFileSizeNr = 532;
constexpr int32_t kOrgFileModDateNr = 533;
const QString kAssetFileTypeKey = QStringLiteral("AssetFileType");

const char* const kFormatKeys[] = {
    "unknown",          "video_mpeg1",        "video_mpeg2",        "video_vimoreel",      "video_vimoreel_HDV",
    "video_vimoreel_H264", "audio_pcm",       "audio_ac3",          "audio_mpeg2l2",       "audio_dts",
    "audio_mpeg2",      "audio_sdds",         "audio_vimoreel",     nullptr,               "videoaudio_vimoreel",
    "picture_psd",      "picture_bmp",        "picture_vimoreel",   "subtitle_vimoreel",   "subtitle_substream",
    "patchfile",
};
constexpr int32_t kLastFormat = 20;

// The synchronous parse's progress display; none shows nothing.
DVDAsset::SynchronousProgress& synchronousProgress()
{
    static DVDAsset::SynchronousProgress handler;
    return handler;
}

QString localized(const QString& key, const QString& table)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(key, QString(), table);
}

// The performance registrations of the asset operations, made once.
QAVAssetPerformanceRegistration* registration(const QString& name)
{
    static std::map<QString, QAVAssetPerformanceRegistration*> registrations = [] {
        std::map<QString, QAVAssetPerformanceRegistration*> map;
        for (const char* n : {"Asset Import", "Associate With File", "Parse", "Parse From Index", "Encode", "Read Access Unit",
                              "Refresh", "Asset Deserialize"})
            map[QString::fromLatin1(n)] =
                QAVAssetPerformanceRecorder::shared().registerPerformanceInfo(QString::fromLatin1(n));
        QAVAssetPerformanceRecorder::shared().registerForShutdownNotification();
        return map;
    }();
    const auto found = registrations.find(name);
    return found == registrations.end() ? nullptr : found->second;
}

} // namespace

void DVDAsset::registerForEncodingModeChange()
{
    if (m_modeChangeObservation.isActive())
        return;
    std::weak_ptr<DVDMessageClient> self = weak_from_this();
    m_modeChangeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        this, VEZIPreferenceNotifications::EncodingModeChanged, nullptr, [self](const Platform::Notification&) {
            if (auto owner = self.lock())
                static_cast<DVDAsset*>(owner.get())->encoderModeChanged();
        });
}

void DVDAsset::abandonEncoding()
{
    if (!getInspectProperties())
        return;
    stopBackEncoding();
    const QString encoded = DVDAsset::getAssetEncodedPath();
    const QFileInfo file(encoded);
    if (!encoded.isEmpty() && file.exists() && file.size() == 0)
        deleteEncodedMaterial();
}

void DVDAsset::createEmptyEncodedFile(const QString& name, const QString& extension)
{
    if (!getAssetEncodedFileName().isEmpty())
        return;
    // Nothing is made for a source that is not there: a project's stored name of a missing file never
    // leads to a folder or file beside it.
    if (!Platform::isRegularFile(getAssetFileName()))
        return;
    const QString folder = getTempDirectory();
    if (folder.isEmpty())
        return;
    const QString path = DVDVimoAssetUtils::obtainUniqueFilePath(QDir(folder).filePath(name), extension);
    // A new file only: never empty one that appeared meanwhile. It is no more readable than the
    // source, and the encoders that write it keep its permissions.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          DVDVimoAssetUtils::derivedFileMode(getAssetFileName()));
    if (fd < 0)
        return;
    ::close(fd);
    setAssetEncodedPath(path);
    m_AssetEncodedPathSavedFlag = false;
}

QString DVDAsset::encodedPathOrEarlierMatch(bool& checked, const QString& extension)
{
    const QString path = getAssetEncodedPath();
    if (!path.isEmpty() || checked)
        return path;
    bool fully = false;
    const QString found = DVDVimoAssetUtils::checkMatchingTempFilesForAsset(this, DVDVimoAssetUtils::kEncodedMovie,
                                                                            QString(), extension, getProject(), &fully);
    checked = true;
    if (found.isEmpty())
        return path;
    setAssetEncodedPath(found);
    setAssetIsEncoded(fully);
    return found;
}

void DVDAsset::handBackEncodingToMainThread()
{
    if (getPauseCondition())
        return;
    std::weak_ptr<DVDMessageClient> self = weak_from_this();
    Platform::performOnMainThread([self] {
        if (auto owner = self.lock())
            static_cast<DVDAsset*>(owner.get())->startBackEncoding();
    });
    _setParsingLevel(ePARSELEVEL_NONE);
    _setParsingState(ePARSESTATE_LEVEL1DONE);
}

bool DVDAsset::followEncodedChildParse(const DVDAsset& child, int32_t status)
{
    if (status != kAssetParseRunEnded)
        return false;
    _setParsingState(child.getParsingState());
    _setParsingLevel(child.getParsingLevel());
    if (child.getParsingLevel() != ePARSELEVEL_NONE || child.getParsingState() != ePARSESTATE_PARSED)
        return false;
    _setParseProgress(100);
    return true;
}

bool DVDAsset::addEncodedChild(const std::shared_ptr<DVDAsset>& child)
{
    const bool wasDisabled = getIsBroadcastDisabled();
    if (!wasDisabled)
        disableBroadcastMessagesRecursive(false);
    const uint32_t at = createAndAddChildProperty(child);
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    return at != kNotFound;
}

bool DVDAsset::removeEncodedChild(DVDAsset* child)
{
    const uint32_t pos = findChild(child);
    if (pos == kNotFound || !getRealChildProperties() || !getChildProperties())
        return false;
    const std::shared_ptr<Tarnelobject> held = getRealChildProperties()->getItem(pos);
    if (!getRealChildProperties()->deleteItem(pos) || !getChildProperties()->deleteItem(pos))
        return false;
    held->updateObjectStatus(kStatusDeleted);
    held->deleteRecursive();
    held->unRegister();
    recalcSizeAndDuration(true);
    return true;
}

void DVDAsset::unregisterForEncodingModeChange()
{
    m_modeChangeObservation.reset();
}

void DVDAsset::recordElapsed(const QString& what, const QString& className, const QString& path,
                             const QElapsedTimer& timer)
{
    recordElapsed(what, className, path, double(timer.nsecsElapsed()) / 1e9);
}

void DVDAsset::recordElapsed(const QString& what, const QString& className, const QString& path, double seconds)
{
    QAVAssetPerformanceRecorder::shared().recordTime(performanceRegistration(what), className,
                                                     QFileInfo(path).fileName(), seconds);
}

QAVAssetPerformanceRegistration* DVDAsset::performanceRegistration(const QString& name)
{
    return registration(name);
}

// ---- Class cluster ----

namespace {
std::vector<DVDAssetCluster::Member>& clusterMembers()
{
    static std::vector<DVDAssetCluster::Member> members;
    return members;
}
std::mutex& clusterMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<DVDAssetCluster::Member> membersOf(const QString& cluster)
{
    std::lock_guard<std::mutex> guard(clusterMutex());
    std::vector<DVDAssetCluster::Member> found;
    for (const auto& m : clusterMembers())
        if (m.cluster == cluster)
            found.push_back(m);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.rank < b.rank; });
    return found;
}
} // namespace

bool DVDAssetCluster::add(Member member)
{
    std::lock_guard<std::mutex> guard(clusterMutex());
    for (const auto& m : clusterMembers())
        if (m.cluster == member.cluster && m.className == member.className)
            return false;
    clusterMembers().push_back(std::move(member));
    return true;
}

QStringList DVDAssetCluster::clusterClasses(const QString& cluster)
{
    QStringList names;
    for (const auto& m : membersOf(cluster))
        names << m.className;
    return names;
}

std::shared_ptr<DVDAsset> DVDAssetCluster::createAsset(const QString& cluster, DVDProject* project,
                                                       Tarnelobject* parent, const QString& path)
{
    for (const auto& m : membersOf(cluster))
        if (m.createAsset)
            if (auto asset = m.createAsset(project, parent, path))
                return asset;
    return nullptr;
}

bool DVDAssetCluster::isValidFileType(const QString& cluster, const QString& path, bool quickCheck, int32_t standard)
{
    for (const auto& m : membersOf(cluster))
        if (m.isValidFileType && m.isValidFileType(path, quickCheck, standard))
            return true;
    return false;
}

bool DVDAssetCluster::isValidFileTypeOf(const QString& cluster, const QString& className, const QString& path,
                                        bool quickCheck, int32_t standard)
{
    for (const auto& m : membersOf(cluster))
        if (m.className == className)
            return m.isValidFileType && m.isValidFileType(path, quickCheck, standard);
    return false;
}

namespace {
const bool kStillRegistered = DVDAssetCluster::add(
    {QStringLiteral("DVDAsset"), 1, QStringLiteral("DVDStillAsset"), &DVDStillAsset::createAsset, nullptr});
}

std::shared_ptr<DVDAsset> DVDStillAsset::createAsset(DVDProject* project, Tarnelobject* parent, const QString& path)
{
    return DVDAssetCluster::createAsset(QStringLiteral("DVDStillAsset"), project, parent, path);
}

bool DVDStillAsset::isValidFileType(const QString& path, bool quickCheck, int32_t standard)
{
    return DVDAssetCluster::isValidFileType(QStringLiteral("DVDStillAsset"), path, quickCheck, standard);
}

bool DVDTemporalAsset::isValidFileType(const QString& path, bool quickCheck, int32_t standard)
{
    return DVDAssetCluster::isValidFileType(QStringLiteral("DVDTemporalAsset"), path, quickCheck, standard);
}

std::shared_ptr<DVDAsset> DVDAsset::createAsset(DVDProject* project, Tarnelobject* parent, const QString& path)
{
    return DVDAssetCluster::createAsset(QStringLiteral("DVDAsset"), project, parent, path);
}

bool DVDAsset::isValidFileType(const QString& path, bool quickCheck, int32_t standard)
{
    return DVDStillAsset::isValidFileType(path, quickCheck, standard) ||
           DVDTemporalAsset::isValidFileType(path, quickCheck, standard);
}

// ---- Class tables ----

QString DVDAsset::getAssetFormatString(int32_t format)
{
    if (format < 0 || format > kLastFormat || !kFormatKeys[format])
        return QStringLiteral("unknown");
    return QString::fromLatin1(kFormatKeys[format]);
}

int32_t DVDAsset::getAssetFormat(const QString& key)
{
    if (key.isEmpty())
        return 0;
    for (int32_t code = 0; code <= kLastFormat; ++code)
        if (kFormatKeys[code] && key.compare(QLatin1String(kFormatKeys[code]), Qt::CaseInsensitive) == 0)
            return code;
    return 0;
}

#define EXTENSIONS(fn, ...)                                                                                   \
    const QStringList& DVDAsset::fn()                                                                          \
    {                                                                                                          \
        static const QStringList list{__VA_ARGS__};                                                            \
        return list;                                                                                           \
    }
EXTENSIONS(pictureFileExtensions, "TIFF", "TIF", "PSD", "BMP", "JPG", "JPEG", "GIF", "PNG", "PICT", "PCT", "PDF")
EXTENSIONS(unreadablePictureFileExtensions, "PICT", "PCT", "PDF")
EXTENSIONS(mpegFileExtensions, "M2V", "MPG", "M1V", "MPV", "MPEG")
EXTENSIONS(ac3FileExtensions, "AC3")
EXTENSIONS(mpeg1AudioFileExtensions, "MP2", "M1A", "MPA")
EXTENSIONS(dtsFileExtensions, "DTS")
EXTENSIONS(pcmAudioFileExtensions, "PCM", "AIFF", "AIF")
EXTENSIONS(vimoVideoFileExtensions, "MOV", "DV", "AVI", "KRVN", "IPR", "MP4", "M4V", "MKV", "VIMOL", "M2TS", "MTS", "TS")
EXTENSIONS(vimoAudioFileExtensions, "MP3", "MPG3", "MPG4", "AIF", "AIFF", "WAV", "PCM", "AVI", "MKV", "M4A", "M4B", "M4P")
EXTENSIONS(patchFileExtensions, "ZPH")
EXTENSIONS(parFileExtensions, "PAR")
EXTENSIONS(vobFileExtensions, "VOB")
#undef EXTENSIONS

namespace {
// The lists in order, each extension once and in lower case, without those of `except`.
QStringList importableFrom(std::initializer_list<const QStringList*> lists, const QStringList& except = {})
{
    QStringList out;
    for (const QStringList* list : lists)
        for (const QString& extension : *list)
            if (!except.contains(extension) && !out.contains(extension.toLower()))
                out << extension.toLower();
    return out;
}
} // namespace

const QStringList& DVDAsset::importableMovieFileExtensions()
{
    static const QStringList list = importableFrom({&mpegFileExtensions(), &vimoVideoFileExtensions()});
    return list;
}

const QStringList& DVDAsset::importableSoundFileExtensions()
{
    // A movie file's sound comes with the movie: those are movies.
    static const QStringList list =
        importableFrom({&pcmAudioFileExtensions(), &ac3FileExtensions(), &mpeg1AudioFileExtensions(),
                        &dtsFileExtensions(), &vimoAudioFileExtensions()},
                       vimoVideoFileExtensions());
    return list;
}

const QStringList& DVDAsset::importablePictureFileExtensions()
{
    static const QStringList list = importableFrom({&pictureFileExtensions()}, unreadablePictureFileExtensions());
    return list;
}

int32_t DVDAsset::getDefaultTimecodeFormat(bool ntsc)
{
    if (!ntsc)
        return 4;
    return VEZIUserPreferences().isEncodingDropFrame() ? 1 : 0;
}

QString DVDAsset::nameStringForAsset(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return QString();
    QString format = localized(QStringLiteral("AssetNameFormat_Default"), QStringLiteral("AssetNames"));
    if (!format.contains(QLatin1String("%@")))
        format = QStringLiteral("%@");
    return Platform::formatString(format, Platform::FormatArgList{Platform::FormatArg(QFileInfo(resolved).fileName())});
}

// ---- Creation ----

DVDAsset::DVDAsset() = default;

DVDAsset::~DVDAsset()
{
    unregisterForEncodingModeChange();
    const QString path = m_fileNameId != kNotFound ? getAssetFileName() : QString();
    _resetAssetFileHandle();
    {
        // Wake any pausing thread before the synchronisation objects go.
        std::lock_guard<std::mutex> guard(m_PauseMutex);
        m_ParseStopCond.notify_all();
    }
    m_StateChanged.notify_all();
    if (m_removeFilesOnRelease && !path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

void DVDAsset::resetParseDefaults()
{
    m_ForceEncode = false;
    m_ParsingInProgress = false;
    m_ParserNotActive = true;
    m_PauseParse = false;
    m_ParsingLevel = ePARSELEVEL_FIRST;
    m_ParsingState = ePARSESTATE_NOTPARSED;
    m_ParsingPercent = 0;
    m_synchronousParsingCanceled = false;
    m_bs.reset();
    m_Parser.reset();
    m_AssetFileDesc = -1;
    m_AssetFileOffset = 0;
    m_EncodingInProgress = false;
    m_LockDirty = false;
}

bool DVDAsset::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool hasSize,
                    const QString& file, const QString& format, int32_t aType, int32_t fType)
{
    if (!Tarnelobject::init(project, name, parent, true, hasSize))
        return false;
    registration(QString()); // the performance entries exist before the first asset works
    resetParseDefaults();
    m_ParsingPriority = kDefaultParsingPriority;
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    m_AssetType = aType;
    m_AssetFormat = fType;
    m_fileNameId = addFilenameInspPropertyNr(kFileNr, file);
    addStringInspPropertyNr(kFormatNr, false, format);
    m_EncodedFilenameId = addFilenameInspPropertyNr(kEncodedFileNr, QString());
    m_IsEncodedId = addSingleChoiceInspPropertyNrWithValue(kIsEncodedNr, 0, project ? project->getChoiceList(0) : nullptr);
    m_EncodingPercentId = addUIntegerInspPropertyNr(kPercentEncodedNr, 0, 0, 100);
    addULIntegerInspPropertyNr(kOrgFileSizeNr, 0);
    addUIntegerInspPropertyNr(kOrgFileModDateNr, 0);
    if (!file.isEmpty()) {
        _associateWithFile_DVDAsset_(file);
        setNameFromPath();
    }
    m_IsValid = false;
    m_AssetEncodedPathSavedFlag = false;
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    setValidFlag(true);
    return true;
}

bool DVDAsset::initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                               int32_t fType)
{
    // The properties of the kind as the importer makes it: a subtitle asset has no size and
    // duration of its own, and a loaded one must not wait for values its file never holds.
    if (!init(project, name, parent, aType != eASSETTYPE_SUBTITLE, QString(), QString(), aType, fType))
        return false;
    setValidFlag(false);
    return true;
}

bool DVDAsset::_associateWithFile_DVDAsset_(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    uint64_t fileSize = 0;
    uint32_t modDate = 0;
    // A file that cannot be examined (a missing one, while a project opens or a refresh runs)
    // leaves the recorded identity alone: relinking checks the found file against it, and the
    // next save would otherwise write it as 0.
    DVDFileStamp stamp;
    if (getFileInfo(path, &fileSize, &modDate, &stamp)) {
        {
            std::lock_guard lock(m_ReadFileStampLock);
            m_ReadFileStamp = stamp;
        }
        if (auto* size = dynamic_cast<DVDULIntegerProperty*>(getPropertyByNameNr(kInspectList, kOrgFileSizeNr)))
            size->setValue(fileSize);
        if (auto* date = dynamic_cast<DVDUIntegerProperty*>(getPropertyByNameNr(kInspectList, kOrgFileModDateNr)))
            date->setValue(modDate);
    }
    QAVAssetPerformanceRecorder::shared().recordTime(registration(QStringLiteral("Associate With File")),
                                                     QStringLiteral("DVDAsset"), QFileInfo(path).fileName(),
                                                     double(timer.nsecsElapsed()) / 1e9);
    return true;
}

// ---- Identity and paths ----

QString DVDAsset::makeNameFromPath() const
{
    if (!getProperty(kInspectList, m_fileNameId))
        return QString();
    QString name = nameString();
    const auto* folder = dynamic_cast<const DVDAssetArrayP*>(getParent());
    if (!name.isEmpty() && folder &&
        (folder->getAssetFolderType() == DVDAssetArrayP::kCoreShapes ||
         folder->getAssetFolderType() == DVDAssetArrayP::kStockPatches))
        name = QFileInfo(name).completeBaseName();
    return name;
}

void DVDAsset::setNameFromPath()
{
    const QString name = makeNameFromPath();
    if (name.isEmpty())
        return;
    const QString format = formatString();
    if (!format.isEmpty())
        if (DVDProperty* p = getPropertyByNameNr(kInspectList, kFormatNr))
            p->setNSStringValue(format);
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setNSStringProperty(getID(), QStringLiteral("Name"), name);
    else
        setName(name);
}

QString DVDAsset::getRelRefName() const
{
    const auto* folder = dynamic_cast<const DVDAssetArrayP*>(getParent());
    if (folder && folder->getAssetFolderType() == DVDAssetArrayP::kProjectAssets) {
        const QString outer = getParent()->getRelRefName();
        if (!outer.isEmpty())
            return Platform::formatString(QStringLiteral("%@ of %@"),
                                          Platform::FormatArgList{Platform::FormatArg(getRefName()),
                                                                  Platform::FormatArg(outer)});
    }
    return getRefName();
}

int32_t DVDAsset::getTimecodeFormat() const
{
    const auto* disk = getProject() ? dynamic_cast<const DVDDisk*>(getProject()->getDisk()) : nullptr;
    return getDefaultTimecodeFormat(disk ? disk->isNTSC() : true);
}

QString DVDAsset::getAssetFileName() const
{
    const DVDProperty* p = getProperty(kInspectList, m_fileNameId);
    return p ? p->getNSStringValue() : QString();
}

void DVDAsset::_setFilePath(const QString& path)
{
    DVDProperty* p = getProperty(kInspectList, m_fileNameId);
    TSAssert(p != nullptr);
    if (p)
        p->setNSStringValue(path);
}

QString DVDAsset::getAssetEncodedPath() const
{
    const DVDProperty* p = getProperty(kInspectList, m_EncodedFilenameId);
    const QString path = p ? p->getNSStringValue() : QString();
    if (path.isEmpty())
        return path;
    std::lock_guard<std::mutex> guard(m_EncodedPathCheckLock);
    if (path == m_CheckedEncodedPath)
        return path;
    // Stored by someone else (a project file, a pasted or dropped object): followed only into the
    // asset's own folders. A refusal is not kept: while a project opens, its bundle's folder is known
    // only once the objects are built.
    if (!isOwnEncodedPath(path))
        return QString();
    m_CheckedEncodedPath = path;
    return path;
}

void DVDAsset::setAssetEncodedPath(const QString& path)
{
    DVDProperty* p = getProperty(kInspectList, m_EncodedFilenameId);
    TSAssert(p != nullptr);
    if (!p)
        return;
    {
        std::lock_guard<std::mutex> guard(m_EncodedPathCheckLock);
        m_CheckedEncodedPath = path;
    }
    p->setNSStringValue(path);
}

bool DVDAsset::isOwnEncodedPath(const QString& path) const
{
    return encodedFileNameIsOwn(QFileInfo(path).fileName()) &&
           DVDVimoAssetUtils::isInOwnEncodedFolder(path, getAssetFileName(), encodedFileKind(), getProject());
}

QString DVDAsset::getAssetEncodedFileName() const
{
    const QString path = getAssetEncodedPath();
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

void DVDAsset::setAssetEncodedFileName(const QString& name)
{
    setAssetEncodedPath(name.isEmpty() ? name : QDir(getTempDirectory()).filePath(name));
}

QString DVDAsset::getTempDirectory() const
{
    return DVDVimoAssetUtils::getTempDirectoryForFile(getAssetFileName(), DVDVimoAssetUtils::kEncodedMovie,
                                                      getProject());
}

void DVDAsset::deleteEncodedMaterial()
{
    const QString path = getAssetEncodedPath();
    if (!path.isEmpty())
        DVDVimoAssetUtils::removeEncodedFile(path);
}

Tarnelobject* DVDAsset::getParentAssetArray() const
{
    Tarnelobject* parent = getParent();
    return parent && parent->getClassID() == eDVDAssetFolder_CLASSID ? parent : nullptr;
}

DVDAsset* DVDAsset::originalAsset()
{
    for (Tarnelobject* p = getParent(); p; p = p->getParent())
        if (auto* asset = dynamic_cast<DVDAsset*>(p))
            return asset;
    return this;
}

bool DVDAsset::isAcceptableDVDAssetError() const
{
    const int32_t e = getDVDAssetError();
    return e == 0 || e == -5008 || e == -34;
}

void DVDAsset::setValidFlag(bool valid)
{
    m_IsValid = valid;
    setLocalValid(valid);
}

// ---- Encoding state ----

void DVDAsset::setPercentEncoded(uint32_t percent)
{
    auto* p = dynamic_cast<DVDUIntegerProperty*>(getProperty(kInspectList, m_EncodingPercentId));
    if (!p || p->getValue() == percent)
        return;
    p->setValue(percent);
    auto msg = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, getID(), modelBroadcastAddress());
    msg->appendPropertyValue(p->shared_from_this());
    sendMessage(msg.get());
}

uint32_t DVDAsset::getPercentEncoded() const
{
    const auto* p = dynamic_cast<const DVDUIntegerProperty*>(getProperty(kInspectList, m_EncodingPercentId));
    return p ? p->getValue() : 0;
}

void DVDAsset::setAssetIsEncoded(bool encoded)
{
    auto* p = dynamic_cast<DVDSingleChoiceProperty*>(getProperty(kInspectList, m_IsEncodedId));
    if (!p || p->getSelectedItemValue() == (encoded ? 1u : 0u))
        return;
    p->setSelectedValue(encoded ? 1 : 0);
    if (encoded)
        setPercentEncoded(100);
    auto msg = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, getID(), modelBroadcastAddress());
    msg->appendPropertyValue(p->shared_from_this());
    sendMessage(msg.get());
}

bool DVDAsset::getAssetIsEncoded() const
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(getProperty(kInspectList, m_IsEncodedId));
    return p && p->getSelectedItemValue() == 1;
}

bool DVDAsset::matchesTempFile(const QString&, bool* fullyProcessed)
{
    if (fullyProcessed)
        *fullyProcessed = false;
    return false;
}

// ---- Validity ----

bool DVDAsset::checkAssetValidity()
{
    const QString path = getAssetFileName();
    const bool valid = !path.isEmpty() && QFileInfo::exists(path) && isAcceptableDVDAssetError() &&
                       getAssetFormatValidity();
    setValidFlag(valid);
    return valid;
}

bool DVDAsset::isReadyForUse()
{
    return getParsingState() == ePARSESTATE_PARSED && isValid();
}

void DVDAsset::updateLocalValidity()
{
    checkAssetValidity();
}

// ---- Parse control ----

void DVDAsset::_setParsingState(int32_t state)
{
    {
        std::lock_guard<std::mutex> guard(m_StateMutex);
        m_ParsingState = state;
    }
    m_StateChanged.notify_all();
}

void DVDAsset::updateParsingState(int32_t)
{
    switch (m_ParsingLevel.load()) {
    case ePARSELEVEL_FIRST:
        m_ParsingLevel = ePARSELEVEL_SECOND;
        _setParsingState(ePARSESTATE_LEVEL1DONE);
        break;
    case ePARSELEVEL_SECOND:
        m_ParsingLevel = ePARSELEVEL_NONE;
        m_ParsingPercent = 100;
        _setParsingState(ePARSESTATE_PARSED);
        break;
    default:
        break;
    }
}

void DVDAsset::setParsingLevel(int32_t level)
{
    std::lock_guard<std::timed_mutex> guard(m_ParserMutex);
    m_ParsingLevel = level;
}

int32_t DVDAsset::doParse()
{
    std::unique_lock<std::timed_mutex> parser(m_ParserMutex, std::try_to_lock);
    if (!parser.owns_lock())
        return kAssetParserBusy;
    m_ParsingInProgress = true;
    m_ParserNotActive = false;
    m_ParseRunActive = true;
    m_FailedParseStatus = 0;
    const int32_t status = parseCurrentLevel();
    if (!m_PauseParse.load()) {
        updateParsingState(status);
        m_ParsingInProgress = false;
    }
    {
        // After the state and the hand-overs that go with it: a waiter that sees the run over sees them.
        std::lock_guard<std::mutex> state(m_StateMutex);
        m_ParseRunActive = false;
    }
    m_StateChanged.notify_all();
    {
        // Waits until a pausing thread has entered its wait, so the signal reaches it; the run
        // counts as stopped before the signal, which the waiter tests when it wakes.
        std::lock_guard<std::mutex> pause(m_PauseMutex);
        m_ParserNotActive = true;
    }
    m_ParseStopCond.notify_all();
    return status;
}

void DVDAsset::noteFailedParse(int32_t status)
{
    {
        std::lock_guard<std::mutex> state(m_StateMutex);
        m_FailedParseStatus = status;
    }
    m_StateChanged.notify_all();
}

int32_t DVDAsset::pauseParsing()
{
    if (m_ParserNotActive.load() || !m_ParsingInProgress.load())
        return 0;
    std::unique_lock<std::mutex> pause(m_PauseMutex, std::try_to_lock);
    if (!pause.owns_lock() || m_PauseParse.load())
        return kAssetPauseBusy;
    m_PauseParse = true;
    // The run may have ended between the check above and the request: it signals only while a
    // run is active, so a run that is over needs no wait.
    const bool stopped = m_ParseStopCond.wait_for(pause, kPauseWait, [this] { return m_ParserNotActive.load(); });
    m_PauseParse = false;
    return stopped ? 0 : kAssetPauseTimedOut;
}

int32_t DVDAsset::cancelParse()
{
    const int32_t status = pauseParsing();
    m_ParsingInProgress = false;
    return status;
}

int32_t DVDAsset::setParsingPriority(int32_t priority)
{
    if (priority < 0 || priority > 3)
        return kAssetPriorityOutOfRange;
    m_ParsingPriority = priority;
    if (priority == 0)
        if (auto* folder = dynamic_cast<DVDAssetArrayP*>(getParent()))
            folder->updateSchedulerPriority(this);
    return 0;
}

int DVDAsset::compareParsingPriority(const DVDAsset& other) const
{
    const int32_t a = getParsingPriority();
    const int32_t b = other.getParsingPriority();
    return a < b ? -1 : (a > b ? 1 : 0);
}

namespace {
// What the parse threads handed to the main thread, in the order it was handed: a movie's hand-over,
// which reads its encoded stream's model, runs after the stream's own.
struct HandOff {
    std::weak_ptr<DVDMessageClient> owner;
    std::function<void(DVDAsset&)> change;
};
std::mutex& handOffMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::deque<HandOff>& handOffs()
{
    static std::deque<HandOff> queue;
    return queue;
}
} // namespace

bool DVDAsset::changesRunHere() const
{
    // A worker's own asset: made on this thread and in no project's tree, so nothing else can see it.
    return Platform::isMainThread() || (std::this_thread::get_id() == m_MakerThread && !getParent());
}

void DVDAsset::streamAttributesWillChange() const
{
    if (!changesRunHere())
        Platform::ThreadCheck::requireMainThread("a change of an asset's stream attributes");
}

void DVDAsset::changeOnMainThread(std::function<void(DVDAsset&)> change)
{
    if (changesRunHere()) {
        runPendingMainThreadChanges();
        change(*this);
        return;
    }
    ++m_PendingChanges;
    {
        std::lock_guard lock(handOffMutex());
        handOffs().push_back({weak_from_this(), std::move(change)});
    }
    m_StateChanged.notify_all();
    Platform::performOnMainThread([] { DVDAsset::runPendingMainThreadChanges(); });
}

void DVDAsset::runPendingMainThreadChanges()
{
    if (!Platform::isMainThread())
        return;
    // One at a time: a change may hand over another (it then runs at once, after the ones before it).
    for (;;) {
        HandOff next;
        {
            std::lock_guard lock(handOffMutex());
            if (handOffs().empty())
                return;
            next = std::move(handOffs().front());
            handOffs().pop_front();
        }
        const std::shared_ptr<DVDMessageClient> owner = next.owner.lock();
        auto* asset = static_cast<DVDAsset*>(owner.get());
        if (!asset)
            continue;
        next.change(*asset);
        {
            // Under the state's mutex, so a waiter between its test and its wait hears it.
            std::lock_guard lock(asset->m_StateMutex);
            --asset->m_PendingChanges;
        }
        asset->m_StateChanged.notify_all();
    }
}

bool DVDAsset::parseResultsInModel() const
{
    // doParse clears the run's flag after the hand-overs of its state: one seen cleared has its
    // hand-overs counted.
    return !m_ParseRunActive.load() && m_PendingChanges.load() == 0;
}

bool DVDAsset::waitForParseResultsInModel(std::chrono::steady_clock::time_point deadline,
                                          const std::atomic<bool>* cancel)
{
    const bool main = Platform::isMainThread();
    std::unique_lock<std::mutex> lock(m_StateMutex);
    for (;;) {
        if (main) {
            lock.unlock();
            runPendingMainThreadChanges();
            lock.lock();
        }
        if (parseResultsInModel())
            return true;
        if ((cancel && cancel->load()) || std::chrono::steady_clock::now() >= deadline)
            return false;
        m_StateChanged.wait_for(lock, std::chrono::milliseconds(main ? 1 : 100));
    }
}

int32_t DVDAsset::waitUntilParsed(std::chrono::milliseconds timeout, const std::atomic<bool>* cancel)
{
    const int32_t format = getAssetFormat();
    if (format != eASSETFORMAT_VIDEO_MPEG1 && format != eASSETFORMAT_VIDEO_MPEG2 &&
        format != eASSETFORMAT_AUDIO_MPEG1L2)
        return 0;
    const int32_t remembered = getParsingPriority();
    setParsingPriority(0);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int32_t status = 0;
    std::unique_lock<std::mutex> lock(m_StateMutex);
    for (;;) {
        // Parsed once what the parse measured is the model's, whichever thread waits.
        if (getParsingState() == ePARSESTATE_PARSED) {
            lock.unlock();
            if (!waitForParseResultsInModel(deadline, cancel))
                status = cancel && cancel->load() ? kAssetSynchronousParseCancelled : kAssetPauseTimedOut;
            lock.lock();
            break;
        }
        if (const int32_t error = getDVDAssetError(); error != 0 && !isAcceptableDVDAssetError()) {
            status = error;
            break;
        }
        if (const int32_t failed = failedParseStatus(); failed != 0) {
            status = failed;
            break;
        }
        if (cancel && cancel->load()) {
            status = kAssetSynchronousParseCancelled;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            status = kAssetPauseTimedOut;
            break;
        }
        // A short slice also notices cancel flags and errors that set no state.
        m_StateChanged.wait_for(lock, std::chrono::milliseconds(100));
    }
    lock.unlock();
    runPendingMainThreadChanges();
    setParsingPriority(remembered);
    return status;
}

void DVDAsset::setSynchronousProgressHandler(SynchronousProgress handler)
{
    synchronousProgress() = std::move(handler);
}

bool DVDAsset::cancelCalledInProgress()
{
    m_synchronousParsingCanceled = true;
    m_StateChanged.notify_all();
    return false;
}

bool DVDAsset::synchronousParseEnded(uint32_t percent)
{
    // A failed stage ends the wait: its worker waits for the main thread to take the asset over.
    return !isAcceptableDVDAssetError() || failedParseStatus() != 0 || getParsingState() == ePARSESTATE_PARSED ||
           percent == 100;
}

void DVDAsset::synchronousParsingLoop(ModalProgressController& progress)
{
    const uint32_t start = std::min<uint32_t>(getParseProgress(), 100);
    const uint32_t total = 100 - start;
    const QString text = localized(QStringLiteral("SynchParseMainText"), QStringLiteral("ErrorMessages"));
    {
        std::unique_lock<std::mutex> lock(m_StateMutex);
        while (!m_synchronousParsingCanceled.load()) {
            const uint32_t percent = std::min<uint32_t>(getParseProgress(), 100);
            if (synchronousParseEnded(percent))
                break;
            lock.unlock();
            progress.setMainText(text);
            progress.setProgress(float(total - (100 - percent)), float(total));
            lock.lock();
            m_StateChanged.wait_for(lock, std::chrono::milliseconds(250));
        }
    }
    progress.endProgress();
}

int32_t DVDAsset::doSynchronousParse()
{
    if (!ofTypeThatMustBeParsed())
        return 0;
    const uint64_t remaining =
        getParsingState() == ePARSESTATE_PARSED ? 0 : (100 - std::min<uint32_t>(getParseProgress(), 100)) * getAssetSize() / 100;
    m_synchronousParsingCanceled = false;
    if (remaining > 0) {
        // The wait below is for the scheduler's worker, which a project never loaded from disk has not
        // started yet.
        if (auto* folder = dynamic_cast<DVDAssetArrayP*>(getParent()))
            folder->startAssetProcessing();
        if (!synchronousProgress() && Platform::isMainThread() &&
            qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // The user sees the wait and may cancel it: the window's Cancel reaches this asset.
            class Caller : public ModalProgressCaller {
            public:
                explicit Caller(DVDAsset& asset) : m_asset(asset) {}
                bool cancelCalledInProgress(ModalProgressController*) override { return m_asset.cancelCalledInProgress(); }

            private:
                DVDAsset& m_asset;
            };
            Caller caller(*this);
            ModalProgressController progress(&caller);
            std::atomic<bool> loopEnded{false};
            std::thread loop([this, &progress, &loopEnded] {
                synchronousParsingLoop(progress);
                loopEnded = true;
            });
            progress.doProgress(localized(QStringLiteral("SynchParseTitle"), QStringLiteral("ErrorMessages")), 1.0);
            // The loop's end may still wait for this thread to close the window.
            while (!loopEnded.load()) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            loop.join();
        } else {
            const uint32_t start = std::min<uint32_t>(getParseProgress(), 100);
            const uint32_t total = 100 - start;
            std::unique_lock<std::mutex> lock(m_StateMutex);
            while (!m_synchronousParsingCanceled.load()) {
                const uint32_t percent = std::min<uint32_t>(getParseProgress(), 100);
                if (synchronousParseEnded(percent))
                    break;
                if (const auto& progress = synchronousProgress()) {
                    lock.unlock();
                    progress(total - (100 - percent), total);
                    lock.lock();
                    if (m_synchronousParsingCanceled.load())
                        break;
                }
                m_StateChanged.wait_for(lock, std::chrono::milliseconds(250));
            }
        }
    }
    // The parse's results reach the model before the waiter goes on with it (or the user cancels).
    waitForParseResultsInModel(std::chrono::steady_clock::time_point::max(), &m_synchronousParsingCanceled);
    if (m_synchronousParsingCanceled.load()) {
        DVDErrorContext::currentErrorContext().recordError(
            DVDAssetImportError::withFilename<DVDParsingCanceledError>(getAssetFileName()));
        return kAssetSynchronousParseCancelled;
    }
    if (const int32_t error = getDVDAssetError(); error != 0)
        return error;
    return getParsingState() == ePARSESTATE_PARSED ? 0 : failedParseStatus();
}

// ---- Reading the source file ----

int32_t DVDAsset::read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool)
{
    QElapsedTimer timer;
    timer.start();
    std::lock_guard<std::mutex> guard(m_AssetMutex);
    if (pBytesRead)
        *pBytesRead = 0;
    if (m_AssetFileDesc < 0) {
        const QByteArray path = QFile::encodeName(getAssetFileName()).left(1024);
        m_AssetFileDesc = path.isEmpty() ? -1 : QAVFM_open(path.constData(), O_RDONLY, 0777);
        m_AssetFileOffset = 0;
        if (m_AssetFileDesc < 0)
            return kAssetFileOpenFailed;
    }
    m_AssetFileOffset = filePos;
    uint64_t done = 0;
    int32_t status = 0;
    while (done < numBytes) {
        const ssize_t n = QAVFM_pread(m_AssetFileDesc, static_cast<uint8_t*>(buffer) + done,
                                      size_t(numBytes - done), int64_t(filePos + done));
        if (n < 0) {
            done = 0;
            status = kAssetFileReadFailed;
            break;
        }
        if (n == 0) {
            status = kAssetFileShortRead;
            break;
        }
        done += uint64_t(n);
    }
    if (status == 0)
        m_AssetFileOffset += numBytes;
    if (pBytesRead)
        *pBytesRead = done;
    QAVAssetPerformanceRecorder::shared().recordTime(registration(QStringLiteral("Read Access Unit")),
                                                     QStringLiteral("DVDAsset"),
                                                     QFileInfo(getAssetFileName()).fileName(),
                                                     double(timer.nsecsElapsed()) / 1e9);
    return status;
}

void DVDAsset::_resetAssetFileHandle()
{
    std::lock_guard<std::mutex> guard(m_AssetMutex);
    if (m_AssetFileDesc >= 0)
        QAVFM_close(m_AssetFileDesc);
    m_AssetFileDesc = -1;
}

// ---- Base-object overrides ----

bool DVDAsset::changeProperty(DVDProperty* property, DVDMessage* message)
{
    if (!property)
        return Tarnelobject::changeProperty(property, message);
    const int32_t nr = property->getPropertyNameNumber();
    if (nr == kIsEncodedNr || nr == kPercentEncodedNr || nr == kEncodedFileNr) {
        m_LockDirty = true;
        const bool changed = Tarnelobject::changeProperty(property, message);
        m_LockDirty = false;
        return changed;
    }
    if (nr == kFileNr)
        return relinkFile(property, message);
    return Tarnelobject::changeProperty(property, message);
}

void DVDAsset::setDirty()
{
    // The stream an encode made for its parent asset holds nothing of the author's: all it says is read
    // from that file again.
    if (!m_LockDirty && !dynamic_cast<const DVDAsset*>(getParent()))
        Tarnelobject::setDirty();
}

uint32_t DVDAsset::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child)
{
    const bool was = m_LockDirty;
    m_LockDirty = true;
    const uint32_t at = Tarnelobject::createAndAddChildPropertyAtPos(pos, child);
    m_LockDirty = was;
    return at;
}

void DVDAsset::recalcSize_recalcParent(bool recalcParent)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(getAssetFileName()).constData(), &st) == 0)
        setSize(uint64_t(st.st_size), recalcParent);
}

void DVDAsset::removeCachedThumbnails() const
{
    if (getID() != 0)
        ThumbnailCache::removeFromAllCachesWithOID(getID());
}

void DVDAsset::recalcSizeAndDuration(bool quiet)
{
    const bool wasDisabled = getIsBroadcastDisabled();
    if (quiet)
        disableBroadcastMessagesRecursive(false);
    recalcSize();
    recalcDuration();
    if (quiet && !wasDisabled)
        enableBroadcastMessagesRecursive(false);
}

bool DVDAsset::postProcess()
{
    const bool result = Tarnelobject::postProcess();
    if (postProcessAsset() && checkAssetValidity())
        setPropertiesFromAttributes();
    return result;
}

void DVDAsset::saveClassKeysToDictionary(QVariantMap& dict) const
{
    dict.insert(kAssetFileTypeKey, getAssetFormatString());
}

void DVDAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    Tarnelobject::encodeWithCoder(coder);
    coder.encodeUnsignedInt(uint32_t(m_AssetType));
    coder.encodeUnsignedInt(uint32_t(m_AssetFormat));
    coder.encodeUnsignedInt(m_fileNameId);
    coder.encodeUnsignedInt(m_EncodedFilenameId);
    coder.encodeUnsignedInt(m_IsEncodedId);
    coder.encodeUnsignedInt(m_EncodingPercentId);
    coder.encodeInt(m_ParsingPriority.load());
    coder.encodeChar(int8_t(m_IsValid ? 1 : 0));
    const_cast<DVDAsset*>(this)->m_AssetEncodedPathSavedFlag = true;
}

void DVDAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    setValidFlag(false);
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    if (coder.versionForClassName(archiveClassName()) > 0) {
        const uint32_t type = coder.decodeUnsignedInt();
        const uint32_t format = coder.decodeUnsignedInt();
        m_fileNameId = coder.decodeUnsignedInt();
        m_EncodedFilenameId = coder.decodeUnsignedInt();
        m_IsEncodedId = coder.decodeUnsignedInt();
        m_EncodingPercentId = coder.decodeUnsignedInt();
        const int32_t priority = coder.decodeInt();
        const int8_t valid = coder.decodeChar();
        m_AssetType = int32_t(type);
        m_AssetFormat = int32_t(format);
        m_ParsingPriority = priority;
        resetParseDefaults();
        m_AssetEncodedPathSavedFlag = true;
        setValidFlag(valid != 0);
    }
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
}
