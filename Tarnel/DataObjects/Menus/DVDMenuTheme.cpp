// Themes and styles applied to a whole menu: the menu's entry points and its own theme record, the
// walk over a theme's styles, the menu's default button and text styles, the dispatch of the menu
// style's settings, the merge of text objects and drop zones by name, and the guide style. The
// layout style's placement of buttons is in DVDMenuThemeLayout.cpp, the menu settings proper in
// DVDMenuThemeSettings.cpp, the capture in DVDMenuThemeCapture.cpp.
//
// Every change goes through the model's own messages; whoever starts an application from outside
// groups it into one undo step (the menu's messages 3200 and 3201 do).
#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"

#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/FixOldTextObjectSize.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuThemeSupport.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"

#include <QHash>

using namespace DVDStyleSettingSupport;

namespace {

constexpr int32_t kTextDefaultNr = 517;
constexpr int32_t kButtonDefaultNr = 518;
constexpr int32_t kLastAppliedTemplateNr = 529;

const QString kDefaultMarker = QStringLiteral("--default--");
const QString kDVDMenuThemeTextFields = QStringLiteral("MenuStyle_TextFields");
const QString kDVDMenuThemeDropZones = QStringLiteral("MenuStyle_DropZones");

bool is(const QString& name, const char* key)
{
    return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

QVariantMap defaultMarkers(const QStringList& keys)
{
    QVariantMap markers;
    for (const QString& key : keys)
        markers.insert(key, kDefaultMarker);
    return markers;
}

QVariantMap dictionaryProperty(const DVDMenu* menu, int32_t nameNr)
{
    const QVariant value = propertyValue(menu, nameNr);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// The entries of a text-field or drop-zone setting; a missing or malformed list is empty.
QVariantList entriesOf(const QAVStyleSetting& setting, const QString& key)
{
    const QVariant list = setting.getSettingDictionaryRep().toMap().value(key);
    return list.typeId() == QMetaType::QVariantList ? list.toList() : QVariantList();
}

enum class Kind { kText, kDropZone };

// Text objects and drop zones matched to a style's entries by name (the later of two children of one
// name is the one matched), moved, restyled, added or removed under the match policy.
void mergeNamedChildren(const QAVMenuStyle& style, const QAVStyleSetting& setting, DVDMenu* menu, Kind kind,
                        int32_t matchPolicy, bool addNew, bool deleteOld)
{
    DVDButtonArray* folder = menu ? menu->getButtonArray() : nullptr;
    if (!folder)
        return;
    const bool text = kind == Kind::kText;
    const QVariantList entries = entriesOf(setting, text ? kDVDMenuThemeTextFields : kDVDMenuThemeDropZones);

    QHash<QString, DVDButton*> unmatched;
    uint32_t insertAt = text ? Tarnelobject::kNotFound : 0;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
        auto* child = dynamic_cast<DVDButton*>(folder->getChildObj(i));
        if (!child)
            continue;
        if (text && insertAt == Tarnelobject::kNotFound && !child->isDropZone())
            insertAt = i;
        if (text ? child->isTextOnlyButton() : child->isDropZone())
            unmatched.insert(child->getName(), child);
    }
    if (insertAt == Tarnelobject::kNotFound)
        insertAt = folder->getNumChildren();

    const QString resolution = style._resolutionSettingString();
    const float version = style.version();
    auto restyleAndPlace = [&](DVDButton& child, const QVariantMap& entry, bool kept) {
        const QVariantMap look = entry.value(QStringLiteral("Style")).toMap();
        if (text)
            DVDButtonTheme::applyTextStyleDictionary(child, look);
        else
            DVDButtonTheme::applyDropZoneStyleDictionary(child, look);
        float x = entry.value(QStringLiteral("X")).toFloat();
        const float y = entry.value(QStringLiteral("Y")).toFloat();
        if (text) {
            const DVDMenuThemeSupport::TextboxAlignment alignment(child);
            x += float(kept ? DVDMenuThemeSupport::correctionDeltaForExistingButton(child, version)
                            : FixOldTextObjectSize::correctionDeltaFor(alignment, version));
        }
        DVDButtonTheme::moveToX(child, x, y, resolution);
    };
    auto createNew = [&](const QVariantMap& entry, const QString& name) {
        const std::shared_ptr<DVDButton> child = text ? folder->createTextChild() : folder->createDropZoneChild();
        if (!child)
            return;
        const uint32_t pos = folder->insertCreatedChild(child, insertAt);
        if (pos == Tarnelobject::kNotFound)
            return;
        insertAt = pos + 1;
        restyleAndPlace(*child, entry, false);
        child->setName(name);
    };

    for (const QVariant& element : entries) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = element.toMap();
        const QString key = DVDMenuThemeSupport::entryKey(entry);
        DVDButton* found = unmatched.value(key, nullptr);
        if (!found) {
            if (addNew)
                createNew(entry, key);
            continue;
        }
        unmatched.remove(key);
        switch (matchPolicy) {
        case 1:
            insertAt = DVDMenuThemeSupport::moveChildTo(*folder, *found, insertAt);
            restyleAndPlace(*found, entry, true);
            break;
        case 0:
            folder->removeChild(found);
            createNew(entry, key);
            break;
        case 2: createNew(entry, key); break;
        default: break;
        }
    }
    if (deleteOld)
        for (DVDButton* child : std::as_const(unmatched))
            folder->removeChild(child);
}

// Whether the menu, on an HD DVD disc and bigger than a standard-definition picture, keeps its size
// when a theme of the given (standard-definition) size is applied.
bool keepsHDSizeUnderTheme(const DVDMenu& menu, const QString& themeResolution)
{
    const DVDProject* project = menu.getProject();
    const DVDDisk* disk = project ? project->getDisk() : nullptr;
    const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr;
    if (!standard || disk->getDVDStandardVersion() != 2)
        return false;
    const DVDResolutionSpecPtr own = menu.getResolutionSpec();
    const DVDResolutionSpecPtr theirs = standard->resolutionSpecWithResolution(themeResolution);
    constexpr uint32_t kStandardDefinitionWidth = 720;
    return own && own->width() > kStandardDefinitionWidth && (!theirs || theirs->width() <= kStandardDefinitionWidth);
}

} // namespace

// ---- The menu's entry points ----

void DVDMenu::applyTheme(const QVariantMap& dictionary, uint32_t matchPolicy, bool addNew, bool deleteOld)
{
    // An empty dictionary holds no theme: applying it would only reset the resolution.
    if (isLayered() || dictionary.isEmpty())
        return;
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(dictionary);
    if (!theme)
        return;
    _willApplyTheme(*theme);
    DVDProject* project = getProject();
    const bool full = theme->isTheme();
    if (full && project)
        project->setApplyingTemplate(true);
    setNowApplyingTheme(theme.get());
    theme->applyToMenu(this, int32_t(matchPolicy), addNew, deleteOld);
    setNowApplyingTheme(nullptr);
    if (full)
        _setAppliedTheme(theme->getThemeID());
    if (full && project)
        project->setApplyingTemplate(false);
    _didApplyTheme(full);
}

void DVDMenu::applyStyle(const QVariantMap& dictionary, int32_t type, uint32_t matchPolicy, bool addNew,
                         bool deleteOld)
{
    if (const QAVStylePtr style = QAVStyle::createQAVStyleWithDictionary(dictionary, type))
        style->applyToMenu(this, int32_t(matchPolicy), addNew, deleteOld);
}

void DVDMenu::_setAppliedTheme(const QString& themeID)
{
    changeByNr(this, kLastAppliedTemplateNr, [&themeID](DVDMessage& m) { m.appendNSStringValue(themeID); });
}

QAVTheme* DVDMenu::getTheme()
{
    if (!mTheme)
        mTheme = QAVTheme::createTempQAVThemeWithDictionary(QVariantMap());
    return mTheme.get();
}

std::shared_ptr<QAVStyle> DVDMenu::getButtonStyle()
{
    QAVTheme* theme = getTheme();
    if (QAVStylePtr style = theme->getButtonStyle())
        return style;
    QAVStylePtr style = theme->addEmptyStyle(kQAVStyleButton);
    if (auto* button = dynamic_cast<QAVButtonStyle*>(style.get()))
        button->setFromDefaults(this);
    return style;
}

std::shared_ptr<QAVStyle> DVDMenu::getTextStyle()
{
    QAVTheme* theme = getTheme();
    if (QAVStylePtr style = theme->getTextStyle())
        return style;
    QAVStylePtr style = theme->addEmptyStyle(kQAVStyleText);
    if (auto* text = dynamic_cast<QAVTextStyle*>(style.get()))
        text->setFromDefaults(this);
    return style;
}

// ---- Themes and styles reaching a menu ----

void QAVTheme::applyToMenu(DVDMenu* menu, int32_t matchPolicy, bool addNew, bool deleteOld) const
{
    if (!menu)
        return;
    QString resolution = getResolution();
    if (resolution.isNull() && mIsTheme)
        if (const DVDResolutionSpecPtr spec = menu->getResolutionSpec())
            resolution = spec->isNTSC() ? DVDResolution720x480at2997i : DVDResolution720x576at25i;
    // A theme made at the standard-definition size (the factory ones name no size and are drawn at it)
    // does not shrink an HD DVD menu: the menu keeps its HD size, the theme's places are taken in
    // proportion to it and its pictures are scaled to fill it.
    if (!resolution.isNull() && mIsTheme && keepsHDSizeUnderTheme(*menu, resolution))
        resolution = QString();
    // A single style never changes the resolution; the menu may refuse the change and keeps its own.
    if (!resolution.isNull() && mIsTheme && resolution != menu->getResolution())
        menu->setResolution(resolution);
    for (const QAVStylePtr& style : mStyles)
        if (style && style->getCheckState() != 0)
            style->applyToMenu(menu, matchPolicy, addNew, deleteOld);
}

void QAVStyle::applyToMenu(DVDMenu* menu, int32_t, bool, bool) const
{
    applyToMenu(menu);
}

void QAVStyle::applyToMenu(DVDMenu* menu) const
{
    if (!menu)
        return;
    for (const QAVStyleSettingPtr& setting : mSettings)
        if (setting->getCheckStateOfSetting())
            applySetting(*setting, menu);
}

void QAVStyle::applySetting(const QAVStyleSetting&, DVDMenu*) const {}

QString QAVStyle::_resolutionSettingString() const
{
    const QAVStyleSettingPtr setting = findSettingByPersistentName(QStringLiteral("MenuStyle_Resolution"));
    return setting ? setting->getSettingDictionaryRep().toString() : QString();
}

// ---- The menu's default button and text styles ----

void QAVButtonStyle::applyToMenu(DVDMenu* menu) const
{
    if (!menu)
        return;
    const QAVStylePtr own = menu->getButtonStyle();
    if (!own)
        return;
    own->applyStyle(*this);
    setDictionaryPropertyOfObject(menu, kButtonDefaultNr, own->getDictionary());
}

void QAVTextStyle::applyToMenu(DVDMenu* menu) const
{
    if (!menu)
        return;
    const QAVStylePtr own = menu->getTextStyle();
    if (!own)
        return;
    own->applyStyle(*this);
    QAVButtonStyle::setDictionaryPropertyOfObject(menu, kTextDefaultNr, own->getDictionary());
}

void QAVButtonStyle::setFromDefaults(DVDMenu* menu)
{
    applyDictionary(defaultMarkers({QStringLiteral("ButtonTextStyle_Font"), QStringLiteral("ButtonTextStyle_Color"),
                                    QStringLiteral("ButtonStyle_TextPosition"),
                                    QStringLiteral("ButtonStyle_TextInHighlight"),
                                    QStringLiteral("ButtonZoneStyle_Motion"), QStringLiteral("ButtonStyle_TextOffset"),
                                    QStringLiteral("HighlightCode"), QStringLiteral("ShapeHighlightCode"),
                                    QStringLiteral("ButtonZoneStyle_Size"),
                                    QStringLiteral("ButtonStyle_HighlightSet")}));
    if (menu)
        applyDictionary(dictionaryProperty(menu, kButtonDefaultNr));
}

void QAVTextStyle::setFromDefaults(DVDMenu* menu)
{
    applyDictionary(defaultMarkers({QStringLiteral("ButtonTextStyle_Font"), QStringLiteral("ButtonTextStyle_Color"),
                                    QStringLiteral("TextZoneStyle_Rotation")}));
    if (menu)
        applyDictionary(dictionaryProperty(menu, kTextDefaultNr));
}

void QAVButtonStyle::setDictionaryPropertyOfObject(Tarnelobject* object, int32_t nameNr, const QVariantMap& value)
{
    changeByNr(object, nameNr, [&value](DVDMessage& m) { m.appendNSDictionaryValue(value); });
}

// ---- The menu style ----

void QAVMenuStyle::applyToMenu(DVDMenu* menu, int32_t matchPolicy, bool addNew, bool deleteOld) const
{
    if (!menu)
        return;
    for (const QAVStyleSettingPtr& setting : mSettings)
        if (setting->getCheckStateOfSetting())
            applySetting(*setting, menu, matchPolicy, addNew, deleteOld);
}

void QAVMenuStyle::applySetting(const QAVStyleSetting& setting, DVDMenu* menu, int32_t, bool, bool deleteOld) const
{
    const QString& name = setting.getPersistentName();
    if (is(name, "MenuStyle_BackgroundAsset")) {
        applyBackgroundSetting(setting, menu);
    } else if (is(name, "MenuStyle_AudioAsset")) {
        applyAudioSetting(setting, menu);
    } else if (is(name, "MenuStyle_MultipleAudioAsset")) {
        applyMultipleAudioSetting(setting, menu);
    } else if (is(name, "MenuStyle_Overlay")) {
        applyOverlaySetting(setting, menu);
    } else if (is(name, "MenuStyle_MotionSettings")) {
        applyMotionLoopSetting(setting, menu);
    } else if (is(name, "MenuStyle_Transition")) {
        setting.applyTransitionSetting(menu);
    } else if (is(name, "MenuStyle_TextFields") || is(name, "MenuStyle_DropZones")) {
        // Text objects and drop zones are always merged: matched ones kept and restyled, new ones
        // added, the others removed. A setting without entries removes the menu's objects only when
        // the caller asked for old objects to go.
        const bool texts = is(name, "MenuStyle_TextFields");
        const bool none = entriesOf(setting, texts ? kDVDMenuThemeTextFields : kDVDMenuThemeDropZones).isEmpty();
        if (texts)
            applyTextFieldSetting(setting, menu, 1, true, none ? deleteOld : true);
        else
            applyDropZoneSetting(setting, menu, 1, true, none ? deleteOld : true);
    } else if (is(name, "MenuStyle_ColorSettings")) {
        applyColorSetting(setting, menu);
    } else if (is(name, "MenuStyle_AspectRatio")) {
        applyAspectRatioSetting(setting, menu);
    } else if (is(name, "MenuStyle_Resolution")) {
        applyResolutionSetting(setting, menu);
    } else if (is(name, "MenuStyle_ShadowSettings")) {
        setting.applyShadowSettings(menu, 521, 520, 479, 522, 523);
    } else if (is(name, "MenuStyle_MappingType")) {
        setting.applyMapTypeSettings(menu, 369);
    } else if (is(name, "MenuStyle_FieldFlag")) {
        setting.applyYesNoSettings(menu, 530);
    }
}

void QAVMenuStyle::applyTextFieldSetting(const QAVStyleSetting& setting, DVDMenu* menu, int32_t matchPolicy,
                                         bool addNew, bool deleteOld) const
{
    mergeNamedChildren(*this, setting, menu, Kind::kText, matchPolicy, addNew, deleteOld);
}

void QAVMenuStyle::applyDropZoneSetting(const QAVStyleSetting& setting, DVDMenu* menu, int32_t matchPolicy,
                                        bool addNew, bool deleteOld) const
{
    mergeNamedChildren(*this, setting, menu, Kind::kDropZone, matchPolicy, addNew, deleteOld);
}

// ---- The guide style ----

void QAVGuideStyle::applySetting(const QAVStyleSetting& setting, DVDMenu* menu) const
{
    DVDGuideArray* guides = menu ? menu->getGuideArray() : nullptr;
    if (!guides)
        return;
    DVDMenuThemeSupport::replaceGuides(*guides, setting, [](float offset, bool) { return offset; });
}

// ---- Shared helpers ----

namespace DVDMenuThemeSupport {

int32_t correctionDeltaForExistingButton(const DVDButton& button, float version)
{
    const TextboxAlignment alignment(button);
    const QRectF rect = button.getRect();
    if (FixOldTextObjectSize::_isOldVersion(version) && rect.width() == 8.0)
        return FixOldTextObjectSize::correctionDeltaFor(alignment, int32_t(100));
    return -FixOldTextObjectSize::correctionDeltaFor(alignment, int32_t(rect.width()));
}

QString entryKey(const QVariantMap& entry)
{
    const QVariant local = entry.value(QStringLiteral("LocalName"));
    return local.isValid() ? local.toString() : entry.value(QStringLiteral("Name")).toString();
}

uint32_t moveChildTo(TarnelobjectArray& folder, const DVDButton& child, uint32_t insertAt)
{
    const uint32_t pos = folder.findChild(&child);
    if (pos == Tarnelobject::kNotFound)
        return insertAt;
    const uint32_t target = pos < insertAt ? insertAt - 1 : insertAt;
    if (pos != target)
        folder.moveChildFrom(pos, target);
    return target + 1;
}

void replaceGuides(DVDGuideArray& guides, const QAVStyleSetting& setting,
                   const std::function<float(float offset, bool horizontal)>& convert)
{
    for (uint32_t i = guides.getNumChildren(); i > 0; --i)
        guides.removeChildAtPos(i - 1);
    const QVariant list = setting.getSettingDictionaryRep().toMap().value(QStringLiteral("GuideStyle_GuideSetting"));
    if (list.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant& element : list.toList()) {
        const QVariantMap entry = element.toMap();
        const bool horizontal = entry.value(QStringLiteral("Type")).toString() == QLatin1String("H");
        const float offset = convert(entry.value(QStringLiteral("Offset")).toFloat(), horizontal);
        if (const std::shared_ptr<DVDGuide> guide = guides.createChildHoriz(horizontal, offset))
            guides.addCreatedChild(guide);
    }
}

} // namespace DVDMenuThemeSupport
