// Shows a menu's subpicture as a player would: the author's overlay picture reduced to the four colour
// keys (pattern, emphasis 1, emphasis 2, background) by the menu's overlay encoding, the buttons'
// highlight rectangles marked, and every pixel tinted with the colour and contrast of its key in its
// state (normal, or selected or activated in one of three button groups). For export the keys are
// tinted with four fixed colours instead, which the compilers read back.
//
// While composing, every pixel is a key word: the low byte (byte 0 in memory) is the index byte, the
// top byte the key. A plain key word has index 127; a highlight adds 4 (selected) or 8 (activated)
// plus 8 × group, so that index byte + key − 127 picks one of the 28 tint entries: entry key for the
// normal colours, 4 × set + 4 + key for colour set 0 to 5 (2g selected, 2g + 1 activated for group g).
// Tinted pixels are premultiplied host-order ARGB words. The buttons' highlight pictures and texts
// reach the overlay as keys written into these words (compositeTaggedImage), not by blending.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"
#include "DataObjects/Menus/DVDColorRecords.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class DVDProject;
class QAVRendererImpl;

class VEZISubpictureOverlayManager {
public:
    static constexpr int kTintEntries = 28;
    using TintTable = std::array<uint32_t, kTintEntries>;
    enum ColorMapping : int32_t { kGreyLevels = 0, kChroma = 1 };
    static constexpr uint32_t kPlainIndex = 127;

    VEZISubpictureOverlayManager(uint64_t contentOID, DVDProject* project);
    ~VEZISubpictureOverlayManager();
    VEZISubpictureOverlayManager(const VEZISubpictureOverlayManager&) = delete;
    VEZISubpictureOverlayManager& operator=(const VEZISubpictureOverlayManager&) = delete;

    // The target is the caller's memory (rows of colorBytesPerRow bytes), which the caller shows and
    // keeps alive; the handler draws the buttons (not owned).
    void configureWithOutputContext(uint32_t* buffer, uint32_t width, uint32_t height, uint32_t colorBytesPerRow,
                                    QAVRendererImpl* buttonHandler);

    // The tint table from the palette, the normal colour information and the highlight information
    // objects of the project.
    void setColorTables(DVDProject* project, uint64_t paletteOID, uint64_t normalOID, uint64_t highlightOID);
    // The same from the records themselves: colour sets 0 to 5 in order.
    void setColorTables(const DVDPalette& palette, BColorInfo normal, const std::array<BColorInfo, 6>& highlight);
    void setColorMapping(int32_t mapping) { m_ColorMapping = mapping; }
    int32_t colorMapping() const { return m_ColorMapping; }

    // A null picture clears the overlay to background.
    void setUserImage(const QImage& picture, int32_t colorMapping, bool maintainAspectRatio, bool wide);
    // Unscaled, its top-left corner offset from the overlay's top-left corner.
    void setUserImage(const QImage& picture, int32_t colorMapping, const VEZIPoint& offset);

    void renderOverlay();
    void renderOverlayForExport(int32_t encoding);
    // Marks a button's highlight rectangle (bottom-up coordinates); clipped to the overlay.
    void compositeRect(const QAVRect& rect, uint32_t group, bool activated);
    // Writes a button's tagged highlight picture (its opaque pixels coloured red 255, green 0 and the
    // blue of a colour code: 6, 4, 2 or 8 for codes 0 to 3) into the key words under it, scaled to
    // the rectangle (top-down coordinates): each such pixel takes the key its code names (0 emphasis 2,
    // 1 emphasis 1, 2 pattern, 3 background) and keeps its index byte, so a highlight stamp still
    // picks the key's colour of its set. Transparent and untagged pixels leave the overlay alone.
    void compositeTaggedImage(const QImage& tagged, const QRectF& rect);
    // The key of a highlight colour code; none for a code outside 0 to 3.
    static std::optional<uint32_t> keyForColorCode(int32_t colorCode);

    // The target as a picture, for a caller that draws into it and then calls convertSourceImage().
    QImage* getUserImageCacheContext() { return &mTargetImage; }
    // Turns the target's picture into key words in the source by the colour mapping.
    void convertSourceImage();

    const TintTable& tintTable() const { return m_ColorIndex; }
    const uint32_t* sourcePixels() const { return mSourceImageMemory.data(); }

    // A colour 0x??RRGGBB at an alpha, premultiplied, as a host ARGB word (0 when the alpha is 0).
    static uint32_t premultiplyColorRef(uint32_t rgb, uint32_t alpha);
    static TintTable exportTable(int32_t encoding);
    static uint32_t keyWord(uint32_t key, uint32_t index = kPlainIndex) { return key << 24 | (index & 0xFF); }

    void _clearSourceImage();
    void _cacheSourceImage(const QImage& picture, bool maintainAspectRatio, bool wide, const VEZIPoint& offset);
    void _tintImage(const TintTable& table);

private:
    TintTable m_ColorIndex{};
    uint32_t m_composedWidth = 0;
    uint32_t m_colorBytesPerRow = 0;
    uint32_t m_renderingWidth = 0;
    uint32_t m_renderingHeight = 0;
    std::vector<uint32_t> mSourceImageMemory;
    QImage mTargetImage;
    uint32_t* mTargetImageMemory = nullptr;
    int32_t m_ColorMapping = kGreyLevels;
    QAVRendererImpl* m_ButtonHandler = nullptr;
    uint64_t mContentOID;
    DVDProject* mProject;
};
