// The menu editor's alignment: edges and centres lined up with one reference child, the reference's
// size given to the others, or the children spaced evenly between the outermost two. Children of
// every kind take part; edges are compared on the bounds that include a button's own text, and
// every move is an ordinary change of the child's rectangle.
#include "DataObjects/Menus/DVDButtonArray.h"

#include "DataObjects/Menus/DVDButton.h"

std::vector<DVDButton*> DVDButtonArray::sortedList(bool onlySelected, bool horizontal) const
{
    std::vector<DVDButton*> list;
    for (DVDButton* child : buttons()) {
        if (onlySelected && !child->isSelected())
            continue;
        const QPointF c = child->getCenter();
        const double key = horizontal ? c.x() : c.y();
        // Before the first child whose centre is at or beyond this one's: among equal centres the
        // later child comes first.
        auto it = std::find_if(list.begin(), list.end(), [&](const DVDButton* other) {
            const QPointF o = other->getCenter();
            return (horizontal ? o.x() : o.y()) >= key;
        });
        list.insert(it, child);
    }
    return list;
}

std::vector<DVDButton*> DVDButtonArray::sortedListHorizontal(bool onlySelected) const
{
    return sortedList(onlySelected, true);
}

std::vector<DVDButton*> DVDButtonArray::sortedListVertical(bool onlySelected) const
{
    return sortedList(onlySelected, false);
}

void DVDButtonArray::moveButton(DVDButton* button, QPointF delta)
{
    if (button)
        button->setRect(button->getRect().translated(delta));
}

void DVDButtonArray::resizeButton(DVDButton* button, QSizeF size)
{
    if (button)
        button->setRect(QRectF(button->getRect().topLeft(), size));
}

void DVDButtonArray::alignTo(uint32_t reference, bool onlySelected, bool horizontal, double fraction)
{
    auto* ref = reference < getNumChildren() ? dynamic_cast<DVDButton*>(getChildObj(reference)) : nullptr;
    if (!ref)
        return;
    // The line every other child meets: the reference's left (0), centre (0.5) or right (1) edge, or
    // its top, centre or bottom.
    auto line = [horizontal, fraction](const QRectF& r) {
        return horizontal ? r.x() + fraction * r.width() : r.y() + fraction * r.height();
    };
    const double target = line(ref->getBoundsForAlignment());
    for (DVDButton* child : buttons()) {
        if (child == ref || (onlySelected && !child->isSelected()))
            continue;
        const double d = target - line(child->getBoundsForAlignment());
        moveButton(child, horizontal ? QPointF(d, 0) : QPointF(0, d));
    }
}

void DVDButtonArray::alignLeft_ToButton(uint32_t reference, bool onlySelected)
{
    alignTo(reference, onlySelected, true, 0.0);
}

void DVDButtonArray::alignRight_ToButton(uint32_t reference, bool onlySelected)
{
    alignTo(reference, onlySelected, true, 1.0);
}

void DVDButtonArray::alignVertCenter_ToButton(uint32_t reference, bool onlySelected)
{
    alignTo(reference, onlySelected, true, 0.5);
}

void DVDButtonArray::alignTop_ToButton(uint32_t reference, bool onlySelected)
{
    alignTo(reference, onlySelected, false, 0.0);
}

void DVDButtonArray::alignBottom_ToButton(uint32_t reference, bool onlySelected)
{
    alignTo(reference, onlySelected, false, 1.0);
}

void DVDButtonArray::alignHorzCenter_ToButton(uint32_t reference, bool onlySelected)
{
    alignTo(reference, onlySelected, false, 0.5);
}

void DVDButtonArray::makeSameSize_likeButton(uint32_t reference, bool onlySelected)
{
    auto* ref = reference < getNumChildren() ? dynamic_cast<DVDButton*>(getChildObj(reference)) : nullptr;
    if (!ref)
        return;
    // The reference's own size, not that of its text box.
    const QSizeF size = ref->getRect().size();
    for (DVDButton* child : buttons())
        if (child != ref && (!onlySelected || child->isSelected()))
            resizeButton(child, size);
}

void DVDButtonArray::spaceEqual(bool onlySelected, bool horizontal)
{
    const std::vector<DVDButton*> list = sortedList(onlySelected, horizontal);
    const size_t n = list.size();
    if (n <= 2)
        return;
    auto start = [horizontal](const QRectF& r) { return horizontal ? r.x() : r.y(); };
    auto extent = [horizontal](const QRectF& r) { return horizontal ? r.width() : r.height(); };
    std::vector<QRectF> bounds;
    float total = 0;
    for (const DVDButton* b : list) {
        bounds.push_back(b->getBoundsForAlignment());
        total += float(extent(bounds.back()));
    }
    const QRectF& first = bounds.front();
    const QRectF& last = bounds.back();
    const float gap = float((start(last) + extent(last)) - start(first) - total) / float(n - 1);
    double pos = start(first) + extent(first);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double target = pos + gap;
        const double d = target - start(bounds[i]);
        moveButton(list[i], horizontal ? QPointF(d, 0) : QPointF(0, d));
        pos = target + extent(bounds[i]);
    }
}

void DVDButtonArray::alignSpaceEqualHorizontal(bool onlySelected)
{
    spaceEqual(onlySelected, true);
}

void DVDButtonArray::alignSpaceEqualVertical(bool onlySelected)
{
    spaceEqual(onlySelected, false);
}
