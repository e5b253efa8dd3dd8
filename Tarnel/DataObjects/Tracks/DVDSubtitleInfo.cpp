#include "DataObjects/Tracks/DVDSubtitleInfo.h"

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <cmath>

namespace {
const char* const kDVDSubtitleInfoSource = "DVDSubtitleInfo";
const QString kString = QStringLiteral("String");
const QString kAntialias = QStringLiteral("Antialias");
const QString kBitmapFilename = QStringLiteral("BitmapFilename");
const QString kIsBitmap = QStringLiteral("IsBitmap");
const QString kFadeIn = QStringLiteral("FadeInFrames");
const QString kFadeOut = QStringLiteral("FadeOutFrames");
const QString kForceDisplay = QStringLiteral("ForceDisplay");
const QString kVerticalAlignment = QStringLiteral("VerticalTextAlignment");
const QString kTextOffset = QStringLiteral("SubtitleTextOffset");
const QString kImageOffset = QStringLiteral("SubtitleImageOffset");

DVDClipTrackP* trackOf(const Tarnelobject* o)
{
    for (const Tarnelobject* p = o ? o->getParent() : nullptr; p; p = p->getParent())
        if (auto* track = dynamic_cast<DVDClipTrackP*>(const_cast<Tarnelobject*>(p)))
            return track;
    return nullptr;
}

QVariantMap withoutDisplayOnlyKeys(QVariantMap attributes)
{
    attributes.remove(kDVDExpansionAttribute);
    attributes.remove(kDVDObliquenessAttribute);
    return attributes;
}

DVDStyledText withoutDisplayOnlyAttributes(const DVDStyledText& text)
{
    DVDStyledText out(text.string());
    for (const DVDStyledText::Run& run : text.runs())
        out.setAttributes(run.start, run.length, withoutDisplayOnlyKeys(run.attributes));
    return out;
}
} // namespace

std::shared_ptr<DVDSubtitleInfo> DVDSubtitleInfo::createSubtitleInfo(DVDProject* project, const QString& name,
                                                                     Tarnelobject* parent)
{
    auto info = std::make_shared<DVDSubtitleInfo>();
    return info->init(project, name, parent) ? info : nullptr;
}

bool DVDSubtitleInfo::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true))
        return false;
    disableBroadcastMessagesRecursive(false);
    // The subpicture colours first: the child comes before the values.
    auto colors = DVDColorInfo::createColorInfo(project, QStringLiteral("SubtitleColorInfo"), this);
    if (!colors || createAndAddChildProperty(colors) == kNotFound) {
        enableBroadcastMessagesRecursive(false);
        return false;
    }
    addAttributedStringInspPropertyNr(kStringNr, true, QString());
    addSingleChoiceInspPropertyNrWithValue(kAntialiasNr, 0, getChoiceList(3));
    m_BitmapFilenameID = addStringInspPropertyNr(kBitmapFilenameNr, true, QString());
    addSingleChoiceInspPropertyNrWithValue(kIsBitmapNr, 0, getChoiceList(0));
    addUIntegerInspPropertyNr(kFadeInFramesNr, 0);
    addUIntegerInspPropertyNr(kFadeOutFramesNr, 0);
    addSingleChoiceInspPropertyNrWithValue(kForceDisplayNr, 0, getChoiceList(0));
    addSingleChoiceInspPropertyNrWithValue(kVerticalTextAlignmentNr, kBottom, getChoiceList(103));
    addPointInspPropertyNr(kTextOffsetNr, QPointF(0, 0));
    addPointInspPropertyNr(kImageOffsetNr, QPointF(0, 0));
    enableBroadcastMessagesRecursive(false);
    return true;
}

void DVDSubtitleInfo::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    m_BitmapFilenameID = findPropertyByNameNr(kInspectList, kBitmapFilenameNr);
}

// ---- Geometry ----

bool DVDSubtitleInfo::isNTSC() const
{
    const DVDProject* p = getProject();
    const DVDDisk* disk = p ? p->getDisk() : nullptr;
    return !disk || disk->isNTSC();
}

DVDResolutionSpecPtr DVDSubtitleInfo::getResolutionSpec() const
{
    DVDResolutionSpecPtr spec;
    if (const DVDClipTrackP* track = trackOf(this))
        spec = track->getResolutionSpec();
    if (!spec) {
        if (const DVDStandard* sd = DVDStandardVersion1::sharedInstance(isNTSC()))
            spec = sd->resolutionSpecDefault();
        DVDModelAssert(spec, kDVDSubtitleInfoSource);
    }
    const DVDProject* p = getProject();
    const DVDDisk* disk = p ? p->getDisk() : nullptr;
    if (spec && disk)
        if (const DVDStandard* standard = disk->getDVDStandard())
            spec = standard->resolutionSpecWithD1LowerBounds(spec);
    return spec;
}

QPointF DVDSubtitleInfo::_pixelPointFromUnitPoint(QPointF unit) const
{
    const VEZIPoint p = QAVScalingUtilities::sharedInstance().pixelPointFromUnitPoint(
        VEZIPoint{float(unit.x()), float(unit.y())}, getResolutionSpec().get());
    return {p.x, p.y};
}

QPointF DVDSubtitleInfo::_unitPointFromPixelPoint(QPointF pixel) const
{
    const VEZIPoint p = QAVScalingUtilities::sharedInstance().unitPointFromPixelPoint(
        VEZIPoint{float(pixel.x()), float(pixel.y())}, getResolutionSpec().get());
    return {p.x, p.y};
}

DVDStyledText DVDSubtitleInfo::_scaledText(const DVDStyledText& text, bool up) const
{
    return QAVScalingUtilities::sharedInstance().scaledText(text, up, isNTSC(), getResolutionSpec().get());
}

QVariantMap DVDSubtitleInfo::_scaledAttributes(const QVariantMap& attributes, bool up) const
{
    return QAVScalingUtilities::sharedInstance().scaledAttributes(attributes, up, isNTSC(), getResolutionSpec().get());
}

float DVDSubtitleInfo::_horizontalScaleFactor() const
{
    const DVDClipTrackP* track = trackOf(this);
    const bool wide = track && track->getDisplayAspectRatio() != 0;
    const float f = QAVScalingUtilities::sharedInstance().horizontalScaleFactorForResolution(getResolutionSpec().get(),
                                                                                            wide);
    DVDModelAssert(f != 0.0f, kDVDSubtitleInfoSource);
    return f;
}

// ---- Plain values ----

QString DVDSubtitleInfo::getSubPropBitmapFileName() const
{
    return MethodsFromInterfaceLayer(const_cast<DVDSubtitleInfo&>(*this)).getNSStringProperty(getID(), kBitmapFilename);
}

bool DVDSubtitleInfo::setSubPropBitmapFileName(const QString& path)
{
    return MethodsFromInterfaceLayer(*this).setNSStringProperty(getID(), kBitmapFilename, path);
}

#define DVD_SUBTITLE_CHOICE(Get, Set, Key)                                                                   \
    bool DVDSubtitleInfo::Get() const                                                                        \
    {                                                                                                        \
        return MethodsFromInterfaceLayer(const_cast<DVDSubtitleInfo&>(*this)).getSingleChoiceProperty(getID(), \
                                                                                                  Key) != 0; \
    }                                                                                                        \
    bool DVDSubtitleInfo::Set(bool on)                                                                       \
    {                                                                                                        \
        return MethodsFromInterfaceLayer(*this).setSingleChoiceProperty(getID(), Key, on ? 1 : 0);          \
    }
DVD_SUBTITLE_CHOICE(getSubPropIsBitmap, setSubPropIsBitmap, kIsBitmap)
DVD_SUBTITLE_CHOICE(getSubPropForcedDisplay, setSubPropForcedDisplay, kForceDisplay)
DVD_SUBTITLE_CHOICE(getSubPropIsAntialias, setSubPropIsAntialias, kAntialias)
#undef DVD_SUBTITLE_CHOICE

uint32_t DVDSubtitleInfo::getSubPropFadeIn() const
{
    return MethodsFromInterfaceLayer(const_cast<DVDSubtitleInfo&>(*this)).getUInt32Property(getID(), kFadeIn);
}

bool DVDSubtitleInfo::setSubPropFadeIn(uint32_t frames)
{
    return MethodsFromInterfaceLayer(*this).setUInt32Property(getID(), kFadeIn, frames);
}

uint32_t DVDSubtitleInfo::getSubPropFadeOut() const
{
    return MethodsFromInterfaceLayer(const_cast<DVDSubtitleInfo&>(*this)).getUInt32Property(getID(), kFadeOut);
}

bool DVDSubtitleInfo::setSubPropFadeOut(uint32_t frames)
{
    return MethodsFromInterfaceLayer(*this).setUInt32Property(getID(), kFadeOut, frames);
}

uint32_t DVDSubtitleInfo::getSubPropVertTextAlignment() const
{
    return uint32_t(
        MethodsFromInterfaceLayer(const_cast<DVDSubtitleInfo&>(*this)).getSingleChoiceProperty(getID(), kVerticalAlignment));
}

bool DVDSubtitleInfo::setSubPropVertTextAlignment(uint32_t alignment)
{
    return MethodsFromInterfaceLayer(*this).setSingleChoiceProperty(getID(), kVerticalAlignment, alignment);
}

QPointF DVDSubtitleInfo::_getUnscaledSubPropTextOffset() const
{
    return MethodsFromInterfaceLayer(const_cast<DVDSubtitleInfo&>(*this)).getPointProperty(getID(), kTextOffset);
}

QPointF DVDSubtitleInfo::_getUnscaledSubPropImageOffset() const
{
    return MethodsFromInterfaceLayer(const_cast<DVDSubtitleInfo&>(*this)).getPointProperty(getID(), kImageOffset);
}

QPointF DVDSubtitleInfo::getSubPropTextOffset() const
{
    return _pixelPointFromUnitPoint(_getUnscaledSubPropTextOffset());
}

bool DVDSubtitleInfo::setSubPropTextOffset(QPointF pixels)
{
    return MethodsFromInterfaceLayer(*this).setPointProperty(getID(), kTextOffset, _unitPointFromPixelPoint(pixels));
}

QPointF DVDSubtitleInfo::getSubPropImageOffset() const
{
    return _pixelPointFromUnitPoint(_getUnscaledSubPropImageOffset());
}

bool DVDSubtitleInfo::setSubPropImageOffset(QPointF pixels)
{
    return MethodsFromInterfaceLayer(*this).setPointProperty(getID(), kImageOffset, _unitPointFromPixelPoint(pixels));
}

// ---- Text ----

DVDStyledText DVDSubtitleInfo::getSubPropAttribString() const
{
    const QVariant v =
        MethodsFromInterfaceLayer(const_cast<DVDSubtitleInfo&>(*this)).getNSAttributedStringProperty(getID(), kString);
    return _scaledText(withoutDisplayOnlyAttributes(v.value<DVDStyledText>()), true);
}

bool DVDSubtitleInfo::setSubPropAttribString(const DVDStyledText& text)
{
    return MethodsFromInterfaceLayer(*this).setNSAttributedStringProperty(
        getID(), kString, QVariant::fromValue(_scaledText(text, false)));
}

DVDSubtitleInfo::TextScaling DVDSubtitleInfo::textScaling() const
{
    return {isNTSC(), getResolutionSpec()};
}

bool DVDSubtitleInfo::setSubPropAttribString(const DVDStyledText& text, const TextScaling& scaling)
{
    return MethodsFromInterfaceLayer(*this).setNSAttributedStringProperty(
        getID(), kString,
        QVariant::fromValue(QAVScalingUtilities::sharedInstance().scaledText(text, false, scaling.ntsc, scaling.resolution.get())));
}

bool DVDSubtitleInfo::setSubPropString(const QString& text)
{
    return MethodsFromInterfaceLayer(*this).setNSAttributedStringProperty(getID(), kString,
                                                                           QVariant::fromValue(DVDStyledText(text)));
}

DVDStyledText DVDSubtitleInfo::getSubPropAttribStringForRendering() const
{
    DVDStyledText text = getSubPropAttribString();
    if (text.isEmpty())
        return text;
    const float expansion = std::log(_horizontalScaleFactor());
    DVDStyledText out(text.string());
    for (const DVDStyledText::Run& run : text.runs()) {
        QVariantMap a = run.attributes;
        a.insert(kDVDExpansionAttribute, expansion);
        out.setAttributes(run.start, run.length, a);
    }
    return out;
}

QVariantMap DVDSubtitleInfo::_getUnscaledSubPropTextAttributes() const
{
    return MethodsFromInterfaceLayer(const_cast<DVDSubtitleInfo&>(*this))
        .getDefaultFormatOfAttribStringProperty(getID(), kString);
}

bool DVDSubtitleInfo::_setUnscaledSubPropTextAttributes(const QVariantMap& attributes)
{
    return MethodsFromInterfaceLayer(*this).setNSAttributedStringPropertyFormat(getID(), kString, attributes);
}

QVariantMap DVDSubtitleInfo::getSubPropTextAttributes() const
{
    return withoutDisplayOnlyKeys(_scaledAttributes(_getUnscaledSubPropTextAttributes(), true));
}

QVariantMap DVDSubtitleInfo::getSubPropTextAttributesForRendering() const
{
    QVariantMap a = getSubPropTextAttributes();
    a.insert(kDVDExpansionAttribute, std::log(_horizontalScaleFactor()));
    return a;
}

bool DVDSubtitleInfo::setSubPropTextAttributes(const QVariantMap& attributes)
{
    return _setUnscaledSubPropTextAttributes(_scaledAttributes(attributes, false));
}

QFont DVDSubtitleInfo::getSubPropNSFont() const
{
    const QVariantMap a = getSubPropTextAttributes();
    if (!a.contains(kDVDFontAttribute))
        DVDModelAssertText("no text attributes", kDVDSubtitleInfoSource);
    return a.value(kDVDFontAttribute).value<QFont>();
}

bool DVDSubtitleInfo::setFontAttribute(const QFont& font, bool scaled)
{
    QVariantMap a = getSubPropTextAttributes();
    a.insert(kDVDFontAttribute, QVariant::fromValue(font));
    return scaled ? setSubPropTextAttributes(a) : _setUnscaledSubPropTextAttributes(a);
}

bool DVDSubtitleInfo::setSubPropNSFont(const QFont* font)
{
    return font && setFontAttribute(*font, true);
}

bool DVDSubtitleInfo::setSubPropNSFontWithoutScalingSize(const QFont& font)
{
    return setFontAttribute(font, false);
}

uint32_t DVDSubtitleInfo::getSubPropFontSize() const
{
    const double size = getSubPropNSFont().pointSizeF();
    return size > 0 ? uint32_t(size) : 0;
}

bool DVDSubtitleInfo::setSubPropFontSize(uint32_t size)
{
    QFont font = getSubPropNSFont();
    font.setPointSizeF(double(size));
    return setSubPropNSFont(&font);
}

QString DVDSubtitleInfo::getSubPropFontName() const
{
    return getSubPropNSFont().family();
}

bool DVDSubtitleInfo::setSubPropFontName(const QString& name)
{
    QFont font = getSubPropNSFont();
    font.setFamily(name);
    return setSubPropNSFont(&font);
}

int32_t DVDSubtitleInfo::getSubPropTextAlignment() const
{
    return getSubPropTextAttributes().value(kDVDParagraphAlignmentAttribute, int(kDVDAlignNatural)).toInt();
}

bool DVDSubtitleInfo::setSubPropTextAlignment(int32_t alignment)
{
    QVariantMap a = getSubPropTextAttributes();
    a.insert(kDVDParagraphAlignmentAttribute, alignment);
    return setSubPropTextAttributes(a);
}

// The stored font keeps its name and size only: a bold, italic or underlined face is chosen by its
// font name. Asking for a style the stored form cannot keep is refused, never answered as done.
bool DVDSubtitleInfo::getSubPropTextBold() const
{
    return getSubPropNSFont().bold();
}

bool DVDSubtitleInfo::setSubPropTextBold(bool on)
{
    if (on == getSubPropTextBold())
        return true;
    DVDRecordModelError("SubtitleTextStyleNotKept");
    return false;
}

bool DVDSubtitleInfo::getSubPropTextItalic() const
{
    return getSubPropNSFont().italic();
}

bool DVDSubtitleInfo::setSubPropTextItalic(bool on)
{
    if (on == getSubPropTextItalic())
        return true;
    DVDRecordModelError("SubtitleTextStyleNotKept");
    return false;
}

bool DVDSubtitleInfo::getSubPropTextUnderlined() const
{
    return getSubPropNSFont().underline();
}

bool DVDSubtitleInfo::setSubPropTextUnderlined(bool on)
{
    if (on == getSubPropTextUnderlined())
        return true;
    DVDRecordModelError("SubtitleTextStyleNotKept");
    return false;
}

// ---- Status ----

bool DVDSubtitleInfo::hasGrahicAsset() const
{
    const DVDProperty* p = getProperty(kInspectList, m_BitmapFilenameID);
    return p && !p->getNSStringValue().isEmpty();
}

bool DVDSubtitleInfo::isSubPropGraphic() const
{
    return !getSubPropBitmapFileName().isEmpty();
}

bool DVDSubtitleInfo::isSubPropText() const
{
    return !getSubPropAttribString().isEmpty();
}

bool DVDSubtitleInfo::isSubPropGraphicOnly() const
{
    return isSubPropGraphic() && !isSubPropText();
}

int32_t DVDSubtitleInfo::getSubPropScanStart() const
{
    if (isSubPropGraphicOnly() && getSubPropImageOffset().y() >= 2.0)
        return 0;
    return 2;
}

bool DVDSubtitleInfo::getSubPropIsChromaConversion() const
{
    const DVDClipTrackP* track = trackOf(this);
    return track && track->getTrackOverlayEncoding() == 1;
}

bool DVDSubtitleInfo::getUsedAssets(DVDFileReferenceSet* references) const
{
    if (!hasGrahicAsset())
        return false;
    if (references)
        references->insert(DVDFileReferenceForProperty::fileReferenceOnObject(getID(), kBitmapFilename, getProject()));
    return true;
}

// ---- Colours ----

DVDColorInfo* DVDSubtitleInfo::getSubPropColorInfo() const
{
    const uint32_t pos = findChildByName(QStringLiteral("SubtitleColorInfo"));
    return pos == kNotFound ? nullptr : dynamic_cast<DVDColorInfo*>(getChildObj(pos));
}

BColorInfo* DVDSubtitleInfo::getSubPropColorInfo(BColorInfo* info) const
{
    const DVDColorInfo* colors = getSubPropColorInfo();
    if (!info || !colors)
        return nullptr;
    return colors->get(info);
}

bool DVDSubtitleInfo::setSubPropColorInfo(const BColorInfo* info)
{
    DVDColorInfo* colors = getSubPropColorInfo();
    if (!info || !colors)
        return false;
    colors->set(info);
    return true;
}

// ---- Guides ----

Tarnelobject* DVDSubtitleInfo::guideFolder() const
{
    const uint32_t pos = findChildByName(QStringLiteral("GuideFolder"));
    return pos == kNotFound ? nullptr : getChildObj(pos);
}

uint32_t DVDSubtitleInfo::numGuides() const
{
    const Tarnelobject* folder = guideFolder();
    return folder && getProject() ? MethodsFromInterfaceLayer(*getProject()).getNumChildren(folder->getID()) : 0;
}

DVDOID DVDSubtitleInfo::guideAtIndex(uint32_t index) const
{
    const Tarnelobject* folder = guideFolder();
    return folder && getProject() ? MethodsFromInterfaceLayer(*getProject()).getNthChildID(folder->getID(), index) : 0;
}

int32_t DVDSubtitleInfo::guideIndex(DVDOID guide) const
{
    for (uint32_t i = 0, n = numGuides(); i < n; ++i)
        if (guideAtIndex(i) == guide)
            return int32_t(i);
    return -1;
}

DVDOID DVDSubtitleInfo::createGuide()
{
    const Tarnelobject* folder = guideFolder();
    return folder ? MethodsFromInterfaceLayer(*this).sendCreateChild(folder->getID()) : ~DVDOID(0);
}

DVDOID DVDSubtitleInfo::newGuideWithIndex(int32_t index)
{
    const Tarnelobject* folder = guideFolder();
    if (!folder)
        return 0;
    MethodsFromInterfaceLayer ui(*this);
    const DVDOID guide = ui.sendAddChild(folder->getID());
    const int32_t at = guideIndex(guide);
    if (guide && at >= 0 && index >= 0 && uint32_t(index) < numGuides() && index != at)
        ui.sendMoveChild(folder->getID(), uint32_t(at), uint32_t(index));
    return guide;
}
