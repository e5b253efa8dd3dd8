// Capturing a menu into its own theme record and handing it out as a theme dictionary or as one
// style: the menu style (background, audio, overlay, motion, text objects, drop zones, aspect ratio,
// resolution, colours, shadow, mapping, field flag, transition), the layout style (placements with
// navigation, auto-fill texts, button assets, transitions, default button, guides) and the guide
// style. Each capture also works out whether the look needs a standard-definition or HD disc.
// Capturing changes only the record, never the menu.
#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"

#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/AttributedStringExtractor.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDSavedForms.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuThemeSupport.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"

#include <QFileInfo>

using namespace DVDStyleSettingSupport;

namespace {

const char* const kThemeCaptureAssertSource = "DataObjects/DVDMenuTheme";
const QString kThemeCaptureStandard = QStringLiteral("DVDStandard");
const QString kDVDMenuThemeCaptureNotSet = QStringLiteral("notset");
const QString kThemeCaptureRepLocFormat = QStringLiteral("RepLocFormat");
const QString kThemeCapturePath = QStringLiteral("Path");
const QString kDVDMenuThemeCaptureData = QStringLiteral("Data");
const QString kDVDMenuThemeCaptureName = QStringLiteral("Name");
const QString kAutoFillKeys[] = {QStringLiteral("ButtonTextStyle_AutoFillTextArchived"),
                                 QStringLiteral("ButtonTextStyle_Color"), QStringLiteral("ButtonTextStyle_Font")};
const QString kButtonAsset = QStringLiteral("ButtonZoneStyle_Asset");
constexpr int32_t kLayerNr = 93;
constexpr int32_t kLayersAlwaysVisibleNr = 95;

QString flagString(uint32_t flag)
{
    if (flag == 1)
        return QStringLiteral("DVDStandard_SD_only");
    if (flag == 2)
        return QStringLiteral("DVDStandard_HD_only");
    return QStringLiteral("DVDStandard_SD_or_HD");
}

// The flag masked by the dictionary's "DVDStandard" when it holds a string.
uint32_t masked(uint32_t flag, const QVariant& dictionary)
{
    const QVariant standard = dictionary.toMap().value(kThemeCaptureStandard);
    return standard.typeId() == QMetaType::QString ? QAVTheme::dvdStandardFlag(flag, standard.toString()) : flag;
}

QString finalFlag(uint32_t flag)
{
    if (flag == 0)
        DVDModelAssertText("dvdStandardFlag", kThemeCaptureAssertSource);
    return flagString(flag);
}

const DVDAsset* assetOf(const DVDMenu* menu, DVDOID id)
{
    DVDProject* project = menu->getProject();
    return id != 0 && project ? dynamic_cast<const DVDAsset*>(project->getObjectPtr(id)) : nullptr;
}

QString propertyString(const Tarnelobject* object, int32_t nameNr)
{
    const DVDProperty* p = propertyNr(object, nameNr);
    return p ? p->getStringRepresentation() : QString();
}

// A picture or overlay reference: the asset's path and the layer choice, or "notset".
QVariantMap pictureValue(const DVDMenu* menu, DVDOID id, int32_t layersNr, const DVDAsset** found)
{
    const DVDAsset* asset = assetOf(menu, id);
    const QString path = asset ? asset->getAssetFileName() : QString();
    *found = path.isEmpty() ? nullptr : asset;
    if (!*found)
        return {{kThemeCaptureRepLocFormat, QAVStyleSetting::createAssetRefRep(QString())}, {kThemeCapturePath, kDVDMenuThemeCaptureNotSet}};
    return {{kThemeCaptureRepLocFormat, QAVStyleSetting::createAssetRefRep(path)},
            {kThemeCapturePath, path},
            {QStringLiteral("Layers"), propertyString(menu, layersNr)}};
}

// 3 fit for both standards, 1 only standard definition, 2 only HD.
uint32_t backgroundFlag(const DVDAsset* asset)
{
    const auto* follower = dynamic_cast<const DVDStandardVersionFollowerP*>(asset);
    if (!dynamic_cast<const DVDVideoAsset*>(asset) || !follower)
        return 3;
    const bool sd = !follower->forbidsStandardVersion(1), hd = !follower->forbidsStandardVersion(2);
    return sd && hd ? 3 : sd ? 1 : 2;
}

QString audioPath(const DVDMenu* menu, uint32_t index)
{
    const DVDOID id = menu->getAudioAssetIDAtIndex(index);
    if (id == 0) {
        DVDModelAssertText("audioAssetID", kThemeCaptureAssertSource);
        return QString();
    }
    const DVDAsset* asset = assetOf(menu, id);
    if (!asset) {
        DVDModelAssertText("audioAsset", kThemeCaptureAssertSource);
        return QString();
    }
    const QString path = asset->getAssetFileName();
    if (path.isEmpty())
        DVDModelAssertText("audioPath", kThemeCaptureAssertSource);
    return path;
}

QString aspectRatioName(uint64_t displayMode)
{
    switch (displayMode) {
    case 0: return QStringLiteral("4:3");
    case 1: return QStringLiteral("16:9PS");
    case 3: return QStringLiteral("16:9PS_LB");
    default: return QStringLiteral("16:9");
    }
}

bool formatIsNTSC(const Tarnelobject* object)
{
    return projectIsNTSC(object);
}

// The text of an auto-fill fragment as its display shows it.
QVariant autoFillText(const QVariantMap& fragment)
{
    QVariant text;
    bool isRTF = false;
    if (fragment.contains(QStringLiteral("ButtonTextStyle_AutoFillTextArchived"))) {
        text = fragment.value(QStringLiteral("ButtonTextStyle_AutoFillTextArchived"));
    } else if (fragment.contains(QStringLiteral("ButtonTextStyle_AutoFillText"))) {
        text = fragment.value(QStringLiteral("ButtonTextStyle_AutoFillText"));
        isRTF = true;
    } else {
        text = fragment.value(QStringLiteral("LayoutStyle_AutoFillText"));
        isRTF = true;
    }
    const QVariant data = text.toMap().value(kDVDMenuThemeCaptureData);
    if (data.typeId() == QMetaType::QString)
        return data;
    if (data.metaType() == QMetaType::fromType<DVDStyledText>())
        return data.value<DVDStyledText>().string();
    if (data.typeId() == QMetaType::QByteArray) {
        const std::optional<DVDStyledText> decoded = AttributedStringExtractor::extractFrom(data.toByteArray(), isRTF);
        return decoded ? QVariant(decoded->string()) : QVariant(QString());
    }
    return data;
}

} // namespace

// ---- Styles ----

void QAVStyle::updateWithMenu(DVDMenu*) {}

void QAVStyle::storeSetting(const QString& name, const QVariant& value)
{
    if (const QAVStyleSettingPtr setting = findSettingByPersistentName(name))
        setting->setSettingDictionaryRep(value);
    else
        addSetting(name, value);
}

void QAVMenuStyle::updateWithMenu(DVDMenu* menu)
{
    if (!menu)
        return;
    uint32_t flag = 3;

    const DVDAsset* background = nullptr;
    storeSetting(QStringLiteral("MenuStyle_BackgroundAsset"),
                 pictureValue(menu, menu->getActualPictureAsset(), kLayersAlwaysVisibleNr, &background));
    flag = background ? backgroundFlag(background) : 3;

    const uint32_t audioCount = menu->getNumAudioAssets();
    if (audioCount > 0) {
        const QString path = audioPath(menu, 0);
        storeSetting(QStringLiteral("MenuStyle_AudioAsset"),
                     QVariantMap{{kThemeCaptureRepLocFormat, QAVStyleSetting::createAssetRefRep(path.isEmpty() ? QString() : path)},
                                 {kDVDMenuThemeCaptureData, path.isEmpty() ? kDVDMenuThemeCaptureNotSet : path}});
    } else {
        storeSetting(QStringLiteral("MenuStyle_AudioAsset"),
                     QVariantMap{{kThemeCaptureRepLocFormat, QAVStyleSetting::createAssetRefRep(QString())}, {kDVDMenuThemeCaptureData, kDVDMenuThemeCaptureNotSet}});
    }
    QStringList audioPaths;
    for (uint32_t i = 0; i < audioCount; ++i) {
        const QString path = audioPath(menu, i);
        audioPaths << (path.isEmpty() ? kDVDMenuThemeCaptureNotSet : path);
    }
    storeSetting(QStringLiteral("MenuStyle_MultipleAudioAsset"),
                 QVariantMap{{kThemeCaptureRepLocFormat, QAVStyleSetting::createAssetArrayRefRep(audioPaths)},
                             {kDVDMenuThemeCaptureData, QVariant(audioPaths)}});

    const DVDAsset* overlay = nullptr;
    storeSetting(QStringLiteral("MenuStyle_Overlay"),
                 pictureValue(menu, menu->getOverlayPictureAsset(), kLayerNr, &overlay));
    storeSetting(QStringLiteral("MenuStyle_MotionSettings"),
                 QAVStyleSetting::getMotionSettingsDictionary(menu, 475, 241, 184, 264, 320));

    QVariantList texts, zones;
    if (const DVDButtonArray* folder = menu->getButtonArray()) {
        for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
            const auto* child = dynamic_cast<const DVDButton*>(folder->getChildObj(i));
            if (!child)
                continue;
            const QPointF centre = child->getCenter();
            if (child->isTextOnlyButton()) {
                const DVDMenuThemeSupport::TextboxAlignment alignment(*child);
                const int32_t delta = FixOldTextObjectSize::correctionDeltaFor(alignment, int32_t(child->getRect().width()));
                texts << QVariantMap{{kDVDMenuThemeCaptureName, child->getName()},
                                     {QStringLiteral("Style"), DVDButtonTheme::createTextStyleDictionary(*child)},
                                     {QStringLiteral("X"), centre.x() + delta},
                                     {QStringLiteral("Y"), centre.y()},
                                     {QStringLiteral("Pos"), i}};
            } else if (child->isDropZone()) {
                const QVariantMap look = DVDButtonTheme::createDropZoneStyleDictionary(*child);
                flag = masked(flag, look);
                zones << QVariantMap{{kDVDMenuThemeCaptureName, child->getName()},
                                     {QStringLiteral("Style"), look},
                                     {QStringLiteral("X"), centre.x()},
                                     {QStringLiteral("Y"), centre.y()},
                                     {QStringLiteral("Pos"), i}};
            }
        }
    }
    storeSetting(QStringLiteral("MenuStyle_TextFields"),
                 QVariantMap{{kThemeCaptureRepLocFormat, QAVStyleSetting::createNTextObjctRep(uint32_t(texts.size()))},
                             {QStringLiteral("MenuStyle_TextFields"), texts}});
    storeSetting(QStringLiteral("MenuStyle_DropZones"),
                 QVariantMap{{kThemeCaptureRepLocFormat, QAVStyleSetting::createNDropZoneRep(uint32_t(zones.size()))},
                             {QStringLiteral("MenuStyle_DropZones"), zones}});

    storeSetting(QStringLiteral("MenuStyle_AspectRatio"),
                 aspectRatioName(propertyValue(menu, DVDMenu::kDisplayModeNr).toULongLong()));
    storeSetting(QStringLiteral("MenuStyle_Resolution"), menu->getResolution());
    const bool ntsc = formatIsNTSC(menu);
    const DVDResolutionSpecPtr spec = menu->getResolutionSpec();
    const DVDStandard* sd = DVDStandardVersion1::sharedInstance(ntsc);
    const DVDStandard* hd = DVDStandardVersion2::sharedInstance(ntsc);
    const QString r1 = sd && spec ? sd->resolutionWithResolutionSpec(spec.get()) : DVDResolutionInvalid;
    const QString r2 = hd && spec ? hd->resolutionWithResolutionSpec(spec.get()) : DVDResolutionInvalid;
    flag &= r1 == DVDResolutionInvalid ? 2u : r2 == DVDResolutionInvalid ? 1u : 3u;

    storeSetting(QStringLiteral("MenuStyle_ColorSettings"), getColorSettings(menu));
    storeSetting(QStringLiteral("MenuStyle_ShadowSettings"),
                 QAVStyleSetting::getShadowSettingsDictionary(menu, 521, 520, 479, 522, 523));
    storeSetting(QStringLiteral("MenuStyle_MappingType"), QAVStyleSetting::getMapTypeSettingsDictionary(menu, 369));
    storeSetting(QStringLiteral("MenuStyle_FieldFlag"), QAVStyleSetting::getYesNoSettingsDictionary(menu, 530));
    const QVariantMap transition = QAVStyleSetting::getTransitionSettingDictionary(menu->getTransition());
    flag = masked(flag, transition);
    storeSetting(QStringLiteral("MenuStyle_Transition"), transition);
    storeSetting(kThemeCaptureStandard, finalFlag(flag));
}

QVariantMap QAVMenuStyle::getColorSettings(const DVDMenu* menu)
{
    QVariantMap data;
    data.insert(QStringLiteral("Palette"), getColorPalette(menu));
    data.insert(QStringLiteral("Normal"), getColorInfo(menu ? menu->getColorInfo() : nullptr));
    const DVDHighlightInfo* highlight = menu ? menu->getHighlightInfo() : nullptr;
    for (uint32_t k = 0; k < 3; ++k) {
        const DVDColorSet* set = highlight ? highlight->getColorSet(k) : nullptr;
        data.insert(QStringLiteral("Set%1").arg(k),
                    QVariantMap{{QStringLiteral("Selection"), getColorInfo(set ? set->getSelectionInfo() : nullptr)},
                                {QStringLiteral("Action"), getColorInfo(set ? set->getActionInfo() : nullptr)}});
    }
    // Three swatches: the pattern colours of the normal, selected and activated states.
    const QVariantList palette = data.value(QStringLiteral("Palette")).toList();
    auto swatch = [&palette](const QVariant& info) -> QVariant {
        const uint32_t index = info.toMap().value(QStringLiteral("PatternColor")).toUInt();
        return index < uint32_t(palette.size()) ? palette.at(index) : QVariant(0u);
    };
    const QVariantMap set0 = data.value(QStringLiteral("Set0")).toMap();
    const QVariantList image{swatch(data.value(QStringLiteral("Normal"))), swatch(set0.value(QStringLiteral("Selection"))),
                             swatch(set0.value(QStringLiteral("Action")))};
    return {{kDVDMenuThemeCaptureData, data}, {QStringLiteral("RepImage"), image}};
}

QVariant QAVMenuStyle::getColorPalette(const DVDMenu* menu)
{
    const DVDColorPalette* palette = menu ? menu->getPalette() : nullptr;
    if (!palette)
        return {};
    QVariantList entries;
    for (uint32_t i = 0; i < 16; ++i)
        entries << palette->getColorAtIndex(i);
    return entries;
}

QVariant QAVMenuStyle::getColorInfo(const Tarnelobject* colorInfo)
{
    if (!colorInfo)
        return {};
    QVariantMap values;
    for (const auto& [key, nameNr] : DVDMenuThemeSupport::kColorInfoKeys)
        values.insert(QLatin1String(key), uint32_t(propertyValue(colorInfo, nameNr).toULongLong()));
    return values;
}

QVariantMap QAVGuideStyle::guideSettingOfMenu(const DVDMenu* menu)
{
    QVariantList entries;
    if (const DVDGuideArray* guides = menu ? menu->getGuideArray() : nullptr)
        for (uint32_t i = 0; i < guides->getNumChildren(); ++i)
            if (const auto* guide = dynamic_cast<const DVDGuide*>(guides->getChildObj(i)))
                entries << QVariantMap{{QStringLiteral("Offset"), guide->getOffset()},
                                       {QStringLiteral("Type"), guide->isHorizontal() ? QStringLiteral("H")
                                                                                      : QStringLiteral("V")}};
    return {{kThemeCaptureRepLocFormat, QAVStyleSetting::createNGuidesRep(uint32_t(entries.size()))},
            {QStringLiteral("GuideStyle_GuideSetting"), entries}};
}

void QAVGuideStyle::updateWithMenu(DVDMenu* menu)
{
    if (menu)
        storeSetting(QStringLiteral("GuideStyle_GuideSetting"), guideSettingOfMenu(menu));
}

void QAVLayoutStyle::updateWithMenu(DVDMenu* menu)
{
    const DVDButtonArray* folder = menu ? menu->getButtonArray() : nullptr;
    if (!folder)
        return;
    uint32_t flag = 3;
    uint32_t count = 0;
    QVariantList placements, autoFills, assets, transitions;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
        const auto* button = dynamic_cast<const DVDButton*>(folder->getChildObj(i));
        if (!button || !button->isDVDButton())
            continue;
        ++count;
        QVariantMap look = DVDButtonTheme::createButtonStyleDictionary(*button);
        flag = masked(flag, look);
        const QString name = button->getName();
        QVariantMap fragment;
        for (const QString& key : kAutoFillKeys) {
            if (look.contains(key))
                fragment.insert(key, look.value(key));
            look.remove(key);
        }
        autoFills << QVariantMap{{QStringLiteral("LayoutStyle_AutoFillText"), fragment}, {kDVDMenuThemeCaptureName, name}};
        QVariantMap asset;
        if (look.contains(kButtonAsset))
            asset.insert(kButtonAsset, look.value(kButtonAsset));
        look.remove(kButtonAsset);
        assets << QVariantMap{{QStringLiteral("LayoutStyle_ButtonAssets"), asset}, {kDVDMenuThemeCaptureName, name}};

        const QPointF centre = button->getCenter();
        QVariantMap entry{{kDVDMenuThemeCaptureName, name},
                          {QStringLiteral("ButtonStyle"), look},
                          {QStringLiteral("X"), centre.x()},
                          {QStringLiteral("Y"), centre.y()},
                          {QStringLiteral("Pos"), i}};
        const std::pair<const char*, DVDOID> links[] = {{"Up", button->getNavUp()},
                                                        {"Down", button->getNavDown()},
                                                        {"Left", button->getNavLeft()},
                                                        {"Right", button->getNavRight()}};
        for (const auto& [key, target] : links) {
            const QString targetName = getButtonName(target, folder);
            if (!targetName.isNull())
                entry.insert(QLatin1String(key), targetName);
        }
        placements << entry;
        const DVDMenuTransition* transition = button->getTransition();
        const QVariantMap transitionLook = transition ? transition->createTransitionStyleSettingDictionary() : QVariantMap();
        flag = masked(flag, transitionLook);
        transitions << transitionLook;
    }
    storeSetting(QStringLiteral("LayoutStyle_ButtonPlacement"),
                 QVariantMap{{kThemeCaptureRepLocFormat, QAVStyleSetting::createNButtonRep(count)},
                             {QStringLiteral("LayoutStyle_ButtonPlacement"), placements}});

    const int32_t aspect = menu->getAspectRatio();
    const DVDStandard* sd = DVDStandardVersion1::sharedInstance(true);
    const DVDStandard* hd = DVDStandardVersion2::sharedInstance(true);
    const uint32_t sdLimit = sd ? sd->maxButtonCountForAspectRatio(aspect) : 0;
    const uint32_t hdLimit = hd ? hd->maxButtonCountForAspectRatio(aspect) : 0;
    flag &= sdLimit < count ? 2u : hdLimit < count ? 1u : 3u;

    const QString defaultName = getButtonName(folder->getDefaultButton(), folder);
    if (!defaultName.isNull())
        storeSetting(QStringLiteral("LayoutStyle_DefaultButton"),
                     QVariantMap{{QStringLiteral("Rep"), defaultName},
                                 {QStringLiteral("LayoutStyle_DefaultButton"), defaultName}});
    else
        storeSetting(QStringLiteral("LayoutStyle_DefaultButton"),
                     QVariantMap{{QStringLiteral("RepLoc"), QStringLiteral("SettingFormat_NotSet")},
                                 {QStringLiteral("LayoutStyle_DefaultButton"), QString()}});
    storeSetting(QStringLiteral("LayoutStyle_AutoFillText"),
                 QVariantMap{{QStringLiteral("Rep"), generateDefaultTextListRep(autoFills)},
                             {QStringLiteral("LayoutStyle_AutoFillText"), autoFills}});
    storeSetting(QStringLiteral("LayoutStyle_ButtonAssets"),
                 QVariantMap{{QStringLiteral("Rep"), generateAssettListRep(assets)},
                             {QStringLiteral("LayoutStyle_ButtonAssets"), assets}});
    storeSetting(QStringLiteral("LayoutStyle_Transition"),
                 QVariantMap{{QStringLiteral("LayoutStyle_Transition"), transitions}});
    storeSetting(QStringLiteral("GuideStyle_GuideSetting"), QAVGuideStyle::guideSettingOfMenu(menu));
    storeSetting(QStringLiteral("MenuStyle_Resolution"), menu->getResolution());
    storeSetting(kThemeCaptureStandard, finalFlag(flag));
}

QString QAVLayoutStyle::getButtonName(uint64_t oid, const Tarnelobject* buttonFolder)
{
    if (oid == 0 || !buttonFolder)
        return QString();
    const Tarnelobject* child = buttonFolder->getChildObjByOID(oid);
    return child ? child->getName() : QString();
}

QString QAVLayoutStyle::generateDefaultTextListRep(const QVariantList& entries)
{
    QStringList texts;
    for (const QVariant& element : entries) {
        const QVariant text = autoFillText(element.toMap().value(QStringLiteral("LayoutStyle_AutoFillText")).toMap());
        texts << DVDStringEscapedWithQuotes(text.toString());
    }
    return texts.join(QStringLiteral(", "));
}

QString QAVLayoutStyle::generateAssettListRep(const QVariantList& entries)
{
    QStringList names;
    for (const QVariant& element : entries) {
        const QString path = element.toMap()
                                 .value(QStringLiteral("LayoutStyle_ButtonAssets"))
                                 .toMap()
                                 .value(kButtonAsset)
                                 .toMap()
                                 .value(kThemeCapturePath)
                                 .toString();
        names << (path == kDVDMenuThemeCaptureNotSet || path.isEmpty() ? QStringLiteral("-") : QFileInfo(path).fileName());
    }
    return names.join(QStringLiteral(", "));
}

// ---- Themes ----

void QAVTheme::updateWithMenu(DVDMenu* menu)
{
    if (!menu)
        return;
    if (!getButtonStyle())
        if (auto* button = dynamic_cast<QAVButtonStyle*>(addEmptyStyle(kQAVStyleButton).get()))
            button->setFromDefaults(menu);
    if (!getTextStyle())
        if (auto* text = dynamic_cast<QAVTextStyle*>(addEmptyStyle(kQAVStyleText).get()))
            text->setFromDefaults(menu);
    for (int32_t type : {int32_t(kQAVStyleMenu), int32_t(kQAVStyleLayout)}) {
        QAVStylePtr style = getStyleOfType(type);
        if (!style)
            style = addEmptyStyle(type);
        if (style)
            style->updateWithMenu(menu);
    }
}

QAVThemePtr QAVTheme::makeStyleFromTheme(int32_t type) const
{
    const QAVStylePtr style = getStyleOfType(type);
    if (!style)
        return nullptr;
    // The record's version goes with the style, so that its text positions are read as the record's.
    const QVariantMap styleDictionary = style->getDictionary();
    QVariantMap dictionary{{QStringLiteral("Type"), QStringLiteral("Style")},
                           {QStringLiteral("Version"), double(mTemplateVersion)},
                           {QStringLiteral("Styles"), QVariantMap{{style->getPersistentName(), styleDictionary}}}};
    if (mNTSCContent != mPalContent)
        dictionary.insert(QStringLiteral("Format"), mNTSCContent ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
    const QVariant standard = styleDictionary.value(QStringLiteral("DVDStandard"));
    if (standard.typeId() == QMetaType::QString)
        dictionary.insert(QStringLiteral("DVDStandard"), standard);
    return createTempQAVThemeWithDictionary(dictionary);
}

// ---- The menu's side ----

namespace {

QAVStylePtr capturedStyle(QAVTheme* theme, int32_t type, DVDMenu* menu)
{
    QAVStylePtr style = theme->getStyleOfType(type);
    if (!style)
        style = theme->addEmptyStyle(type);
    if (style)
        style->updateWithMenu(menu);
    return style;
}

QVariantMap dictionaryOf(const QAVStylePtr& style)
{
    return style ? style->getDictionary() : QVariantMap();
}

} // namespace

std::shared_ptr<QAVStyle> DVDMenu::getMenuStyle()
{
    return capturedStyle(getTheme(), kQAVStyleMenu, this);
}

std::shared_ptr<QAVStyle> DVDMenu::getGuideStyle()
{
    return capturedStyle(getTheme(), kQAVStyleGuide, this);
}

std::shared_ptr<QAVStyle> DVDMenu::getLayoutStyle()
{
    return capturedStyle(getTheme(), kQAVStyleLayout, this);
}

QVariantMap DVDMenu::_createButtonStyleDictionary()
{
    return dictionaryOf(getButtonStyle());
}

QVariantMap DVDMenu::_createTextStyleDictionary()
{
    return dictionaryOf(getTextStyle());
}

QVariantMap DVDMenu::_createMenuStyleDictionary()
{
    return dictionaryOf(getMenuStyle());
}

QVariantMap DVDMenu::_createGuidesStyleDictionary()
{
    return dictionaryOf(getGuideStyle());
}

QVariantMap DVDMenu::_createLayoutStyleDictionary()
{
    return dictionaryOf(getLayoutStyle());
}

QVariantMap DVDMenu::createStyleDict(const QString& styleName, const QVariantMap& dictionary) const
{
    QVariantMap wrapped{{QStringLiteral("Type"), QStringLiteral("Style")},
                        {QStringLiteral("Styles"), QVariantMap{{styleName, dictionary}}},
                        {QStringLiteral("Format"), formatIsNTSC(this) ? QStringLiteral("NTSC") : QStringLiteral("PAL")}};
    const QVariant standard = dictionary.value(kThemeCaptureStandard);
    if (standard.typeId() == QMetaType::QString)
        wrapped.insert(kThemeCaptureStandard, standard);
    return wrapped;
}

namespace {

QVariantMap wrapped(const DVDMenu& menu, const char* styleName, const QVariantMap& dictionary)
{
    return dictionary.isEmpty() ? QVariantMap() : menu.createStyleDict(QLatin1String(styleName), dictionary);
}

} // namespace

QVariantMap DVDMenu::createButtonStyleDictionary()
{
    return wrapped(*this, "StyleName_Button", _createButtonStyleDictionary());
}

QVariantMap DVDMenu::createTextStyleDictionary()
{
    return wrapped(*this, "StyleName_Text", _createTextStyleDictionary());
}

QVariantMap DVDMenu::createMenuStyleDictionary()
{
    return wrapped(*this, "StyleName_Menu", _createMenuStyleDictionary());
}

QVariantMap DVDMenu::createGuidesStyleDictionary()
{
    return wrapped(*this, "StyleName_Guide", _createGuidesStyleDictionary());
}

QVariantMap DVDMenu::createLayoutStyleDictionary()
{
    return wrapped(*this, "StyleName_Layout", _createLayoutStyleDictionary());
}

QVariantMap DVDMenu::createThemeDictionary()
{
    uint32_t flag = 3;
    QVariantMap styles;
    const QVariantMap button = _createButtonStyleDictionary();
    if (!button.isEmpty()) {
        styles.insert(QStringLiteral("StyleName_Button"), button);
        flag = masked(flag, button);
    }
    const QVariantMap text = _createTextStyleDictionary();
    if (!text.isEmpty())
        styles.insert(QStringLiteral("StyleName_Text"), text);
    const QVariantMap menuStyle = _createMenuStyleDictionary();
    if (!menuStyle.isEmpty()) {
        styles.insert(QStringLiteral("StyleName_Menu"), menuStyle);
        flag = masked(flag, menuStyle);
    }
    const QVariantMap guides = _createGuidesStyleDictionary();
    if (!guides.isEmpty())
        styles.insert(QStringLiteral("StyleName_Guide"), guides);
    const QVariantMap layout = _createLayoutStyleDictionary();
    if (!layout.isEmpty()) {
        styles.insert(QStringLiteral("StyleName_Layout"), layout);
        flag = masked(flag, layout);
    }
    return {{QStringLiteral("Styles"), styles},
            {QStringLiteral("Type"), QStringLiteral("Theme")},
            {QStringLiteral("Format"), formatIsNTSC(this) ? QStringLiteral("NTSC") : QStringLiteral("PAL")},
            {kThemeCaptureStandard, finalFlag(flag)}};
}

std::shared_ptr<QAVTheme> DVDMenu::getThemeDictionaryOfType(int32_t type)
{
    switch (type) {
    case kQAVStyleTheme:
        getTheme()->updateWithMenu(this);
        return mTheme;
    case kQAVStyleText:
    case kQAVStyleButton:
    case kQAVStyleMenu:
    case kQAVStyleGuide:
    case kQAVStyleLayout: break;
    default: return nullptr;
    }
    // A kind the record holds no style of yet answers nothing: nothing of the record is made here.
    QAVThemePtr single = getTheme()->makeStyleFromTheme(type);
    if (single)
        if (const QAVStylePtr style = single->getStyleOfType(type))
            style->updateWithMenu(this);
    return single;
}

QVariantMap DVDMenu::getStyleForType(int32_t type)
{
    switch (type) {
    case kQAVStyleTheme: return createThemeDictionary();
    case kQAVStyleText: return createTextStyleDictionary();
    case kQAVStyleButton: return createButtonStyleDictionary();
    case kQAVStyleMenu: return createMenuStyleDictionary();
    case kQAVStyleGuide: return createGuidesStyleDictionary();
    case kQAVStyleLayout: return createLayoutStyleDictionary();
    default: return {};
    }
}
