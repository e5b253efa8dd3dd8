#include "DataObjects/DVDVimoMovieChecks.h"

#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DVDStandard/DVDStandard.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "CoreUtils/FileUtils.h"
#include "Runtime/Bundle.h"

#include <QFileInfo>

namespace DVDVimoMovieChecks {

bool isHDDisc(const DVDProject* project)
{
    const DVDDisk* disk = project ? project->getDisk() : nullptr;
    const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr;
    return standard && standard->version() == 2;
}

bool fitsProject(DVDProject* project, const QString& path, const VimoMovieInfo& info, bool checkTVSystem,
                 bool recordWrongTVSystem, bool* isHD, bool encoded)
{
    const bool hd = VimoAccess::isGenericHDMediaType(info.videoCodecType);
    if (isHD)
        *isHD = hd;
    if (!hd || (encoded && !isHDDisc(project)))
        return true;
    DVDDisk* disk = project ? project->getDisk() : nullptr;
    const bool ntsc = disk ? disk->isNTSC() : true;
    if (checkTVSystem) {
        const bool palRate = info.frameRate == 25.0 || info.frameRate == 50.0;
        if (ntsc == palRate) {
            if (recordWrongTVSystem)
                DVDErrorContext::ConvenienceClassCovers::recordError(
                    DVDWrongTVSystemError::withFilename(QFileInfo(path).fileName(), ntsc));
            return false;
        }
    }
    return isHDDisc(project);
}

bool movieFitsProject(DVDProject* project, const QString& path, const VimoMovieInfo* given, bool* isHD, bool encoded)
{
    if (isHD)
        *isHD = false;
    VimoMovieInfo info;
    if (!movieInfo(path, given, &info))
        return false;
    // Video no decoder reads would become a title of black pictures, or a failed build: the movie is
    // refused, naming the file and why.
    if (info.videoDataSize > 0 && !info.videoDecodable) {
        auto error = DVDError::errorWithFormat<DVDBadAssetError>(
            DVDAssetImportError::localizedText(QStringLiteral("UndecodableMovieVideoKey")), QFileInfo(path).fileName());
        error->setFilename(QFileInfo(path).fileName());
        DVDErrorContext::currentErrorContext().recordError(error);
        return false;
    }
    return fitsProject(project, path, info, true, true, isHD, encoded);
}

bool looksLikeMovieOrSoundFile(const QString& path)
{
    QByteArray head;
    if (!DVDAudioAsset::readFileHead(path, 4096, &head, nullptr) || head.size() < 12)
        return false;
    const auto at = [&head](int offset, const char* text) { return head.mid(offset, 4) == QByteArray(text, 4); };
    if (at(0, "RIFF") && (at(8, "WAVE") || at(8, "AVI ")))
        return true;
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        return true;
    if (at(4, "ftyp") || at(4, "moov") || at(4, "mdat") || at(4, "wide") || at(4, "free") || at(4, "skip"))
        return true;
    if (head.startsWith("ID3"))
        return true;
    const auto b = reinterpret_cast<const uint8_t*>(head.constData());
    // An MPEG program stream's pack header.
    if (b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA)
        return true;
    // An MPEG transport stream: sync bytes 188 bytes apart, from the start (.ts) or after the 4-byte
    // arrival stamp of each 192-byte packet (.m2ts, .mts).
    const auto synced = [&](int first, int stride) {
        int packets = 0;
        for (int at = first; at < head.size() && packets < 8; at += stride, ++packets)
            if (b[at] != 0x47)
                return false;
        return packets >= 3;
    };
    if (synced(0, 188) || synced(4, 192))
        return true;
    // An MPEG audio frame header (layer III or II), or a DV DIF header block.
    if (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x06) != 0)
        return true;
    return b[0] == 0x1F && b[1] == 0x07 && b[2] == 0x00;
}

bool movieInfo(const QString& path, const VimoMovieInfo* given, VimoMovieInfo* out)
{
    if (given) {
        *out = *given;
        return true;
    }
    FileUtils::FSSpec spec;
    return FileUtils::getFSSpec(&spec, path, true) == 0 && VimoAccess::getVimoMovieInfo(out, nullptr, spec.path) == 0;
}

QString assetName(const QString& key, const QString& path)
{
    if (path.isEmpty())
        return QString();
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    QString name = bundle.localizedString(key, QStringLiteral("%@"), QStringLiteral("AssetNames"));
    if (name.isEmpty())
        name = QStringLiteral("%@");
    name.replace(QStringLiteral("%@"), QFileInfo(path).fileName());
    return name;
}

bool associateRecordingOutcome(DVDAsset& asset, const QString& path, int32_t notAssociated,
                               const std::function<void()>& baseOnly,
                               const std::function<bool(const VimoMovieInfo&)>& associate)
{
    VimoMovieInfo info;
    bool associated = false;
    if (movieInfo(path, nullptr, &info))
        associated = associate(info);
    else
        baseOnly();
    const int32_t outcome = associated ? 0 : notAssociated;
    const int32_t recorded = asset.getDVDAssetError();
    if ((recorded == 0 || recorded == notAssociated) && recorded != outcome)
        asset.setDVDAssetError(outcome);
    if (!associated)
        asset.checkAssetValidity();
    return associated;
}

} // namespace DVDVimoMovieChecks
