#include "Modules/QAVWindowFrames.h"

#include <QRegularExpression>

namespace QAVWindowFrames {

QRect flipped(const QRect& frame, const QRect& primary)
{
    // Bottom edge in one system is the top edge in the other, measured from the primary screen.
    const int bottom = primary.y() + primary.height();
    return QRect(frame.x(), bottom - (frame.y() + frame.height()), frame.width(), frame.height());
}

QSize topLeftOffset(const QRect& frame, const QRect& available)
{
    return QSize(frame.x() - available.x(), available.y() - frame.y());
}

QRect frameAtOffset(const QSize& size, const QSize& offset, const QRect& available)
{
    return QRect(available.x() + offset.width(), available.y() - offset.height(), size.width(), size.height());
}

QString stringFromSize(const QSize& size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

std::optional<QSize> sizeFromString(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*\{\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\}\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return QSize(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()));
}

} // namespace QAVWindowFrames
