#include "GraphView/DVDGraphViewPrinting.h"

#include "GraphView/DVDGraphView.h"
#include "GraphView/QAVPageView.h"

void DVDGraphView::drawPageBorderWithSize(QPainter& painter, QSizeF pageSize, const Glaze::PrintOperation& operation)
{
    QAVPageView::sharedInstance().drawPageBorderWithSize(painter, pageSize, operation);
}

QRectF DVDGraphViewPrinting::printedRect() const
{
    // Between beginDocument and endDocument the bounds are what prints.
    return m_canvas.isPrinting() ? m_canvas.bounds() : m_canvas.pinRectIfNeeded(m_canvas.printBounds());
}

void DVDGraphViewPrinting::beginDocument()
{
    m_canvas.beginDocument();
}

void DVDGraphViewPrinting::endDocument()
{
    m_canvas.endDocument();
}

void DVDGraphViewPrinting::drawRect(QPainter& painter, const QRectF& dirty)
{
    m_canvas.drawRect(painter, dirty);
}

void DVDGraphViewPrinting::drawPageBorderWithSize(QPainter& painter, QSizeF pageSize, const Glaze::PrintOperation& operation)
{
    m_canvas.drawPageBorderWithSize(painter, pageSize, operation);
}
