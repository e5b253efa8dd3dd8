// The user interface's theme ("QAVInterfaceTheme"), registered with Glaze's theme store when
// Kestrane loads, over the PNG files of Kestrane's "Theme" resources (scripts/make-theme-images.py
// draws them). It holds what the bin, the outlines, the inspector and the track rows ask for:
//   image set 0x10140200 (outline and bin icons) indices 0-6, 8-17, 22, 24, 26-29, 31 and 33,
//   0x10111300 (outline-tab buttons) indices 0 and 1; nine-part elements 0x002A2300 (row background), 0x002B2300 and
//   0x002C2300 (clips, unselected and selected) with colour indexes 0-6, and the tab rod; pattern
//   0x102D2300; cursors 16 and 17 (resize) and the move cursor; the named colours below; the slide
//   thumbnails' transition badge 0x1F0A00 (small) and 0x1E0A00 (large), each also in the selected
//   state (kSelectedState); the slideshow audio well's glyphs 0x10200A00 (enabled) and 0x14200A00
//   (disabled), index 0 empty and 1 holding audio; the graph view's tiles (below);
//   the simulator's video bevel 0x1B0900 (nine-part) and its pointing-hand cursor 12, its remote control's
//   keys 0x110900 indexes 1-9, panel 0x040900, navigation wheel 0x070900 and stream labels 0x080900
//   (below); the graph overview's
//   sliced images (title bar 0x0C1200, grip 0x161200, close button 0x111200, backdrop 0x041200) and its
//   cursors 0, 6, 10, 11 and 18-21 (6 also the graph canvas's zoom in, with 7 zoom out and 8 no further zoom);
//   the menu editor's selection knobs (VEZIMenuObjectOverlay::kKnobImageAtom)
//   indices 0 (buttons), 1 (text objects) and 2 (drop zones); the button layers table's state headers
//   (kLayerStateColumnImages) indices 0-2; the Connections tab's icons and split buttons (below);
//   the inspector's alignment cells (below), drawn by the program rather than read from files.
#pragma once

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <cstdint>

class QAbstractButton;
class QPainter;

namespace KestraneTheme {

inline const QString kThemeName = QStringLiteral("QAVInterfaceTheme");

inline constexpr uint32_t kOutlineImages = 0x10140200;
inline constexpr uint32_t kOutlineTabButtons = 0x10111300;
inline constexpr uint32_t kRowBackground = 0x002A2300;
inline constexpr uint32_t kClip = 0x002B2300;
inline constexpr uint32_t kSelectedClip = 0x002C2300;
inline constexpr uint32_t kTabRod = 0x002D2400;
inline constexpr uint32_t kRowPattern = 0x102D2300;
inline constexpr uint32_t kSlideBadgeSmall = 0x1F0A00;
inline constexpr uint32_t kSlideBadgeLarge = 0x1E0A00;
inline constexpr uint32_t kSelectedState = 2;
inline constexpr uint32_t kAudioWellGlyph = 0x10200A00;
inline constexpr uint32_t kDisabledAudioWellGlyph = 0x14200A00;
// The graph view's tile artwork, by tile type index 0-5 (menu, layered menu, slideshow, track,
// story, script): bodies and flags with the locked bit (0x1) and the small bit (0x8), bodies also
// with the wide bit (0x20); the label plate a three-part element (ends 14 wide) with the locked
// bit, blue in the selected state; badges with the small bit (0x8), index 0 the first-play item, 1
// a transition.
inline constexpr uint32_t kGraphTileBody = 0x10090600;
inline constexpr uint32_t kGraphTileFlag = 0x100A0600;
inline constexpr uint32_t kGraphTilePlate = 0x100B0600;
inline constexpr uint32_t kGraphTileBadge = 0x10160600;
// The graph tab's buttons: 0 fit to window, 1 overview, 2 lock; its tile filter by the kind shown:
// 3 menus, 4 tracks, 5 stories, 6 slideshows, 7 scripts (the outline's icons of those kinds).
inline constexpr uint32_t kGraphModuleButtons = 0x10110600;
inline constexpr int kResizeLeftCursor = 16;
inline constexpr int kResizeRightCursor = 17;
// The graph overview's cursors: 0 beside the visible frame, 6 drawing a new frame, 10 over the frame,
// 11 dragging it, 18 and 19 vertical and horizontal resizing, 20 along the rising diagonal (top-right,
// bottom-left), 21 along the falling one.
inline constexpr int kOverviewCursors[] = {0, 6, 10, 11, 18, 19, 20, 21};
// The graph canvas's zoom cursors: 6 zoom in, 7 zoom out, 8 no further zoom (its hands are 10 and 11).
inline constexpr int kGraphZoomCursors[] = {6, 7, 8};
inline constexpr uint32_t kSimulatorBevel = 0x1B0900;
// The Connections tab: the icons of objects, lists and fixed targets (element 2, part 20) by
// image index (1 disc, 2 menus, 3 menu, 4 tracks and stories, 5 track, 6 story, 7 tracks, 8 slide,
// 9 scripts, 10 script, 13 list, 18 layered menu, 19 button, 21 marker, 25 slideshow, 26 story
// entry), and its split orientation buttons (9 side by side, 10 stacked).
inline constexpr uint32_t kConnectionIcons = 0x00140200;
inline constexpr int kConnectionIconIndexes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 18, 19, 21, 25, 26};
inline constexpr uint32_t kConnectionSplitButtons = 0x00110808;
inline constexpr int kHandCursor = 12;
// The simulator's remote control: its keys by index (1 menu, 2 title, 3 angle menu, 4 audio menu,
// 5 subtitle menu, 6 first play, 7 chapter menu, 8 return, 9 info), its panel, the navigation
// wheel (kRemoteWheel + (state << 24) + (slice << 28): state 0 enabled, 2 with region slice 1-5
// pressed, 4 disabled) and the pictures labelling its stream pop-ups (kRemoteLabel + (tag << 28),
// tags 1 angle, 2 audio, 3 subtitle).
inline constexpr uint32_t kRemoteKeys = 0x110900;
inline constexpr uint32_t kRemotePanel = 0x040900;
// The button layers table's state column headers: 0 normal, 1 selected, 2 activated.
inline constexpr uint32_t kLayerStateColumnImages = 0x10250A00;
inline constexpr uint32_t kRemoteWheel = 0x070900;
// The inspector's alignment cells, indices 0-2 in each matrix's cell order: the text object's
// (right, left, centre), the subtitle tab's horizontal (left, centre, right) and vertical
// (top, middle, bottom) alignment.
inline constexpr uint32_t kTextObjectAlignmentImages = 0x10260A00;
inline constexpr uint32_t kSubtitleHorizAlignmentImages = 0x10270A00;
inline constexpr uint32_t kSubtitleVertAlignmentImages = 0x10280A00;
inline constexpr uint32_t kRemoteLabel = 0x080900;

// Bin icons by index: 12 folder, 13 audio, 14 video, 15 subtitle, 16 picture, 0 anything else.
QPixmap image(uint32_t atom, int index);
bool drawNinePart(QPainter& painter, const QRectF& rect, uint32_t element, int index = 0);
QBrush pattern(uint32_t atom);
// Sliced images: an atom is looked up with its top byte and bits 6 and 7 cleared (atom AND 0xFFFF3F)
// in the table of sliced sheets, each with a column and a row count (0xFFFF counting as 1). The top
// nibble n (1-15) names a part in rows of four: row (n - 1) / 4, column (n - 1) % 4, the fourth column
// being a row's end piece (the sheet's last column); the index counts on from there. Slices are
// numbered row by row. -1 (and a null image) for an atom not in the table or a slice past the sheet.
int sliceNumberForAtom(uint32_t atom, int index);
QPixmap slicedImage(uint32_t atom, int index);
// Puts images 0, 1, 2 … of an image set on the cells in their order; each cell's title becomes its
// tool tip and accessible name and is no longer shown.
void setButtonImages(const QList<QAbstractButton*>& cells, uint32_t atom);
QCursor cursor(int cursorID);
// "pane", "separator", "lineBorder", "corner", "darkWindow", "grid".
QColor color(const QString& name);

// Registers the theme (done once when the library loads; calling again does nothing).
void registerTheme();

} // namespace KestraneTheme
