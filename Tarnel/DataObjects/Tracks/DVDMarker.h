// A marker is a point in time of a track or slideshow. Its type bits say what the point is on the
// disc: a chapter (bit 0), a cell boundary (bit 1), the start of a stretch in which its own buttons
// are highlighted (bit 2) and the dual-layer break (bit 3). It carries the settings that hold from
// it onward (still, user operations, menu key, end jump, web link, copy protection) and owns a
// button folder with the highlight colours of its buttons.
//
// Markers live in their track's marker folder (DVDMarkerArray), sorted by time. The first marker of
// a track stays at 0 and stays a chapter; a track holds at most 99 chapters, and a chapter that a
// story entry names keeps its chapter bit. Refusals record one error and change nothing.
//
// Settings are read and written through the adapter layer (typed messages from the marker to
// itself), so every change is undoable and observed. Main thread only.
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Menus/DVDButtonParent.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tracks/DVDStillAfterPlayback.h"

#include <QRectF>
#include <optional>
#include <vector>

class DVDBitset;
class DVDButton;
class DVDHighlightInfo;
class DVDMarkerArray;

class DVDMarker : public Tarnelobject, public DVDHasStillAfterPlayback<DVDMarker>, public DVDMarkerButtonParent {
public:
    enum TypeBit : uint32_t { kChapterBit = 0, kCellBit = 1, kHighlightBit = 2, kLayerBreakBit = 3 };
    static constexpr uint32_t kChapterAndCell = (1u << kChapterBit) | (1u << kCellBit);

    static constexpr int32_t kTimePositionNr = 139;
    static constexpr int32_t kMarkerTypeNr = 58;
    // "Same as Track" of the copy-protection level.
    static constexpr uint64_t kSameAsTrack = 0xFFFFFF08;
    static constexpr uint64_t kSameAsDisc = 0xFFFFFF03;
    // Most chapters a track may hold.
    static constexpr uint32_t kMaxChapters = 99;

    static const QString kHighlightInfoName; // "MarkerHighlightInfo"
    static const QString kButtonFolderName;  // "MarkerButtonFolder"

    // With type chapter and cell.
    static std::shared_ptr<DVDMarker> createMarker(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                   uint64_t time);
    // name empty: the base name (which depends on the type).
    static std::shared_ptr<DVDMarker> createMarker(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                   uint64_t time, uint32_t typeBits);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, uint64_t time, uint32_t typeBits);
    // For archive readers only.
    DVDMarker() = default;

    int32_t getClassID() const override { return eDVDMarker_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDMarker"); }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    QString getBaseName() const override;
    // "Marker \"C\" of Track \"T\"".
    QString getRelRefName() const override;
    QString getShortRelRefName(uint32_t depth) const override;

    // ---- Queries ----
    uint64_t getTimePosition() const;
    uint64_t getPos() const { return getTimePosition(); }
    // The type bits as a word (bit 0 chapter ...); 0 without the property.
    uint32_t typeBits() const;
    // A copy of the type; none (logged) without the property.
    std::shared_ptr<DVDBitset> getType() const;
    bool isChapter() const { return typeBits() & (1u << kChapterBit); }
    bool isCell() const { return typeBits() & (1u << kCellBit); }
    bool isButtonHighlight() const { return typeBits() & (1u << kHighlightBit); }
    bool isMarkerChapter() const { return isChapter(); }
    bool isCellMarker() const { return isCell(); }
    bool isHighLightMarker() const { return isButtonHighlight(); }
    // Whether the disc names this marker as its dual-layer break.
    bool isLayerBreak() const;
    // The track or slideshow (the folder's parent); none outside a track.
    Tarnelobject* getParentTrack() const;
    DVDMarkerArray* getMarkerFolder() const;
    // Index in the folder; -1 when not in one.
    int32_t indexInFolder() const;
    uint32_t getTimePositionPropID() const { return m_TimePositionPropID; }

    // ---- Buttons (the folder holds the menus' buttons once they exist) ----
    Tarnelobject* getButtonFolder() const;
    DVDHighlightInfo* getHighlightInfo() const;
    // The owner of the buttons of its folder (a button-highlight marker).
    const Tarnelobject* buttonParentObject() const override { return this; }
    uint32_t getNumButtons() const;

    // ---- Button operations (DVDMarkerButtons.cpp); changes are messages to the button folder ----
    DVDButton* getButton(uint32_t index) const;
    int32_t getButtonIndex(const Tarnelobject* button) const;
    std::vector<DVDOID> getListOfSelectedButtons() const;
    DVDButton* getDefaultButton() const;
    bool setDefaultButton(const Tarnelobject* button);
    // 0 stored: all buttons; 1: none; otherwise the named button's position plus one.
    uint8_t getNumPadEnabledButtons() const;
    bool setNumPadEnabledButtonsWithNumButtons(int32_t count);
    uint8_t getButtonOffset() const;
    bool setButtonOffset(uint8_t offset);
    DVDButton* createButton();
    DVDButton* newButtonWithIndex(int32_t index);
    bool addCreatedButton(const Tarnelobject* button, int32_t index);
    bool deleteButtonWithButton(const Tarnelobject* button);
    bool autoAssignButtonNavigationWithHorzPattern(uint32_t horizontal, uint32_t vertical);
    bool allignButtonLeftWithRelativToButton(DVDOID reference) { return arrangeButtons(3100, reference); }
    bool allignButtonRightWithRelativToButton(DVDOID reference) { return arrangeButtons(3101, reference); }
    bool allignButtonVerticalCenterWithRelativToButton(DVDOID reference) { return arrangeButtons(3102, reference); }
    bool allignButtonTopWithRelativToButton(DVDOID reference) { return arrangeButtons(3103, reference); }
    bool allignButtonBottomWithRelativToButton(DVDOID reference) { return arrangeButtons(3104, reference); }
    bool allignButtonHorizontalCenterWithRelativToButton(DVDOID reference) { return arrangeButtons(3105, reference); }
    bool resizeButtonEqualWithRelativToButton(DVDOID reference) { return arrangeButtons(3108, reference); }
    bool spaceEquallyButtonHorizontal() { return arrangeButtons(3107, std::nullopt); }
    bool spaceEquallyButtonVertical() { return arrangeButtons(3106, std::nullopt); }
    // Highlight markers only: the colours of the button's set (normal or action; groups 1 and 2
    // use sets 2/3 and 4/5) and its rectangle, each when asked for.
    bool getButtonHighlightInfoWithButtonIndex(uint32_t index, bool actionColor, uint32_t* colorInfo,
                                               QRectF* rect) const;

    // ---- Settings (each one change message) ----
    bool isMarkerWaitAfterPlayback() const { return isWaitAfterPlayback(); }
    bool isMarkerWaitAfterPlaybackInfinite() const { return isWaitAfterPlaybackInfinite(); }
    bool isVobuStill() const;
    bool setVobuStillWithFlag(bool on);
    uint64_t getEndTargetAsInteger() const;
    bool setEndTargetAsInteger(uint64_t target);
    uint64_t getMenuKeyTargetAsInteger() const;
    bool setMenuKeyTargetAsInteger(uint64_t target);
    QString getAccessName() const;
    bool setAccessName(const QString& name);
    QString getAccessURL() const;
    bool setAccessURLWithName(const QString& url);
    bool getAccessEnabled() const;
    bool setAccessEnabledWithValue(bool on);
    bool isUserOperationsSameAsTrack() const;
    bool setUserOperationsSameAsTrack(bool on);
    std::shared_ptr<DVDBitset> getUOPs() const;
    bool setUOPs(const std::shared_ptr<DVDBitset>& uops);
    uint64_t getMacrovisionLevel() const;
    bool setMacrovisionLevel(uint64_t level);
    // The level that applies: 0 when the disc has protection off, else the marker's own, the
    // track's for "Same as Track", the disc's when the track says "Same as Disc".
    uint64_t getActualMacrovisionLevel() const;
    uint32_t getAccessibility() const { return 1; }

    // ---- Type changes (refusals record one error and answer false) ----
    // A type without the chapter bit leaves the first marker of a track alone. A type with the
    // highlight bit gives the marker the user's default highlight colours.
    void setType(const std::shared_ptr<DVDBitset>& type);
    // The resulting chapter bit; false on a refusal (100th chapter, chapter named by a story entry).
    bool setChapterWithValue(bool on);
    bool toggleChapter();
    bool setCellWithValue(bool on);
    bool toggleCell();
    bool setButtonHighlightWithValue(bool on);
    bool toggleButtonHighlight();
    // Moves the marker (a change message); the first marker of a track stays at 0.
    bool setPos(uint64_t time);

    bool changeProperty(DVDProperty* property, DVDMessage* message) override;

private:
    class MethodsFromInterfaceLayer adapter() const;
    bool arrangeButtons(uint32_t type, std::optional<DVDOID> reference);
    // The user's default highlight colours in all six colour sets (each a change message).
    void applyDefaultHighlightColors();
    bool setTypeBit(uint32_t bit, bool on);
    bool isAllowedToSwitchOffChapterFlag() const;
    void findIndexes();

    uint32_t m_ButtonFolderChildID = kNotFound;
    uint32_t m_HighlightInfoChildID = kNotFound;
    uint32_t m_TimePositionPropID = kNotFound;
    uint32_t m_MarkerTypePropID = kNotFound;
    // The type given to init, held while the base initialiser asks for the base name.
    uint32_t m_initType = kChapterAndCell;
    bool m_initTypeSet = false;
};
