// The scroll view that holds the menu canvas, with a ruler above and left of it. It
// - shows the rulers while "ShowRulers" is on (the subtitle editor's canvas never shows them), in the
//   "RulerUnit" unit ("Pixels", "Centimeters", "Inches" or "Percentage" of the menu's width and
//   height; any other name counts as "Pixels"), with the origin at the menu's top-left corner or, with
//   "CenterRulerOrigin", at its middle, following the three preferences' notifications;
// - registers, once for the program, the units it needs: "Pixels" and, for every resolution of the
//   high-definition standard in both television systems, the resolution's name + "Width" and
//   + "Height" (1 % of its width or height);
// - while a text of the canvas is edited in place, shows the tab stops and indents of the paragraph at
//   the text cursor as markers on the horizontal ruler, and writes the markers' changes back into the
//   paragraph's format;
// - takes its frame from its parent rather than from a layout: the largest rectangle that holds the
//   canvas at the video's shape with the rulers, centred in the parent on whole pixels.
// Main thread only.
#pragma once

#include "MenuEditor/AlignmentRulerView.h"
#include "Runtime/NotificationCenter.h"

#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QScrollArea>
#include <QString>

class QTextEdit;
class VEZIMenuEditorView;

class ScrollView : public QScrollArea, public AlignmentRulerView::MarkerClient {
public:
    // Registers the ruler units (done by the first scroll view; calling again does nothing).
    static void registerRulerUnits();

    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    // The canvas it holds; its rulers measure it.
    void setDocumentView(VEZIMenuEditorView* canvas);
    VEZIMenuEditorView* documentView() const;
    AlignmentRulerView* horizontalRulerView() const { return m_horizontalRuler; }
    AlignmentRulerView* verticalRulerView() const { return m_verticalRuler; }
    bool rulersVisible() const { return m_rulersVisible; }

    // The rectangle less the rulers (inset) or with them (outset); unchanged without visible rulers.
    QRectF adjustRectForRulers(const QRectF& rect, bool inset) const;
    // Sets the frame from the parent's size (the proposed frame's size is not used; see above).
    void setFrame(const QRect& proposed);
    // The frame again, then the units and the origin (the canvas calls it after its menu or its size
    // changed).
    void resizeViewToSettings();
    // The resolution name of what the canvas shows (the percentage units are per resolution).
    QString resolutionString() const;

    // ---- The in-place text's paragraph on the horizontal ruler ----
    // Follows the text view (none: the markers go).
    void setTextEditor(QTextEdit* editor);
    QTextEdit* textEditor() const;
    // The markers of the paragraph at the text cursor.
    void showParagraphMarkers();
    // The markers were moved, added, removed or changed kind: the paragraph takes them.
    void rulerMarkersChanged(AlignmentRulerView* ruler) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setRulerVisibility();
    void adjustRulerUnits();
    void adjustRulerOrigin();
    void layoutRulers();

    AlignmentRulerView* m_horizontalRuler;
    AlignmentRulerView* m_verticalRuler;
    // The menu pixel where the text view's text starts, and the width its lines have.
    double textOrigin() const;
    double textWidth() const;

    QPointer<QTextEdit> m_textEditor;
    bool m_rulersVisible = false;
    bool m_resizing = false;
    Platform::ObserverGroup m_observers{this};
};
