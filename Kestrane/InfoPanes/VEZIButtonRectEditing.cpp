#include "InfoPanes/VEZIButtonRectEditing.h"

#include <algorithm>

namespace VEZIButtonRectEditing {

namespace {
// One axis: the near edge (left, top), the far edge (right, bottom) and the size between them.
struct ButtonRectAxis {
    double& nearEdge;
    double& farEdge;
    double& size;
};

void editNearEdge(ButtonRectAxis a, double v, double frame)
{
    a.nearEdge = std::clamp(v, 0.0, std::max(0.0, frame - kSmallestButton));
    const double d = a.farEdge - a.nearEdge;
    if (d < kSmallestButton) {
        a.size = kSmallestButton;
        a.nearEdge = a.farEdge - kSmallestButton;
    } else {
        a.size = d;
    }
}

void editFarEdge(ButtonRectAxis a, double v, double frame)
{
    a.farEdge = std::max(std::min(v, frame), kSmallestButton);
    const double d = a.farEdge - a.nearEdge;
    if (d < kSmallestButton) {
        a.size = kSmallestButton;
        a.farEdge = a.nearEdge + kSmallestButton;
    } else {
        a.size = d;
    }
}

void editSize(ButtonRectAxis a, double v, double frame)
{
    const double size = std::max(v, kSmallestButton);
    a.farEdge = std::min(a.nearEdge + size, frame);
    a.size = a.farEdge - a.nearEdge;
}
} // namespace

VEZIButtonEdges edit(VEZIButtonEdges e, Edge edge, double value, double frameWidth, double frameHeight)
{
    const ButtonRectAxis x{e.left, e.right, e.width};
    const ButtonRectAxis y{e.top, e.bottom, e.height};
    switch (edge) {
    case kLeft: editNearEdge(x, value, frameWidth); break;
    case kRight: editFarEdge(x, value, frameWidth); break;
    case kTop: editNearEdge(y, value, frameHeight); break;
    case kBottom: editFarEdge(y, value, frameHeight); break;
    case kWidth: editSize(x, value, frameWidth); break;
    case kHeight: editSize(y, value, frameHeight); break;
    }
    return e;
}

} // namespace VEZIButtonRectEditing
