// The cells of a layered menu. A player cannot switch the layers of a picture, so every distinct
// combination of layers the menu can show (all buttons normal, one button selected, one button
// activated) becomes a still cell of its own. The mapper works out which cells are needed, which
// cell shows each button selected and activated, and renders the cells' pictures from the menu's
// layered background picture.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

class DVDBitset;
class DVDCompileProject;
namespace Platform {
class Image;
}

class CLayeredMenuMapper {
public:
    static constexpr uint32_t kMaxButtons = 36;
    static constexpr uint32_t kMaxCells = 2 * kMaxButtons;
    // 0.4 seconds in DVD time: 12 NTSC frames or 10 PAL frames.
    static constexpr uint64_t kNTSCCellLength = 10810800;
    static constexpr uint64_t kPALCellLength = 10800000;

    // Reads the menu's buttons and assigns the cells.
    CLayeredMenuMapper(DVDCompileProject* dataObjects, DVDOID menuID);
    ~CLayeredMenuMapper();
    CLayeredMenuMapper(const CLayeredMenuMapper&) = delete;
    CLayeredMenuMapper& operator=(const CLayeredMenuMapper&) = delete;

    // Clears the tables and rereads the number of buttons.
    void Init();
    // Assigns each button its selection and action cell.
    uint32_t GenerateMetaData();
    // Renders every cell's picture for the language unit; without force nothing is done when the
    // pictures are already those of that language. A picture that cannot be rendered stays none.
    uint32_t GenerateImageData(unsigned char languageIndex, unsigned char force);
    void ReleaseImageData();

    std::shared_ptr<Platform::Image> GenerateNormalImage(unsigned char languageIndex);
    std::shared_ptr<Platform::Image> GenerateSelectionImage(unsigned char button, unsigned char languageIndex);
    std::shared_ptr<Platform::Image> GenerateActionImage(unsigned char button, unsigned char languageIndex);
    // The menu's background picture showing exactly these layers; none without a picture or when
    // the picture cannot be read.
    std::shared_ptr<Platform::Image> GetLayeredImage(const DVDBitset* layers, unsigned char languageIndex);

    // The layers of a button's normal, selected and activated state (an empty set when it has none).
    std::shared_ptr<DVDBitset> GetNormalStateLayerInfo(unsigned char button) const;
    std::shared_ptr<DVDBitset> GetSelectionStateLayerInfo(unsigned char button) const;
    std::shared_ptr<DVDBitset> GetActionStateLayerInfo(unsigned char button) const;

    // A cell that is an action cell and not the selection cell of the first button it serves: it
    // shows an activated button for a moment before the button's action runs.
    bool IsPureActionStateCell(unsigned char cell) const;
    uint64_t GetCellLength() const;
    // The first button whose action (selection) cell the cell is, or -1.
    int32_t GetActionButtonNumByCell(unsigned char cell) const;
    int32_t GetSelectionButtonNumByCell(unsigned char cell) const;
    // Cell 0 shows every button normal: needed for a menu without buttons or when some button looks
    // the same selected as normal.
    bool NeedsNormalCell() const;

    uint8_t GetNumButtons() const { return mNumButtons; }
    uint8_t GetNumCells() const { return mNumCells; }
    uint8_t GetActionCell(unsigned char button) const { return button < kMaxButtons ? mButtonCells[button].first : 0; }
    uint8_t GetSelectionCell(unsigned char button) const
    {
        return button < kMaxButtons ? mButtonCells[button].second : 0;
    }
    // The rendered picture of a cell; none before GenerateImageData or when it could not be rendered.
    std::shared_ptr<Platform::Image> GetCellImage(unsigned char cell) const
    {
        return cell < kMaxCells ? mImages[cell] : nullptr;
    }
    bool IsSelectionDifferentFromNormal(unsigned char button) const;

private:
    // The background layers plus every button's normal layers, except that button `shown` adds the
    // given layers instead.
    std::shared_ptr<DVDBitset> CombinedLayers(int32_t shown, const DVDBitset* shownLayers) const;
    DVDOID ButtonID(unsigned char button) const;

    DVDCompileProject* mDataObjects = nullptr;
    DVDOID mMenuID = 0;
    uint8_t mNumButtons = 0;
    uint8_t mNumCells = 0;
    bool mNeedsNormalCell = false;
    bool mImagesValid = false;
    uint8_t mImageLanguage = 0;
    std::array<std::shared_ptr<Platform::Image>, kMaxCells> mImages;
    // For each button: its action cell, its selection cell.
    std::array<std::pair<uint8_t, uint8_t>, kMaxButtons> mButtonCells{};
};
