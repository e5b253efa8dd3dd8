// Capturing the look of a button, text object or drop zone as a style dictionary: the settings of
// each kind, the content-asset and shape sub-dictionaries, the standard flag that says whether the
// look needs a standard-definition or HD disc, and the wrapped form in which one style travels.
#include "CoreUtils/QAVThemes/QAVStyle.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"

using namespace DVDStyleSettingSupport;

namespace {

const QString kPath = QStringLiteral("Path");
const QString kRepLocFormat = QStringLiteral("RepLocFormat");
const QString kNotSet = QStringLiteral("notset");
const QString kStandard = QStringLiteral("DVDStandard");
const QString kSDOrHD = QStringLiteral("DVDStandard_SD_or_HD");

constexpr int32_t kPatchAssetClassID = 60;

const DVDAsset* assetOfProperty(const DVDButton& button, int32_t nameNr)
{
    const DVDOID id = propertyValue(&button, nameNr).toULongLong();
    DVDProject* project = button.getProject();
    return id != 0 && project ? dynamic_cast<const DVDAsset*>(project->getObjectPtr(id)) : nullptr;
}

QVariantMap assetDictionary(const DVDButton& button, bool alwaysWithPosition)
{
    const DVDAsset* asset = assetOfProperty(button, kContentAssetNr);
    if (!asset)
        return {{kRepLocFormat, QAVStyleSetting::createAssetRefRep(QString())}, {kPath, kNotSet}};
    const QString path = asset->getAssetFileName();
    const uint64_t start = propertyValue(&button, kStartFrameNr).toULongLong();
    const bool withPosition = alwaysWithPosition || dynamic_cast<const DVDVideoAsset*>(asset);
    return {{kPath, path},
            {QStringLiteral("Start"), qulonglong(start)},
            {kRepLocFormat, withPosition ? QAVStyleSetting::createAssetRefRep(path, start, projectIsNTSC(&button))
                                         : QAVStyleSetting::createAssetRefRep(path)}};
}

QString standardFlag(const DVDButton& button)
{
    const auto* video = dynamic_cast<const DVDVideoAsset*>(assetOfProperty(button, kContentAssetNr));
    const auto* follower = dynamic_cast<const DVDStandardVersionFollowerP*>(video);
    if (!follower)
        return kSDOrHD;
    const bool sd = !follower->forbidsStandardVersion(1), hd = !follower->forbidsStandardVersion(2);
    return sd && hd ? kSDOrHD : sd ? QStringLiteral("DVDStandard_SD_only") : QStringLiteral("DVDStandard_HD_only");
}

QVariantMap shapeDictionary(const DVDButton& button)
{
    const DVDAsset* asset = assetOfProperty(button, kButtonShapeNr);
    if (!asset)
        return {{kRepLocFormat, QAVStyleSetting::createAssetRefRep(QString())},
                {kPath, kNotSet},
                {QStringLiteral("ShapeType"), QStringLiteral("ShapeTypeNotSet")}};
    const QString path = asset->getAssetFileName();
    return {{kRepLocFormat, QAVStyleSetting::createAssetRefRep(path)},
            {kPath, path},
            {QStringLiteral("ShapeType"), asset->getClassID() == kPatchAssetClassID ? QStringLiteral("ShapeTypePatch")
                                                                                     : QStringLiteral("ShapeTypeShape")}};
}

void addResolution(const DVDButton& button, QVariantMap& style)
{
    if (const auto* menu = dynamic_cast<const DVDMenu*>(button.getButtonParentObject())) {
        const QString resolution = menu->getResolution();
        if (!resolution.isEmpty())
            style.insert(QStringLiteral("MenuStyle_Resolution"), resolution);
    }
}

QVariantMap wrapped(const DVDButton& button, const QVariantMap& style, const QString& styleName)
{
    if (style.isEmpty())
        return {};
    QVariantMap result{{QStringLiteral("Type"), QStringLiteral("Style")},
                       {QStringLiteral("Styles"), QVariantMap{{styleName, style}}},
                       {QStringLiteral("Format"), projectIsNTSC(&button) ? QStringLiteral("NTSC") : QStringLiteral("PAL")}};
    if (style.value(kStandard).typeId() == QMetaType::QString)
        result.insert(kStandard, style.value(kStandard));
    return result;
}

} // namespace

namespace DVDButtonTheme {

QVariantMap createButtonStyleDictionary(const DVDButton& button)
{
    if (!button.isDVDButton())
        return {};
    using S = QAVStyleSetting;
    QVariantMap style{
        {QStringLiteral("ButtonZoneStyle_Size"), S::getSizeSettingsDictionary(&button)},
        {QStringLiteral("ButtonZoneStyle_Asset"), assetDictionary(button, false)},
        {kStandard, standardFlag(button)},
        {QStringLiteral("ButtonZoneStyle_Motion"), S::getYesNoSettingsDictionary(&button, kMotionNr)},
        {QStringLiteral("ButtonZoneStyle_ContentOffset"), S::getOffsetSettingsDictionary(&button, kContentOffsetNr)},
        {QStringLiteral("ButtonZoneStyle_Shadow"), S::getYesNoSettingsDictionary(&button, kHasShadowNr)},
        {QStringLiteral("ButtonStyle_HighlightSet"), S::getColorSetSettingsDictionary(&button, kButtonGroupNr)},
        {QStringLiteral("ButtonStyle_AutoAction"), S::getYesNoSettingsDictionary(&button, kAutoActionNr)},
        {QStringLiteral("ButtonStyle_Invisible"), S::getYesNoSettingsDictionary(&button, kInvisibleNr)},
        {QStringLiteral("ButtonTextStyle_AutoFillTextArchived"), S::getTextSettingsDictionary(&button, kTextNr)},
        {QStringLiteral("ButtonTextStyle_Font"), S::getFontSettingsDictionary(&button, kTextNr)},
        {QStringLiteral("ButtonTextStyle_Color"), S::getColorSettingsDictionary(&button, kTextNr)},
        {QStringLiteral("ButtonStyle_TextPosition"), S::getTextPosSettingsDictionary(&button, kTextboxAlignmentNr)},
        {QStringLiteral("ButtonStyle_TextOffset"), S::getOffsetSettingsDictionary(&button, kTextPositionNr)},
        {QStringLiteral("ButtonTextStyle_TextShadow"), S::getYesNoSettingsDictionary(&button, kHasTextShadowNr)},
        {QStringLiteral("ButtonStyle_TextInHighlight"), S::getYesNoSettingsDictionary(&button, kTextInHighlightNr)},
        {QStringLiteral("ButtonZoneStyle_Shape"), shapeDictionary(button)},
    };
    addResolution(button, style);
    return style;
}

QVariantMap createTextStyleDictionary(const DVDButton& button)
{
    if (button.isDropZone())
        return {};
    using S = QAVStyleSetting;
    QVariantMap style{
        {QStringLiteral("ButtonTextStyle_AutoFillTextArchived"), S::getTextSettingsDictionary(&button, kTextNr)},
        {QStringLiteral("ButtonTextStyle_Font"), S::getFontSettingsDictionary(&button, kTextNr)},
        {QStringLiteral("ButtonTextStyle_Color"), S::getColorSettingsDictionary(&button, kTextNr)},
        {QStringLiteral("ButtonTextStyle_TextShadow"), S::getYesNoSettingsDictionary(&button, kHasTextShadowNr)},
        {QStringLiteral("TextZoneStyle_Rotation"), S::getAngleSettingsDictionary(&button, kRotationNr)},
        {QStringLiteral("ButtonStyle_TextPosition"), S::getTextPosSettingsDictionary(&button, kTextboxAlignmentNr)},
    };
    addResolution(button, style);
    return style;
}

QVariantMap createDropZoneStyleDictionary(const DVDButton& button)
{
    if (!button.isDropZone())
        return {};
    using S = QAVStyleSetting;
    QVariantMap style{
        {QStringLiteral("ButtonZoneStyle_Size"), S::getSizeSettingsDictionary(&button)},
        {QStringLiteral("ButtonZoneStyle_Asset"), assetDictionary(button, true)},
        {kStandard, standardFlag(button)},
        {QStringLiteral("ButtonZoneStyle_Motion"), S::getYesNoSettingsDictionary(&button, kMotionNr)},
        {QStringLiteral("ButtonZoneStyle_Shape"), shapeDictionary(button)},
        {QStringLiteral("ButtonZoneStyle_ContentOffset"), S::getOffsetSettingsDictionary(&button, kContentOffsetNr)},
        {QStringLiteral("ButtonZoneStyle_Shadow"), S::getYesNoSettingsDictionary(&button, kHasShadowNr)},
        {QStringLiteral("TextZoneStyle_Rotation"), S::getAngleSettingsDictionary(&button, kRotationNr)},
    };
    addResolution(button, style);
    return style;
}

QVariantMap createButtonStyleDictionaryComp(const DVDButton& button)
{
    return wrapped(button, createButtonStyleDictionary(button), QStringLiteral("StyleName_Button"));
}

QVariantMap createTextStyleDictionaryComp(const DVDButton& button)
{
    return wrapped(button, createTextStyleDictionary(button), QStringLiteral("StyleName_Text"));
}

QVariantMap createDropZoneStyleDictionaryComp(const DVDButton& button)
{
    return wrapped(button, createDropZoneStyleDictionary(button), QStringLiteral("StyleName_DropZone"));
}

QVariantMap getStyleForType(const DVDButton& button, int32_t type)
{
    switch (type) {
    case kQAVStyleText: return createTextStyleDictionaryComp(button);
    case kQAVStyleButton: return createButtonStyleDictionaryComp(button);
    case kQAVStyleDropZone: return createDropZoneStyleDictionaryComp(button);
    default: return {};
    }
}

} // namespace DVDButtonTheme
