// The movie-file sound's conversion to its PCM AIFF file: whether it is needed, the background and
// foreground conversions, the encoded file's name and the search for one an earlier session left,
// the PCM child that answers for the asset once the file is complete, and the parse steps that drive
// all this from the parse thread.
#include "DataObjects/DVDVimoAudioAsset.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "DataObjects/DVDAssetArrayP.h"
#include "DataObjects/DVDFixedFrameAudioAssets.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVimoAssetUtils.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr DVDOID kAIFFEncoderManager = DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDAIFFEncoderManagerSerial);

void tellFolderPriority(DVDAsset& asset)
{
    if (auto* folder = dynamic_cast<DVDAssetArrayP*>(asset.getParent()))
        folder->updateSchedulerPriority(&asset);
}

} // namespace

// ===================================================================================== need and requests

bool DVDVimoAudioAsset::backEncodingAllowed() const
{
    return isForcedToEncode() || !VEZIUserPreferences().encodesWhenBuilt();
}

bool DVDVimoAudioAsset::assetNeedsEncoding()
{
    if (getIsAssetEncodingInProgress())
        return false;
    QString encoded = getAssetEncodedPath();
    bool needs = true;
    if (encoded.isEmpty() || !QFileInfo::exists(encoded)) {
        setAssetEncodedPath(QString());
        setAssetIsEncoded(false);
        setPercentEncoded(0);
        createNewPathForEncFile();
    } else if (CAiffFileWrapper::movieNeedsEncoding(getAssetFileName(), encoded)) {
        // Made from another state of the source: start over in a new file.
        DVDVimoAssetUtils::removeEncodedFile(encoded);
        setPercentEncoded(0);
        setAssetEncodedPath(QString());
        createNewPathForEncFile();
    } else {
        needs = false;
    }
    setAssetIsEncoded(!needs);
    if (!needs && !m_EncodedAsset)
        generatePCMAssetFromEncodedFile();
    return needs;
}

void DVDVimoAudioAsset::startBackEncoding()
{
    if (assetNeedsEncoding() && backEncodingAllowed()) {
        auto message = DVDMessage::createDVDMessage(eMESSAGE_AIFFSERVER_ENCODE_VIMOAUDIO_FILE, getID(), kAIFFEncoderManager);
        message->appendUInt64Value(uint64_t(getID()));
        message->appendUInt32Value(uint32_t(DVDOIDProjectPart(getID())));
        sendMessage(message.get());
    }
    registerForEncodingModeChange();
}

void DVDVimoAudioAsset::stopBackEncoding()
{
    if (!getAssetIsEncoded() && getIsAssetEncodingInProgress()) {
        auto message =
            DVDMessage::createDVDMessage(eMESSAGE_AIFFSERVER_STOPENCODING, getID(), kAIFFEncoderManager);
        message->appendUInt64Value(uint64_t(getID()));
        sendMessage(message.get());
    }
    setIsAssetEncodingInProgress(false);
}

void DVDVimoAudioAsset::encoderModeChanged()
{
    // An asset being deleted has dropped its property lists and takes no requests.
    if (!getInspectProperties())
        return;
    if (VEZIUserPreferences().encodesWhenBuilt())
        stopBackEncoding();
    else
        startBackEncoding();
}

int16_t DVDVimoAudioAsset::startForeEncoding()
{
    if (!assetNeedsEncoding())
        return 0;
    const QString encoded = DVDAsset::getAssetEncodedPath();
    CAiffFileWrapper wrapper(getAssetFileName(), encoded);
    const int16_t status = wrapper.encodeAiff([](QAVVimoMovie, int16_t, int16_t, int32_t, intptr_t) -> int16_t { return 0; });
    setAssetIsEncoded(status == 0);
    if (status != 0)
        DVDVimoAssetUtils::removeEncodedFile(encoded);
    return status;
}

// ===================================================================================== the encoded file

void DVDVimoAudioAsset::createNewPathForEncFile()
{
    createEmptyEncodedFile(QFileInfo(getAssetFileName()).fileName(), QStringLiteral("aiff"));
}

bool DVDVimoAudioAsset::encodedFileNameIsOwn(const QString& name) const
{
    return DVDVimoAssetUtils::isDerivedFileName(QFileInfo(getAssetFileName()).fileName(), name, QStringLiteral("aiff"));
}

QString DVDVimoAudioAsset::getAssetEncodedPath()
{
    return encodedPathOrEarlierMatch(m_CheckedExistingAIFFFiles, QStringLiteral("aiff"));
}

bool DVDVimoAudioAsset::_matchesAIFFFile(const QString& path, bool* fullyEncoded)
{
    // A conversion cannot be continued: only a complete file of the source as it is now matches.
    const bool fully = !CAiffFileWrapper::movieNeedsEncoding(getAssetFileName(), path);
    if (fullyEncoded)
        *fullyEncoded = fully;
    return fully;
}

void DVDVimoAudioAsset::deleteRecursive()
{
    abandonEncoding();
    DVDAudioAsset::deleteRecursive();
}

// ===================================================================================== the PCM child

void DVDVimoAudioAsset::setEncodedAsset(std::shared_ptr<DVDPCMAudioAsset> encoded)
{
    if (encoded == m_EncodedAsset)
        return;
    const std::shared_ptr<DVDPCMAudioAsset> current = std::move(m_EncodedAsset);
    if (current)
        _removeChildPCMAsset(current.get());
    registerForEncodingModeChange();
    if (encoded) {
        StopAudioConverter();
        _addChildPCMAsset(encoded);
        if (const _AudioAttributes* childAttributes = encoded->getAudioSpec()->attributes(nullptr)) {
            const _AudioAttributes& own = attributes();
            _AudioAttributes replaced = *childAttributes;
            replaced.originalFileSize = own.originalFileSize;
            replaced.originalSampleRate = own.originalSampleRate;
            replaced.originalBitsPerSample = own.originalBitsPerSample;
            _audioSpec->setAttributes(replaced);
        }
    }
    m_EncodedAsset = std::move(encoded);
}

int32_t DVDVimoAudioAsset::generatePCMAssetFromEncodedFile()
{
    if (!getAssetIsEncoded())
        return kVimoAudioNoBuffer;
    // The converted file (found again after an open, or just finished) changes what the asset's size is
    // worked out from, not anything the author set.
    const DVDRederivingScope rederiving(getProject());
    _setParsingLevel(ePARSELEVEL_NONE);
    _setParsingState(ePARSESTATE_PARSED);
    const QString path = getAssetEncodedPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return kVimoAudioNoBuffer;
    auto child = std::dynamic_pointer_cast<DVDPCMAudioAsset>(DVDPCMAudioAsset::createAsset(getProject(), this, path));
    if (!child)
        return 0;
    setEncodedAsset(child);
    // The asset now answers with the file's size: worked out now, a later count of the disc's sizes (a
    // build's, before it starts) would change it.
    recalcSize();
    _setParsingLevel(ePARSELEVEL_FIRST);
    _setParsingState(ePARSESTATE_NOTPARSED);
    tellFolderPriority(*this);
    return 0;
}

bool DVDVimoAudioAsset::_addChildPCMAsset(const std::shared_ptr<DVDPCMAudioAsset>& child)
{
    return addEncodedChild(child);
}

bool DVDVimoAudioAsset::_removeChildPCMAsset(DVDPCMAudioAsset* child)
{
    return removeEncodedChild(child);
}

// ===================================================================================== parse steps

int32_t DVDVimoAudioAsset::parseCurrentLevel()
{
    if (!m_EncodedAsset) {
        // The conversion runs outside the parse thread; the child brings the asset back to the queue.
        handBackEncodingToMainThread();
        return 0;
    }
    _setIsParsing(m_EncodedAsset->isParsing());
    const int32_t status = m_EncodedAsset->doParse();
    _setIsParsing(m_EncodedAsset->isParsing());
    return status;
}

void DVDVimoAudioAsset::updateParsingState(int32_t status)
{
    if (!m_EncodedAsset || !followEncodedChildParse(*m_EncodedAsset, status))
        return;
    // This runs on the parse thread; the asset's attributes and the sizes that follow from them are the
    // main thread's.
    std::weak_ptr<DVDPCMAudioAsset> parsed = m_EncodedAsset;
    changeOnMainThread([parsed](DVDAsset& asset) {
        const std::shared_ptr<DVDPCMAudioAsset> child = parsed.lock();
        auto& sound = static_cast<DVDVimoAudioAsset&>(asset);
        // A file that replaced the parsed one meanwhile brings its own parse.
        if (child && child == sound.m_EncodedAsset)
            sound.takeConvertedFileAttributes(*child);
    });
}

void DVDVimoAudioAsset::takeConvertedFileAttributes(const DVDPCMAudioAsset& child)
{
    const _AudioAttributes* measured = child.getAudioSpec()->attributes(nullptr);
    if (!measured)
        return;
    _AudioAttributes own = attributes();
    own.encodedFileSize = measured->encodedFileSize;
    own.totalFrames = measured->totalFrames;
    _audioSpec->setAttributes(own);
    // Worked out again from the file the project already holds: no edit of the author's.
    const DVDRederivingScope rederiving(getProject());
    recalcSize();
}
