#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDObjectIDs.h"

#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Tools/DVDBitset.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTextLayout>
#include <cmath>

// The button's own operations do the work; these only resolve ids and answer ids.

#define BUTTON_OR(button, fallback)                                                                                    \
    DVDButton* b = buttonObj(button);                                                                                  \
    if (!b)                                                                                                            \
        return fallback;

namespace {
const char* const kDVDButtonInterfaceSource = "DVDButtonInterface";

} // namespace

DVDButton* DVDButtonInterface::buttonObj(DVDOID button) const
{
    return objectOfClass<DVDButton>(button, "buttonObj");
}

DVDButton* DVDButtonInterface::streamControllerOf(DVDOID oid) const
{
    return dynamic_cast<DVDButton*>(getDataObject(oid));
}

// ==== Geometry ====

QRectF DVDButtonInterface::getButtonRect(DVDOID button) const
{
    BUTTON_OR(button, QRectF());
    return b->getRect();
}

void DVDButtonInterface::setButtonRect(DVDOID button, const QRectF& rect)
{
    BUTTON_OR(button, );
    b->setRect(rect);
}

QRectF DVDButtonInterface::getInvertButtonRect(DVDOID button) const
{
    BUTTON_OR(button, QRectF());
    return b->getInvertRect();
}

void DVDButtonInterface::setInvertButtonRect(DVDOID button, const QRectF& rect)
{
    BUTTON_OR(button, );
    b->setInvertRect(rect);
}

QRectF DVDButtonInterface::getButtonBounds(DVDOID button) const
{
    BUTTON_OR(button, QRectF());
    return b->getBounds();
}

QRectF DVDButtonInterface::getMarkerButtonCorrectedRect(DVDOID button, int32_t forSimulationAspectRatio) const
{
    BUTTON_OR(button, QRectF());
    return b->getMarkerCorrectedRectForSimulationAspectRatio(forSimulationAspectRatio);
}

void DVDButtonInterface::attachButtonRectConstraint(DVDOID button, std::shared_ptr<DVDButtonRectConstraint> constraint)
{
    BUTTON_OR(button, );
    b->attachRectConstraint(std::move(constraint));
}

void DVDButtonInterface::removeButtonRectConstraint(DVDOID button, const DVDButtonRectConstraint* constraint)
{
    BUTTON_OR(button, );
    b->removeRectConstraint(constraint);
}

// ==== Navigation and jump target ====

DVDOID DVDButtonInterface::getButtonUp(DVDOID button) const
{
    BUTTON_OR(button, 0);
    return idOf(b->getUp());
}

void DVDButtonInterface::setButtonUp(DVDOID button, DVDOID other)
{
    BUTTON_OR(button, );
    b->setUp(getDataObject(other));
}

DVDOID DVDButtonInterface::getButtonDown(DVDOID button) const
{
    BUTTON_OR(button, 0);
    return idOf(b->getDown());
}

void DVDButtonInterface::setButtonDown(DVDOID button, DVDOID other)
{
    BUTTON_OR(button, );
    b->setDown(getDataObject(other));
}

DVDOID DVDButtonInterface::getButtonLeft(DVDOID button) const
{
    BUTTON_OR(button, 0);
    return idOf(b->getLeft());
}

void DVDButtonInterface::setButtonLeft(DVDOID button, DVDOID other)
{
    BUTTON_OR(button, );
    b->setLeft(getDataObject(other));
}

DVDOID DVDButtonInterface::getButtonRight(DVDOID button) const
{
    BUTTON_OR(button, 0);
    return idOf(b->getRight());
}

void DVDButtonInterface::setButtonRight(DVDOID button, DVDOID other)
{
    BUTTON_OR(button, );
    b->setRight(getDataObject(other));
}

uint64_t DVDButtonInterface::getButtonTarget(DVDOID button) const
{
    BUTTON_OR(button, 0);
    return b->getTargetAsInteger();
}

void DVDButtonInterface::setButtonTarget(DVDOID button, uint64_t target)
{
    BUTTON_OR(button, );
    b->setTargetAsInteger(target);
}

uint8_t DVDButtonInterface::getButtonLayoutID(DVDOID button) const
{
    BUTTON_OR(button, 255);
    return b->getLayout();
}

// ==== Plain values ====

#define BUTTON_VALUE(Type, getter, fallback, forward)                                                                  \
    Type DVDButtonInterface::getter(DVDOID button) const                                                               \
    {                                                                                                                  \
        BUTTON_OR(button, fallback);                                                                                   \
        return b->forward();                                                                                           \
    }
#define BUTTON_CHANGE(Type, setter, forward)                                                                           \
    void DVDButtonInterface::setter(DVDOID button, Type value)                                                         \
    {                                                                                                                  \
        BUTTON_OR(button, );                                                                                           \
        b->forward(value);                                                                                             \
    }

QString DVDButtonInterface::getButtonName(DVDOID button) const
{
    BUTTON_OR(button, QString());
    return getPropertyName(b->getID());
}

void DVDButtonInterface::setButtonName(DVDOID button, const QString& name)
{
    BUTTON_OR(button, );
    setPropertyName(b->getID(), name);
}

BUTTON_VALUE(bool, isButtonAutoAction, false, isAutoAction)
BUTTON_CHANGE(bool, setButtonAutoAction, setAutoActionWithFlag)
BUTTON_VALUE(bool, isButtonInvisible, false, isInvisible)
BUTTON_CHANGE(bool, setButtonInvisible, setInvisibleWithFlag)
BUTTON_VALUE(uint8_t, getButtonGroup, 0, getGroup)
BUTTON_CHANGE(uint8_t, setButtonGroup, setGroup)
BUTTON_VALUE(bool, isButtonComplex, false, isComplex)
BUTTON_CHANGE(bool, setButtonComplex, setComplexWithFlag)
BUTTON_VALUE(bool, getIsButton, false, getIsButton)
BUTTON_CHANGE(bool, setIsButton, setIsButton)
BUTTON_VALUE(bool, getIsTextPartOfHighlight, false, getIsTextPartOfHighlight)
BUTTON_CHANGE(bool, setIsTextPartOfHighlight, setIsTextPartOfHighlightWithFlag)
BUTTON_VALUE(int32_t, getTextHighlightColorCode, 0, getTextHighlightColorCode)
BUTTON_CHANGE(int32_t, setTextHighlightColorCode, setTextHighlightColorCode)
BUTTON_VALUE(int32_t, getButtonHighlightColorCode, 0, getHighlightColorCode)
BUTTON_CHANGE(int32_t, setButtonHighlightColorCode, setHighlightColorCode)
BUTTON_VALUE(bool, getButtonMotion, false, getMotion)
BUTTON_CHANGE(bool, setButtonMotion, setMotion)
BUTTON_VALUE(uint64_t, getButtonStartFrame, 0, getStartFrame)
BUTTON_CHANGE(uint64_t, setButtonStartFrame, setStartFrameWithValue)
BUTTON_VALUE(bool, getButtonHasShadow, false, getHasShadow)
BUTTON_CHANGE(bool, setButtonHasShadow, setHasShadowWithValue)
BUTTON_VALUE(bool, getButtonHasTextShadow, false, getHasTextShadow)
BUTTON_CHANGE(bool, setButtonHasTextShadow, setHasTextShadowWithValue)
BUTTON_VALUE(float, getButtonRotation, 0.0f, getRotation)
BUTTON_CHANGE(float, setButtonRotation, setRotationWithValue)
BUTTON_VALUE(float, getButtonRotationForRendering, 0.0f, getRotationForRendering)
BUTTON_VALUE(bool, getButtonIsTextOnly, false, getIsTextOnly)
BUTTON_CHANGE(bool, setButtonIsTextOnly, setIsTextOnlyWithValue)
BUTTON_VALUE(bool, getButtonIsDropZone, false, getIsDropZone)
BUTTON_CHANGE(bool, setButtonIsDropZone, setIsDropZoneWithValue)
BUTTON_VALUE(bool, getButtonIsDVDButton, false, getIsDVDButton)
BUTTON_VALUE(int32_t, getTextPosition, 0, getTextPositionAsEnum)
BUTTON_CHANGE(int32_t, setTextPosition, setTextPosition)
BUTTON_VALUE(uint64_t, getButtonTransitionMode, 0, getTransitionModeUsingMessage)
BUTTON_CHANGE(uint64_t, setButtonTransitionMode, setTransitionMode)
BUTTON_VALUE(uint16_t, getSetAudioStreamTo, 0, getSetAudioStreamTo)
BUTTON_VALUE(bool, isButtonRendered, false, isRendered)

bool DVDButtonInterface::isButtonRendered(DVDOID button, uint8_t languageIndex) const
{
    BUTTON_OR(button, false);
    return b->isRenderedWithLanguageIndex(languageIndex);
}

// ==== Text ====

BUTTON_VALUE(DVDStyledText, getButtonText, DVDStyledText(), getText)
BUTTON_VALUE(DVDStyledText, getButtonTextForRendering, DVDStyledText(), getTextForRendering)
BUTTON_VALUE(bool, getButtonDrawsNameAsCaption, false, drawsNameAsCaption)
BUTTON_CHANGE(const DVDStyledText&, setButtonText, setTextWithAttrString)
BUTTON_CHANGE(const QString&, setButtonText, setTextWithString)
BUTTON_VALUE(QVariantMap, getButtonTextAttributes, QVariantMap(), getTextAttributes)
BUTTON_CHANGE(const QVariantMap&, setButtonTextAttributes, setTextAttributes)
BUTTON_VALUE(QVariantMap, getButtonTextAttributesForRendering, QVariantMap(), getTextAttributesForRendering)

DVDStyledText DVDButtonInterface::getButtonText(DVDOID button, uint8_t languageIndex) const
{
    BUTTON_OR(button, DVDStyledText());
    return b->getTextWithLanguageIndex(languageIndex);
}

DVDStyledText DVDButtonInterface::getButtonTextForRendering(DVDOID button, uint8_t languageIndex) const
{
    BUTTON_OR(button, DVDStyledText());
    return b->getTextForRenderingWithLanguageIndex(languageIndex);
}

void DVDButtonInterface::setButtonText(DVDOID button, const DVDStyledText& attrString, uint8_t languageIndex)
{
    BUTTON_OR(button, );
    b->setTextWithAttrString(attrString, languageIndex);
}

void DVDButtonInterface::setButtonText(DVDOID button, const QString& string, uint8_t languageIndex)
{
    BUTTON_OR(button, );
    b->setTextWithString(string, languageIndex);
}

BUTTON_VALUE(QPointF, getButtonTextPosition, QPointF(), getTextPositionAsPoint)
BUTTON_CHANGE(QPointF, setButtonTextPosition, setTextPositionWithRelPos)

void DVDButtonInterface::setButtonTextPosition(DVDOID button, int16_t relPosX, int16_t relPosY)
{
    BUTTON_OR(button, );
    b->setTextPositionWithRelPosX(relPosX, relPosY);
}

// ==== Assets, transition and layers ====

DVDOID DVDButtonInterface::getButtonShapeAsset(DVDOID button) const
{
    BUTTON_OR(button, 0);
    return idOf(b->getShapeAsset());
}

void DVDButtonInterface::setButtonShapeAsset(DVDOID button, DVDOID assetID)
{
    BUTTON_OR(button, );
    b->setShapeAssetWithAsset(getDataObject(assetID));
}

DVDOID DVDButtonInterface::getButtonContentAsset(DVDOID button) const
{
    BUTTON_OR(button, 0);
    return idOf(b->getContentAssetAsAsset());
}

void DVDButtonInterface::setButtonContentAsset(DVDOID button, DVDOID value)
{
    BUTTON_OR(button, );
    b->setContentAssetWithValue(getDataObject(value));
}

BUTTON_VALUE(QPointF, getButtonContentAssetOffset, QPointF(), getContentAssetOffset)
BUTTON_CHANGE(QPointF, setButtonContentAssetOffset, setContentAssetOffset)

DVDOID DVDButtonInterface::getButtonTransitionID(DVDOID button) const
{
    BUTTON_OR(button, 0);
    return idOf(b->getTransitionAsAsset());
}

BUTTON_VALUE(std::shared_ptr<DVDChoiceList>, getButtonLayerList, nullptr, getLayerList)
BUTTON_VALUE(std::shared_ptr<DVDBitset>, getSelectedButtonLayersInNormalMode, nullptr, getSelectedLayersInNormalMode)
BUTTON_CHANGE(const std::shared_ptr<DVDBitset>&, setSelectedButtonLayersInNormalMode,
              setSelectedLayersInNormalModeWithValue)
BUTTON_VALUE(std::shared_ptr<DVDBitset>, getSelectedButtonLayersInSelectedMode, nullptr,
             getSelectedLayersInSelectedMode)
BUTTON_CHANGE(const std::shared_ptr<DVDBitset>&, setSelectedButtonLayersInSelectedMode,
              setSelectedLayersInSelectedModeWithValue)
BUTTON_VALUE(std::shared_ptr<DVDBitset>, getSelectedButtonLayersInActivatedMode, nullptr,
             getSelectedLayersInActivatedMode)
BUTTON_CHANGE(const std::shared_ptr<DVDBitset>&, setSelectedButtonLayersInActivatedMode,
              setSelectedLayersInActivatedModeWithValue)

// ==== Conversions ====

void DVDButtonInterface::convertToDVDButton(DVDOID button)
{
    BUTTON_OR(button, );
    b->convertToDVDButtonUsingMessage();
}

void DVDButtonInterface::convertToDropZone(DVDOID button)
{
    BUTTON_OR(button, );
    b->convertToDropZoneUsingMessage();
}

void DVDButtonInterface::convertToTextObject(DVDOID button)
{
    BUTTON_OR(button, );
    b->convertToTextObjectUsingMessage();
}

// ==== Stream settings ====

DVDStreamSelection DVDButtonInterface::streamSelection(DVDOID button) const
{
    return DVDStreamSelection::fromModel(getSetAudioStreamTo(button), getSetSubtitleStreamTo(button),
                                         getSetSubtitleOnOff(button), getSetAngleTo(button));
}

uint16_t DVDButtonInterface::getButtonSystemSetting(DVDOID button) const
{
    return DVDStreamSettingWord::of(streamSelection(button)).bits();
}

void DVDButtonInterface::setButtonSystemSetting(DVDOID button, uint16_t sysSetting)
{
    const DVDStreamSelection s = DVDStreamSettingWord(sysSetting).selection();
    setSetAudioStreamTo(button, s.modelAudio());
    setSetSubtitleStreamTo(button, s.modelSubtitle());
    if (s.setSubpicture)
        setSetSubtitleOnOff(button, s.display);
    setSetAngleTo(button, s.modelAngle());
}

uint32_t DVDButtonInterface::getButtonSystemSetting32(DVDOID button) const
{
    return DVDStreamSetting32::of(streamSelection(button)).bits();
}

void DVDButtonInterface::setButtonSystemSetting32(DVDOID button, uint32_t sysSetting)
{
    // Each byte is read where the getter writes it, so that the two are inverses.
    const DVDStreamSelection s = DVDStreamSetting32(sysSetting).selection();
    setSetAudioStreamTo(button, s.modelAudio());
    setSetSubtitleStreamTo(button, s.modelSubtitle());
    setSetSubtitleOnOff(button, s.display);
    setSetAngleTo(button, s.modelAngle());
}

QRectF DVDButtonInterface::getBoundingRectOfButtons(const std::vector<DVDOID>& buttons) const
{
    if (buttons.empty())
        return QRectF();
    QRectF r = getButtonBounds(buttons.front());
    for (size_t i = 1; i < buttons.size(); ++i) {
        const QRectF next = getButtonBounds(buttons[i]);
        // An empty rectangle adds nothing.
        if (next.isEmpty())
            continue;
        r = r.isEmpty() ? next : r.united(next);
    }
    return r;
}

uint16_t DVDButtonInterface::getSetSubtitleStreamTo(DVDOID oid) const
{
    const DVDButton* b = streamControllerOf(oid);
    return b ? b->getSetSubtitleStreamTo() : 0;
}

void DVDButtonInterface::setSetSubtitleStreamTo(DVDOID oid, uint16_t subtitleStream)
{
    if (DVDButton* b = streamControllerOf(oid))
        b->setSetSubtitleStreamTo(subtitleStream);
}

bool DVDButtonInterface::getSetSubtitleOnOff(DVDOID oid) const
{
    const DVDButton* b = streamControllerOf(oid);
    return b && b->getSetSubtitleOnOff();
}

void DVDButtonInterface::setSetSubtitleOnOff(DVDOID oid, bool value)
{
    if (DVDButton* b = streamControllerOf(oid))
        b->setSetSubtitleOnOffWithValue(value);
}

uint16_t DVDButtonInterface::getSetAngleTo(DVDOID oid) const
{
    const DVDButton* b = streamControllerOf(oid);
    return b ? b->getSetAngleTo() : 0;
}

void DVDButtonInterface::setSetAngleTo(DVDOID oid, uint16_t angleStream)
{
    if (DVDButton* b = streamControllerOf(oid))
        b->setSetAngleToWithAngleStream(angleStream);
}

void DVDButtonInterface::setSetAudioStreamTo(DVDOID oid, uint16_t audioStream)
{
    if (DVDButton* b = streamControllerOf(oid))
        b->setSetAudioStreamTo(audioStream);
}

// ==== Text measuring ====

QSizeF DVDButtonInterface::calcTextSizeForString(const DVDStyledText* text, const DVDResolutionSpec& resolution)
{
    BITextHelper* helper = BITextHelper::sharedHelper();
    if (!helper) {
        DVDModelAssertText("helper", kDVDButtonInterfaceSource);
        return QSizeF(20, 20);
    }
    if (!text)
        return QSizeF(20, 20);
    // Paragraph alignment would move the text inside the box, not change its size.
    DVDStyledText copy(*text);
    for (const DVDStyledText::Run& run : text->runs()) {
        QVariantMap attributes = run.attributes;
        if (attributes.remove(kDVDParagraphAlignmentAttribute) > 0)
            copy.setAttributes(run.start, run.length, attributes);
    }
    const QSizeF measured = helper->sizeFrom(copy, resolution);
    const double w = measured.width() > 0 && measured.height() > 0 ? measured.width() + 1.0 : 0.1;
    const double width = std::trunc(w + 0.9);
    double height = std::trunc(measured.height() + 0.9);
    if (height > double(resolution.height()))
        height = resolution.height();
    return QSizeF(width, height);
}

// ==== BITextHelper ====

namespace {
std::unique_ptr<BITextHelper>& sharedSlot()
{
    static std::unique_ptr<BITextHelper> helper;
    return helper;
}
bool& helperRetired()
{
    static bool retired = false;
    return retired;
}
} // namespace

BITextHelper::BITextHelper() = default;

BITextHelper::~BITextHelper() = default;

void BITextHelper::initialize()
{
    sharedSlot() = std::make_unique<BITextHelper>();
    // Once per application object.
    static QPointer<QCoreApplication> connectedTo;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && connectedTo != app) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &BITextHelper::_applicationWillTerminate);
        connectedTo = app;
    }
}

void BITextHelper::_applicationWillTerminate()
{
    sharedSlot().reset();
    helperRetired() = true;
}

BITextHelper* BITextHelper::sharedHelper()
{
    if (!sharedSlot() && !helperRetired())
        initialize();
    if (!sharedSlot())
        DVDModelAssertText("_sTextHelper", kDVDButtonInterfaceSource);
    return sharedSlot().get();
}

std::unique_ptr<BITextHelper> BITextHelper::replaceSharedHelper(std::unique_ptr<BITextHelper> helper)
{
    std::unique_ptr<BITextHelper> old = std::move(sharedSlot());
    sharedSlot() = std::move(helper);
    helperRetired() = false;
    return old;
}

QSizeF BITextHelper::sizeFrom(const DVDStyledText& text, const DVDResolutionSpec& resolution)
{
    // Laying out text needs the fonts of a GUI application; without one there is nothing to measure.
    if (text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QSizeF();
    // The runs become formats over one layout; line breaking follows the box width.
    QList<QTextLayout::FormatRange> formats;
    QFont baseFont;
    for (const DVDStyledText::Run& run : text.runs()) {
        QTextLayout::FormatRange range;
        range.start = int(run.start);
        range.length = int(run.length);
        if (run.attributes.contains(kDVDFontAttribute)) {
            range.format.setFont(run.attributes.value(kDVDFontAttribute).value<QFont>());
            if (run.start == 0)
                baseFont = range.format.font();
        }
        formats.append(range);
    }
    QString string = text.string();
    string.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(string, baseFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats);
    const double boxWidth = resolution.width();
    const double boxHeight = resolution.height();
    double used = 0, height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(boxWidth);
        line.setPosition(QPointF(0, height));
        // Lines below the box are not laid out.
        if (height >= boxHeight && height > 0)
            break;
        height += line.height();
        used = std::max(used, double(line.naturalTextWidth()));
    }
    layout.endLayout();
    return QSizeF(used, height);
}
