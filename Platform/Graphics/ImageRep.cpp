#include "Graphics/ImageRep.h"

#include <algorithm>

namespace Platform {

ImageRep::~ImageRep() = default;

void Image::addRepresentation(std::shared_ptr<ImageRep> representation)
{
    if (representation)
        m_representations.push_back(std::move(representation));
}

void Image::removeRepresentation(const std::shared_ptr<ImageRep>& representation)
{
    m_representations.erase(std::remove(m_representations.begin(), m_representations.end(), representation),
                            m_representations.end());
}

bool Image::drawInRect(const QRectF& destination, const QRectF& source, CompositingOperation operation, double alpha)
{
    if (m_representations.empty())
        return false;
    ImageRep& rep = *m_representations.front();
    QRectF from = source.isEmpty() ? QRectF(QPointF(0, 0), m_size) : source;
    // Image points map onto the representation's points by the ratio of their sizes.
    if (!m_size.isEmpty() && rep.size() != m_size) {
        const double sx = rep.size().width() / m_size.width();
        const double sy = rep.size().height() / m_size.height();
        from = QRectF(from.x() * sx, from.y() * sy, from.width() * sx, from.height() * sy);
    }
    return rep.drawFromRect(from, destination, operation, alpha, true, false, true);
}

} // namespace Platform
