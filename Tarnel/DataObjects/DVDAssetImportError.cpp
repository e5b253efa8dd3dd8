#include "DataObjects/DVDAssetImportError.h"

#include "Media/MovieFile.h"
#include "Runtime/Bundle.h"

QString DVDAssetImportError::localizedText(const QString& key)
{
    if (key.isEmpty())
        return QString();
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(key, QString(), QStringLiteral("ErrorMessages"));
}

std::shared_ptr<DVDWrongTVSystemError> DVDWrongTVSystemError::withFilename(const QString& path,
                                                                          bool currentTVSystemIsNTSC)
{
    const QString name = QFileInfo(path).fileName();
    const QString key = currentTVSystemIsNTSC ? QStringLiteral("Wrong TV SystemNTSCKey")
                                              : QStringLiteral("Wrong TV SystemPALKey");
    auto error = errorWithFormat<DVDWrongTVSystemError>(localizedText(key), name);
    error->setFilename(name);
    return error;
}

namespace {

// The key of the reason a sound file (or a movie file of neither video nor sound) cannot be used, by what
// FFmpeg reads it as; empty where it is no such file the import refuses for its coding.
QString unusableSoundKey(const Platform::MediaKind& kind)
{
    // A movie file of subtitles or data alone: nothing in it to show or hear.
    if (!kind.video && kind.soundCodec.isEmpty() && kind.otherStreams > 0)
        return QStringLiteral("NoVideoOrSoundKey");
    if (kind.video || kind.soundCodec.isEmpty())
        return QString();
    const QString& codec = kind.soundCodec;
    if (codec == QLatin1String("vorbis"))
        return QStringLiteral("UnusableSoundVorbisKey");
    if (codec == QLatin1String("opus"))
        return QStringLiteral("UnusableSoundOpusKey");
    if (codec == QLatin1String("flac"))
        return QStringLiteral("UnusableSoundFLACKey");
    if (codec == QLatin1String("eac3"))
        return QStringLiteral("UnusableSoundEAC3Key");
    if (codec == QLatin1String("dts"))
        return QStringLiteral("UnusableSoundDTSKey");
    if (codec == QLatin1String("aac") && kind.container == QLatin1String("aac"))
        return QStringLiteral("UnusableSoundADTSKey");
    return QString();
}

} // namespace

std::shared_ptr<DVDBadAssetError> unusableFormatError(const QString& path)
{
    auto error = DVDAssetImportError::withFilename<DVDBadAssetError>(path);
    Platform::MediaKind kind;
    if (!Platform::readMediaKind(path, kind))
        return error;
    const QString reason = DVDAssetImportError::localizedText(unusableSoundKey(kind));
    if (reason.isEmpty())
        return error;
    auto explained = DVDError::errorWithFormat<DVDBadAssetError>(
        DVDAssetImportError::localizedText(DVDBadAssetError::textKey()) + QLatin1Char(' ') + reason, error->filename());
    explained->setFilename(error->filename());
    return explained;
}
