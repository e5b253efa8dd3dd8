#include "DataObjects/CDVDCheckSumGenerator.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QDataStream>
#include <QFile>
#include <bit>
#include <cmath>
#include <sys/stat.h>

namespace {
// Truncation toward zero to 64 bits; values of 2^63 and more keep their unsigned value.
uint64_t truncatedToInt64(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 9223372036854775808.0)
        return x >= 18446744073709551616.0 ? ~0ull : uint64_t(x);
    if (x <= -9223372036854775808.0)
        return uint64_t(INT64_MIN);
    return uint64_t(int64_t(x));
}

uint64_t signExtend32(int32_t v) { return uint64_t(int64_t(v)); }
} // namespace

void CDVDCheckSumGenerator::start()
{
    m_value = kObjectStartValue;
    m_counter = kObjectStartCounter;
}

void CDVDCheckSumGenerator::GenerateGenericCS()
{
    m_value = 0;
    m_counter = 0;
}

Tarnelobject* CDVDCheckSumGenerator::object(DVDOID oid) const
{
    if (!m_client || !isValidOID(oid))
        return nullptr;
    return MethodsFromInterfaceLayer(*m_client).getDataObject(oid);
}

// ---- Entry points ----

uint64_t CDVDCheckSumGenerator::GenerateMenuCheckSum(DVDOID menu, uint8_t languageIndex)
{
    start();
    GenerateRenderedMenuCS(menu, languageIndex);
    return m_value;
}

uint64_t CDVDCheckSumGenerator::GenerateTransitionCheckSum(DVDOID transition, uint8_t languageIndex)
{
    start();
    GenerateTransitionCS(transition, languageIndex);
    return m_value;
}

uint64_t CDVDCheckSumGenerator::GenerateTrackCheckSum(DVDOID track)
{
    start();
    GenerateTrackCS(track);
    return m_value;
}

uint64_t CDVDCheckSumGenerator::generateGenericCheckSum(const QVariantList& values)
{
    CDVDCheckSumGenerator generator;
    generator.GenerateGenericCS();
    generator.AddNSArrayToCheckSum(values);
    return generator.value();
}

uint64_t CDVDCheckSumGenerator::generateFilePathCheckSum(const QString& path)
{
    CDVDCheckSumGenerator generator;
    generator.GenerateGenericCS();
    generator.AddFileToCheckSum(path);
    return generator.value();
}

// ---- Primitive folds ----

void CDVDCheckSumGenerator::AddToCheckSum(uint64_t v)
{
    m_value = std::rotl(m_value, int(m_counter)) ^ ~v;
    m_counter = (m_counter + 1) % 64;
}

void CDVDCheckSumGenerator::AddFloatToCheckSum(float x)
{
    AddToCheckSum(truncatedToInt64(double(x) * 1000.0));
}

void CDVDCheckSumGenerator::GenerateNSPointCS(QPointF point)
{
    AddToCheckSum(truncatedToInt64(double(float(point.x()))));
    AddToCheckSum(truncatedToInt64(double(float(point.y()))));
}

void CDVDCheckSumGenerator::GenerateNSSizeCS(QSizeF size)
{
    AddToCheckSum(truncatedToInt64(double(float(size.width()))));
    AddToCheckSum(truncatedToInt64(double(float(size.height()))));
}

void CDVDCheckSumGenerator::GenerateNSRectCS(const QRectF& rect)
{
    GenerateNSPointCS(rect.topLeft());
    GenerateNSSizeCS(rect.size());
}

void CDVDCheckSumGenerator::GenerateNSColorCS(const std::optional<VEZIColor>& color)
{
    if (!color)
        return;
    AddFloatToCheckSum(float(color->red));
    AddFloatToCheckSum(float(color->green));
    AddFloatToCheckSum(float(color->blue));
    AddFloatToCheckSum(float(color->alpha));
}

void CDVDCheckSumGenerator::GenerateColorInfoCS(uint32_t colorWord)
{
    // The fields by what they are (the word's layout is the colour records'): the colours, then
    // the contrasts, each as pattern, emphasis 1, emphasis 2, background.
    using F = DVDColorInfoField;
    for (F field : {F::PatternColor, F::Emphasis1Color, F::Emphasis2Color, F::BackgroundColor, F::PatternContrast,
                    F::Emphasis1Contrast, F::Emphasis2Contrast, F::BackgroundContrast})
        AddToCheckSum(DVDColorInfoGet(colorWord, field));
}

void CDVDCheckSumGenerator::GenerateResolutionSpecCS(const DVDResolutionSpec* spec)
{
    if (!spec)
        return;
    AddFloatToCheckSum(float(spec->frameRate()));
    AddToCheckSum(spec->width());
    AddToCheckSum(spec->height());
}

void CDVDCheckSumGenerator::AddNSDataToCheckSum(const QByteArray& data)
{
    for (char c : data)
        AddToCheckSum(uint64_t(static_cast<unsigned char>(c)));
}

void CDVDCheckSumGenerator::GenerateBitsetCS(const DVDBitset* bitset)
{
    if (bitset)
        AddNSDataToCheckSum(bitset->getNSData());
}

QByteArray CDVDCheckSumGenerator::archivedData(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // A styled text has no stream operators of its own: its archived form holds the characters and
    // every attribute run.
    if (value.metaType() == QMetaType::fromType<DVDStyledText>())
        return value.value<DVDStyledText>().archivedData();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // A fixed stream version and byte order: the bytes must not change with the Qt release or the
    // machine, or every cached render would be made again.
    stream.setVersion(QDataStream::Qt_6_0);
    stream.setByteOrder(QDataStream::BigEndian);
    stream << value;
    return stream.status() == QDataStream::Ok ? bytes : QByteArray();
}

void CDVDCheckSumGenerator::addArchived(const QVariant& value)
{
    AddNSDataToCheckSum(archivedData(value));
}

void CDVDCheckSumGenerator::AddNSStringToCheckSum(const QString& string)
{
    if (!string.isEmpty())
        addArchived(string);
}

void CDVDCheckSumGenerator::AddNSArrayToCheckSum(const QVariantList& array)
{
    addArchived(array);
}

void CDVDCheckSumGenerator::AddNSDictionaryToCheckSum(const QVariantMap& dictionary)
{
    addArchived(dictionary);
}

void CDVDCheckSumGenerator::GenerateNSAttribStringCS(const QVariant& styledText)
{
    addArchived(styledText);
}

void CDVDCheckSumGenerator::AddStringToCheckSum(const char* string)
{
    if (!string)
        return;
    for (const char* p = string; *p; ++p)
        addSigned8(*p);
}

void CDVDCheckSumGenerator::AddFileToCheckSum(const QString& path)
{
    if (path.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(path);
    AddStringToCheckSum(native.constData());
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return;
    AddToCheckSum(signExtend32(int32_t(status.st_mtim.tv_sec)));
    AddToCheckSum(signExtend32(int32_t(status.st_mtim.tv_nsec)));
}

// ---- Composite folds ----

void CDVDCheckSumGenerator::GenerateAssetCS(DVDOID assetID)
{
    auto* asset = dynamic_cast<DVDAsset*>(object(assetID));
    if (!asset)
        return;
    if (auto* movie = dynamic_cast<DVDVimoVideoAsset*>(asset); movie && movie->getEncodedAsset())
        asset = movie->getEncodedAsset();
    AddToCheckSum(uint32_t(asset->getAssetType()));
    AddToCheckSum(uint32_t(asset->getAssetFormat()));
    AddToCheckSum(asset->getAssetDuration());
    AddFileToCheckSum(asset->getAssetFileName());
}

namespace {
// The transition a slide carries as its child.
DVDTransition* slideTransitionOf(const Tarnelobject& clip)
{
    for (uint32_t i = 0; i < clip.getNumChildren(); ++i)
        if (auto* transition = dynamic_cast<DVDTransition*>(clip.getChildObj(i)))
            return transition;
    return nullptr;
}
} // namespace

void CDVDCheckSumGenerator::GenerateClipCS(DVDOID clipID)
{
    auto* clip = dynamic_cast<DVDClip*>(object(clipID));
    if (!clip)
        return;
    AddToCheckSum(uint32_t(clip->getClipType()));
    AddToCheckSum(clip->getStartTime());
    AddToCheckSum(clip->getEndTime());
    if (DVDAsset* asset = clip->getAsset()) {
        AddToCheckSum(clip->getAssetOffset());
        GenerateAssetCS(asset->getID());
        if (asset->getAssetType() == 3) {
            const DVDTransition* transition = slideTransitionOf(*clip);
            GenerateTransitionCS(transition ? transition->getID() : 0, 0);
            GenerateNSColorCS(VEZIUserPreferences().getSlideShowDefaultBackgroundColor());
        }
    }
    if (const auto* subtitle = dynamic_cast<const DVDSubtitleClip*>(clip))
        if (const DVDSubtitleInfo* properties = subtitle->getSubtitleProp())
            GenerateSTClipPropCS(properties->getID());
}

void CDVDCheckSumGenerator::GenerateSTClipPropCS(DVDOID propertiesID)
{
    auto* properties = dynamic_cast<DVDSubtitleInfo*>(object(propertiesID));
    if (!properties)
        return;
    AddFileToCheckSum(properties->getSubPropBitmapFileName());
    addFlag(properties->getSubPropIsBitmap());
    AddToCheckSum(properties->getSubPropFontSize());
    AddNSStringToCheckSum(properties->getSubPropFontName());
    AddToCheckSum(uint32_t(properties->getSubPropTextAlignment()));
    addFlag(properties->getSubPropTextBold());
    addFlag(properties->getSubPropTextUnderlined());
    addFlag(properties->getSubPropTextItalic());
    AddToCheckSum(properties->getSubPropVertTextAlignment());
    addFlag(properties->getSubPropIsAntialias());
    addFlag(properties->getSubPropIsChromaConversion());
    AddNSStringToCheckSum(properties->getSubPropAttribString().string());
    addFlag(properties->getSubPropForcedDisplay());
    BColorInfo colors = 0;
    properties->getSubPropColorInfo(&colors);
    GenerateColorInfoCS(colors);
    GenerateNSPointCS(properties->getSubPropTextOffset());
    AddToCheckSum(properties->getSubPropFadeIn());
    AddToCheckSum(properties->getSubPropFadeOut());
}

void CDVDCheckSumGenerator::GenerateStreamCS(DVDOID streamID)
{
    const uint32_t count = GenerateStreamHeadCS(streamID);
    GenerateStreamClipsCS(streamID, 0, count);
}

uint32_t CDVDCheckSumGenerator::GenerateStreamHeadCS(DVDOID streamID)
{
    auto* stream = dynamic_cast<DVDStream*>(object(streamID));
    if (!stream)
        return 0;
    const uint32_t count = stream->numberOfClips();
    AddToCheckSum(count);
    return count;
}

void CDVDCheckSumGenerator::GenerateStreamClipsCS(DVDOID streamID, uint32_t from, uint32_t to)
{
    auto* stream = dynamic_cast<DVDStream*>(object(streamID));
    if (!stream)
        return;
    for (uint32_t i = from; i < to; ++i)
        if (const DVDClip* clip = stream->getClip(i))
            GenerateClipCS(clip->getID());
}

void CDVDCheckSumGenerator::GenerateMarkerCS(DVDOID markerID)
{
    auto* marker = dynamic_cast<DVDMarker*>(object(markerID));
    if (!marker)
        return;
    addFlag(marker->isButtonHighlight());
    AddToCheckSum(marker->getPos());
    const auto uops = marker->getUOPs();
    AddToCheckSum(uops ? uops->get32BitValue() : 0);
    addFlag(marker->isCell());
    AddToCheckSum(marker->getAccessibility());
    AddToCheckSum(marker->getActualMacrovisionLevel());
    if (!marker->isButtonHighlight())
        return;
    const uint32_t count = marker->getNumButtons();
    const DVDHighlightInfo* highlight = marker->getHighlightInfo();
    for (int32_t type = 0; type < 6; ++type) {
        BColorInfo word = 0;
        if (highlight)
            highlight->getHighlightColorInfoWithColorSet(type, &word);
        GenerateColorInfoCS(word);
    }
    AddToCheckSum(uint64_t(int64_t(static_cast<int8_t>(marker->getNumPadEnabledButtons()))));
    AddToCheckSum(marker->getButtonOffset());
    AddToCheckSum(count);
    for (uint32_t i = 0; i < count; ++i) {
        const DVDButton* button = marker->getButton(i);
        GenerateButtonCS(button ? button->getID() : 0, marker->getID());
    }
}

namespace {
// A button's index among its owner's buttons (a menu's or a marker's); -1 when it is not one of them.
int32_t buttonIndexIn(const Tarnelobject* owner, const Tarnelobject* button)
{
    if (const auto* marker = dynamic_cast<const DVDMarker*>(owner))
        return marker->getButtonIndex(button);
    if (const auto* menu = dynamic_cast<const DVDMenu*>(owner))
        return menu->getButtonIndex(button);
    return -1;
}
} // namespace

void CDVDCheckSumGenerator::GenerateButtonCS(DVDOID buttonID, DVDOID ownerID)
{
    auto* button = dynamic_cast<DVDButton*>(object(buttonID));
    if (!button)
        return;
    GenerateNSRectCS(button->getBounds());
    const Tarnelobject* owner = object(ownerID);
    for (const Tarnelobject* neighbour : {button->getUp(), button->getDown(), button->getLeft(), button->getRight()})
        AddToCheckSum(signExtend32(buttonIndexIn(owner, neighbour)));
    if (const DVDOID target = button->getTargetAsInteger(); target != 0) {
        // Where the target sits, not its id: a target moved to another place changes the value, a
        // copy of the disc with new ids does not.
        const DVDObjectLocatorPtr where = m_client ? DVDDiskInterface(*m_client).locateObject(target) : nullptr;
        const DVDObjectLocator none;
        const DVDObjectLocator& locator = where ? *where : none;
        AddToCheckSum(uint32_t(locator.getType()));
        AddToCheckSum(locator.getMenuIndex());
        AddToCheckSum(locator.getTitleIndex());
        AddToCheckSum(locator.getScriptIndex());
        AddToCheckSum(locator.getChapterIndex());
        AddToCheckSum(locator.getStoryIndex());
        AddToCheckSum(locator.getButtonIndex());
    }
    addFlag(button->isAutoAction());
    addFlag(button->isInvisible());
    AddToCheckSum(button->getGroup());
    addFlag(button->isComplex());
}

uint64_t CDVDCheckSumGenerator::BeginTrackCheckSum(DVDOID track, std::vector<DVDOID>& streams)
{
    start();
    streams = GenerateTrackHeadCS(track);
    return m_value;
}

uint64_t CDVDCheckSumGenerator::EndTrackCheckSum(DVDOID track)
{
    GenerateTrackCellsCS(track);
    return m_value;
}

void CDVDCheckSumGenerator::GenerateTrackCS(DVDOID trackID)
{
    for (const DVDOID stream : GenerateTrackHeadCS(trackID))
        GenerateStreamCS(stream);
    GenerateTrackCellsCS(trackID);
}

std::vector<DVDOID> CDVDCheckSumGenerator::GenerateTrackHeadCS(DVDOID trackID)
{
    auto* track = dynamic_cast<DVDTrack*>(object(trackID));
    if (!track)
        return {};
    addFlag(track->isSlideshow());
    AddFileToCheckSum(track->getLine21File());
    addFlag(track->getLine21TopFieldSwitch());
    addFlag(track->getLine21BottomFieldSwitch());
    AddToCheckSum(uint32_t(track->getAspectRatio()));
    GenerateResolutionSpecCS(track->getResolutionSpec().get());
    const auto flags = track->getCompatibilityFlags();
    AddToCheckSum(flags ? flags->get32BitValue() : 0);

    const DVDStreamArray* folders[] = {track->getVideoFolder(), track->getAudioFolder(), track->getSubtitleFolder()};
    for (const DVDStreamArray* folder : folders)
        AddToCheckSum(folder ? folder->getNumChildren() : 0);
    std::vector<DVDOID> streams;
    for (const DVDStreamArray* folder : folders) {
        for (uint32_t i = 0; folder && i < folder->getNumChildren(); ++i)
            if (const DVDStream* stream = folder->streamAt(i))
                streams.push_back(stream->getID());
    }
    return streams;
}

void CDVDCheckSumGenerator::GenerateTrackCellsCS(DVDOID trackID)
{
    auto* track = dynamic_cast<DVDTrack*>(object(trackID));
    if (!track)
        return;
    for (uint32_t i = 0; i < track->getNumMarkers(); ++i)
        if (const DVDMarker* marker = track->markerAtIndex(i); marker && marker->isCell())
            GenerateMarkerCS(marker->getID());
}

void CDVDCheckSumGenerator::GenerateTransitionCS(DVDOID transitionID, uint8_t languageIndex)
{
    auto* transition = dynamic_cast<DVDTransition*>(object(transitionID));
    if (!transition)
        return;
    const DVDTransition* master = transition->getMaster();
    if (!master)
        master = transition;
    // A transition that follows its owner's (a slide's "same as the slideshow", a button's "same as
    // the menu") plays when that one does, and is made from that one's settings.
    const bool follows = transition->getMode() == DVDTransition::kModeSameAsParent;
    if (!(follows ? master->isActive() : transition->isActive()))
        return;
    AddToCheckSum(master->getDuration());
    // The length it plays: a slide shorter than the transition it follows cuts it down.
    AddToCheckSum(transition->getActualEffectiveDuration());
    const DVDAsset* audio = master->getAudioAsset();
    GenerateAssetCS(audio ? audio->getID() : 0);
    const uint64_t mode = master->getMode();
    if (mode == 0xFFFFFF0Au) {
        const DVDAsset* video = master->getVideoAsset();
        GenerateAssetCS(video ? video->getID() : 0);
        return;
    }
    AddNSStringToCheckSum(master->getTypeKey());
    AddNSDictionaryToCheckSum(master->getParameters());
    // The track, slideshow or menu that shows the transition (a clip's or a button's is its
    // ancestor's).
    const Tarnelobject* visual =
        object(transition->getParentOfTypeAsID({eDVDTrack_CLASSID, eDVDSlideShow_CLASSID, eDVDMenu_CLASSID}));
    int32_t aspectRatio = 0;
    if (const auto* track = dynamic_cast<const DVDTrack*>(visual))
        aspectRatio = track->getAspectRatio();
    else if (const auto* menu = dynamic_cast<const DVDMenu*>(visual))
        aspectRatio = menu->getAspectRatio();
    AddToCheckSum(uint32_t(aspectRatio));
    const auto resolution = transition->_resolutionSpec();
    GenerateResolutionSpecCS(resolution.get());

    bool stillInvolved = false;
    const auto foldEnd = [&](Tarnelobject* end, uint64_t offset) {
        AddToCheckSum(offset);
        const int32_t classID = end ? end->getClassID() : 0;
        if (classID == eDVDMenu_CLASSID)
            GenerateRenderedMenuCS(end->getID(), languageIndex);
        else if (classID == eDVDPictureAsset_CLASSID || classID == eDVDVideoAsset_CLASSID)
            GenerateAssetCS(end->getID());
        stillInvolved = stillInvolved || classID == eDVDPictureAsset_CLASSID;
    };
    uint64_t startOffset = 0;
    Tarnelobject* startObject = transition->getStartObjectPrimitiveWithOffset(&startOffset);
    foldEnd(startObject, startOffset);
    uint64_t endOffset = 0;
    Tarnelobject* endObject = transition->getEndObjectPrimitiveWithOffset(&endOffset);
    foldEnd(endObject, endOffset);
    if (stillInvolved)
        GenerateNSColorCS(VEZIUserPreferences().getSlideShowDefaultBackgroundColor());
}

void CDVDCheckSumGenerator::GenerateRenderedMenuCS(DVDOID menuID, uint8_t languageIndex)
{
    auto* menu = dynamic_cast<DVDMenu*>(object(menuID));
    if (!menu)
        return;
    GenerateAssetCS(menu->getVideoAssetWithLanguageIndex(languageIndex));
    for (uint32_t i = 0, n = menu->getNumAudioAssetsForLanguage(languageIndex); i < n; ++i) {
        const DVDAsset* audio = menu->getAudioAssetAtIndex(i, languageIndex);
        GenerateAssetCS(audio ? audio->getID() : 0);
    }
    GenerateAssetCS(menu->getSubpictureAssetWithLanguageIndex(languageIndex));

    AddToCheckSum(menu->getLoopPoint());
    AddToCheckSum(menu->getMotionStart());
    AddToCheckSum(menu->getMotionDuration());
    addFlag(menu->getBackgroundMotion());
    addFlag(menu->isLayeredMenu());
    addFlag(menu->isRenderedButton());
    addFlag(menu->isMotion());
    GenerateNSColorCS(menu->getBackgroundColor());
    AddToCheckSum(menu->getNumButtons());
    AddToCheckSum(uint32_t(menu->getAspectRatio()));
    GenerateResolutionSpecCS(menu->getResolutionSpec().get());
    for (const char* shadow : {"ShadowHeight", "ShadowRadius", "ShadowAzimuth", "ShadowKa", "ShadowElevation",
                               "ShadowSaturate", "ShadowAngle", "ShadowOpacity", "ShadowOffset"})
        AddFloatToCheckSum(menu->getShadowValue(shadow));
    GenerateNSColorCS(menu->getShadowColor());
    GenerateNSColorCS(VEZIUserPreferences().getMenuDefaultBackgroundColor());
    GenerateBitsetCS(menu->getSelectedBackgroundLayers().get());
    // The count is read again at every step.
    for (uint32_t i = 0; i < menu->getNumButtons(); ++i) {
        const DVDButton* button = menu->getButton(i);
        GenerateRenderedMenuObjectCS(button ? button->getID() : 0, languageIndex);
    }
}

void CDVDCheckSumGenerator::GenerateRenderedMenuObjectCS(DVDOID objectID, uint8_t languageIndex)
{
    auto* button = dynamic_cast<DVDButton*>(object(objectID));
    if (!button || !button->isRendered())
        return;
    GenerateNSRectCS(button->getBounds());
    GenerateNSRectCS(button->getInvertRect());
    addFlag(button->isInvisible());
    addFlag(button->isComplex());
    if (const DVDStyledText text = button->getTextWithLanguageIndex(languageIndex); !text.isEmpty())
        GenerateNSAttribStringCS(QVariant::fromValue(text));
    GenerateNSPointCS(button->getTextPositionAsPoint());
    AddToCheckSum(uint32_t(button->getTextPositionAsEnum()));
    addFlag(true);
    const Tarnelobject* shape = button->getShapeAsset();
    GenerateAssetCS(shape ? shape->getID() : 0);
    addFlag(button->getIsButton());
    GenerateAssetCS(button->getContentAsset());
    GenerateNSPointCS(button->getContentAssetOffset());
    addFlag(button->getMotion());
    AddToCheckSum(button->getStartFrame());
    addFlag(button->getHasShadow());
    addFlag(button->getHasTextShadow());
    AddFloatToCheckSum(button->getRotation());
    addFlag(button->isTextOnlyButton());
    addFlag(button->isDropZone());
    addFlag(button->isDVDButton());
}
