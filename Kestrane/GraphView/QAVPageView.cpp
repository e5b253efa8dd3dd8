#include "GraphView/QAVPageView.h"

#include "Glaze/GlazePrinting.h"
#include "GraphView/QAVPrintAccessory.h"

#include <QPainter>
#include <QTextOption>

QAVPageView& QAVPageView::sharedInstance()
{
    static QAVPageView view;
    return view;
}

QAVPageView::PageString QAVPageView::attributedPageString(int page)
{
    // The interface's label face; fontconfig stands in the nearest installed one.
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPixelSize(10); // page points: the painter is in points whatever the device
    return {QString::number(page), font, QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f)};
}

QRectF QAVPageView::pageNumberRect(QSizeF pageSize, double rightMargin, double bottomMargin)
{
    return QRectF(pageSize.width() - rightMargin - 100, bottomMargin - 10, 100, 10);
}

void QAVPageView::drawPageBorderWithSize(QPainter& painter, QSizeF pageSize, const Glaze::PrintOperation& operation)
{
    drawPageBorderWithSize(painter, pageSize, *operation.printInfo(), operation.currentPage());
}

void QAVPageView::drawPageBorderWithSize(QPainter& painter, QSizeF pageSize, const Glaze::PrintInfo& info, int page)
{
    const QVariant options = info.dictionary.value(QAVPrintOptionsKey);
    if (!options.isValid())
        return;
    _frame = QRectF(QPointF(0, 0), pageSize);
    if ((options.toULongLong() & 1u) == 0)
        return;
    const QRectF band = pageNumberRect(pageSize, info.rightMargin, info.bottomMargin);
    // The band's rectangle is y up from the page's bottom; the painter's is y down from its top.
    const QRectF onPaper(band.x(), pageSize.height() - band.y() - band.height(), band.width(), band.height());
    const PageString number = attributedPageString(page);
    painter.save();
    painter.setClipRect(onPaper);
    painter.setFont(number.font);
    painter.setPen(number.color);
    QTextOption option(Qt::AlignRight | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(onPaper, number.text, option);
    painter.restore();
}
