// The HD graphic unit of a menu's or a marker's buttons: display times, three colour tables in
// Y/Cb/Cr with contrast, one 72-byte record per button (navigation command, neighbours, auto action),
// a run-length coded mask per button and the run-length coded 8-bit graphic, whose pixels carry a
// 2-bit level and the colour-set number of the button covering them. The overlay picture arrives as
// a platform image and is drawn once into a 32-bit ARGB buffer; masks and graphic use CRLEncoder's
// code, so CRLDecoder reads them back.
//
// Layout (multi-byte fields big-endian, n buttons): 0x0000, total size (32 bits), body offset 14
// (16 bits), mask area offset 14 + 3090 + 72n or 0 without buttons (16 bits), graphic offset
// (32 bits); the body (start and end time in 90 kHz, the end twice, button offset, count,
// selectable count, 0, forced select, forced activate, the normal, selected and activated colour
// tables of 64 16-byte entries each, the button records); the masks; the graphic data.
#pragma once

#include "DVDUtils/Compositing/ImageConverters.h"
#include "DVDUtils/RLEncoder/CSPUnit.h"
#include "DataObjects/Menus/DVDColorRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DVDMessageClient;
class QImage;
class DVDResolutionSpec;

namespace GRUnit {
constexpr uint32_t kNoError = 0;
constexpr uint32_t kOutOfMemory = 8;
// More buttons than the button-information table holds.
constexpr uint32_t kTooManyButtons = 0xC1030011u;
// No resolution to draw the overlay at, or a picture the coders refuse.
constexpr uint32_t kGraphicErr = 0xC1030012u;
constexpr uint32_t kMaxButtons = 24;
constexpr uint32_t kHeaderSize = 14;
constexpr uint32_t kBodyFixedSize = 3090;
constexpr uint32_t kButtonRecordSize = 72;
constexpr uint32_t kColorTableSize = 1024;
} // namespace GRUnit

// Four positions of contrast, Y, Cb, Cr.
struct HD_COLP_STRUCT {
    uint8_t bytes[16] = {};
};
static_assert(sizeof(HD_COLP_STRUCT) == 16);

struct HD_GRU_BTNI_STRUCT {
    uint8_t bytes[GRUnit::kButtonRecordSize] = {};
};
static_assert(sizeof(HD_GRU_BTNI_STRUCT) == 72);

// An 8-bit (or 32-bit) picture whose pixel buffer the object owns.
struct GRUPicture : RGBImageInfo {
    std::vector<uint8_t> buffer;
    void make(uint32_t w, uint32_t h, uint32_t bits);
};

class CGRUColorMapper {
public:
    explicit CGRUColorMapper(const RGBImageInfo* input) : mInputImageInfo(input) {}
    virtual ~CGRUColorMapper() = default;

    // 32-bit input. Mode 0: level 3 - (R + G + B) / 192 (white 0, black 3); other modes: 2 when blue is
    // below 128, plus 1 when red is.
    const RGBImageInfo* TransformTo2Bit(uint8_t mode);
    // 32-bit input. Mode 0: the grey (R + G + B) / 3; other modes 3-3-2 bits of R, G, B.
    const RGBImageInfo* TransformTo8Bit(uint8_t mode);
    // 8-bit level input: level + 4 × the colour-set number in transformMatrix.
    const RGBImageInfo* TransformToGRUGrapicData(const RGBImageInfo* transformMatrix);
    // 8-bit level input: 1 for every pixel of the rectangle (inclusive, cut to the picture) whose level
    // belongs to the button (all levels without a colour set); those pixels get the colour-set number
    // in transformMatrix.
    const RGBImageInfo* CreateButtonMask(RGBImageInfo* transformMatrix, const _RECT& rect, const BColorSet* set,
                                         uint8_t colorSetNumber);

private:
    bool CheckInput(uint32_t bits) const;
    const RGBImageInfo* MapPixels(const std::function<uint8_t(uint32_t, uint32_t, uint32_t)>& value);
    bool CheckMatrix(const RGBImageInfo* matrix) const;

    const RGBImageInfo* mInputImageInfo;
    GRUPicture mOutput;
};

// What a button's mask and record need of the project, for a caller that reads the project itself
// rather than through a message client.
struct GRUButtonFacts {
    _RECT rect{0, 0, -1, -1}; // inclusive pixels; empty (left > right) for an invisible button
    uint8_t colorSet = 0;     // 0, 1 or 2
    bool autoAction = false;
    int32_t neighbours[4] = {-1, -1, -1, -1}; // up, down, left, right: layout ids, -1 for none
};

class CGRUButton {
public:
    // Without a client every button needs its facts (SetFacts); a button without either is invisible.
    CGRUButton(DVDMessageClient* client, uint8_t index) : mClient(client), mIndex(index) {}
    CGRUButton(DVDMessageClient& client, uint8_t index) : mClient(&client), mIndex(index) {}
    virtual ~CGRUButton() = default;

    void Set(uint64_t buttonID, uint64_t navigationCommand)
    {
        mButtonID = buttonID;
        mCommand = navigationCommand;
    }
    // Facts that stand in for the client's answers about this button.
    void SetFacts(const GRUButtonFacts& facts)
    {
        mFacts = facts;
        mHasFacts = true;
    }
    uint64_t ButtonID() const { return mButtonID; }
    uint8_t Index() const { return mIndex; }
    const std::vector<uint8_t>& MaskData() const { return mMaskData; }

    // The colour set (0, 1 or 2) the button uses.
    uint8_t GetButtonSet() const;
    // Inclusive pixel rectangle; empty (left > right) for an invisible button.
    _RECT GetButtonRect() const;
    // Cuts the button's mask out of the level picture (marking its pixels in the colour-set picture),
    // codes it and fills its record.
    uint32_t ProcessData(HD_GRU_BTNI_STRUCT* record, const RGBImageInfo* levels, RGBImageInfo* colorSets);
    void SetupBTNI(HD_GRU_BTNI_STRUCT* record) const;

private:
    DVDMessageClient* mClient;
    uint64_t mButtonID = 0;
    uint64_t mCommand = 0;
    std::vector<uint8_t> mMaskData;
    uint8_t mIndex;
    GRUButtonFacts mFacts;
    bool mHasFacts = false;
};

class CGRUAssembler {
public:
    explicit CGRUAssembler(DVDMessageClient& client);
    // Without a client: every button is given its facts with SetButton.
    CGRUAssembler();
    virtual ~CGRUAssembler();
    CGRUAssembler(const CGRUAssembler&) = delete;
    CGRUAssembler& operator=(const CGRUAssembler&) = delete;

    // Replaces the buttons by count new ones; kTooManyButtons (and no buttons) past 24.
    uint32_t SetNumButtons(uint8_t count);
    void SetGRUResolution(std::shared_ptr<DVDResolutionSpec> resolution) { mResolution = std::move(resolution); }
    void SetGraphicImage(ImagePtr image) { mImage = std::move(image); }
    // The overlay as the project's ARGB picture.
    void SetGraphicImage(const QImage& image);
    // Null arguments leave their member unchanged.
    void SetSDColorInfo(const BColorInfo* colorInfo, const BColorSet* set0, const BColorSet* set1,
                        const BColorSet* set2, const DVDPalette* palette);
    // 27 MHz times.
    void SetTime(uint64_t start, uint64_t end);
    // False for an index without a button.
    bool SetButton(uint64_t buttonID, uint64_t navigationCommand, uint8_t index);
    bool SetButton(uint64_t buttonID, uint64_t navigationCommand, uint8_t index, const GRUButtonFacts& facts);
    void SetButtonOffset(uint8_t value) { mButtonOffset = value; }
    void SetNumSelectButtons(uint8_t value) { mNumSelectButtons = value; }
    void SetForceSelectButton(uint8_t value) { mForceSelect = value; }
    void SetForceActivateButton(uint8_t value) { mForceActivate = value; }

    // Builds the unit into `unit`; kGraphicErr without a resolution, kOutOfMemory, or a coder's error.
    uint32_t GenerateGRU(std::vector<uint8_t>& unit);

    // Steps of GenerateGRU.
    uint32_t AssembleGRU(const RGBImageInfo* graphic, std::vector<uint8_t>& unit);
    void MapPaletteColorSet(const BColorInfo* colorInfo, HD_COLP_STRUCT* entry) const;
    void SetupColorPalettes();
    static void SetPaletteEntry(HD_COLP_STRUCT* entry, uint32_t position, uint32_t color, uint8_t contrast);
    // Y, Cb, Cr of a 0x00RRGGBB colour, each truncated toward zero.
    static void RGBToYCbCr(uint32_t color, uint8_t& y, uint8_t& cb, uint8_t& cr);
    void ReleaseButtons() { mButtons.clear(); }
    void InitMembers();
    // Codes an 8-bit picture and decodes it into `decoded` (sized like the unit); the coded length, or
    // 0 when either step fails.
    uint32_t TestRLCodec(const RGBImageInfo* image, int bits, bool withLineEnds, bool remap, GRUPicture& decoded);

    uint32_t NumButtons() const { return uint32_t(mButtons.size()); }
    const CGRUButton* Button(uint32_t index) const { return index < mButtons.size() ? mButtons[index].get() : nullptr; }

private:
    DVDMessageClient* mClient;
    ImagePtr mImage;
    uint8_t mLevelMode = 0;
    BColorInfo mColorInfo = 0;
    BColorSet mColorSets[3] = {};
    DVDPalette mPalette = {};
    std::shared_ptr<DVDResolutionSpec> mResolution;
    std::vector<std::unique_ptr<CGRUButton>> mButtons;
    uint32_t mStartTime = 0;
    uint32_t mEndTime = 0;
    uint8_t mButtonOffset = 0;
    uint8_t mNumSelectButtons = 0;
    uint8_t mForceSelect = 0;
    uint8_t mForceActivate = 0;
    HD_COLP_STRUCT mNormal[64];
    HD_COLP_STRUCT mSelected[64];
    HD_COLP_STRUCT mActivated[64];
    std::vector<HD_GRU_BTNI_STRUCT> mButtonInfo;
};
