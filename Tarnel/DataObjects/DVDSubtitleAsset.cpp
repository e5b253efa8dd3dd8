#include "DataObjects/DVDSubtitleAsset.h"

#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "Runtime/Bundle.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {
// Listed among the still kinds, after pictures; it takes no file by itself.
const bool kRegistered = DVDAssetCluster::add(
    {QStringLiteral("DVDStillAsset"), 1, QStringLiteral("DVDSubtitleAsset"), nullptr, &DVDSubtitleAsset::isValidFileType});

QString resolvedPath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}
} // namespace

QString DVDSubtitleAsset::formatStringForAssetType(int32_t format)
{
    const char* key = format == eASSETFORMAT_SUBTITLE_VIMO        ? "Subpicture Vimoreel Asset"
                      : format == eASSETFORMAT_SUBTITLE_SUBSTREAM ? "Subpicture Asset"
                                                                   : nullptr;
    if (!key)
        return QString();
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("AssetNames"));
}

std::shared_ptr<DVDSubtitleAsset> DVDSubtitleAsset::createAsset(DVDProject* project, Tarnelobject* parent,
                                                                const QString& path)
{
    const QString resolved = resolvedPath(path);
    if (resolved.isEmpty())
        return nullptr;
    const QString format = formatStringForAssetType(eASSETFORMAT_SUBTITLE_SUBSTREAM);
    const QString name = nameStringForAsset(path);
    if (format.isEmpty() || name.isEmpty())
        return nullptr;
    return createAsset(project, name, parent, false, resolved, format, eASSETFORMAT_SUBTITLE_SUBSTREAM);
}

std::shared_ptr<DVDSubtitleAsset> DVDSubtitleAsset::createAsset(DVDProject* project, const QString& name,
                                                                Tarnelobject* parent, bool hasSize,
                                                                const QString& path, const QString& format,
                                                                int32_t fType)
{
    if (fType != eASSETFORMAT_SUBTITLE_VIMO && fType != eASSETFORMAT_SUBTITLE_SUBSTREAM)
        return nullptr;
    const QString resolved = resolvedPath(path);
    if (resolved.isEmpty())
        return nullptr;
    auto asset = std::make_shared<DVDSubtitleAsset>();
    if (!asset->init(project, name, parent, hasSize, resolved, format, fType))
        return nullptr;
    return asset;
}

bool DVDSubtitleAsset::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool hasSize,
                            const QString& file, const QString& format, int32_t fType)
{
    if (!DVDAsset::init(project, name, parent, hasSize, file, format, eASSETTYPE_SUBTITLE, fType))
        return false;
    if (!associateWithFile(file)) {
        unRegister();
        return false;
    }
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    setPropertiesFromAttributes();
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    return true;
}

bool DVDSubtitleAsset::associateWithFile(const QString& path)
{
    if (!DVDStillAsset::associateWithFile(path))
        return false;
    QElapsedTimer timer;
    timer.start();
    recalcSizeAndDuration(true);
    QAVAssetPerformanceRecorder::shared().recordTime(performanceRegistration(QStringLiteral("Associate With File")), QStringLiteral("DVDSubtitleAsset"), QFileInfo(path).fileName(), double(timer.nsecsElapsed()) / 1e9);
    return true;
}

void DVDSubtitleAsset::recalcDuration_recalcParent(bool recalcParent)
{
    setDuration(m_SubtitleAttributes.duration, recalcParent);
}

bool DVDSubtitleAsset::postProcessAsset()
{
    const QString file = getAssetFileName();
    if (file.isEmpty() || !QFileInfo::exists(file) || !associateWithFile(file))
        return false;
    return DVDStillAsset::postProcessAsset();
}

bool DVDSubtitleAsset::acceptsFileTypeForRelink(const QString& path)
{
    const QFileInfo candidate(path);
    return candidate.isFile() &&
           candidate.suffix().compare(QFileInfo(getAssetFileName()).suffix(), Qt::CaseInsensitive) == 0;
}

void DVDSubtitleAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDStillAsset::encodeWithCoder(coder);
    coder.encodeUnsignedLongLong(m_SubtitleAttributes.duration);
}

void DVDSubtitleAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDStillAsset::initWithCoder(coder);
    m_SubtitleAttributes.duration = coder.decodeUnsignedLongLong();
}
