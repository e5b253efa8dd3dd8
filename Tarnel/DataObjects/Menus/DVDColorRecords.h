// The subpicture colours of menus, buttons, tracks and subtitles: the sixteen-colour palette, the
// colour-and-contrast choice of the four pixel kinds (background, pattern, emphasis 1 and 2) and the
// three highlight colour sets of a menu's or a marker's buttons.
//
// Two layers: plain records (DVDPalette, BColorInfo, BColorSet) that travel between the editors and
// the compilers, and the data objects that keep the values as properties (DVDColorPalette,
// DVDColorInfo, DVDColorSet, DVDHighlightInfo), so that every change is a message that undo and the
// notifications see. The objects start at 0; their owner fills them from the user's defaults
// (fillWith... below).
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Menus/DVDButtonParent.h"
#include "DataObjects/Tarnelobject.h"

#include <array>
#include <cstdint>

// ---- Records ----

// Sixteen colours 0x00RRGGBB. The compilers turn each into studio-range Y, Cr, Cb.
using DVDPalette = std::array<uint32_t, 16>;

struct DVDYCrCb {
    uint8_t y = 0, cr = 0, cb = 0;
    bool operator==(const DVDYCrCb&) const = default;
};
// Y = 0.257R + 0.504G + 0.098B + 16, Cr = 0.439R - 0.368G - 0.071B + 128,
// Cb = -0.148R - 0.291G + 0.439B + 128, each rounded to the nearest step and kept in 0-255.
DVDYCrCb DVDPaletteEntryToYCrCb(uint32_t rgb);

// Eight 4-bit fields in one word (least significant first): emphasis 1 colour, pattern colour,
// background colour, emphasis 2 colour, then the four contrasts in the same order. Colours are
// palette indexes, contrasts 0 (transparent) to 15 (opaque). In memory order the word's bytes 0 and 1
// are the subpicture's colour command and bytes 2 and 3 its contrast command.
using BColorInfo = uint32_t;

enum class DVDColorInfoField : uint32_t {
    Emphasis1Color = 0,
    PatternColor = 4,
    BackgroundColor = 8,
    Emphasis2Color = 12,
    Emphasis1Contrast = 16,
    PatternContrast = 20,
    BackgroundContrast = 24,
    Emphasis2Contrast = 28,
};
inline uint32_t DVDColorInfoGet(BColorInfo word, DVDColorInfoField field)
{
    return (word >> uint32_t(field)) & 0xFu;
}
inline BColorInfo DVDColorInfoSet(BColorInfo word, DVDColorInfoField field, uint32_t value)
{
    const uint32_t shift = uint32_t(field);
    return (word & ~(0xFu << shift)) | ((value & 0xFu) << shift);
}
// The two bytes of the subpicture's colour command (SET_COLOR) and of its contrast command
// (SET_CONTR), as they are written to the stream.
inline std::array<uint8_t, 2> DVDColorCommandBytes(BColorInfo word)
{
    return {uint8_t(word), uint8_t(word >> 8)};
}
inline std::array<uint8_t, 2> DVDContrastCommandBytes(BColorInfo word)
{
    return {uint8_t(word >> 16), uint8_t(word >> 24)};
}
// The preferences keep a colour info as four bytes in memory order.
inline BColorInfo DVDColorInfoFromBytes(const uint8_t bytes[4])
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The selected state's colour info, then the activated state's.
struct BColorSet {
    BColorInfo selection = 0;
    BColorInfo action = 0;
};

// Colour-set type: 2 × set number + (0 selection, 1 action), set numbers 0-2. Any other value is
// read as type 1.
struct DVDColorSetType {
    static uint32_t setNumber(int32_t type) { return type >= 0 && type <= 5 ? uint32_t(type) / 2 : 0; }
    static bool isAction(int32_t type) { return type >= 0 && type <= 5 ? (type & 1) != 0 : true; }
};

// Colour-info part of the single-field operations: 0 pattern, 1 emphasis 1, 2 emphasis 2, 3 background.
enum DVDColorInfoPart : int32_t { kPartPattern = 0, kPartEmphasis1 = 1, kPartEmphasis2 = 2, kPartBackground = 3 };

// ---- Data objects ----

// "Color0" … "Color15".
class DVDColorPalette : public Tarnelobject {
public:
    static constexpr int32_t kColor0Nr = 213;
    static std::shared_ptr<DVDColorPalette> createColorPalette(DVDProject* project, const QString& name,
                                                               Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDColorPaletteInfo_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDColorPalette"); }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // The index is clamped to 15; 0 when the property is missing.
    uint32_t getColorAtIndex(uint32_t index) const;
    // A change message from the palette to itself (undoable); nothing when the property is missing.
    void setColorAtIndex(uint32_t index, uint32_t color);

    // Interface layer: by persistent name "Color<index>" through the project; not clamped, so an
    // index of 16 or more names no property (read 0, nothing changed).
    uint32_t getColorWithIndex(uint8_t index) const;
    void setColorWithIndex(uint8_t index, uint32_t color);
    // A null record is a failed assertion and reads or writes nothing.
    DVDPalette* get(DVDPalette* palette) const;
    void set(const DVDPalette* palette);

private:
    uint32_t m_Color0ID = kNotFound;
};

// The eight fields of one BColorInfo as properties ("Emphasis1Color" … "PatternContrast", 0-15).
class DVDColorInfo : public Tarnelobject {
public:
    static std::shared_ptr<DVDColorInfo> createColorInfo(DVDProject* project, const QString& name,
                                                         Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDColorInfo_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDColorInfo"); }
    bool changesByValueAlone() const override { return true; }

    // Interface layer: one property read per field; an unregistered object reads 0 after an assertion.
    BColorInfo* get(BColorInfo* info) const;
    BColorInfo get() const;
    // One undoable change per field.
    void set(const BColorInfo* info);
    void set(BColorInfo info) { set(&info); }

    // The persistent names of the colour and contrast fields of a part; empty for a part outside 0-3.
    static QString colorNameOfPart(int32_t part);
    static QString contrastNameOfPart(int32_t part);
};

// "SelectionColorInfo" and "ActionColorInfo".
class DVDColorSet : public Tarnelobject {
public:
    static std::shared_ptr<DVDColorSet> createColorSet(DVDProject* project, const QString& name, Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDColorSet_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDColorSet"); }

    DVDColorInfo* getSelectionInfo() const;
    DVDColorInfo* getActionInfo() const;
};

// Three colour sets "ColorSet0" … "ColorSet2"; a forwarder of the button-parent question.
class DVDHighlightInfo : public Tarnelobject, public DVDButtonParentForwarder {
public:
    static std::shared_ptr<DVDHighlightInfo> createHighlightInfo(DVDProject* project, const QString& name,
                                                                 Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDHighlightInfo_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDHighlightInfo"); }

    // None for a number above 2 (or when the sets are missing).
    DVDColorSet* getColorSet(uint32_t number) const;
    const Tarnelobject* forwardingObject() const override { return this; }

    // ---- Interface layer (by ids and persistent names through the project) ----
    // The colour info of a colour-set type (any other value: set 0's action info).
    DVDColorInfo* getColorInfoWithColorSet(int32_t type) const;
    // Low 8 bits of the part's colour or contrast; 0 for a part outside 0-3.
    uint8_t getHighlightColorIndexWithColorSet(int32_t type, int32_t part) const;
    void setHighlightColorIndexWithColorSet(int32_t type, int32_t part, uint8_t colorIndex);
    uint8_t getHighlightContrastIndexWithColorSet(int32_t type, int32_t part) const;
    void setHighlightContrastIndexWithColorSet(int32_t type, int32_t part, uint8_t contrast);
    // A null record is a failed assertion and reads or writes nothing.
    BColorInfo* getHighlightColorInfoWithColorSet(int32_t type, BColorInfo* info) const;
    void setHighlightColorInfoWithColorSet(int32_t type, const BColorInfo* info);
    // Set number 0-2 fills both words; any other number leaves the record as it is.
    BColorSet* getHighlightColorSetWithColorSetNum(int32_t number, BColorSet* set) const;

private:
    // One field of the type's colour info by persistent name (empty name: 0, nothing written).
    uint8_t readPart(int32_t type, const QString& name) const;
    void writePart(int32_t type, const QString& name, uint8_t value);
};

// Filling new objects from the user's defaults (factory colours where the user has stored none).
// Outside undo: the owner calls them while it is being made.
class VEZIUserPreferences;
namespace DVDColorDefaults {
void fillMenuPalette(DVDColorPalette& palette, const VEZIUserPreferences& preferences);
void fillTrackPalette(DVDColorPalette& palette, const VEZIUserPreferences& preferences);
void fillMenuNormalColorInfo(DVDColorInfo& info, const VEZIUserPreferences& preferences);
void fillSubtitleNormalColorInfo(DVDColorInfo& info, const VEZIUserPreferences& preferences);
// Types 0-5 in order.
void fillMenuHighlightInfo(DVDHighlightInfo& info, const VEZIUserPreferences& preferences);
void fillMarkerHighlightInfo(DVDHighlightInfo& info, const VEZIUserPreferences& preferences);
} // namespace DVDColorDefaults

// Registers the colour classes with the model's archives (undo, clipboard).
void DVDRegisterColorArchiveClasses();
