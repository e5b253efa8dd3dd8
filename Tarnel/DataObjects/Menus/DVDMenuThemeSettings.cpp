// The menu style's settings on a menu: background (and its visible layers), audio, overlay, motion
// loop, subpicture palette and highlight colours, and aspect ratio. Files a theme names by path are
// found or added as assets in the project's theme folder, so applying a theme twice adds nothing new.
#include "CoreUtils/QAVThemes/QAVStyle.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuThemeSupport.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QFileInfo>

#include <algorithm>

using namespace DVDStyleSettingSupport;

namespace {

const char* const kDVDMenuThemeSettingsAssertSource = "DataObjects/DVDMenuTheme";
constexpr int32_t kDVDMenuThemeSettingsLayersAlwaysVisibleNr = 95;
constexpr int32_t kDVDMenuThemeSettingsLayerNr = 93;

bool isUsableThemePath(const QString& path)
{
    return !path.isEmpty() && path.compare(QLatin1String("notset"), Qt::CaseInsensitive) != 0;
}

// The asset of the file in the project's theme folder, found or added as one of the kinds; 0 when
// there is no project, no folder or the folder takes no such file.
DVDOID themeFolderAsset(DVDMenu* menu, const QString& path, int32_t ofType, int32_t orType)
{
    DVDProject* project = menu ? menu->getProject() : nullptr;
    if (!project)
        return 0;
    DVDAssetFolderInterface folders(*project);
    DVDAssetArray* themeFolder = folders.assetArrayObj(folders.getOrAddThemeFolder());
    if (!themeFolder)
        return 0;
    auto request = DVDMessage::createDVDMessage(0, 0, 0);
    request->appendNSStringValue(path);
    const DVDOID id = themeFolder->addChildIfNotExist(request.get(), ofType, orType);
    return isValidOID(id) ? id : 0;
}

// A theme dresses the whole menu: the picture it gives the current language (through the menu's
// actual-language property, which mirrors into that language's slot) also goes to every other
// language that showed what the current one showed before, or nothing. A language given a picture of
// its own keeps it. The simulator and the disc read each language's own slot.
void setForSharingLanguages(DVDMenu* menu, DVDOID before, DVDOID picture, DVDOID (DVDMenu::*get)(uint8_t) const,
                            bool (DVDMenu::*set)(DVDOID, uint8_t))
{
    DVDProject* project = menu->getProject();
    if (!project || !project->getDisk())
        return;
    const uint32_t actual = menu->getActualLanguageIndex();
    const uint32_t languages =
        std::min<uint32_t>(DVDDiskInterface(*project).getNumDiskLanguages(), uint32_t(DVDMenu::kMaxLanguages));
    for (uint32_t n = 0; n < languages; ++n) {
        if (n == actual)
            continue;
        const DVDOID shown = (menu->*get)(uint8_t(n));
        if (shown != picture && (shown == 0 || shown == before))
            (menu->*set)(picture, uint8_t(n));
    }
}

// Removes every audio entry of the menu (its current language).
void removeAllAudio(DVDMenu* menu)
{
    DVDModelAssert(menu->getID() != 0, kDVDMenuThemeSettingsAssertSource);
    for (uint32_t count = menu->getNumAudioAssets(); count > 0; count = menu->getNumAudioAssets()) {
        menu->removeAudioAssetAtIndex(0);
        if (menu->getNumAudioAssets() >= count)
            break; // the menu kept it: stop rather than loop
    }
}

uint32_t unsignedValue(const QVariant& value)
{
    return uint32_t(QAVStyleSetting::unsignedFromNumberOrString(value));
}

} // namespace

void QAVMenuStyle::applyBackgroundSetting(const QAVStyleSetting& setting, DVDMenu* menu) const
{
    const QVariant value = setting.getSettingDictionaryRep();
    if (!menu || value.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = value.toMap();
    const QString path = map.value(QStringLiteral("Path")).toString();
    DVDOID id = 0;
    if (isUsableThemePath(path)) {
        id = themeFolderAsset(menu, path, 1, 3);
        waitForAssetParsing(menu->getProject(), id);
    }
    const DVDOID before = menu->getVideoAsset();
    changeUInt64ByNr(menu, DVDMenu::kAssetNr, id);
    setForSharingLanguages(menu, before, id, &DVDMenu::getVideoAssetWithLanguageIndex, &DVDMenu::setVideoAsset);
    const QVariant layers = map.value(QStringLiteral("Layers"));
    if (!isUsableThemePath(path) || !layers.isValid())
        return;
    const auto* current =
        dynamic_cast<const DVDMultipleChoiceProperty*>(propertyNr(menu, kDVDMenuThemeSettingsLayersAlwaysVisibleNr));
    const std::shared_ptr<DVDProperty> copy = current ? current->clone() : nullptr;
    auto* choice = dynamic_cast<DVDMultipleChoiceProperty*>(copy.get());
    if (choice && choice->setWithStringRepresentation(layers.toString()))
        menu->setSelectedBackgroundLayersWithValue(choice->getSelection());
}

void QAVMenuStyle::applyAudioSetting(const QAVStyleSetting& setting, DVDMenu* menu) const
{
    const QVariant value = setting.getSettingDictionaryRep();
    if (!menu || !value.isValid())
        return;
    const DVDOID id = _createAssetIfNotExists(value.toMap().value(QStringLiteral("Data")).toString(), menu);
    removeAllAudio(menu);
    // "notset" (or a file that makes no asset) leaves the menu without audio rather than with an
    // entry that plays nothing.
    if (id != 0)
        menu->addAudioAsset(id, -1);
}

void QAVMenuStyle::applyMultipleAudioSetting(const QAVStyleSetting& setting, DVDMenu* menu) const
{
    const QVariant value = setting.getSettingDictionaryRep();
    if (!menu || !value.isValid())
        return;
    const QVariant data = value.toMap().value(QStringLiteral("Data"));
    if (data.typeId() != QMetaType::QVariantList || data.toList().isEmpty())
        return;
    QStringList paths;
    bool anyExists = false;
    for (const QVariant& element : data.toList()) {
        paths << element.toString();
        anyExists = anyExists || (isUsableThemePath(paths.last()) && QFileInfo::exists(paths.last()));
    }
    if (!anyExists)
        return;
    removeAllAudio(menu);
    for (const QString& path : std::as_const(paths))
        menu->addAudioAsset(isUsableThemePath(path) ? _createAssetIfNotExists(path, menu) : 0, -1);
}

void QAVMenuStyle::applyOverlaySetting(const QAVStyleSetting& setting, DVDMenu* menu) const
{
    const QVariant value = setting.getSettingDictionaryRep();
    if (!menu || value.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = value.toMap();
    const QString path = map.value(QStringLiteral("Path")).toString();
    const DVDOID id = isUsableThemePath(path) ? themeFolderAsset(menu, path, 3, 0) : 0;
    const DVDOID before = menu->getSubpictureAsset();
    changeUInt64ByNr(menu, DVDMenu::kOverlayPictureNr, id);
    setForSharingLanguages(menu, before, id, &DVDMenu::getSubpictureAssetWithLanguageIndex, &DVDMenu::setSubpictureAsset);
    const QVariant layer = map.value(QStringLiteral("Layers"));
    if (isUsableThemePath(path) && layer.isValid())
        changeByNr(menu, kDVDMenuThemeSettingsLayerNr, [name = layer.toString()](DVDMessage& m) { m.appendNSStringValue(name); });
}

void QAVMenuStyle::applyMotionLoopSetting(const QAVStyleSetting& setting, DVDMenu* menu) const
{
    setting.applyMotionSettings(menu, 475, 241, 184, 264, 320);
}

void QAVMenuStyle::applyColorSetting(const QAVStyleSetting& setting, DVDMenu* menu) const
{
    const QVariant data = setting.getSettingDictionaryRep().toMap().value(QStringLiteral("Data"));
    if (!menu || data.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap colors = data.toMap();
    applyColorPalette(menu, colors.value(QStringLiteral("Palette")));
    applyColorInfo(menu->getColorInfo(), colors.value(QStringLiteral("Normal")));
    DVDHighlightInfo* highlight = menu->getHighlightInfo();
    for (uint32_t k = 0; k < 3 && highlight; ++k) {
        DVDColorSet* set = highlight->getColorSet(k);
        if (!set)
            continue;
        const QVariantMap values = colors.value(QStringLiteral("Set%1").arg(k)).toMap();
        applyColorInfo(set->getSelectionInfo(), values.value(QStringLiteral("Selection")));
        applyColorInfo(set->getActionInfo(), values.value(QStringLiteral("Action")));
    }
}

void QAVMenuStyle::applyAspectRatioSetting(const QAVStyleSetting& setting, DVDMenu* menu) const
{
    const QString ratio = setting.getSettingDictionaryRep().toString();
    uint64_t mode = 0;
    if (ratio == QLatin1String("16:9"))
        mode = 2;
    else if (ratio == QLatin1String("16:9PS"))
        mode = 1;
    else if (ratio == QLatin1String("16:9PS_LB"))
        mode = 3;
    changeUInt64ByNr(menu, DVDMenu::kDisplayModeNr, mode);
}

void QAVMenuStyle::applyColorPalette(DVDMenu* menu, const QVariant& values)
{
    DVDColorPalette* palette = menu ? menu->getPalette() : nullptr;
    if (!palette)
        return;
    // A missing list clears every entry; a short one leaves the entries past its end as they are.
    if (values.typeId() != QMetaType::QVariantList) {
        for (uint32_t i = 0; i < 16; ++i)
            palette->setColorAtIndex(i, 0);
        return;
    }
    const QVariantList list = values.toList();
    for (uint32_t i = 0; i < 16 && i < uint32_t(list.size()); ++i)
        palette->setColorAtIndex(i, unsignedValue(list.at(i)));
}

void QAVMenuStyle::applyColorInfo(Tarnelobject* colorInfo, const QVariant& values)
{
    if (!colorInfo)
        return;
    const QVariantMap map = values.toMap();
    for (const auto& [key, nameNr] : DVDMenuThemeSupport::kColorInfoKeys) {
        const uint32_t v = unsignedValue(map.value(QLatin1String(key)));
        changeByNr(colorInfo, nameNr, [v](DVDMessage& m) { m.appendUInt32Value(v); });
    }
}

uint64_t QAVMenuStyle::_createAssetIfNotExists(const QString& path, DVDMenu* menu)
{
    return isUsableThemePath(path) ? themeFolderAsset(menu, path, 2, 0) : 0;
}
