#include "VEZICompositeDrawing.h"

#include <GL/gl.h>

namespace {

QAVRect boundsFromPoints(const VEZIPoint& start, const VEZIPoint& end)
{
    return QAVRect{start, VEZISize{end.x - start.x, end.y - start.y}};
}

} // namespace

VEZICompositeDrawing::VEZICompositeDrawing(const QAVRect& bounds, float stroke, const QColor& color)
    : mRegion(bounds), mStroke(stroke), mColor(color.toRgb())
{
}

VEZICompositeDrawing::~VEZICompositeDrawing() = default;

void VEZICompositeDrawing::setColor(const QColor& color) { mColor = color.toRgb(); }

void VEZICompositeDrawing::draw() {}

bool VEZICompositeDrawing::beginStipple() const
{
    if (mLinePattern == 0)
        return false;
    glLineStipple(1, mLinePattern);
    glEnable(GL_LINE_STIPPLE);
    return true;
}

void VEZICompositeDrawing::endStipple(bool stippled)
{
    glColor4f(1, 1, 1, 1);
    if (stippled)
        glDisable(GL_LINE_STIPPLE);
}

VEZICompositeLine::VEZICompositeLine(const VEZIPoint& start, const VEZIPoint& end, float stroke, const QColor& color)
    : VEZICompositeDrawing(boundsFromPoints(start, end), stroke, color)
{
}

void VEZICompositeLine::setStartPoint(const VEZIPoint& start, const VEZIPoint& end)
{
    setBounds(boundsFromPoints(start, end));
}

void VEZICompositeLine::draw()
{
    const bool stippled = beginStipple();
    glLineWidth(mStroke);
    glColor4f(mColor.redF(), mColor.greenF(), mColor.blueF(), mColor.alphaF());
    glBegin(GL_LINES);
    glVertex2f(mRegion.origin.x, mRegion.origin.y);
    glVertex2f(mRegion.origin.x + mRegion.size.width, mRegion.origin.y + mRegion.size.height);
    glEnd();
    endStipple(stippled);
}

void VEZICompositeRect::draw()
{
    const bool stippled = beginStipple();
    if (mStroke <= 0) {
        glPolygonMode(GL_FRONT, GL_FILL);
    } else {
        glPolygonMode(GL_FRONT, GL_LINE);
        glLineWidth(mStroke);
    }
    glColor4f(mColor.redF(), mColor.greenF(), mColor.blueF(), mColor.alphaF());
    const float x = mRegion.origin.x, y = mRegion.origin.y;
    const float w = mRegion.size.width, h = mRegion.size.height;
    glBegin(GL_QUADS);
    glVertex2f(x + w, y);
    glVertex2f(x, y);
    glVertex2f(x, y + h);
    glVertex2f(x + w, y + h);
    glEnd();
    endStipple(stippled);
    glPolygonMode(GL_FRONT, GL_FILL);
}
