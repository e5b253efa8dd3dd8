// Applying button, text and drop-zone styles (and a theme's button and text styles) to the objects
// of a menu page, and placing and sizing an object from pixel values of a named resolution. A style
// fills in: a content asset goes only to an object without one, an auto-fill text only to an object
// without text.
#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/PropertyList.h"

#include <atomic>

using namespace DVDStyleSettingSupport;

namespace {

const QString kLogAspect = QStringLiteral("QAVThemes");
const char* const kAssertSource = "DataObjects/DVDButtonTheme";
const QString kDVDButtonStylesNotSet = QStringLiteral("notset");
const QString kAutoFill = QStringLiteral("ButtonTextStyle_AutoFillText");
const QString kAutoFillArchived = QStringLiteral("ButtonTextStyle_AutoFillTextArchived");


bool is(const QString& name, const QString& key)
{
    return name.compare(key, Qt::CaseInsensitive) == 0;
}

bool isAutoFill(const QString& name)
{
    return is(name, kAutoFill) || is(name, kAutoFillArchived);
}

// ---- Checking a setting's value before it is applied ----

enum class Form { kAny, kYesNo, kNumber, kDictionaryData, kFont, kText, kAsset, kShape, kPlainNumber };

Form formOf(const QString& name)
{
    static const QList<std::pair<QString, Form>> forms{
        {QStringLiteral("ButtonZoneStyle_Size"), Form::kDictionaryData},
        {QStringLiteral("ButtonZoneStyle_Asset"), Form::kAsset},
        {QStringLiteral("ButtonZoneStyle_Motion"), Form::kYesNo},
        {QStringLiteral("ButtonZoneStyle_Shadow"), Form::kYesNo},
        {QStringLiteral("ButtonZoneStyle_Shape"), Form::kShape},
        {QStringLiteral("ButtonZoneStyle_ContentOffset"), Form::kDictionaryData},
        {QStringLiteral("ButtonStyle_HighlightSet"), Form::kNumber},
        {QStringLiteral("ButtonStyle_AutoAction"), Form::kYesNo},
        {QStringLiteral("ButtonStyle_Invisible"), Form::kYesNo},
        {QStringLiteral("ButtonStyle_TextPosition"), Form::kNumber},
        {QStringLiteral("ButtonStyle_TextOffset"), Form::kDictionaryData},
        {QStringLiteral("ButtonStyle_TextInHighlight"), Form::kYesNo},
        {kAutoFill, Form::kText},
        {kAutoFillArchived, Form::kText},
        {QStringLiteral("ButtonTextStyle_Font"), Form::kFont},
        {QStringLiteral("ButtonTextStyle_Color"), Form::kNumber},
        {QStringLiteral("ButtonTextStyle_TextShadow"), Form::kYesNo},
        {QStringLiteral("HighlightCode"), Form::kPlainNumber},
        {QStringLiteral("ShapeHighlightCode"), Form::kPlainNumber},
        {QStringLiteral("TextZoneStyle_Rotation"), Form::kNumber},
    };
    for (const auto& [key, form] : forms)
        if (is(name, key))
            return form;
    return Form::kAny;
}

bool isNumberOrString(const QVariant& v)
{
    return Platform::isNumberValue(v) || v.typeId() == QMetaType::QString;
}

// Why the value cannot be applied; null when it can. A missing value is no fault: each step says
// what happens without one.
QString valueFault(const QAVStyleSetting& setting)
{
    const QVariant value = setting.getSettingDictionaryRep();
    if (!value.isValid() || setting.isDefaultMarker())
        return QString();
    const Form form = formOf(setting.getPersistentName());
    if (form == Form::kAny)
        return QString();
    if (form == Form::kPlainNumber)
        return isNumberOrString(value) ? QString() : QStringLiteral("the value is not a number");
    if (form == Form::kShape && value.typeId() == QMetaType::QString)
        return QString();
    if (value.typeId() != QMetaType::QVariantMap)
        return QStringLiteral("the value is not a dictionary");
    const QVariantMap map = value.toMap();
    if (form == Form::kAsset || form == Form::kShape) {
        const QVariant path = map.value(QStringLiteral("Path"));
        if (path.isValid() && path.typeId() != QMetaType::QString)
            return QStringLiteral("its \"Path\" is not a string");
        return QString();
    }
    if (!map.contains(QStringLiteral("Data")))
        return QStringLiteral("it has no \"Data\"");
    const QVariant data = map.value(QStringLiteral("Data"));
    switch (form) {
    case Form::kYesNo:
        return Platform::isNumberValue(data) || data.typeId() == QMetaType::Bool ? QString()
                                                                                 : QStringLiteral("\"Data\" is not a yes/no value");
    case Form::kNumber:
        return isNumberOrString(data) ? QString() : QStringLiteral("\"Data\" is not a number");
    case Form::kDictionaryData:
        return data.typeId() == QMetaType::QVariantMap ? QString() : QStringLiteral("\"Data\" is not a dictionary");
    case Form::kFont: {
        if (data.typeId() != QMetaType::QVariantMap)
            return QStringLiteral("\"Data\" is not a dictionary");
        const QVariantMap font = data.toMap();
        if (font.isEmpty())
            return QString(); // no font
        if (font.value(QStringLiteral("Name")).typeId() != QMetaType::QString ||
            !Platform::isNumberValue(font.value(QStringLiteral("Size"))))
            return QStringLiteral("the font misses its \"Name\" or \"Size\"");
        return QString();
    }
    case Form::kText:
        return data.typeId() == QMetaType::QString || data.typeId() == QMetaType::QByteArray ||
                       data.metaType() == QMetaType::fromType<DVDStyledText>()
                   ? QString()
                   : QStringLiteral("\"Data\" is not a text");
    default: return QString();
    }
}

// Logs and answers false for a setting whose value cannot be applied; the object keeps its value.
bool applicable(const QAVStyle& style, const QAVStyleSetting& setting)
{
    const QString fault = valueFault(setting);
    if (fault.isNull())
        return true;
    TSLog(kLogAspect, 0, QStringLiteral("Style %@: setting %@ skipped: %@"), style.getPersistentName(),
          setting.getPersistentName(), fault);
    return false;
}

// ---- Text changes ----

// A copy of the object's "Text" property; none when it has none.
std::shared_ptr<DVDAttribStringProperty> textCopy(const DVDButton* button)
{
    const DVDAttribStringProperty* text = textProperty(button, kTextNr);
    return text ? std::dynamic_pointer_cast<DVDAttribStringProperty>(text->clone()) : nullptr;
}

void changeText(DVDButton* button, const std::shared_ptr<DVDAttribStringProperty>& copy)
{
    if (copy)
        changeByNr(button, kTextNr, [&copy](DVDMessage& m) { m.appendPropertyValue(copy); });
}

// The attributes become the copy's default format and are added to every run of its text.
void addAttributesToWholeText(DVDAttribStringProperty& copy, const QVariantMap& attributes)
{
    copy.setDefaultFormat(attributes);
    DVDStyledText text = copy.getNSAttributedStringValue();
    const std::vector<DVDStyledText::Run> runs = text.runs();
    if (runs.empty() && !text.isEmpty()) {
        text.setAttributes(0, text.length(), attributes);
    } else {
        for (const DVDStyledText::Run& run : runs) {
            QVariantMap merged = run.attributes;
            merged.insert(attributes);
            text.setAttributes(run.start, run.length, merged);
        }
    }
    copy.setNSAttributedStringValue(text);
}

// The font of a setting after the correction for old themes on PAL projects: while the object's
// menu applies a theme older than 0.8 to a project that is not NTSC, the stored size is divided by
// the PAL text scale factor.
QFont correctedFont(const DVDButton* button, QFont font)
{
    if (!button || projectIsNTSC(button))
        return font;
    const auto* menu = dynamic_cast<const DVDMenu*>(button->getButtonParentObject());
    const auto* theme = menu ? static_cast<const QAVTheme*>(menu->nowApplyingTheme()) : nullptr;
    if (theme && theme->version() < 0.8f && font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() / QAVScalingUtilities::sharedInstance().palTextScaleFactor());
    return font;
}

// ---- Auto-fill ----

void applyAutoFill(const QAVStyleSetting& setting, DVDButton* button, const QString& styleText, bool buttonForm)
{
    const bool isRTF = is(setting.getPersistentName(), kAutoFill);
    const std::shared_ptr<DVDAttribStringProperty> copy = textCopy(button);
    if (!copy)
        return;
    std::optional<DVDStyledText> text = setting.getAttributedTextSettingsIsRTF(isRTF);
    if (buttonForm) {
        if (!button->getText().isEmpty())
            return;
        if (!text) {
            QVariantMap format = copy->getDefaultFormat();
            format.remove(kDVDBackgroundColorAttribute);
            text = DVDStyledText(setting.getTextSettingsIsRTF(isRTF), format);
        }
    } else {
        if (!copy->getNSAttributedStringValue().isEmpty())
            return;
        if (!text)
            text = DVDStyledText(styleText, copy->getDefaultFormat());
    }
    copy->setNSAttributedStringValue(*text);
    changeText(button, copy);
}

// ---- Assets and shapes ----

DVDAssetArray* superAssetFolder(const DVDButton* button)
{
    DVDProject* project = button->getProject();
    auto* main = project ? dynamic_cast<DVDAssetArray*>(project->getMainAssetArray()) : nullptr;
    return main ? main->getSuperAssetArray() : nullptr;
}

void applyContentAssetTo(const QAVStyleSetting& setting, DVDButton* button)
{
    if (button->getContentAsset() != 0)
        return;
    const QVariant value = setting.getSettingDictionaryRep();
    if (!value.isValid())
        return;
    const QVariantMap map = value.toMap();
    const QString path = map.value(QStringLiteral("Path")).toString();
    DVDOID asset = 0;
    DVDProject* project = button->getProject();
    if (!path.isEmpty() && !is(path, kDVDButtonStylesNotSet) && project) {
        DVDAssetFolderInterface folders(*project);
        if (DVDAssetArray* themeFolder = folders.assetArrayObj(folders.getOrAddThemeFolder())) {
            auto request = DVDMessage::createDVDMessage(0, 0, 0);
            request->appendNSStringValue(path);
            const DVDOID id = themeFolder->addChildIfNotExist(request.get(), 1, 3);
            if (isValidOID(id)) {
                asset = id;
                waitForAssetParsing(project, id);
            }
        }
    }
    changeUInt64ByNr(button, kContentAssetNr, asset);
    const QVariant start = map.value(QStringLiteral("Start"));
    if (Platform::isNumberValue(start))
        changeUInt64ByNr(button, kStartFrameNr, start.toULongLong());
}

void applyShapeTo(const QAVStyleSetting& setting, DVDButton* button, bool dropZoneForm)
{
    const QVariant value = setting.getSettingDictionaryRep();
    if (!value.isValid())
        return;
    if (value.typeId() != QMetaType::QVariantMap) {
        // A shape named by a plain string: drop zones take the name; a button has no use for it.
        if (dropZoneForm)
            changeByNr(button, kButtonShapeNr, [name = value.toString()](DVDMessage& m) { m.appendNSStringValue(name); });
        return;
    }
    const QVariantMap map = value.toMap();
    const QVariant type = map.value(QStringLiteral("ShapeType"));
    const bool patch = !type.isValid() || is(type.toString(), QStringLiteral("ShapeTypePatch"));
    const QString path = map.value(QStringLiteral("Path")).toString();
    DVDOID asset = 0;
    if (!path.isEmpty() && !is(path, kDVDButtonStylesNotSet)) {
        if (DVDAssetArray* super = superAssetFolder(button)) {
            DVDAssetArray* core = patch ? super->getCorePatchAssetArray() : super->getCoreShapeAssetArray();
            DVDAssetArray* user = patch ? super->getUserPatchAssetArray() : super->getUserShapeAssetArray();
            DVDAsset* found = core ? core->findAsset(path, 0, 0) : nullptr;
            if (!found && user)
                found = user->findAsset(path, 0, 0);
            if (found) {
                asset = found->getID();
            } else if (DVDAssetArray* own =
                           patch ? super->getProjectPatchAssetArray() : super->getProjectShapeAssetArray()) {
                auto request = DVDMessage::createDVDMessage(0, 0, 0);
                request->appendNSStringValue(path);
                const DVDOID id = own->addChildIfNotExist(request.get(), patch ? 4 : 3);
                asset = isValidOID(id) ? id : 0;
            }
        }
    }
    changeUInt64ByNr(button, kButtonShapeNr, asset);
}

// The offset of a content-offset setting; values of the old format (a component beyond ±1) are
// thousandths.
void applyContentOffset(const QAVStyleSetting& setting, DVDButton* button)
{
    QPointF offset = setting.getOffsetSettings();
    if (std::abs(offset.x()) > 1 || std::abs(offset.y()) > 1)
        offset /= 1000.0;
    button->setContentAssetOffset(offset);
}

// The zone settings that button and drop-zone styles share; true when the setting was one of them.
template <typename ZoneStyle>
bool applyZoneSetting(const ZoneStyle& style, const QAVStyleSetting& setting, DVDButton* button)
{
    const QString& name = setting.getPersistentName();
    if (is(name, QStringLiteral("ButtonZoneStyle_Size")))
        setting.applySizeSettings(button, style.findSettingByPersistentName(QStringLiteral("MenuStyle_Resolution")).get());
    else if (is(name, QStringLiteral("ButtonZoneStyle_Asset")))
        style.applyContentAsset(setting, button);
    else if (is(name, QStringLiteral("ButtonZoneStyle_Shape")))
        style.applyShape(setting, button);
    else if (is(name, QStringLiteral("ButtonZoneStyle_ContentOffset")))
        applyContentOffset(setting, button);
    else
        return false;
    return true;
}

// The attribute (font or foreground colour) given to the whole of the object's text.
void applyTextAttribute(DVDButton* button, const QString& attribute, const QVariant& value)
{
    if (const std::shared_ptr<DVDAttribStringProperty> copy = textCopy(button)) {
        addAttributesToWholeText(*copy, {{attribute, value}});
        changeText(button, copy);
    }
}

QString resolutionOf(const QAVStyle& style)
{
    const QAVStyleSettingPtr setting = style.findSettingByPersistentName(QStringLiteral("MenuStyle_Resolution"));
    return setting ? setting->getSettingDictionaryRep().toString() : QString();
}

// Walks the checked settings in list order; auto-fill settings (the last one wins) are held back
// until every other setting is applied.
void walkHoldingBackAutoFill(const QAVStyle& style, DVDButton* button)
{
    QAVStyleSettingPtr autoFill;
    for (uint32_t i = 0; i < style.getNumOfSettings(); ++i) {
        const QAVStyleSettingPtr setting = style.getSetting(i);
        if (!setting->getCheckStateOfSetting())
            continue;
        if (isAutoFill(setting->getPersistentName()))
            autoFill = setting;
        else
            style.applySetting(*setting, button);
    }
    if (autoFill)
        style.applySetting(*autoFill, button);
}

} // namespace

// ---- Shared helpers ----

namespace DVDStyleSettingSupport {

std::chrono::milliseconds assetParseLimit = std::chrono::minutes(2);

DVDResolutionSpecPtr resolutionSpecForName(const Tarnelobject* object, const QString& name)
{
    const bool ntsc = projectIsNTSC(object);
    const DVDStandard* sd = DVDStandardVersion1::sharedInstance(ntsc);
    if (!name.isEmpty()) {
        if (const DVDStandard* hd = DVDStandardVersion2::sharedInstance(ntsc))
            if (DVDResolutionSpecPtr spec = hd->resolutionSpecWithResolution(name))
                return spec;
        if (sd)
            if (DVDResolutionSpecPtr spec = sd->resolutionSpecWithResolution(name))
                return spec;
    }
    return sd ? sd->resolutionSpecDefault() : nullptr;
}

int32_t waitForAssetParsing(DVDProject* project, DVDOID assetID)
{
    auto* asset = project ? dynamic_cast<DVDAsset*>(project->getObjectPtr(assetID)) : nullptr;
    if (!asset)
        return 0;
    // A short first wait: most assets are done (or need no parse) before a window is worth showing.
    constexpr auto kSlice = std::chrono::milliseconds(200);
    int32_t status = asset->waitUntilParsed(std::min(kSlice, assetParseLimit));
    if (status != kAssetPauseTimedOut)
        return status;
    const std::shared_ptr<OZRContext> context = OZR::theContext();
    OZRProgressReporter* progress = context ? context->progressReporter() : nullptr;
    if (progress) {
        progress->startProgressDialog();
        progress->setProgressText1(asset->getAssetFileName());
    }
    const auto deadline = std::chrono::steady_clock::now() + assetParseLimit;
    while (status == kAssetPauseTimedOut && std::chrono::steady_clock::now() < deadline) {
        // The window answers false when the user cancelled.
        if (progress && progress->appProgressReporter() &&
            !progress->setProgress(std::min<uint32_t>(asset->getParseProgress(), 100) * 10)) {
            status = kAssetSynchronousParseCancelled;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        status = asset->waitUntilParsed(std::max(std::chrono::milliseconds(1), std::min(kSlice, left)));
    }
    if (progress)
        progress->stopProgressDialog();
    if (status != 0)
        TSLog(kLogAspect, 0, QStringLiteral("The theme asset %@ was not parsed (status %d)"), asset->getAssetFileName(),
              status);
    return status;
}

} // namespace DVDStyleSettingSupport

// ---- Styles ----

void QAVStyle::applyToButton(DVDButton* button) const
{
    if (!button)
        return;
    for (uint32_t i = 0; i < getNumOfSettings(); ++i) {
        const QAVStyleSettingPtr setting = getSetting(i);
        if (setting->getCheckStateOfSetting())
            applySetting(*setting, button);
    }
}

void QAVStyle::applySetting(const QAVStyleSetting&, DVDButton*) const {}

void QAVButtonStyle::applyToButton(DVDButton* button) const
{
    if (button)
        walkHoldingBackAutoFill(*this, button);
}

void QAVTextStyle::applyToButton(DVDButton* button) const
{
    if (button)
        walkHoldingBackAutoFill(*this, button);
}

DVDResolutionSpecPtr QAVButtonStyle::_resSpec(const DVDButton* button) const
{
    DVDResolutionSpecPtr spec = resolutionSpecForName(button, resolutionOf(*this));
    if (!spec)
        DVDModelAssertText("resSpec", kAssertSource);
    return spec;
}

void QAVButtonStyle::applySetting(const QAVStyleSetting& setting, DVDButton* button) const
{
    if (!button || !button->isDVDButton() || !applicable(*this, setting))
        return;
    const QString& name = setting.getPersistentName();
    if (applyZoneSetting(*this, setting, button))
        return;
    if (is(name, QStringLiteral("ButtonZoneStyle_Motion"))) {
        changeUInt64ByNr(button, kMotionNr, getMotionFlag() ? 1 : 0);
    } else if (is(name, QStringLiteral("ButtonZoneStyle_Shadow"))) {
        changeUInt64ByNr(button, kHasShadowNr, getShadowFlag() ? 1 : 0);
    } else if (is(name, QStringLiteral("ButtonStyle_HighlightSet"))) {
        changeByNr(button, kButtonGroupNr, [v = getHighlightSet()](DVDMessage& m) { m.appendUInt32Value(v); });
    } else if (is(name, QStringLiteral("ButtonStyle_AutoAction"))) {
        setting.applyYesNoSettings(button, kAutoActionNr);
    } else if (is(name, QStringLiteral("ButtonStyle_Invisible"))) {
        setting.applyYesNoSettings(button, kInvisibleNr);
    } else if (isAutoFill(name)) {
        applyAutoFill(setting, button, QString(), true);
    } else if (is(name, QStringLiteral("ButtonTextStyle_Font"))) {
        const QFont font = correctedFont(button, getFont());
        QVariantMap attributes = button->getTextAttributes();
        attributes.insert(kDVDFontAttribute, font);
        DVDProperty* text = propertyNr(button, kTextNr);
        if (!text)
            return;
        auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, button->getID(), button->getID());
        m->appendNSStringValue(QStringLiteral("Text"));
        m->appendNSDictionaryValue(attributes);
        button->changeProperty(text, m.get());
    } else if (is(name, QStringLiteral("ButtonTextStyle_Color"))) {
        applyTextAttribute(button, kDVDForegroundColorAttribute, getFontColor());
    } else if (is(name, QStringLiteral("ButtonStyle_TextPosition"))) {
        changeByNr(button, kTextboxAlignmentNr, [p = getTextPosition()](DVDMessage& m) { m.appendNSStringValue(p); });
    } else if (is(name, QStringLiteral("ButtonStyle_TextOffset"))) {
        button->setTextPositionWithRelPos(getTextOffset(), _resSpec(button).get());
    } else if (is(name, QStringLiteral("ButtonTextStyle_TextShadow"))) {
        changeUInt64ByNr(button, kHasTextShadowNr, getTextShadowFlag() ? 1 : 0);
    } else if (is(name, QStringLiteral("ButtonStyle_TextInHighlight"))) {
        changeUInt64ByNr(button, kTextInHighlightNr, getTextHighlightFlag() ? 1 : 0);
    } else if (is(name, QStringLiteral("HighlightCode"))) {
        changeUInt64ByNr(button, kTextHighlightCodeNr, uint64_t(getHighlightCode()));
    } else if (is(name, QStringLiteral("ShapeHighlightCode"))) {
        changeUInt64ByNr(button, kButtonHighlightCodeNr, uint64_t(getShapeHighlightCode()));
    }
}

void QAVButtonStyle::applyContentAsset(const QAVStyleSetting& setting, DVDButton* button) const
{
    applyContentAssetTo(setting, button);
}

void QAVButtonStyle::applyShape(const QAVStyleSetting& setting, DVDButton* button) const
{
    applyShapeTo(setting, button, false);
}

void QAVTextStyle::applySetting(const QAVStyleSetting& setting, DVDButton* button) const
{
    if (!button || button->isDropZone() || !applicable(*this, setting))
        return;
    const QString& name = setting.getPersistentName();
    if (isAutoFill(name)) {
        applyAutoFill(setting, button, getAutoFillText(), false);
    } else if (is(name, QStringLiteral("ButtonTextStyle_Font"))) {
        applyTextAttribute(button, kDVDFontAttribute, correctedFont(button, getFont()));
    } else if (is(name, QStringLiteral("ButtonTextStyle_Color"))) {
        applyTextAttribute(button, kDVDForegroundColorAttribute, getFontColor());
    } else if (is(name, QStringLiteral("ButtonTextStyle_TextShadow"))) {
        changeUInt64ByNr(button, kHasTextShadowNr, setting.getYesNoSettings() ? 1 : 0);
    } else if (is(name, QStringLiteral("TextZoneStyle_Rotation"))) {
        changeByNr(button, kRotationNr, [r = getRotation()](DVDMessage& m) { m.appendFloatValue(r); });
    } else if (is(name, QStringLiteral("ButtonStyle_TextPosition"))) {
        changeByNr(button, kTextboxAlignmentNr, [p = getTextPosition()](DVDMessage& m) { m.appendNSStringValue(p); });
    }
}

QString QAVTextStyle::getAutoFillText() const
{
    if (const QAVStyleSettingPtr archived = findSettingByPersistentName(kAutoFillArchived))
        return archived->getTextSettingsIsRTF(false);
    if (const QAVStyleSettingPtr rtf = findSettingByPersistentName(kAutoFill))
        return rtf->getTextSettingsIsRTF(true);
    return QString();
}

void QAVDropZoneStyle::applySetting(const QAVStyleSetting& setting, DVDButton* button) const
{
    if (!button || !button->isDropZone() || !applicable(*this, setting))
        return;
    const QString& name = setting.getPersistentName();
    if (applyZoneSetting(*this, setting, button))
        return;
    if (is(name, QStringLiteral("ButtonZoneStyle_Shadow"))) {
        setting.applyYesNoSettings(button, kHasShadowNr);
    } else if (is(name, QStringLiteral("ButtonZoneStyle_Motion"))) {
        setting.applyYesNoSettings(button, kMotionNr);
    } else if (is(name, QStringLiteral("TextZoneStyle_Rotation"))) {
        changeByNr(button, kRotationNr, [r = setting.getAngleSettings()](DVDMessage& m) { m.appendFloatValue(r); });
    }
}

void QAVDropZoneStyle::applyContentAsset(const QAVStyleSetting& setting, DVDButton* button) const
{
    applyContentAssetTo(setting, button);
}

void QAVDropZoneStyle::applyShape(const QAVStyleSetting& setting, DVDButton* button) const
{
    applyShapeTo(setting, button, true);
}

void QAVTheme::applyToButton(DVDButton* button) const
{
    if (!button)
        return;
    if (const QAVStylePtr style = getButtonStyle())
        style->applyToButton(button);
    if (const QAVStylePtr style = getTextStyle())
        style->applyToButton(button);
}

// ---- The object's side ----

namespace DVDButtonTheme {

void applyStyle(DVDButton& button, const QVariantMap& dictionary, int32_t type)
{
    if (const QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(dictionary, type))
        style->applyToButton(&button);
}

void applyTheme(DVDButton& button, const QVariantMap& dictionary)
{
    if (const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(dictionary))
        theme->applyToButton(&button);
}

void applyButtonStyleDictionary(DVDButton& button, const QVariantMap& dictionary)
{
    applyStyle(button, dictionary, kQAVStyleButton);
}

void applyTextStyleDictionary(DVDButton& button, const QVariantMap& dictionary)
{
    applyStyle(button, dictionary, kQAVStyleText);
}

void applyDropZoneStyleDictionary(DVDButton& button, const QVariantMap& dictionary)
{
    applyStyle(button, dictionary, kQAVStyleDropZone);
}

void applyButtonStyle(DVDButton& button, const QAVStyle& style)
{
    style.applyToButton(&button);
}

void applyTextStyle(DVDButton& button, const QAVStyle& style)
{
    style.applyToButton(&button);
}

void applyDropZoneStyle(DVDButton& button, const QAVStyle& style)
{
    style.applyToButton(&button);
}

void moveToX(DVDButton& button, float x, float y, const QString& resolution)
{
    if (!button.getProject())
        return;
    const QRectF rect = button._getUnscaledRect();
    const float centreX = float(rect.x() + 0.5 * rect.width());
    const float centreY = float(rect.y() + 0.5 * rect.height());
    const DVDResolutionSpecPtr spec = resolutionSpecForName(&button, resolution);
    const QRectF unit = button._unitRectFromPixelRect(QRectF(x, y, 0, 0), spec.get());
    const QRectF moved = rect.translated(unit.x() - centreX, unit.y() - centreY);
    MethodsFromInterfaceLayer(*button.getProject()).setRectProperty(button.getID(), QStringLiteral("ButtonRect"), moved);
}

void resizeToWidth(DVDButton& button, int32_t width, int32_t height, const QString& resolution)
{
    if (!button.getProject())
        return;
    const QRectF rect = button._getUnscaledRect();
    const QPointF centre(float(rect.x() + 0.5 * rect.width()), float(rect.y() + 0.5 * rect.height()));
    const DVDResolutionSpecPtr spec = resolutionSpecForName(&button, resolution);
    const QRectF unit = button._unitRectFromPixelRect(QRectF(0, 0, width, height), spec.get());
    const QRectF resized(centre.x() - 0.5 * unit.width(), centre.y() - 0.5 * unit.height(), unit.width(),
                         unit.height());
    MethodsFromInterfaceLayer(*button.getProject()).setRectProperty(button.getID(), QStringLiteral("ButtonRect"),
                                                                    resized);
}

} // namespace DVDButtonTheme
