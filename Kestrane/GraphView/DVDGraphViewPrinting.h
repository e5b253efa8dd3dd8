// The graph canvas as a print sees it: the tiles' extent (pinned to the canvas's top-left corner
// when the canvas is pinned), drawn without background, with the shared page view in each page's
// border. The canvas shows the same area again once the print is over.
//
//   DVDGraphViewPrinting printable(*canvas);
//   Glaze::PrintOperation operation(printable, info, &printer);
#pragma once

#include "Glaze/GlazePrinting.h"

class DVDGraphView;

class DVDGraphViewPrinting : public Glaze::PrintableView {
public:
    explicit DVDGraphViewPrinting(DVDGraphView& canvas) : m_canvas(canvas) {}

    QRectF printedRect() const override;
    void beginDocument() override;
    void endDocument() override;
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void drawPageBorderWithSize(QPainter& painter, QSizeF pageSize, const Glaze::PrintOperation& operation) override;

private:
    DVDGraphView& m_canvas;
};
