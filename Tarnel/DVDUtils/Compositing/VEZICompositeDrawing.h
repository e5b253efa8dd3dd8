// Overlay drawings: vector shapes that the compositor compiles into one OpenGL display list and
// draws over the content (guides, selection and alignment marks), in canvas units with y downwards.
// A line keeps its start point as the region's origin and its end point as origin plus size.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"

#include <QColor>

#include <cstdint>

class VEZICompositeDrawing {
public:
    // The colour is kept as RGB; the stipple pattern starts solid (0).
    VEZICompositeDrawing(const QAVRect& bounds, float stroke, const QColor& color);
    virtual ~VEZICompositeDrawing();
    VEZICompositeDrawing(const VEZICompositeDrawing&) = delete;
    VEZICompositeDrawing& operator=(const VEZICompositeDrawing&) = delete;

    void setBounds(const QAVRect& bounds) { mRegion = bounds; }
    // A 16-bit stipple pattern, 0 for a solid line.
    void setLinePattern(uint16_t pattern) { mLinePattern = pattern; }
    void setColor(const QColor& color);

    const QAVRect& region() const { return mRegion; }
    float stroke() const { return mStroke; }
    uint16_t linePattern() const { return mLinePattern; }
    const QColor& color() const { return mColor; }

    // Issues the shape's OpenGL commands; runs inside the compositor's display-list compilation.
    virtual void draw();

protected:
    // Stipple on when there is a pattern; answers whether it was turned on.
    bool beginStipple() const;
    // Back to opaque white, stipple off when it was turned on.
    static void endStipple(bool stippled);

    QAVRect mRegion;
    float mStroke;
    uint16_t mLinePattern = 0;
    QColor mColor;
};

class VEZICompositeLine : public VEZICompositeDrawing {
public:
    VEZICompositeLine(const VEZIPoint& start, const VEZIPoint& end, float stroke, const QColor& color);
    void setStartPoint(const VEZIPoint& start, const VEZIPoint& end);
    void draw() override;
};

class VEZICompositeRect : public VEZICompositeDrawing {
public:
    // Stroke 0 (or less) fills the rectangle; a positive stroke outlines it with lines that wide.
    using VEZICompositeDrawing::VEZICompositeDrawing;
    void draw() override;
};
