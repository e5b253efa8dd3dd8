// How the pixels of some content (a menu, track, story, asset or transition, in DVD pixel
// coordinates, y down) are laid onto one surface: a view, an offscreen canvas, a media-pipeline
// canvas or a whole display. A transform keeps three answers:
// - bounds: the rectangle of content coordinates the whole surface shows (the hosting views make
//   it their own bounds, so their coordinates are content pixels);
// - viewport: the rectangle of the surface, in surface pixels, the content is projected into;
// - projection: the orthographic projection from content coordinates onto that viewport.
//
// The transform class is chosen by the surface's class name (QAVViewingTransformFactory). The
// user initialises it with the surface's frame, then calls configureWithScreenRect whenever the
// surface's size or the content changes and reads the answers. setOutputDisplayMode and
// useSquarePixels take effect at the next configuration.
//
// Output display mode: 0 and 1 a 4:3 output (wide content that allows either presentation shows
// pan-and-scan under 0 and letterboxed under 1), 2 a 16:9 output.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDUtils/ViewingTransform/QAVProjection.h"

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>

class DVDProject;

class QAVViewingTransform {
public:
    virtual ~QAVViewingTransform();

    // Makes the projection (where the class keeps one); initWithFrame then sets every answer
    // from the frame.
    virtual void init() {}
    virtual void initWithFrame(const QAVRect& frame) { (void)frame; }

    virtual QAVRect bounds() const { return {}; }
    virtual QAVRect viewport() const { return {}; }
    // None until the transform is initialised.
    virtual const QAVProjectionSpec* projection() const { return nullptr; }

    virtual void configureWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project)
    {
        (void)screenRect;
        (void)contentOID;
        (void)project;
    }
    virtual void setOutputDisplayMode(int32_t mode) { (void)mode; }
    virtual void useSquarePixels(bool squarePixels) { (void)squarePixels; }

    // Surface (bounds) coordinates, y up, to and from content coordinates, y down.
    virtual VEZIPoint dvdPointFromBounds(const VEZIPoint& point) const
    {
        (void)point;
        return {};
    }
    virtual VEZIPoint boundsPointFromDvd(const VEZIPoint& point) const
    {
        (void)point;
        return {};
    }
    virtual QAVRect boundsRectFromDvd(const QAVRect& rect) const
    {
        (void)rect;
        return {};
    }
    virtual QAVRect dvdRectFromBounds(const QAVRect& rect) const
    {
        (void)rect;
        return {};
    }
};

class QAVViewingTransformFactory {
public:
    // A new transform for the surface's class name (exact names only), not yet initialised; none
    // for any other name. The configuration is not read.
    static std::unique_ptr<QAVViewingTransform> createUsingClassName(const QString& className,
                                                                     const QVariantMap& config = {});
};

// What every concrete transform keeps, and the fitting rules they share.
class QAVFittingViewingTransform : public QAVViewingTransform {
public:
    void init() override;
    void initWithFrame(const QAVRect& frame) override;
    QAVRect bounds() const override { return mViewBounds; }
    QAVRect viewport() const override { return mViewport; }
    const QAVProjectionSpec* projection() const override { return mProjection.get(); }

protected:
    // Bounds and viewport become the rectangle; the projection runs content rows downward.
    virtual void _setWithRect(const QAVRect& rect);
    void setProjection(double left, double right, double bottom, double top);

    // Content W × H of picture aspect par on a surface sw × sh: the full height used (pillarbox,
    // or pan-and-scan when the picture is wider than the surface) or the full width (letterbox).
    // Both project (0, W, 0, H).
    void fitToHeight(float width, float height, float par, float surfaceWidth, float surfaceHeight);
    void fitToWidth(float width, float height, float par, float surfaceWidth, float surfaceHeight);

    // y reflected about the middle of the bounds.
    VEZIPoint flippedPoint(const VEZIPoint& point) const;
    QAVRect flippedRect(const QAVRect& rect) const;

    std::unique_ptr<QAVProjectionSpec> mProjection;
    QAVRect mViewBounds;
    QAVRect mViewport;
};

// The transforms whose fitting follows an output display mode (2 when made).
class QAVOutputModeViewingTransform : public QAVFittingViewingTransform {
public:
    void init() override;
    void initWithFrame(const QAVRect& frame) override;
    void setOutputDisplayMode(int32_t mode) override { mOutputDisplayMode = mode; }
    int32_t outputDisplayMode() const { return mOutputDisplayMode; }

protected:
    // The content's picture aspect code matches the output: 4:3 content on mode 0 or 1, 16:9
    // content on mode 2.
    bool isEqualAspect(int32_t pictureAspectCode) const;

    int32_t mOutputDisplayMode = 2;
};

// The viewer's video view: the content at its picture aspect (or in square pixels), at one surface
// pixel per content line when it fits, else scaled to the surface, centred.
class QAVPreviewTransform : public QAVFittingViewingTransform {
public:
    void useSquarePixels(bool squarePixels) override { mSquarePixels = squarePixels; }
    void configureWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project) override;
    VEZIPoint dvdPointFromBounds(const VEZIPoint& point) const override { return flippedPoint(point); }

private:
    // Audio and picture assets show in square pixels.
    static bool _aspectRatioCorrectFor(uint64_t contentOID, DVDProject* project);

    bool mSquarePixels = false;
};

// The menu and subtitle editors' canvas: the content's pixels fill the view, whatever its aspect.
class QAVMenuViewTransform : public QAVFittingViewingTransform {
public:
    void configureWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project) override;
};

// The simulator's video view: the picture as a 4:3 or 16:9 television shows it.
class QAVPreviewSimulationTransform : public QAVOutputModeViewingTransform {
public:
    void configureWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project) override;
    VEZIPoint dvdPointFromBounds(const VEZIPoint& point) const override { return flippedPoint(point); }
    QAVRect boundsRectFromDvd(const QAVRect& rect) const override { return flippedRect(rect); }

private:
    struct Fit;
    void _handleEqualAspectRatiosWith(const Fit& fit);
    void _handle16x9To4x3OutputWith(const Fit& fit);
    void _handle4x3To16x9OutputWith(const Fit& fit);
    void _letterBoxWith(const Fit& fit);
    void _panScanWith(const Fit& fit);
};

// The simulator's menu view.
class QAVMenuSimulationTransform : public QAVOutputModeViewingTransform {
public:
    void configureWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project) override;
    VEZIPoint dvdPointFromBounds(const VEZIPoint& point) const override { return flippedPoint(point); }
    QAVRect boundsRectFromDvd(const QAVRect& rect) const override { return flippedRect(rect); }
};

// Memory canvases: the surface is the content, rows upward.
class QAVOffscreenViewingTransform : public QAVFittingViewingTransform {
public:
    // Makes no projection: that comes with initWithFrame.
    void init() override {}
    void configureWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project) override;
    QAVRect boundsRectFromDvd(const QAVRect& rect) const override;

protected:
    void _setWithRect(const QAVRect& rect) override;
};

// The media-pipeline canvas: a video device with rectangular pixels.
class QAVDeviceViewingTransform : public QAVOutputModeViewingTransform {
public:
    void configureWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project) override;
    QAVRect boundsRectFromDvd(const QAVRect& rect) const override { return flippedRect(rect); }

protected:
    // The device rules for a project's content; false when the content has no resolution.
    bool configureForDevice(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project);
};

// A whole display: a monitor exactly 720 pixels wide has rectangular pixels and follows the device
// rules; any other display has square pixels.
class QAVFullScreenViewingTransform : public QAVDeviceViewingTransform {
public:
    void configureWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project) override;

private:
    bool _squarePixelDeviceWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project);
    bool _rectPixelDeviceWithScreenRect(const QAVRect& screenRect, uint64_t contentOID, DVDProject* project)
    {
        return configureForDevice(screenRect, contentOID, project);
    }
};
