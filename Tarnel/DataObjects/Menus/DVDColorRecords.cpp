#include "DataObjects/Menus/DVDColorRecords.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Menus/DVDFixedChildren.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const kPaletteSource = "DataObjects/DVDColorPalette";
const char* const kHighlightSource = "DataObjects/DVDHighlightInfo";
const char* const kColorInfoSource = "DataObjects/DVDColorInfo";

// Properties by number, in the order they are added.
constexpr int32_t kColorInfoNrs[] = {229, 230, 231, 232, 233, 234, 235, 236};
// The order the interface layer reads and writes the fields in, with each field's place.
const std::pair<const char*, DVDColorInfoField> kFieldsInInterfaceOrder[] = {
    {"Emphasis2Color", DVDColorInfoField::Emphasis2Color},
    {"Emphasis1Color", DVDColorInfoField::Emphasis1Color},
    {"PatternColor", DVDColorInfoField::PatternColor},
    {"BackgroundColor", DVDColorInfoField::BackgroundColor},
    {"Emphasis2Contrast", DVDColorInfoField::Emphasis2Contrast},
    {"Emphasis1Contrast", DVDColorInfoField::Emphasis1Contrast},
    {"PatternContrast", DVDColorInfoField::PatternContrast},
    {"BackgroundContrast", DVDColorInfoField::BackgroundContrast},
};
const char* const kColorNames[] = {"PatternColor", "Emphasis1Color", "Emphasis2Color", "BackgroundColor"};
const char* const kContrastNames[] = {"PatternContrast", "Emphasis1Contrast", "Emphasis2Contrast", "BackgroundContrast"};

uint8_t studioRange(double v)
{
    return uint8_t(std::clamp(std::lround(v), 0l, 255l));
}

QString colorSetName(uint32_t number)
{
    return QStringLiteral("ColorSet%1").arg(number);
}
} // namespace

DVDYCrCb DVDPaletteEntryToYCrCb(uint32_t rgb)
{
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return {studioRange(0.257 * r + 0.504 * g + 0.098 * b + 16), studioRange(0.439 * r - 0.368 * g - 0.071 * b + 128),
            studioRange(-0.148 * r - 0.291 * g + 0.439 * b + 128)};
}

// ---- Palette ----

std::shared_ptr<DVDColorPalette> DVDColorPalette::createColorPalette(DVDProject* project, const QString& name,
                                                                     Tarnelobject* parent)
{
    auto palette = std::make_shared<DVDColorPalette>();
    return palette->init(project, name, parent) ? palette : nullptr;
}

bool DVDColorPalette::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, false, true, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    for (int32_t i = 0; i < 16; ++i) {
        const uint32_t index = addUIntegerInspPropertyNr(kColor0Nr + i, 0);
        if (i == 0)
            m_Color0ID = index;
    }
    enableBroadcastMessagesRecursive(false);
    return true;
}

void DVDColorPalette::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    m_Color0ID = findPropertyByNameNr(kInspectList, kColor0Nr);
}

uint32_t DVDColorPalette::getColorAtIndex(uint32_t index) const
{
    if (m_Color0ID == kNotFound)
        return 0;
    const DVDProperty* p = getProperty(kInspectList, m_Color0ID + std::min(index, 15u));
    return p ? p->currentValueForMessage().toUInt() : 0;
}

void DVDColorPalette::setColorAtIndex(uint32_t index, uint32_t color)
{
    if (m_Color0ID == kNotFound)
        return;
    const uint32_t propertyIndex = m_Color0ID + std::min(index, 15u);
    DVDProperty* p = getProperty(kInspectList, propertyIndex);
    if (!p)
        return;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), getID());
    m->appendUInt32Value(propertyIndex);
    m->appendUInt32Value(color);
    changeProperty(p, m.get());
}

uint32_t DVDColorPalette::getColorWithIndex(uint8_t index) const
{
    if (!getProject())
        return 0;
    return MethodsFromInterfaceLayer(*getProject()).getUInt32Property(getID(), QStringLiteral("Color%1").arg(index));
}

void DVDColorPalette::setColorWithIndex(uint8_t index, uint32_t color)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt32Property(getID(), QStringLiteral("Color%1").arg(index), color);
}

DVDPalette* DVDColorPalette::get(DVDPalette* palette) const
{
    DVDModelAssert(palette, kPaletteSource);
    if (!palette)
        return palette;
    for (uint8_t i = 0; i < 16; ++i)
        (*palette)[i] = getColorWithIndex(i);
    return palette;
}

void DVDColorPalette::set(const DVDPalette* palette)
{
    DVDModelAssert(palette, kPaletteSource);
    if (!palette)
        return;
    for (uint8_t i = 0; i < 16; ++i)
        setColorWithIndex(i, (*palette)[i]);
}

// ---- Colour info ----

std::shared_ptr<DVDColorInfo> DVDColorInfo::createColorInfo(DVDProject* project, const QString& name,
                                                            Tarnelobject* parent)
{
    auto info = std::make_shared<DVDColorInfo>();
    return info->init(project, name, parent) ? info : nullptr;
}

bool DVDColorInfo::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    for (int32_t nr : kColorInfoNrs)
        addUIntegerInspPropertyNr(nr, 0, 0, 15);
    enableBroadcastMessagesRecursive(false);
    return true;
}

BColorInfo* DVDColorInfo::get(BColorInfo* info) const
{
    if (!info)
        return info;
    DVDModelAssert(getID() != 0, kColorInfoSource);
    if (!getProject())
        return info;
    MethodsFromInterfaceLayer ui(*getProject());
    for (const auto& [name, field] : kFieldsInInterfaceOrder)
        *info = DVDColorInfoSet(*info, field, ui.getUInt32Property(getID(), QLatin1String(name)));
    return info;
}

BColorInfo DVDColorInfo::get() const
{
    BColorInfo info = 0;
    return *get(&info);
}

void DVDColorInfo::set(const BColorInfo* info)
{
    if (!info)
        return;
    DVDModelAssert(getID() != 0, kColorInfoSource);
    if (!getProject())
        return;
    MethodsFromInterfaceLayer ui(*getProject());
    for (const auto& [name, field] : kFieldsInInterfaceOrder)
        ui.setUInt32Property(getID(), QLatin1String(name), DVDColorInfoGet(*info, field));
}

QString DVDColorInfo::colorNameOfPart(int32_t part)
{
    return part >= 0 && part <= 3 ? QLatin1String(kColorNames[part]) : QString();
}

QString DVDColorInfo::contrastNameOfPart(int32_t part)
{
    return part >= 0 && part <= 3 ? QLatin1String(kContrastNames[part]) : QString();
}

// ---- Colour set ----

std::shared_ptr<DVDColorSet> DVDColorSet::createColorSet(DVDProject* project, const QString& name,
                                                         Tarnelobject* parent)
{
    auto set = std::make_shared<DVDColorSet>();
    return set->init(project, name, parent) ? set : nullptr;
}

bool DVDColorSet::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    const bool made = DVDAddFixedChild<DVDColorInfo>(*this, QStringLiteral("SelectionColorInfo")) &&
                      DVDAddFixedChild<DVDColorInfo>(*this, QStringLiteral("ActionColorInfo"));
    enableBroadcastMessagesRecursive(false);
    return made;
}

DVDColorInfo* DVDColorSet::getSelectionInfo() const
{
    return DVDFixedChildNamed<DVDColorInfo>(*this, QStringLiteral("SelectionColorInfo"));
}

DVDColorInfo* DVDColorSet::getActionInfo() const
{
    return DVDFixedChildNamed<DVDColorInfo>(*this, QStringLiteral("ActionColorInfo"));
}

// ---- Highlight info ----

std::shared_ptr<DVDHighlightInfo> DVDHighlightInfo::createHighlightInfo(DVDProject* project, const QString& name,
                                                                        Tarnelobject* parent)
{
    auto info = std::make_shared<DVDHighlightInfo>();
    return info->init(project, name, parent) ? info : nullptr;
}

bool DVDHighlightInfo::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    bool made = true;
    for (uint32_t i = 0; i < 3 && made; ++i)
        made = DVDAddFixedChild<DVDColorSet>(*this, colorSetName(i)) != nullptr;
    enableBroadcastMessagesRecursive(false);
    return made;
}

DVDColorSet* DVDHighlightInfo::getColorSet(uint32_t number) const
{
    return number > 2 ? nullptr : DVDFixedChildNamed<DVDColorSet>(*this, colorSetName(number));
}

DVDColorInfo* DVDHighlightInfo::getColorInfoWithColorSet(int32_t type) const
{
    if (!getProject())
        return nullptr;
    MethodsFromInterfaceLayer ui(*getProject());
    const DVDOID set = ui.getNthChildID(getID(), DVDColorSetType::setNumber(type));
    if (!isValidOID(set))
        return nullptr;
    const DVDOID info = ui.getChildIDByPersname(
        set, DVDColorSetType::isAction(type) ? QStringLiteral("ActionColorInfo") : QStringLiteral("SelectionColorInfo"));
    return isValidOID(info) ? dynamic_cast<DVDColorInfo*>(ui.getObjectPtr(info)) : nullptr;
}

uint8_t DVDHighlightInfo::readPart(int32_t type, const QString& name) const
{
    const DVDColorInfo* info = getColorInfoWithColorSet(type);
    if (name.isEmpty() || !getProject())
        return 0;
    return uint8_t(MethodsFromInterfaceLayer(*getProject()).getUInt32Property(info ? info->getID() : 0, name));
}

void DVDHighlightInfo::writePart(int32_t type, const QString& name, uint8_t value)
{
    const DVDColorInfo* info = getColorInfoWithColorSet(type);
    if (!name.isEmpty() && info && getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt32Property(info->getID(), name, value);
}

uint8_t DVDHighlightInfo::getHighlightColorIndexWithColorSet(int32_t type, int32_t part) const
{
    return readPart(type, DVDColorInfo::colorNameOfPart(part));
}

void DVDHighlightInfo::setHighlightColorIndexWithColorSet(int32_t type, int32_t part, uint8_t colorIndex)
{
    writePart(type, DVDColorInfo::colorNameOfPart(part), colorIndex);
}

uint8_t DVDHighlightInfo::getHighlightContrastIndexWithColorSet(int32_t type, int32_t part) const
{
    return readPart(type, DVDColorInfo::contrastNameOfPart(part));
}

void DVDHighlightInfo::setHighlightContrastIndexWithColorSet(int32_t type, int32_t part, uint8_t contrast)
{
    writePart(type, DVDColorInfo::contrastNameOfPart(part), contrast);
}

BColorInfo* DVDHighlightInfo::getHighlightColorInfoWithColorSet(int32_t type, BColorInfo* info) const
{
    DVDModelAssert(info, kHighlightSource);
    if (!info)
        return info;
    if (const DVDColorInfo* colorInfo = getColorInfoWithColorSet(type))
        colorInfo->get(info);
    return info;
}

void DVDHighlightInfo::setHighlightColorInfoWithColorSet(int32_t type, const BColorInfo* info)
{
    DVDModelAssert(info, kHighlightSource);
    if (!info)
        return;
    if (DVDColorInfo* colorInfo = getColorInfoWithColorSet(type))
        colorInfo->set(info);
}

BColorSet* DVDHighlightInfo::getHighlightColorSetWithColorSetNum(int32_t number, BColorSet* set) const
{
    if (!set || number < 0 || number > 2)
        return set;
    getHighlightColorInfoWithColorSet(2 * number, &set->selection);
    getHighlightColorInfoWithColorSet(2 * number + 1, &set->action);
    return set;
}

// ---- Defaults ----

namespace DVDColorDefaults {
namespace {
void fillPalette(DVDColorPalette& palette, const uint32_t colors[16])
{
    for (uint32_t i = 0; i < 16; ++i)
        palette.setColorAtIndex(i, colors[i]);
}

// Direct type-2 changes from the object to itself, one per field.
void fillColorInfo(DVDColorInfo& info, BColorInfo word)
{
    for (const auto& [name, field] : kFieldsInInterfaceOrder) {
        const uint32_t index = info.findPropertyByNameNS(Tarnelobject::kInspectList, QLatin1String(name));
        DVDProperty* p = index == Tarnelobject::kNotFound ? nullptr : info.getProperty(Tarnelobject::kInspectList, index);
        if (!p)
            continue;
        auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, info.getID(), info.getID());
        m->appendUInt32Value(index);
        m->appendUInt32Value(DVDColorInfoGet(word, field));
        info.changeProperty(p, m.get());
    }
}

void fillHighlight(DVDHighlightInfo& info, const VEZIUserPreferences& preferences, bool marker)
{
    for (int32_t type = 0; type < 6; ++type) {
        uint8_t bytes[4] = {};
        if (marker)
            preferences.getMarkerDefaultHighlightColorInfo(bytes, type);
        else
            preferences.getMenuDefaultHighlightColorInfo(bytes, type);
        const DVDColorSet* set = info.getColorSet(DVDColorSetType::setNumber(type));
        DVDColorInfo* target = !set ? nullptr : DVDColorSetType::isAction(type) ? set->getActionInfo() : set->getSelectionInfo();
        if (target)
            fillColorInfo(*target, DVDColorInfoFromBytes(bytes));
    }
}
} // namespace

void fillMenuPalette(DVDColorPalette& palette, const VEZIUserPreferences& preferences)
{
    uint32_t colors[16];
    preferences.getMenuDefaultColorPalette(colors);
    fillPalette(palette, colors);
}

void fillTrackPalette(DVDColorPalette& palette, const VEZIUserPreferences& preferences)
{
    uint32_t colors[16];
    preferences.getTrackDefaultColorPalette(colors);
    fillPalette(palette, colors);
}

void fillMenuNormalColorInfo(DVDColorInfo& info, const VEZIUserPreferences& preferences)
{
    uint8_t bytes[4] = {};
    preferences.getMenuDefaultNormalColorInfo(bytes);
    fillColorInfo(info, DVDColorInfoFromBytes(bytes));
}

void fillSubtitleNormalColorInfo(DVDColorInfo& info, const VEZIUserPreferences& preferences)
{
    uint8_t bytes[4] = {};
    preferences.getSubtitleDefaultNormalColorInfo(bytes);
    fillColorInfo(info, DVDColorInfoFromBytes(bytes));
}

void fillMenuHighlightInfo(DVDHighlightInfo& info, const VEZIUserPreferences& preferences)
{
    fillHighlight(info, preferences, false);
}

void fillMarkerHighlightInfo(DVDHighlightInfo& info, const VEZIUserPreferences& preferences)
{
    fillHighlight(info, preferences, true);
}
} // namespace DVDColorDefaults

void DVDRegisterColorArchiveClasses()
{
    DVDRegisterDataObjectArchiveClass<DVDColorPalette>(QStringLiteral("DVDColorPalette"));
    DVDRegisterDataObjectArchiveClass<DVDColorInfo>(QStringLiteral("DVDColorInfo"));
    DVDRegisterDataObjectArchiveClass<DVDColorSet>(QStringLiteral("DVDColorSet"));
    DVDRegisterDataObjectArchiveClass<DVDHighlightInfo>(QStringLiteral("DVDHighlightInfo"));
}
