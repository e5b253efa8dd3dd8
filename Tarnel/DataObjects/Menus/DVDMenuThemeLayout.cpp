// Placing a menu's buttons from a layout style: existing buttons matched to the placement entries
// by name, then created, moved, restyled or removed under the match policy; navigation linked
// between the placed buttons by name; auto-fill texts and button assets filled in; the default
// button chosen; and the guides rebuilt, converted from the layout's resolution to the menu's.
#include "CoreUtils/QAVThemes/QAVStyle.h"

#include "CoreUtils/QAVScalingUtilities.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuThemeSupport.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"

#include <QHash>

using namespace DVDStyleSettingSupport;

namespace {

constexpr int32_t kArrayDefaultButtonNr = 29;

bool isLayoutKey(const QString& name, const char* key)
{
    return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// The list a setting holds under its own name; empty without the setting or a list.
QVariantList listOf(const QAVStyleSetting* setting)
{
    if (!setting)
        return {};
    const QVariant list = setting->getSettingDictionaryRep().toMap().value(setting->getPersistentName());
    return list.typeId() == QMetaType::QVariantList ? list.toList() : QVariantList();
}

// Fragments of a button style (auto-fill texts or assets) applied to the buttons their entries name.
void applyFragments(const QVariantList& entries, const char* fragmentKey, const QHash<QString, DVDButton*>& targets)
{
    for (const QVariant& element : entries) {
        const QVariantMap entry = element.toMap();
        DVDButton* button = targets.value(entry.value(QStringLiteral("Name")).toString(), nullptr);
        const QVariant fragment = entry.value(QLatin1String(fragmentKey));
        if (button && fragment.typeId() == QMetaType::QVariantMap)
            DVDButtonTheme::applyButtonStyleDictionary(*button, fragment.toMap());
    }
}

} // namespace

void QAVLayoutStyle::applyToMenu(DVDMenu* menu, int32_t matchPolicy, bool addNew, bool deleteOld) const
{
    if (!menu || mSettings.isEmpty())
        return;
    QString resolution;
    for (const QAVStyleSettingPtr& setting : mSettings)
        if (isLayoutKey(setting->getPersistentName(), "MenuStyle_Resolution"))
            resolution = setting->getSettingDictionaryRep().toString();

    const QAVStyleSetting* placement = nullptr;
    const QAVStyleSetting* autoFill = nullptr;
    const QAVStyleSetting* assets = nullptr;
    const QAVStyleSetting* defaultButton = nullptr;
    const QAVStyleSetting* transition = nullptr;
    for (const QAVStyleSettingPtr& setting : mSettings) {
        const QString& name = setting->getPersistentName();
        if (isLayoutKey(name, "LayoutStyle_ButtonPlacement"))
            placement = setting.get();
        else if (isLayoutKey(name, "LayoutStyle_AutoFillText"))
            autoFill = setting.get();
        else if (isLayoutKey(name, "LayoutStyle_ButtonAssets"))
            assets = setting.get();
        else if (isLayoutKey(name, "LayoutStyle_DefaultButton"))
            defaultButton = setting.get();
        else if (isLayoutKey(name, "LayoutStyle_Transition"))
            transition = setting.get();
        else if (isLayoutKey(name, "GuideStyle_GuideSetting"))
            applyGuideSetting(*setting, menu, resolution);
        else if (isLayoutKey(name, "MenuStyle_Resolution"))
            applyResolutionSetting(*setting, menu);
    }
    // Transitions go only with placed buttons.
    if (placement || autoFill || assets || defaultButton)
        applyPlacementSettings(placement, autoFill, assets, transition, defaultButton, menu, matchPolicy, addNew,
                               deleteOld);
}

void QAVLayoutStyle::applyPlacementSettings(const QAVStyleSetting* placement, const QAVStyleSetting* autoFill,
                                            const QAVStyleSetting* buttonAsset, const QAVStyleSetting* transition,
                                            const QAVStyleSetting* defaultButton, DVDMenu* menu, int32_t matchPolicy,
                                            bool addNew, bool deleteOld) const
{
    DVDButtonArray* folder = menu ? menu->getButtonArray() : nullptr;
    if (!folder)
        return;
    QHash<QString, DVDButton*> unmatched;
    uint32_t insertAt = Tarnelobject::kNotFound;
    for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
        auto* child = dynamic_cast<DVDButton*>(folder->getChildObj(i));
        if (!child || !child->isDVDButton())
            continue;
        if (insertAt == Tarnelobject::kNotFound)
            insertAt = i;
        unmatched.insert(child->getName(), child);
    }
    if (insertAt == Tarnelobject::kNotFound)
        insertAt = folder->getNumChildren();

    const QString resolution = _resolutionSettingString();
    QHash<QString, DVDButton*> placed;
    const QVariantList entries = listOf(placement);
    const QVariantList transitions = listOf(transition);

    // Style, transition (none without a transition setting or past the list's end) and position.
    auto restyleAndPlace = [&](DVDButton& button, const QVariantMap& entry, qsizetype index) {
        DVDButtonTheme::applyButtonStyleDictionary(button, entry.value(QStringLiteral("ButtonStyle")).toMap());
        if (DVDMenuTransition* own = button.getTransition())
            own->applyTransitionStyleSettingDictionary(index < transitions.size() ? transitions.at(index).toMap()
                                                                                  : QVariantMap());
        DVDButtonTheme::moveToX(button, entry.value(QStringLiteral("X")).toFloat(),
                                entry.value(QStringLiteral("Y")).toFloat(), resolution);
    };
    auto createNew = [&](const QVariantMap& entry, qsizetype index, const QString& key, bool clearLabel) {
        const std::shared_ptr<DVDButton> button = folder->createDVDButtonChild();
        if (!button)
            return;
        // The button is made whole before it goes in, so whoever hears it arrive sees it styled, placed and
        // named. The folder refuses buttons beyond the disc's limit.
        restyleAndPlace(*button, entry, index);
        button->setName(key);
        if (clearLabel)
            button->clearLabel();
        const uint32_t pos = folder->insertCreatedChild(button, insertAt);
        if (pos == Tarnelobject::kNotFound)
            return;
        insertAt = pos + 1;
        placed.insert(entry.value(QStringLiteral("Name")).toString(), button.get());
    };

    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = entries.at(i).toMap();
        const QString key = DVDMenuThemeSupport::entryKey(entry);
        DVDButton* found = unmatched.value(key, nullptr);
        if (!found) {
            if (addNew)
                createNew(entry, i, key, autoFill != nullptr);
            continue;
        }
        unmatched.remove(key);
        switch (matchPolicy) {
        case 1:
            insertAt = DVDMenuThemeSupport::moveChildTo(*folder, *found, insertAt);
            restyleAndPlace(*found, entry, i);
            placed.insert(entry.value(QStringLiteral("Name")).toString(), found);
            break;
        case 0:
            folder->removeChild(found);
            createNew(entry, i, key, false);
            break;
        case 2: createNew(entry, i, key, false); break;
        default: break;
        }
    }
    if (placement && deleteOld)
        for (DVDButton* button : std::as_const(unmatched))
            folder->removeChild(button);

    if (placement) {
        for (const QVariant& element : entries) {
            const QVariantMap entry = element.toMap();
            DVDButton* button = placed.value(entry.value(QStringLiteral("Name")).toString(), nullptr);
            if (!button)
                continue;
            auto target = [&](const char* key) -> DVDOID {
                const DVDButton* to = placed.value(entry.value(QLatin1String(key)).toString(), nullptr);
                return to ? to->getID() : 0;
            };
            button->setNavUp(target("Up"));
            button->setNavDown(target("Down"));
            button->setNavLeft(target("Left"));
            button->setNavRight(target("Right"));
        }
    }

    const QHash<QString, DVDButton*>& targets = placement ? placed : unmatched;
    applyFragments(listOf(autoFill), "LayoutStyle_AutoFillText", targets);
    applyFragments(listOf(buttonAsset), "LayoutStyle_ButtonAssets", targets);
    if (defaultButton) {
        const QVariant value = defaultButton->getSettingDictionaryRep();
        if (value.typeId() == QMetaType::QVariantMap) {
            const QString name = value.toMap().value(QStringLiteral("LayoutStyle_DefaultButton")).toString();
            if (const DVDButton* button = targets.value(name, nullptr))
                setMenuDefaultButton(folder, button->getID());
        }
    }
}

void QAVLayoutStyle::applyGuideSetting(const QAVStyleSetting& setting, DVDMenu* menu, const QString& resolution) const
{
    DVDGuideArray* guides = menu ? menu->getGuideArray() : nullptr;
    if (!guides)
        return;
    const DVDResolutionSpecPtr from = resolutionSpecForName(menu, resolution);
    const DVDResolutionSpecPtr to = menu->getResolutionSpec();
    const QAVScalingUtilities& scaling = QAVScalingUtilities::sharedInstance();
    DVDMenuThemeSupport::replaceGuides(*guides, setting, [&](float offset, bool horizontal) {
        if (!from || !to)
            return offset;
        const VEZIPoint unit = scaling.unitPointFromPixelPoint(VEZIPoint{offset, offset}, from.get());
        const VEZIPoint pixels = scaling.pixelPointFromUnitPoint(unit, to.get());
        return horizontal ? pixels.y : pixels.x;
    });
}

void QAVLayoutStyle::setMenuDefaultButton(Tarnelobject* buttonFolder, uint64_t button)
{
    changeUInt64ByNr(buttonFolder, kArrayDefaultButtonNr, button);
}
