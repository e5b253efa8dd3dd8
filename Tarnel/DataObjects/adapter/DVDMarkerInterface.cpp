#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDObjectIDs.h"

#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrack.h"

// The marker's own operations do the work; these only resolve ids and answer ids.

namespace {
const char* const kDVDMarkerInterfaceSource = "DVDMarkerInterface";

// Markers, stories and tracks keep a still after playback.
bool hasStillAfterPlayback(const Tarnelobject* object)
{
    return dynamic_cast<const DVDMarker*>(object) || dynamic_cast<const DVDStory*>(object) ||
           dynamic_cast<const DVDTrack*>(object);
}
} // namespace

#define MARKER_OR(id, fallback)                                                                                        \
    DVDMarker* mk = markerObj(id);                                                                                     \
    if (!mk)                                                                                                           \
        return fallback;

// The object of a still-and-wait operation: any object, reported when it keeps no still.
#define WAITER_OR(id, function, fallback)                                                                              \
    Tarnelobject* w = getDataObject(id);                                                                               \
    if (!w)                                                                                                            \
        return fallback;                                                                                               \
    if (!hasStillAfterPlayback(w))                                                                                     \
        DVDModelAssertText(function ": the object keeps no still after playback", kDVDMarkerInterfaceSource);

DVDMarker* DVDMarkerInterface::markerObj(DVDOID marker) const
{
    return objectOfClass<DVDMarker>(marker, "markerObj");
}

QString DVDMarkerInterface::getMarkerName(DVDOID marker) const
{
    MARKER_OR(marker, QString());
    return mk->getNameForInterface();
}

void DVDMarkerInterface::setMarkerName(DVDOID marker, const QString& name)
{
    MARKER_OR(marker, );
    mk->setNameForInterface(name);
}

uint64_t DVDMarkerInterface::getMarkerPos(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return mk->getPos();
}

void DVDMarkerInterface::setMarkerPos(DVDOID marker, uint64_t pos)
{
    MARKER_OR(marker, );
    mk->setPos(pos);
}

bool DVDMarkerInterface::getMarkerAccessibility(DVDOID marker) const
{
    MARKER_OR(marker, false);
    return mk->getAccessibility() != 0;
}

void DVDMarkerInterface::setMarkerAccessibility(DVDOID, bool) {}

bool DVDMarkerInterface::isMarkerVobuStill(DVDOID marker) const
{
    MARKER_OR(marker, false);
    return mk->isVobuStill();
}

void DVDMarkerInterface::setMarkerVobuStill(DVDOID marker, bool flag)
{
    MARKER_OR(marker, );
    mk->setVobuStillWithFlag(flag);
}

// ---- Still and wait ----

uint8_t DVDMarkerInterface::getMarkerStillTime(DVDOID oid) const
{
    WAITER_OR(oid, "getMarkerStillTime", 0);
    return DVDStillAfterPlayback::stillTime(*w);
}

void DVDMarkerInterface::setMarkerStillTime(DVDOID oid, uint8_t stillTime)
{
    WAITER_OR(oid, "setMarkerStillTime", );
    DVDStillAfterPlayback::setStillTime(*w, stillTime);
}

bool DVDMarkerInterface::isMarkerWaitAfterPlayback(DVDOID oid) const
{
    WAITER_OR(oid, "isMarkerWaitAfterPlayback", false);
    return DVDStillAfterPlayback::isWait(*w);
}

void DVDMarkerInterface::setMarkerWaitAfterPlayback(DVDOID oid, bool wait)
{
    WAITER_OR(oid, "setMarkerWaitAfterPlayback", );
    DVDStillAfterPlayback::setWait(*w, wait);
}

bool DVDMarkerInterface::isMarkerWaitAfterPlaybackInfinite(DVDOID oid) const
{
    WAITER_OR(oid, "isMarkerWaitAfterPlaybackInfinite", false);
    return DVDStillAfterPlayback::isInfinite(*w);
}

void DVDMarkerInterface::setMarkerWaitAfterPlaybackInfinite(DVDOID oid, bool waitInfinite)
{
    WAITER_OR(oid, "setMarkerWaitAfterPlaybackInfinite", );
    DVDStillAfterPlayback::setInfinite(*w, waitInfinite);
}

// ---- Targets ----

DVDOID DVDMarkerInterface::getMarkerDefaultButton(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return idOf(mk->getDefaultButton());
}

void DVDMarkerInterface::setMarkerDefaultButton(DVDOID marker, DVDOID def)
{
    MARKER_OR(marker, );
    mk->setDefaultButton(getDataObject(def));
}

DVDOID DVDMarkerInterface::getMarkerEndTarget(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return mk->getEndTargetAsInteger();
}

void DVDMarkerInterface::setMarkerEndTarget(DVDOID marker, DVDOID target)
{
    MARKER_OR(marker, );
    mk->setEndTargetAsInteger(target);
}

DVDOID DVDMarkerInterface::getMarkerMenuKeyTarget(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return mk->getMenuKeyTargetAsInteger();
}

void DVDMarkerInterface::setMarkerMenuKeyTarget(DVDOID marker, DVDOID target)
{
    MARKER_OR(marker, );
    mk->setMenuKeyTargetAsInteger(target);
}

// ---- Kind ----

std::shared_ptr<DVDBitset> DVDMarkerInterface::getMarkerType(DVDOID marker) const
{
    MARKER_OR(marker, nullptr);
    return mk->getType();
}

void DVDMarkerInterface::setMarkerType(DVDOID marker, const std::shared_ptr<DVDBitset>& type)
{
    MARKER_OR(marker, );
    mk->setType(type);
}

bool DVDMarkerInterface::isMarkerChapter(DVDOID marker) const
{
    MARKER_OR(marker, false);
    return mk->isChapter();
}

bool DVDMarkerInterface::isMarkerCell(DVDOID marker) const
{
    MARKER_OR(marker, false);
    return mk->isCell();
}

bool DVDMarkerInterface::isMarkerButtonHighlight(DVDOID marker) const
{
    MARKER_OR(marker, false);
    return mk->isButtonHighlight();
}

bool DVDMarkerInterface::isMarkerLayerBreak(DVDOID marker) const
{
    MARKER_OR(marker, false);
    return mk->isLayerBreak();
}

bool DVDMarkerInterface::setMarkerChapter(DVDOID marker, bool value)
{
    MARKER_OR(marker, false);
    // The model answers the bit, which cannot tell a refused clearing from a done one.
    mk->setChapterWithValue(value);
    return mk->isChapter() == value;
}

bool DVDMarkerInterface::setMarkerCell(DVDOID marker, bool value)
{
    MARKER_OR(marker, false);
    return mk->setCellWithValue(value) == value;
}

bool DVDMarkerInterface::setMarkerButtonHighlight(DVDOID marker, bool value)
{
    MARKER_OR(marker, false);
    return mk->setButtonHighlightWithValue(value);
}

bool DVDMarkerInterface::toggleMarkerChapter(DVDOID marker)
{
    MARKER_OR(marker, false);
    return setMarkerChapter(marker, !mk->isChapter());
}

bool DVDMarkerInterface::toggleMarkerCell(DVDOID marker)
{
    MARKER_OR(marker, false);
    return setMarkerCell(marker, !mk->isCell());
}

bool DVDMarkerInterface::toggleMarkerButtonHighlight(DVDOID marker)
{
    MARKER_OR(marker, false);
    return mk->toggleButtonHighlight();
}

// ---- Web link, protection, user operations ----

QString DVDMarkerInterface::getMarkerAccessName(DVDOID marker) const
{
    MARKER_OR(marker, QString());
    return mk->getAccessName();
}

void DVDMarkerInterface::setMarkerAccessName(DVDOID marker, const QString& name)
{
    MARKER_OR(marker, );
    mk->setAccessName(name);
}

QString DVDMarkerInterface::getMarkerAccessURL(DVDOID marker) const
{
    MARKER_OR(marker, QString());
    return mk->getAccessURL();
}

void DVDMarkerInterface::setMarkerAccessURL(DVDOID marker, const QString& name)
{
    MARKER_OR(marker, );
    mk->setAccessURLWithName(name);
}

bool DVDMarkerInterface::getMarkerAccessEnabled(DVDOID marker) const
{
    MARKER_OR(marker, false);
    return mk->getAccessEnabled();
}

void DVDMarkerInterface::setMarkerAccessEnabled(DVDOID marker, bool value)
{
    MARKER_OR(marker, );
    mk->setAccessEnabledWithValue(value);
}

int32_t DVDMarkerInterface::getMarkerMacrovisionLevel(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return int32_t(mk->getMacrovisionLevel());
}

void DVDMarkerInterface::setMarkerMacrovisionLevel(DVDOID marker, int32_t level)
{
    MARKER_OR(marker, );
    mk->setMacrovisionLevel(uint64_t(uint32_t(level)));
}

int32_t DVDMarkerInterface::getActualMarkerMacrovisionLevel(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return int32_t(mk->getActualMacrovisionLevel());
}

bool DVDMarkerInterface::isMarkerUserOperationsSameAsTrack(DVDOID marker) const
{
    MARKER_OR(marker, false);
    return mk->isUserOperationsSameAsTrack();
}

void DVDMarkerInterface::setMarkerUserOperationsSameAsTrack(DVDOID marker, bool set)
{
    MARKER_OR(marker, );
    mk->setUserOperationsSameAsTrack(set);
}

std::shared_ptr<DVDBitset> DVDMarkerInterface::getMarkerUOPs(DVDOID marker) const
{
    MARKER_OR(marker, nullptr);
    return mk->getUOPs();
}

void DVDMarkerInterface::setMarkerUOPs(DVDOID marker, const std::shared_ptr<DVDBitset>& uops)
{
    MARKER_OR(marker, );
    mk->setUOPs(uops);
}

// ---- Buttons ----

int8_t DVDMarkerInterface::getMarkerNumPadEnabledButtons(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return int8_t(mk->getNumPadEnabledButtons());
}

void DVDMarkerInterface::setMarkerNumPadEnabledButtons(DVDOID marker, int8_t numButtons)
{
    MARKER_OR(marker, );
    mk->setNumPadEnabledButtonsWithNumButtons(numButtons);
}

uint8_t DVDMarkerInterface::getMarkerButtonOffset(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return mk->getButtonOffset();
}

void DVDMarkerInterface::setMarkerButtonOffset(DVDOID marker, uint8_t buttonOffset)
{
    MARKER_OR(marker, );
    mk->setButtonOffset(buttonOffset);
}

DVDOID DVDMarkerInterface::newMarkerButton(DVDOID marker, int32_t index)
{
    MARKER_OR(marker, 0);
    return idOf(mk->newButtonWithIndex(index));
}

DVDOID DVDMarkerInterface::createMarkerButton(DVDOID marker)
{
    MARKER_OR(marker, 0);
    return idOf(mk->createButton());
}

void DVDMarkerInterface::addCreatedMarkerButton(DVDOID marker, DVDOID button, int32_t index)
{
    MARKER_OR(marker, );
    mk->addCreatedButton(getDataObject(button), index);
}

bool DVDMarkerInterface::deleteMarkerButton(DVDOID marker, DVDOID buttonID)
{
    MARKER_OR(marker, false);
    return mk->deleteButtonWithButton(getDataObject(buttonID));
}

uint32_t DVDMarkerInterface::getNumMarkerButtons(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return mk->getNumButtons();
}

DVDOID DVDMarkerInterface::getMarkerButtonID(DVDOID marker, uint32_t button) const
{
    MARKER_OR(marker, 0);
    return idOf(mk->getButton(button));
}

int32_t DVDMarkerInterface::getMarkerButtonIndex(DVDOID marker, DVDOID button) const
{
    MARKER_OR(marker, 0);
    return mk->getButtonIndex(getDataObject(button));
}

DVDOID DVDMarkerInterface::getMarkerButtonFolderID(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return idOf(mk->getButtonFolder());
}

DVDOID DVDMarkerInterface::getMarkerHighlightInfoID(DVDOID marker) const
{
    MARKER_OR(marker, 0);
    return idOf(mk->getHighlightInfo());
}

std::vector<DVDOID> DVDMarkerInterface::getListOfSelectedMarkerButtons(DVDOID marker) const
{
    MARKER_OR(marker, {});
    return mk->getListOfSelectedButtons();
}

bool DVDMarkerInterface::getMarkerButtonHighlightInfo(DVDOID marker, uint32_t buttonIndex, bool getActionColor,
                                                      uint32_t* colorInfo, QRectF* rect) const
{
    MARKER_OR(marker, false);
    return mk->getButtonHighlightInfoWithButtonIndex(buttonIndex, getActionColor, colorInfo, rect);
}

void DVDMarkerInterface::autoAssignMarkerButtonNavigation(DVDOID marker, int32_t horzPattern, int32_t vertPattern)
{
    MARKER_OR(marker, );
    mk->autoAssignButtonNavigationWithHorzPattern(uint32_t(horzPattern), uint32_t(vertPattern));
}

void DVDMarkerInterface::allignMarkerButtonLeft(DVDOID marker, DVDOID relativToButton)
{
    MARKER_OR(marker, );
    mk->allignButtonLeftWithRelativToButton(relativToButton);
}

void DVDMarkerInterface::allignMarkerButtonRight(DVDOID marker, DVDOID relativToButton)
{
    MARKER_OR(marker, );
    mk->allignButtonRightWithRelativToButton(relativToButton);
}

void DVDMarkerInterface::allignMarkerButtonTop(DVDOID marker, DVDOID relativToButton)
{
    MARKER_OR(marker, );
    mk->allignButtonTopWithRelativToButton(relativToButton);
}

void DVDMarkerInterface::allignMarkerButtonBottom(DVDOID marker, DVDOID relativToButton)
{
    MARKER_OR(marker, );
    mk->allignButtonBottomWithRelativToButton(relativToButton);
}

void DVDMarkerInterface::allignMarkerButtonVerticalCenter(DVDOID marker, DVDOID relativToButton)
{
    MARKER_OR(marker, );
    mk->allignButtonVerticalCenterWithRelativToButton(relativToButton);
}

void DVDMarkerInterface::allignMarkerButtonHorizontalCenter(DVDOID marker, DVDOID relativToButton)
{
    MARKER_OR(marker, );
    mk->allignButtonHorizontalCenterWithRelativToButton(relativToButton);
}

void DVDMarkerInterface::resizeMarkerButtonEqual(DVDOID marker, DVDOID relativToButton)
{
    MARKER_OR(marker, );
    mk->resizeButtonEqualWithRelativToButton(relativToButton);
}

void DVDMarkerInterface::spaceEquallyMarkerButtonHorizontal(DVDOID marker)
{
    MARKER_OR(marker, );
    mk->spaceEquallyButtonHorizontal();
}

void DVDMarkerInterface::spaceEquallyMarkerButtonVertical(DVDOID marker)
{
    MARKER_OR(marker, );
    mk->spaceEquallyButtonVertical();
}

// ---- Marker utility ----

bool DVDMarkerInterface::deleteMarkerButton(DVDOID buttonID)
{
    const DVDOID folder = getParentID(buttonID);
    const DVDOID marker = getParentID(folder);
    const int32_t index = getMarkerButtonIndex(marker, buttonID);
    if (!isValidOID(folder) || index < 0)
        return false;
    return sendDeleteChild(folder, uint32_t(index));
}
