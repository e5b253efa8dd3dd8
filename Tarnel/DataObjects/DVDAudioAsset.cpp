#include "DataObjects/DVDAudioAsset.h"

#include "CoreUtils/ToolSupport/QAVFileManager.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDEncodedMaterial.h"
#include "DataObjects/DVDSourceStamp.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/FileAccess.h"
#include "Runtime/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr int32_t kFrequencyNr = 78;
constexpr int32_t kBitRateNr = 21;
constexpr int32_t kBitsPerSampleNr = 20;
constexpr int32_t kChannelsNr = 31;
constexpr int32_t kDRCNr = 42;
constexpr int32_t kModeNr = 100;
constexpr int32_t kFileNr = 67;
constexpr int32_t kOnOffList = 3;
constexpr int32_t kAudioModeList = 19;

struct Kind {
    DVDAudioAsset::KindMaker maker;
    DVDAudioAsset::KindLoader loader;
};

std::map<int32_t, Kind>& kinds()
{
    static std::map<int32_t, Kind> table;
    return table;
}

std::mutex& kindsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<Kind> kindFor(int32_t code)
{
    std::lock_guard<std::mutex> guard(kindsMutex());
    const auto found = kinds().find(code);
    if (found == kinds().end())
        return std::nullopt;
    return found->second;
}

const bool kRegistered = [] {
    DVDAssetCluster::add({QStringLiteral("DVDAsset"), 3, QStringLiteral("DVDAudioAsset"),
                          [](DVDProject* project, Tarnelobject* parent, const QString& path) {
                              return DVDAudioAsset::createAsset(project, parent, path);
                          },
                          nullptr});
    DVDAssetCluster::add({QStringLiteral("DVDTemporalAsset"), 1, QStringLiteral("DVDAudioAsset"),
                          [](DVDProject* project, Tarnelobject* parent, const QString& path) {
                              return DVDAudioAsset::createAsset(project, parent, path);
                          },
                          &DVDAudioAsset::isValidFileType});
    return true;
}();

template <class P>
P* propertyNr(const Tarnelobject& object, int32_t nr)
{
    return dynamic_cast<P*>(object.getPropertyByNameNr(Tarnelobject::kInspectList, nr));
}

} // namespace

bool DVDAudioAsset::registerKind(int32_t formatCode, KindMaker maker, KindLoader loader)
{
    std::lock_guard<std::mutex> guard(kindsMutex());
    return kinds().emplace(formatCode, Kind{std::move(maker), std::move(loader)}).second;
}

QStringList DVDAudioAsset::clusterClasses()
{
    return DVDAssetCluster::clusterClasses(QStringLiteral("DVDAudioAsset"));
}

std::shared_ptr<DVDAsset> DVDAudioAsset::createAsset(DVDProject* project, Tarnelobject* parent, const QString& path)
{
    return DVDAssetCluster::createAsset(QStringLiteral("DVDAudioAsset"), project, parent, path);
}

bool DVDAudioAsset::isValidFileType(const QString& path, bool quickCheck, int32_t standard)
{
    static const QStringList order{QStringLiteral("DVDAC3AudioAsset"), QStringLiteral("DVDDTSAudioAsset"),
                                   QStringLiteral("DVDVimoAudioAsset"), QStringLiteral("DVDPCMAudioAsset"),
                                   QStringLiteral("DVDMPEG1L2AudioAsset")};
    for (const QString& kind : order)
        if (DVDAssetCluster::isValidFileTypeOf(QStringLiteral("DVDAudioAsset"), kind, path, quickCheck, standard))
            return true;
    return false;
}

std::shared_ptr<DVDAudioAsset> DVDAudioAsset::createAsset(DVDProject* project, const QString& name,
                                                          Tarnelobject* parent, const QString& file,
                                                          const QString& format, int32_t fType)
{
    const int32_t code = fType == eASSETFORMAT_VIDEOAUDIO_VIMO ? eASSETFORMAT_AUDIO_VIMO : fType;
    const auto kind = kindFor(code);
    if (!kind || !kind->maker)
        return nullptr;
    return kind->maker(project, name, parent, file, format);
}

std::shared_ptr<DVDAudioAsset> DVDAudioAsset::newAssetForLoading(int32_t fType)
{
    const int32_t code = fType == eASSETFORMAT_VIDEOAUDIO_VIMO ? eASSETFORMAT_AUDIO_VIMO : fType;
    const auto kind = kindFor(code);
    return kind && kind->loader ? kind->loader() : nullptr;
}

QString DVDAudioAsset::formatStringForAssetType(int32_t type)
{
    const char* key = nullptr;
    switch (type) {
    case eASSETFORMAT_AUDIO_PCM: key = "PCM Audio Asset"; break;
    case eASSETFORMAT_AUDIO_AC3: key = "AC3 Audio Asset"; break;
    case eASSETFORMAT_AUDIO_MPEG1L2: key = "MPEG Audio Asset"; break;
    case eASSETFORMAT_AUDIO_DTS: key = "DTS Audio Asset"; break;
    case eASSETFORMAT_AUDIO_VIMO:
    case eASSETFORMAT_VIDEOAUDIO_VIMO: key = "Vimoreel Audio Asset"; break;
    default: return QString();
    }
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("AssetNames"));
}

// ---- Creation ----

void DVDAudioAsset::_localInitDVDAudioAsset(int32_t fType)
{
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    addConstantUIntegerInspPropertyNr(kFrequencyNr, 0);
    addConstantUIntegerInspPropertyNr(kBitRateNr, 0);
    addConstantUIntegerInspPropertyNr(kBitsPerSampleNr, 0);
    addConstantUIntegerInspPropertyNr(kChannelsNr, 0);
    DVDProject* project = getProject();
    addDynSCInspPropertyNr(kDRCNr, 0, project ? project->getChoiceList(kOnOffList) : nullptr);
    addDynSCInspPropertyNr(kModeNr, 0, project ? project->getChoiceList(kAudioModeList) : nullptr);
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    adoptAudioSpec(std::make_shared<DVDAudioSpec>());
    _audioSpec->setType(fType);
}

bool DVDAudioAsset::init(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                         const QString& format, int32_t fType)
{
    // The base association (size and date of the file) runs inside the base initialiser; the kind's
    // own reading follows once the audio properties and the attribute record exist.
    if (!DVDAsset::init(project, name, parent, true, file, format, eASSETTYPE_AUDIO, fType))
        return false;
    _localInitDVDAudioAsset(fType);
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    const bool associated = file.isEmpty() || associateWithFile(file);
    if (associated)
        setPropertiesFromAttributes();
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    if (!associated) {
        unRegister();
        return false;
    }
    return true;
}

bool DVDAudioAsset::initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                                    int32_t fType)
{
    if (!DVDAsset::initDeserialize(project, name, parent, aType, fType))
        return false;
    _localInitDVDAudioAsset(fType);
    return true;
}

bool DVDAudioAsset::associateFromReader(const QString& path,
                                        const std::function<int32_t(_AudioAttributes*)>& reader)
{
    if (!_associateWithFile_DVDAsset_(path))
        return false;
    _AudioAttributes attributes = *_audioSpec->attributes(nullptr);
    if (reader(&attributes) != 0)
        return false;
    _audioSpec->setAttributes(attributes);
    setPercentEncoded(100);
    recalcSizeAndDuration(true);
    return true;
}

bool DVDAudioAsset::readFileHead(const QString& path, size_t count, QByteArray* head, uint64_t* fileSize)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || native.size() > 1024)
        return false;
    const int fd = QAVFM_open(native.constData(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    head->resize(qsizetype(count));
    size_t done = 0;
    while (done < count) {
        const ssize_t n = QAVFM_read(fd, head->data() + done, count - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    head->resize(qsizetype(done));
    const int64_t end = QAVFM_lseek(fd, 0, SEEK_END);
    QAVFM_close(fd);
    if (fileSize)
        *fileSize = end > 0 ? uint64_t(end) : 0;
    return end >= 0;
}

// ---- Attributes and access units ----

_AudioAttributes* DVDAudioAsset::getAudioAttributes(_AudioAttributes* out) const
{
    if (out)
        _audioSpec->attributes(out);
    return out;
}

namespace {
int32_t copyGeneral(int32_t status, const _AudioAccessUnitDescriptor& audio, _GeneralAUDesc* desc)
{
    if (status != 0 || !desc)
        return status;
    desc->duration = audio.duration;
    desc->auID = audio.auID;
    desc->pts = audio.pts;
    desc->prevPTS = audio.prevPTS;
    return 0;
}
} // namespace

int32_t DVDAudioAsset::getGenAUDescAtScr(uint64_t scr, _GeneralAUDesc* desc)
{
    _AudioAccessUnitDescriptor audio;
    return copyGeneral(getAudioAUDescAtScr(scr, &audio), audio, desc);
}

int32_t DVDAudioAsset::getGenAUDescAtauID(uint64_t auID, _GeneralAUDesc* desc)
{
    _AudioAccessUnitDescriptor audio;
    return copyGeneral(getAudioAUDescAtauID(auID, &audio), audio, desc);
}

// ---- Size, duration and properties ----

void DVDAudioAsset::recalcDuration_recalcParent(bool recalcParent)
{
    setDuration(attributes().duration, recalcParent);
}

void DVDAudioAsset::recalcSize_recalcParent(bool recalcParent)
{
    setSize(attributes().encodedFileSize, recalcParent);
}

void DVDAudioAsset::setPropertiesFromAttributes()
{
    DVDAsset::setPropertiesFromAttributes();
    if (!getPropertyByNameNr(kInspectList, kFileNr))
        return;
    const _AudioAttributes& a = attributes();
    const std::pair<int32_t, uint64_t> values[] = {
        {kBitRateNr, a.bitRate}, {kBitsPerSampleNr, a.bitsPerSample}, {kChannelsNr, a.channels},
        {kFrequencyNr, a.sampleRate}};
    for (const auto& [nr, value] : values)
        if (auto* p = propertyNr<DVDUIntegerProperty>(*this, nr))
            p->setValue(uint32_t(value));
    setDuration(a.duration, false);
}

void DVDAudioAsset::setAttributesFromProperties()
{
    if (!getPropertyByNameNr(kInspectList, kFileNr))
        return;
    _AudioAttributes a = attributes();
    if (auto* p = propertyNr<DVDUIntegerProperty>(*this, kBitRateNr))
        a.bitRate = p->getValue();
    if (auto* p = propertyNr<DVDUIntegerProperty>(*this, kBitsPerSampleNr))
        a.bitsPerSample = p->getValue();
    a.duration = getDuration();
    if (auto* p = propertyNr<DVDUIntegerProperty>(*this, kChannelsNr))
        a.channels = p->getValue();
    if (auto* p = propertyNr<DVDUIntegerProperty>(*this, kFrequencyNr))
        a.sampleRate = p->getValue();
    _audioSpec->setAttributes(a);
}

// ---- Encoding ----

bool DVDAudioAsset::assetNeedsEncoding()
{
    if (getAssetFormat() == eASSETFORMAT_AUDIO_AC3)
        return false;
    if (!DVDEncodedMaterial::needsEncoding(*this, DVDSourceStamp::kAudioRecordSize, &DVDSourceStamp::audioRecordMatches))
        return false;
    createNewPathForEncFile();
    return true;
}

void DVDAudioAsset::createNewPathForEncFile()
{
    // No folder is made beside a source that is not there.
    if (Platform::isRegularFile(getAssetFileName()) &&
        DVDEncodedMaterial::giveEncodedPath(*this, getTempDirectory(), QStringLiteral("Audio")))
        m_AssetEncodedPathSavedFlag = false;
}

bool DVDAudioAsset::encodedFileNameIsOwn(const QString& name) const
{
    static const QRegularExpression own(QStringLiteral("^Audio[A-Za-z0-9]{6}$"));
    return own.match(name).hasMatch();
}

void DVDAudioAsset::deleteEncodedMaterial()
{
    // The stamp goes after the file it marks as the program's.
    const QString encoded = getAssetEncodedPath();
    if (!encoded.isEmpty() && DVDVimoAssetUtils::removeEncodedFile(encoded))
        QFile::remove(DVDSourceStamp::sideFilePath(encoded));
}

bool DVDAudioAsset::postProcessAsset()
{
    const QString path = getAssetFileName();
    struct stat st {};
    const bool readable = !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
    const auto* savedSize = propertyNr<DVDULIntegerProperty>(*this, 532);
    const auto* savedDate = propertyNr<DVDUIntegerProperty>(*this, 533);
    const bool changed = readable && ((savedSize && savedSize->getValue() != uint64_t(st.st_size)) ||
                                      (savedDate && savedDate->getValue() != uint32_t(st.st_mtime)));
    // A changed file is read again (the refresh of a changed file reads it the same way); an
    // unchanged or unreadable one is associated again, and a failure there fails the load.
    if (changed) {
        associateWithFile(path);
        logRefreshChanges();
        if (DVDProject* project = getProject())
            project->setShowAssetRefreshWarningAfterLoading(true);
    } else if (!associateWithFile(path))
        return false;
    return DVDAsset::postProcessAsset();
}

// ---- Archiving ----

void DVDAudioAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDAsset::encodeWithCoder(coder);
    coder.encodeObject(_audioSpec.get());
}

DVDAudioAsset::DVDAudioAsset()
{
    adoptAudioSpec(std::make_shared<DVDAudioSpec>());
}

DVDAudioAsset::~DVDAudioAsset()
{
    // The menus and the title sets may keep the record after the asset.
    if (_audioSpec)
        _audioSpec->setHolder(nullptr);
}

void DVDAudioAsset::adoptAudioSpec(std::shared_ptr<DVDAudioSpec> spec)
{
    if (_audioSpec)
        _audioSpec->setHolder(nullptr);
    _audioSpec = std::move(spec);
    _audioSpec->setHolder(this);
}

void DVDAudioAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDAsset::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) > 0)
        if (auto spec = std::dynamic_pointer_cast<DVDAudioSpec>(coder.decodeObject()))
            adoptAudioSpec(std::move(spec));
}
