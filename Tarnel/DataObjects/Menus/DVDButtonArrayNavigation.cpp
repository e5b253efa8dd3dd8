// Automatic navigation: the folder puts its real buttons into a reading order along rows (for left
// and right) and along columns (for up and down) and links each button to its neighbours in that
// order, wrapping at both ends. Pattern 0 reads rows left to right and takes columns from the left;
// pattern 1 mirrors both. Text objects and drop zones never take part.
#include "DataObjects/Menus/DVDButtonArray.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDButton.h"

#include <algorithm>
#include <cmath>

namespace {
const char* const kDVDButtonArrayNavigationSource = "DataObjects/DVDButtonArray";

int compare(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return 0;
    return a < b ? -1 : a > b ? 1 : 0;
}

// Moves the element at from to to, shifting the ones between one place up.
void moveToFront(std::vector<DVDButton*>& list, size_t from, size_t to)
{
    DVDButton* moved = list[from];
    list.erase(list.begin() + std::ptrdiff_t(from));
    list.insert(list.begin() + std::ptrdiff_t(to), moved);
}

// Links each button to the next one in the list (forward) and back (backward), wrapping both ways.
void chain(const std::vector<DVDButton*>& l, const std::function<void(DVDButton*, DVDButton*)>& forward,
           const std::function<void(DVDButton*, DVDButton*)>& backward)
{
    const size_t n = l.size();
    for (size_t m = 0; m + 1 < n; ++m)
        forward(l[m], l[m + 1]);
    forward(l[n - 1], l[0]);
    for (size_t m = 1; m < n; ++m)
        backward(l[m], l[m - 1]);
    backward(l[0], l[n - 1]);
}
} // namespace

void DVDButtonArray::autoAssignNavigation()
{
    DVDProject* project = getProject();
    if (!project || project->isUndoingRedoingOrLoading())
        return;
    performInUndoGroupAtEndOfTurn(project, [this] { _autoAssignNavigation(); }, this);
}

void DVDButtonArray::_autoAssignNavigation()
{
    int32_t pattern = VEZIUserPreferences().getMenuAutoAssignButtonReading();
    if (pattern != 0 && pattern != 1) {
        DVDModelAssertText("0", kDVDButtonArrayNavigationSource);
        pattern = 0;
    }
    autoAssignNavigationWithHorzPattern(pattern, pattern);
}

void DVDButtonArray::autoAssignNavigationWithHorzPattern(int32_t horizontal, int32_t vertical)
{
    if (getNumChildren() <= 1)
        return;
    // Only the two reading patterns are defined; anything else reads as the first.
    horizontal = horizontal == 1 ? 1 : 0;
    vertical = vertical == 1 ? 1 : 0;
    std::vector<DVDButton*> list;
    for (DVDButton* b : buttons())
        if (b->isDVDButton())
            list.push_back(b);
    autoAssignHorzPath(list, horizontal);
    autoAssignVertPath(list, vertical);
}

int DVDButtonArray::ButtonHorizontalSort(const DVDButton* a, const DVDButton* b, int32_t pattern)
{
    const QRectF ra = a->getBounds(), rb = b->getBounds();
    if (const int byTop = compare(ra.y(), rb.y()); byTop != 0 || std::isnan(ra.y()) || std::isnan(rb.y()))
        return byTop;
    if (pattern == 0)
        return compare(ra.x(), rb.x());
    if (pattern == 1)
        return compare(rb.x(), ra.x());
    return 0;
}

int DVDButtonArray::ButtonVerticalSort(const DVDButton* a, const DVDButton* b, int32_t pattern)
{
    if (pattern != 0 && pattern != 1)
        return 0;
    const QRectF ra = a->getBounds(), rb = b->getBounds();
    const double ea = pattern == 0 ? ra.x() : -(ra.x() + ra.width());
    const double eb = pattern == 0 ? rb.x() : -(rb.x() + rb.width());
    if (std::isnan(ea) || std::isnan(eb))
        return 0;
    if (const int byEdge = compare(ea, eb); byEdge != 0)
        return byEdge;
    return compare(ra.y() + ra.height(), rb.y() + rb.height());
}

void DVDButtonArray::autoAssignHorzPath(std::vector<DVDButton*>& l, int32_t pattern)
{
    // A stable sort keeps buttons that compare equal in folder order, so the links do not depend on
    // the sort's implementation.
    std::stable_sort(l.begin(), l.end(),
                     [pattern](const DVDButton* a, const DVDButton* b) { return ButtonHorizontalSort(a, b, pattern) < 0; });
    const size_t n = l.size();
    if (n == 0 || (pattern != 0 && pattern != 1))
        return;
    // Buttons whose tops lie above the bottom of the current one belong to its row and are read
    // in x order within it.
    for (size_t i = 0; n >= 2 && i + 1 < n;) {
        const QRectF r = l[i]->getBounds();
        const double bottom = r.y() + r.height();
        size_t found = n;
        for (size_t k = i + 1; k < n; ++k) {
            const QRectF c = l[k]->getBounds();
            if (c.y() < bottom && (pattern == 0 ? c.x() < r.x() : c.x() > r.x())) {
                found = k;
                break;
            }
        }
        if (found < n)
            moveToFront(l, found, i);
        else
            ++i;
    }
    auto right = [this](DVDButton* b, DVDButton* t) { setRightNav(b->getID(), t->getID()); };
    auto left = [this](DVDButton* b, DVDButton* t) { setLeftNav(b->getID(), t->getID()); };
    if (pattern == 0)
        chain(l, right, left);
    else
        chain(l, left, right);
}

void DVDButtonArray::autoAssignVertPath(std::vector<DVDButton*>& l, int32_t pattern)
{
    std::stable_sort(l.begin(), l.end(),
                     [pattern](const DVDButton* a, const DVDButton* b) { return ButtonVerticalSort(a, b, pattern) < 0; });
    const size_t n = l.size();
    if (n == 0)
        return;
    // Buttons that overlap the current one horizontally form its column, read by their bottoms.
    for (size_t i = 0; n >= 2 && (pattern == 0 || pattern == 1) && i + 1 < n;) {
        const QRectF r = l[i]->getBounds();
        const double rightEdge = r.x() + r.width(), bottom = r.y() + r.height();
        size_t found = n;
        for (size_t k = i + 1; k < n; ++k) {
            const QRectF c = l[k]->getBounds();
            const bool overlaps = pattern == 0 ? c.x() < rightEdge : c.x() + c.width() > r.x();
            if (c.y() + c.height() < bottom && overlaps) {
                found = k;
                break;
            }
        }
        if (found < n)
            moveToFront(l, found, i);
        else
            ++i;
    }
    chain(
        l, [this](DVDButton* b, DVDButton* t) { setDownNav(b->getID(), t->getID()); },
        [this](DVDButton* b, DVDButton* t) { setUpNav(b->getID(), t->getID()); });
}

namespace {
// Sets one link of the child with that id; nothing when the id names no child of the folder.
void setLink(const Tarnelobject& folder, DVDOID button, DVDOID target, void (DVDButton::*set)(DVDOID))
{
    if (auto* b = dynamic_cast<DVDButton*>(folder.getChildObjByOID(button)))
        (b->*set)(target);
}
} // namespace

void DVDButtonArray::setRightNav(DVDOID button, DVDOID target)
{
    setLink(*this, button, target, &DVDButton::setNavRight);
}

void DVDButtonArray::setLeftNav(DVDOID button, DVDOID target)
{
    setLink(*this, button, target, &DVDButton::setNavLeft);
}

void DVDButtonArray::setUpNav(DVDOID button, DVDOID target)
{
    setLink(*this, button, target, &DVDButton::setNavUp);
}

void DVDButtonArray::setDownNav(DVDOID button, DVDOID target)
{
    setLink(*this, button, target, &DVDButton::setNavDown);
}
