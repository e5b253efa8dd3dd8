// The buttons of a button-highlight marker as the editors and the simulator reach them. The folder
// does the work; the marker sends it messages through the project, so every change is undoable
// and observed, and answers the questions about its buttons and their highlight colours.
#include "DataObjects/Tracks/DVDMarker.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
const char* const kDVDMarkerButtonsSource = "DataObjects/DVDMarkerButtons";
const QString kDefaultButton = QStringLiteral("ArrayDefaultButton");
const QString kNumPad = QStringLiteral("NumPadEnabled");
const QString kOffset = QStringLiteral("ButtonOffset");
} // namespace

DVDButton* DVDMarker::getButton(uint32_t index) const
{
    const Tarnelobject* folder = getButtonFolder();
    Tarnelobject* child = folder && index < folder->getNumChildren() ? folder->getChildObj(index) : nullptr;
    auto* button = dynamic_cast<DVDButton*>(child);
    DVDModelAssert(!child || button, kDVDMarkerButtonsSource);
    return button;
}

int32_t DVDMarker::getButtonIndex(const Tarnelobject* button) const
{
    const Tarnelobject* folder = getButtonFolder();
    const uint32_t i = folder && button ? folder->findChild(button) : kNotFound;
    return i == kNotFound ? -1 : int32_t(i);
}

std::vector<DVDOID> DVDMarker::getListOfSelectedButtons() const
{
    const auto* folder = dynamic_cast<const DVDButtonArray*>(getButtonFolder());
    return folder ? folder->getListOfSelectedButtons() : std::vector<DVDOID>();
}

DVDButton* DVDMarker::getDefaultButton() const
{
    const Tarnelobject* folder = getButtonFolder();
    const DVDOID id = folder ? adapter().getSingleChoiceProperty(folder->getID(), kDefaultButton) : 0;
    return id ? dynamic_cast<DVDButton*>(adapter().getDataObject(id)) : nullptr;
}

bool DVDMarker::setDefaultButton(const Tarnelobject* button)
{
    const Tarnelobject* folder = getButtonFolder();
    return folder && adapter().setSingleChoiceProperty(folder->getID(), kDefaultButton, button ? button->getID() : 0);
}

uint8_t DVDMarker::getNumPadEnabledButtons() const
{
    const Tarnelobject* folder = getButtonFolder();
    if (!folder)
        return 0;
    const uint64_t value = adapter().getSingleChoiceProperty(folder->getID(), kNumPad);
    if (value == 0)
        return uint8_t(folder->getNumChildren());
    if (value == 1)
        return 0;
    const Tarnelobject* button = adapter().getDataObject(value);
    const int32_t index = getButtonIndex(button);
    return index < 0 ? 0 : uint8_t(index + 1);
}

bool DVDMarker::setNumPadEnabledButtonsWithNumButtons(int32_t count)
{
    const Tarnelobject* folder = getButtonFolder();
    return folder && adapter().setSingleChoiceProperty(folder->getID(), kNumPad, uint64_t(uint32_t(count)));
}

uint8_t DVDMarker::getButtonOffset() const
{
    const Tarnelobject* folder = getButtonFolder();
    return folder ? uint8_t(adapter().getUInt32Property(folder->getID(), kOffset)) : 0;
}

bool DVDMarker::setButtonOffset(uint8_t offset)
{
    const Tarnelobject* folder = getButtonFolder();
    return folder && adapter().setUInt32Property(folder->getID(), kOffset, offset);
}

DVDButton* DVDMarker::createButton()
{
    const Tarnelobject* folder = getButtonFolder();
    if (!folder)
        return nullptr;
    auto m = DVDMessage::createDVDMessage(DVDButtonArray::kNewButtonMessage, getID(), folder->getID());
    sendMessage(m.get());
    if (m->getCountValues() < 1 || m->getValueType(0) != eDATATYPE_UINT64)
        return nullptr;
    return dynamic_cast<DVDButton*>(adapter().getDataObject(m->getUInt64Value(0)));
}

DVDButton* DVDMarker::newButtonWithIndex(int32_t index)
{
    const Tarnelobject* folder = getButtonFolder();
    if (!folder)
        return nullptr;
    MethodsFromInterfaceLayer ui = adapter();
    const DVDOID id = ui.sendAddChild(folder->getID());
    Tarnelobject* child = id ? ui.getDataObject(id) : nullptr;
    auto* button = dynamic_cast<DVDButton*>(child);
    DVDModelAssert(!child || button, kDVDMarkerButtonsSource);
    const int32_t at = getButtonIndex(child);
    if (button && index >= 0 && uint32_t(index) < folder->getNumChildren() && at >= 0 && at != index)
        ui.sendMoveChild(folder->getID(), uint32_t(at), uint32_t(index));
    return button;
}

bool DVDMarker::addCreatedButton(const Tarnelobject* button, int32_t index)
{
    const Tarnelobject* folder = getButtonFolder();
    if (!folder || !button)
        return false;
    MethodsFromInterfaceLayer ui = adapter();
    ui.sendAddCreatedChild(button->getID(), folder->getID());
    const int32_t at = getButtonIndex(button);
    if (at >= 0 && index >= 0 && uint32_t(index) < folder->getNumChildren() && at != index)
        ui.sendMoveChild(folder->getID(), uint32_t(at), uint32_t(index));
    return at >= 0;
}

bool DVDMarker::deleteButtonWithButton(const Tarnelobject* button)
{
    const Tarnelobject* folder = getButtonFolder();
    const int32_t at = getButtonIndex(button);
    return folder && at >= 0 && adapter().sendDeleteChild(folder->getID(), uint32_t(at));
}

bool DVDMarker::autoAssignButtonNavigationWithHorzPattern(uint32_t horizontal, uint32_t vertical)
{
    const Tarnelobject* folder = getButtonFolder();
    if (!folder)
        return false;
    auto m = DVDMessage::createDVDMessage(DVDButtonArray::kAutoNavigationMessage, getID(), folder->getID());
    m->appendUInt32Value(horizontal);
    m->appendUInt32Value(vertical);
    return sendMessage(m.get());
}

bool DVDMarker::arrangeButtons(uint32_t type, std::optional<DVDOID> reference)
{
    const Tarnelobject* folder = getButtonFolder();
    if (!folder)
        return false;
    auto m = DVDMessage::createDVDMessage(int32_t(type), getID(), folder->getID());
    if (reference)
        m->appendUInt64Value(*reference);
    return sendMessage(m.get());
}

bool DVDMarker::getButtonHighlightInfoWithButtonIndex(uint32_t index, bool actionColor, uint32_t* colorInfo,
                                                      QRectF* rect) const
{
    const DVDButton* button = isHighLightMarker() && index < getNumButtons() ? getButton(index) : nullptr;
    const DVDHighlightInfo* info = getHighlightInfo();
    if (!button || !info)
        return false;
    // Group 1 uses colour sets 2 and 3, group 2 sets 4 and 5, every other button 0 and 1.
    const uint8_t group = button->getGroup();
    const int32_t set = (group == 1 ? 2 : group == 2 ? 4 : 0) + (actionColor ? 1 : 0);
    if (colorInfo) {
        BColorInfo colors = 0;
        info->getHighlightColorInfoWithColorSet(set, &colors);
        *colorInfo = colors;
    }
    if (rect)
        *rect = button->getRect();
    return true;
}
