// Editing a button's rectangle edge by edge, as the button panes of menus and of subpicture
// highlights show it: left, top, right, bottom, width and height in the pixels of the frame
// (y grows downwards). An edit is clamped to the frame and to the smallest button (8 by 8) before
// anything is stored, so the model only ever receives whole-frame rectangles.
//
//   VEZIButtonEdges edges = VEZIButtonEdges::fromRect(buttons.getButtonRect(button));
//   edges = VEZIButtonRectEditing::edit(edges, VEZIButtonRectEditing::kLeft, 715, 720, 480);
//   buttons.setButtonRect(button, edges.rect());
#pragma once

#include <QRectF>

struct VEZIButtonEdges {
    double left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;

    static VEZIButtonEdges fromRect(const QRectF& r)
    {
        return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height(), r.width(), r.height()};
    }
    // (left, top, width, height): what is stored on the button.
    QRectF rect() const { return QRectF(left, top, width, height); }
};

namespace VEZIButtonRectEditing {
constexpr double kSmallestButton = 8;
enum Edge { kLeft, kRight, kTop, kBottom, kWidth, kHeight };
// The edges after the author typed value into one of them, in a frame frameWidth by frameHeight.
VEZIButtonEdges edit(VEZIButtonEdges edges, Edge edge, double value, double frameWidth, double frameHeight);
} // namespace VEZIButtonRectEditing
