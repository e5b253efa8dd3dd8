// What the menu editor draws over a renderer's picture while the author edits, and what it shows on
// the canvas's rulers:
// - VEZIAlignmentRuler: a ruler of the canvas as the alignment controller sees it; the editor's ruler
//   views implement it. The controller marks the extent of the dragged selection, or the pointer, on it.
// - VEZIMenuObjectOverlay: the name label, the outline (three stippled greys) and the selection knobs
//   of one menu object, in the view coordinates the renderer places its overlay drawings in. The knobs
//   show one shared knob layer (the theme's knob picture of the selection type) per knob.
// - TVSafeAreaDrawing: the title-safe (10 % in from every edge) and action-safe (5 %) areas, each as
//   four shading bands and an outline of the safe rectangle.
//
// Every drawing goes into the renderer's overlay drawings; rectangles are never rounded except where
// the object overlay says so. Main thread only.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QAVRendererImpl;
class VEZICompositeLayerBase;
class VEZICompositeRect;
class VEZICompositorStackInfo;

class VEZIAlignmentRuler {
public:
    virtual ~VEZIAlignmentRuler() = default;
    // Highlights the rectangle's extent along the ruler (menu pixels); an empty rectangle removes the
    // highlight.
    virtual void highlightRect(const QRectF& rect) = 0;
    // Hidden rulers get no marks.
    virtual bool isShown() const { return true; }
};

// One rectangle drawing of the overlay that is shown and hidden on demand; a hidden one is out of the
// renderer's overlay drawings. An outline (stroke above 0) is drawn half its stroke inside the bounds,
// so that it covers the rectangle's own edge pixels; a fill covers the bounds.
class VEZIOverlayRect {
public:
    VEZIOverlayRect(QAVRendererImpl* renderer, const QRectF& bounds, float stroke, const QColor& color,
                    uint16_t linePattern = 0);
    ~VEZIOverlayRect();
    VEZIOverlayRect(const VEZIOverlayRect&) = delete;
    VEZIOverlayRect& operator=(const VEZIOverlayRect&) = delete;

    QRectF bounds() const { return m_bounds; }
    // Answers whether anything changed.
    bool setBounds(const QRectF& bounds);
    bool isVisible() const { return m_visible; }
    bool setVisible(bool visible);
    const VEZICompositeRect* drawing() const { return m_drawing.get(); }

private:
    QAVRendererImpl* m_renderer;
    QRectF m_bounds;
    std::unique_ptr<VEZICompositeRect> m_drawing;
    bool m_visible = false;
};

class VEZIMenuObjectOverlay {
public:
    // The knob pictures in the program's interface theme (Glaze's theme store): image set and theme
    // name; index 0 buttons, 1 text objects, 2 drop zones.
    static constexpr uint32_t kKnobImageAtom = 0x10300200;
    static QString knobThemeName() { return QStringLiteral("QAVInterfaceTheme"); }
    // The knob size used without a knob picture (a square).
    static constexpr int kKnobSize = 7;
    // The outline's greys and their stipple patterns: of every 4 pixels dark, middle, light, none.
    static const std::array<QColor, 3> kOutlineColors;
    static const std::array<uint16_t, 3> kOutlinePatterns;

    // viewRect: the object's rectangle in view coordinates. Text objects (selection type 2) have no
    // label, no outline and two knobs; drop zones (3) a label, no outline and eight knobs; buttons (1)
    // all three. The label (the name in white 12-point Helvetica at the object's top-left corner)
    // shows while the outline is on and the name is not empty. knobLayer: the shared picture every
    // knob shows (not owned; it outlives the overlay); without one the knobs are not drawn, but hit
    // tests still answer for 7 × 7 knobs.
    VEZIMenuObjectOverlay(QAVRendererImpl* renderer, int32_t selectionType, const QRectF& viewRect,
                          const QString& name, bool selected, bool outlineVisible,
                          VEZICompositeLayerBase* knobLayer = nullptr);
    ~VEZIMenuObjectOverlay();

    // Brings the drawings in line; answers whether anything changed (the caller refreshes the drawing).
    bool update(const QRectF& viewRect, const QString& name, bool selected, bool outlineVisible);
    QRectF bounds() const { return m_bounds; }
    int32_t selectionType() const { return m_selectionType; }
    bool outlineIsVisible() const;
    bool knobsVisible() const { return m_knobsVisible; }
    // The label's picture while it is shown; none otherwise.
    const VEZICompositeLayerBase* label() const { return m_labelShown ? m_label.get() : nullptr; }

    // Where each knob's image goes (its top-left corner, the knob centred on its corner or edge
    // middle), in knob order; 8 or 2 of them.
    static std::vector<QPointF> knobCoordinates(const QRectF& viewRect, int32_t selectionType,
                                                QSizeF knobSize = QSizeF(kKnobSize, kKnobSize));
    QSizeF knobSize() const { return m_knobSize; }
    // The knobs' entries in the renderer's overlay layers (made when the knobs are first shown).
    size_t knobEntryCount() const { return m_knobHandlers.size(); }
    // The handle number (1 to 8, reading order) of a knob index; 0 for any other.
    static int32_t selectionHandleFromKnobIndex(int32_t index, int32_t selectionType);
    // The handle under the view point (the knob grown by 1 on every side), 0 for none or while hidden.
    int32_t selectionHandleHitTest(const QPointF& viewPoint) const;
    // The knobs' hit rectangles in knob order; none while hidden.
    std::vector<QRectF> selectionHandleRects() const;
    // floor(v + 0.5) on the origin and on the far corner.
    static QRectF roundedRect(const QRectF& rect);

private:
    bool _updateLabel(const QString& name, bool outlineVisible);
    void _removeLabel();
    bool _updateKnobs(bool moved);

    QAVRendererImpl* m_renderer;
    int32_t m_selectionType;
    QRectF m_bounds;
    bool m_knobsVisible = false;
    QString m_labelText;
    std::unique_ptr<VEZICompositeLayerBase> m_label;
    VEZICompositorStackInfo* m_labelHandler = nullptr;
    bool m_labelShown = false;
    std::vector<std::unique_ptr<VEZIOverlayRect>> m_outline;
    VEZICompositeLayerBase* m_knobLayer = nullptr;
    QSizeF m_knobSize{kKnobSize, kKnobSize};
    std::vector<VEZICompositorStackInfo*> m_knobHandlers;
};

class TVSafeAreaDrawing {
public:
    static constexpr double kActionSafeInset = 0.05;
    static constexpr double kTitleSafeInset = 0.1;
    static const QColor kBandColor;  // grey, half transparent
    static const QColor kGuideColor; // (0, 1/3, 1)

    // All hidden when made.
    TVSafeAreaDrawing(QAVRendererImpl* renderer, const QRectF& bounds);
    ~TVSafeAreaDrawing();

    // The four bands that shade what lies outside the area p in from every edge (p clamped to 0 … 0.5):
    // the strip along the top edge, the left strip between the top and bottom ones, the bottom strip
    // and the right one.
    static std::array<QRectF, 4> bandRects(const QRectF& area, double inset);
    // The safe rectangle inside those bands.
    static QRectF safeRect(const std::array<QRectF, 4>& bands);

    // isActionSafe: the action-safe area, else the title-safe one. Nothing when unchanged.
    void setVisible(bool visible, bool isActionSafe);
    bool isVisible(bool isActionSafe) const;
    void setBounds(const QRectF& bounds);
    QRectF bounds() const { return m_bounds; }

private:
    QAVRendererImpl* m_renderer;
    QRectF m_bounds;
    std::array<std::unique_ptr<VEZIOverlayRect>, 4> m_actionBands, m_titleBands;
    std::unique_ptr<VEZIOverlayRect> m_actionGuide, m_titleGuide;
};
