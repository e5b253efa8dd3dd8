// The operations the adapter layer calls on a button. Reads go through the adapter's getters by
// persistent name and change nothing; changes are typed messages through the dispatcher, so undo
// and notifications see them. Texts are kept for a 480-line picture and scaled for the button's
// resolution on the way out (and back on the way in).
#include "DataObjects/Menus/DVDButton.h"

#include "CoreUtils/QAVScalingUtilities.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/Menus/DVDButtonParent.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <cmath>
#include <numbers>

namespace {
const char* const kDVDButtonInterfaceLayerSource = "DataObjects/DVDButton";
constexpr int32_t kDVDButtonInterfaceLayerFirstTextNr = 446;

// What display forms leave out of a stored text: its background and the rendering-only distortions.
void stripDisplayAttributes(QVariantMap& attributes)
{
    attributes.remove(kDVDBackgroundColorAttribute);
    attributes.remove(kDVDExpansionAttribute);
    attributes.remove(kDVDObliquenessAttribute);
}

DVDStyledText withAttributesOverAll(const DVDStyledText& text, const std::function<void(QVariantMap&)>& edit)
{
    DVDStyledText out(text.string());
    for (const DVDStyledText::Run& run : text.runs()) {
        QVariantMap attributes = run.attributes;
        edit(attributes);
        out.setAttributes(run.start, run.length, attributes);
    }
    return out;
}
} // namespace

MethodsFromInterfaceLayer DVDButton::adapter() const
{
    return MethodsFromInterfaceLayer(*const_cast<DVDButton*>(this));
}

uint64_t DVDButton::getByName(const char* name) const
{
    return adapter().getSingleChoiceProperty(getID(), QString::fromLatin1(name));
}

bool DVDButton::setByName(const char* name, uint64_t value)
{
    const QString pname = QString::fromLatin1(name);
    const DVDProperty* p = getPropertyByNameNS(kInspectList, pname);
    MethodsFromInterfaceLayer ui = adapter();
    if (p && p->getPropertyType() == PROPERTYTYPE_UINTEGER)
        return ui.setUInt32Property(getID(), pname, uint32_t(value));
    return ui.setSingleChoiceProperty(getID(), pname, value);
}

bool DVDButton::sendOwnMessage(uint32_t type)
{
    auto m = DVDMessage::createDVDMessage(type, getID(), getID());
    return getProject() && getProject()->sendMessage(m.get());
}

Tarnelobject* DVDButton::objectOf(DVDOID oid) const
{
    return oid && getProject() ? getProject()->getObjectByID(oid) : nullptr;
}

QString DVDButton::textPropertyName(uint8_t index) const
{
    return getPropertyStringWithNumber(kDVDButtonInterfaceLayerFirstTextNr + std::min<int32_t>(index, kMaxLanguages - 1));
}

// ---- Plain values ----

uint8_t DVDButton::getGroup() const
{
    return uint8_t(adapter().getUInt32Property(getID(), QStringLiteral("ButtonGroup")));
}

bool DVDButton::setGroup(uint8_t group)
{
    return adapter().setUInt32Property(getID(), QStringLiteral("ButtonGroup"), group);
}

uint8_t DVDButton::getLayout() const
{
    const Tarnelobject* folder = getParent();
    const uint32_t pos = folder ? folder->findChild(this) : kNotFound;
    return pos == kNotFound ? 0 : uint8_t(pos);
}

bool DVDButton::setContentAssetWithValue(const Tarnelobject* asset)
{
    setStartFrameWithValue(0);
    return setByName("ButtonContentAsset", idOf(asset));
}

bool DVDButton::setStartFrameWithValue(uint64_t frame)
{
    if (const Tarnelobject* asset = getContentAssetAsAsset()) {
        const auto* assetObj = dynamic_cast<const DVDAsset*>(asset);
        if (!assetObj)
            DVDModelAssertText("(assetObj == nil) || [assetObj isKindOfClass:[DVDAsset class]]", kDVDButtonInterfaceLayerSource);
        // A start frame inside a video lies on a GOP boundary.
        if (dynamic_cast<const DVDVideoAsset*>(asset) && getProject())
            DVDAssetInterface(*getProject()).getAssetGOPAdjustedSCR(asset->getID(), &frame, 0, false);
    }
    return adapter().setUInt64Property(getID(), QStringLiteral("ButtonStartFrame"), frame);
}

std::shared_ptr<DVDChoiceList> DVDButton::getLayerList() const
{
    return adapter().getChoiceListOfMultiChoiceProperty(getID(), QStringLiteral("ButtonNormalState"));
}

std::shared_ptr<DVDBitset> DVDButton::getSelectedLayersInNormalMode() const
{
    return adapter().getMultiChoiceProperty(getID(), QStringLiteral("ButtonNormalState"));
}

std::shared_ptr<DVDBitset> DVDButton::getSelectedLayersInSelectedMode() const
{
    return adapter().getMultiChoiceProperty(getID(), QStringLiteral("ButtonSelectedState"));
}

std::shared_ptr<DVDBitset> DVDButton::getSelectedLayersInActivatedMode() const
{
    return adapter().getMultiChoiceProperty(getID(), QStringLiteral("ButtonActivatedState"));
}

bool DVDButton::setSelectedLayersInNormalModeWithValue(const std::shared_ptr<DVDBitset>& layers)
{
    return adapter().setMultiChoiceProperty(getID(), QStringLiteral("ButtonNormalState"), layers);
}

bool DVDButton::setSelectedLayersInSelectedModeWithValue(const std::shared_ptr<DVDBitset>& layers)
{
    return adapter().setMultiChoiceProperty(getID(), QStringLiteral("ButtonSelectedState"), layers);
}

bool DVDButton::setSelectedLayersInActivatedModeWithValue(const std::shared_ptr<DVDBitset>& layers)
{
    return adapter().setMultiChoiceProperty(getID(), QStringLiteral("ButtonActivatedState"), layers);
}

float DVDButton::getRotation() const
{
    return adapter().getFloatProperty(getID(), QStringLiteral("ButtonRotation"));
}

bool DVDButton::setRotationWithValue(float turns)
{
    return adapter().setFloatProperty(getID(), QStringLiteral("ButtonRotation"), turns);
}

Tarnelobject* DVDButton::getTransitionAsAsset() const
{
    return objectOf(adapter().getChildIDByPersname(getID(), QStringLiteral("Transition")));
}

// ---- Texts ----

DVDStyledText DVDButton::storedText(uint32_t index) const
{
    const auto* p = dynamic_cast<const DVDAttribStringProperty*>(getProperty(kInspectList, index));
    return p ? p->getNSAttributedStringValue() : DVDStyledText();
}

bool DVDButton::hasText() const
{
    return !storedText(m_ActualTextPropertyID).isEmpty();
}

bool DVDButton::hasTextAtLanguageIndex(uint8_t index) const
{
    return index < kMaxLanguages && !storedText(m_FirstTextPropertyID + index).isEmpty();
}

DVDStyledText DVDButton::textForDisplay(const DVDStyledText& stored) const
{
    const DVDStyledText plain = withAttributesOverAll(stored, stripDisplayAttributes);
    const bool ntsc = getProject() && getProject()->getDisk() ? DVDDiskInterface(*getProject()).isNTSC() : true;
    return QAVScalingUtilities::sharedInstance().scaledText(plain, true, ntsc, _resolutionSpecFromParent().get());
}

DVDStyledText DVDButton::getText() const
{
    return textForDisplay(storedText(m_ActualTextPropertyID));
}

DVDStyledText DVDButton::getTextWithLanguageIndex(uint8_t index) const
{
    return index < kMaxLanguages ? textForDisplay(storedText(m_FirstTextPropertyID + index)) : DVDStyledText();
}

bool DVDButton::drawsNameAsCaption() const
{
    if (isTextOnlyButton() || isDropZone())
        return false;
    const auto* menu = dynamic_cast<const DVDMenu*>(getButtonParentObject());
    return menu && !menu->getLastAppliedTheme().isEmpty();
}

DVDStyledText DVDButton::textForRendering(DVDStyledText text) const
{
    // A themed button without a text of its own shows its name in the theme's text style.
    if (text.isEmpty() && drawsNameAsCaption() && !getName().isEmpty())
        text = DVDStyledText(getName(), getTextAttributes());
    if (text.isEmpty())
        return text;
    const QVariantMap extra = renderingAttributes();
    return withAttributesOverAll(text, [&extra](QVariantMap& a) { a.insert(extra); });
}

DVDStyledText DVDButton::getTextForRendering() const
{
    return textForRendering(getText());
}

DVDStyledText DVDButton::getTextForRenderingWithLanguageIndex(uint8_t index) const
{
    return textForRendering(getTextWithLanguageIndex(index));
}

bool DVDButton::setTextWithAttrString(const DVDStyledText& text)
{
    return setTextWithAttrString(text, uint8_t(0xFF));
}

bool DVDButton::setTextWithAttrString(const DVDStyledText& text, uint8_t index)
{
    const bool ntsc = getProject() && getProject()->getDisk() ? DVDDiskInterface(*getProject()).isNTSC() : true;
    const DVDStyledText scaled =
        QAVScalingUtilities::sharedInstance().scaledText(text, false, ntsc, _resolutionSpecFromParent().get());
    const QString pname = index == 0xFF ? QStringLiteral("Text") : textPropertyName(index);
    return adapter().setNSAttributedStringProperty(getID(), pname, QVariant::fromValue(scaled));
}

bool DVDButton::setTextWithString(const QString& text)
{
    return adapter().setNSStringProperty(getID(), QStringLiteral("Text"), text);
}

bool DVDButton::setTextWithString(const QString& text, uint8_t index)
{
    return adapter().setNSStringProperty(getID(), textPropertyName(index), text);
}

QVariantMap DVDButton::getTextAttributes() const
{
    QVariantMap attributes = adapter().getDefaultFormatOfAttribStringProperty(getID(), QStringLiteral("Text"));
    stripDisplayAttributes(attributes);
    const bool ntsc = getProject() && getProject()->getDisk() ? DVDDiskInterface(*getProject()).isNTSC() : true;
    return QAVScalingUtilities::sharedInstance().scaledAttributes(attributes, true, ntsc,
                                                                  _resolutionSpecFromParent().get());
}

QVariantMap DVDButton::getTextAttributesForRendering() const
{
    QVariantMap attributes = getTextAttributes();
    attributes.insert(renderingAttributes());
    return attributes;
}

bool DVDButton::setTextAttributes(const QVariantMap& attributes)
{
    const bool ntsc = getProject() && getProject()->getDisk() ? DVDDiskInterface(*getProject()).isNTSC() : true;
    const QVariantMap scaled = QAVScalingUtilities::sharedInstance().scaledAttributes(
        attributes, false, ntsc, _resolutionSpecFromParent().get());
    return adapter().setNSAttributedStringPropertyFormat(getID(), QStringLiteral("Text"), scaled);
}

void DVDButton::_setAttributedStringAllignment(int32_t alignment)
{
    auto* text = dynamic_cast<DVDAttribStringProperty*>(getProperty(kInspectList, m_ActualTextPropertyID));
    if (!text || alignment < 0 || alignment > kTextCenter)
        return;
    // A plain button's text sits beside it, so "Right" of the button reads from the left; a text
    // object's own text is aligned to the side named.
    int paragraph = kDVDAlignCenter;
    if (alignment == kTextRight)
        paragraph = isDVDButton() ? kDVDAlignLeft : kDVDAlignRight;
    else if (alignment == kTextLeft)
        paragraph = isDVDButton() ? kDVDAlignRight : kDVDAlignLeft;
    QVariantMap format = text->getDefaultFormat();
    format.insert(kDVDParagraphAlignmentAttribute, paragraph);
    const DVDStyledText aligned = withAttributesOverAll(
        text->getNSAttributedStringValue(), [paragraph](QVariantMap& a) { a.insert(kDVDParagraphAlignmentAttribute, paragraph); });
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, getID(), getID());
    m->appendNSStringValue(QStringLiteral("Text"));
    m->appendNSDictionaryValue(format);
    m->appendNSAttributedStringValue(QVariant::fromValue(aligned));
    changeProperty(text, m.get());
}

bool DVDButton::isRendered() const
{
    return getShapeAsset() || getContentAsset() != 0 || hasText();
}

bool DVDButton::isRenderedWithLanguageIndex(uint8_t index) const
{
    return getShapeAsset() || getContentAsset() != 0 || hasTextAtLanguageIndex(index);
}

bool DVDButton::_isRelatedToRenderedState(const DVDProperty* property) const
{
    if (!property)
        return false;
    const uint32_t i = property->getPropertyID();
    return i == mButtonContentAssetID || i == mButtonShapeID || i == m_ActualTextPropertyID ||
           (m_FirstTextPropertyID != kNotFound && i >= m_FirstTextPropertyID &&
            i < m_FirstTextPropertyID + uint32_t(kMaxLanguages));
}

// ---- Rotated text on non-square pixels ----

float DVDButton::_horizontalScaleFactor() const
{
    int32_t aspect = 0;
    const DVDButtonParentP* owner = getButtonParent();
    if (owner && owner->isMenu()) {
        if (const auto* menu = dynamic_cast<const DVDTransitionMenuP*>(owner->buttonParentObject()))
            aspect = menu->isAspectRatio16x9() ? 1 : 0;
    } else {
        const Tarnelobject* holder = getParentOfType(eDVDSlideShow_CLASSID);
        if (!holder)
            holder = getParentOfType(eDVDTrack_CLASSID);
        if (const auto* track = dynamic_cast<const DVDClipTrackP*>(holder))
            aspect = track->getDisplayAspectRatio();
    }
    const auto resolution = _resolutionSpecFromParent();
    const float s = QAVScalingUtilities::sharedInstance().horizontalScaleFactorForResolution(resolution.get(), aspect != 0);
    if (s == 0)
        DVDModelAssertText("scaleFactor", kDVDButtonInterfaceLayerSource);
    return s;
}

int DVDButton::_quadrant(double x)
{
    constexpr double pi = std::numbers::pi;
    if (x > 2.0 * pi)
        DVDModelAssertText("theta <= (2.0 * pi)", kDVDButtonInterfaceLayerSource);
    if ((x >= 0 && x < pi / 2) || x == 2.0 * pi)
        return 1;
    if (x >= pi / 2 && x < pi)
        return 2;
    if (x >= pi && x < 3 * pi / 2)
        return 3;
    return 4;
}

float DVDButton::getRotationForRendering() const
{
    constexpr double pi = std::numbers::pi;
    const double s = _horizontalScaleFactor();
    const double theta = 2.0 * pi * double(getRotation());
    if (s == 0)
        return float(theta / (2.0 * pi));
    const int q1 = _quadrant(theta);
    double phi = std::atan(std::tan(theta) / s);
    if (phi < 0)
        phi += 2.0 * pi;
    const int q2 = _quadrant(phi);
    if (q1 > q2)
        phi += pi;
    else if (q1 < q2)
        phi -= pi;
    return float(phi / (2.0 * pi));
}

float DVDButton::textScalingFactorForRendering() const
{
    const double s = _horizontalScaleFactor();
    const double alpha = 2.0 * std::numbers::pi * double(getRotationForRendering());
    const double c = std::cos(alpha), n = std::sin(alpha);
    return float(s * n * n + c * c);
}

QVariantMap DVDButton::renderingAttributes() const
{
    const double s = _horizontalScaleFactor();
    const double alpha = 2.0 * std::numbers::pi * double(getRotationForRendering());
    const double c = std::cos(alpha), n = std::sin(alpha);
    const double denominator = s * n * n + c * c;
    const float expansion = denominator != 0 ? float(std::log((n * n + s * c * c) / denominator)) : 0.0f;
    double obliqueness = 0;
    if (c != 0) {
        const double t = std::tan(alpha);
        obliqueness = (1 - s * s) * t / (s * s * t * t + 1);
    }
    return {{kDVDExpansionAttribute, expansion}, {kDVDObliquenessAttribute, obliqueness}};
}
