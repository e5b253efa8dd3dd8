// Subtitle layout and overlay pictures (DVDSubtitlePropInterface, layout and rendering half).
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"

#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "Media/RegularImageReader.h"

#include <QGlyphRun>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>
#include <vector>

namespace {

// Text laid out in a box of one width and unlimited height.
struct LaidText {
    std::unique_ptr<QTextLayout> layout;
    double usedWidth = 0; // the widest line's own width
    double height = 0;
    int lines = 0;
};

Qt::Alignment qtAlignment(int alignment)
{
    switch (alignment) {
    case kDVDAlignRight: return Qt::AlignRight;
    case kDVDAlignCenter: return Qt::AlignHCenter;
    case kDVDAlignJustified: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

// The runs as formats; fonts without anti-aliasing, widened by the expansion attribute. With
// forceBlack the text is black on nothing whatever the runs say.
LaidText layoutText(const DVDStyledText& text, double width, int alignment, bool forceBlack)
{
    LaidText laid;
    laid.layout = std::make_unique<QTextLayout>();
    QString string = text.string();
    // Paragraph breaks become line breaks; the string keeps its length, so the runs still fit.
    string.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QList<QTextLayout::FormatRange> formats;
    QFont base;
    for (const DVDStyledText::Run& run : text.runs()) {
        QTextLayout::FormatRange range;
        range.start = int(run.start);
        range.length = int(run.length);
        QFont font = run.attributes.contains(kDVDFontAttribute) ? run.attributes.value(kDVDFontAttribute).value<QFont>()
                                                                : QFont();
        font.setStyleStrategy(QFont::NoAntialias);
        const double expansion = run.attributes.value(kDVDExpansionAttribute, 0.0).toDouble();
        if (expansion != 0.0)
            font.setStretch(std::clamp(int(std::lround(std::exp(expansion) * 100.0)), 1, 4000));
        range.format.setFont(font);
        if (run.start == 0)
            base = font;
        if (forceBlack) {
            range.format.setForeground(QColor(Qt::black));
            range.format.clearBackground();
        } else if (run.attributes.contains(kDVDForegroundColorAttribute)) {
            range.format.setForeground(run.attributes.value(kDVDForegroundColorAttribute).value<QColor>());
        }
        formats.append(range);
    }
    laid.layout->setText(string);
    laid.layout->setFont(base);
    laid.layout->setFormats(formats);
    QTextOption option(qtAlignment(alignment));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    laid.layout->setCacheEnabled(true);
    laid.layout->beginLayout();
    for (;;) {
        QTextLine line = laid.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, laid.height));
        laid.height += line.height();
        laid.usedWidth = std::max(laid.usedWidth, double(line.naturalTextWidth()));
        ++laid.lines;
    }
    laid.layout->endLayout();
    if (text.isEmpty()) {
        laid.height = 0;
        laid.lines = 0;
    }
    return laid;
}

int paragraphAlignmentOf(const DVDStyledText& text)
{
    return text.runs().empty() ? int(kDVDAlignNatural)
                               : text.runs().front().attributes.value(kDVDParagraphAlignmentAttribute, int(kDVDAlignNatural)).toInt();
}

bool loadBitmap(const QString& path, QImage* image)
{
    if (path.isEmpty())
        return false;
    Platform::RegularImageReader reader(path);
    *image = reader->read();
    return !image->isNull();
}

} // namespace

QSize DVDSubtitlePropInterface::frameSize(const DVDSubtitleInfo& info) const
{
    const DVDResolutionSpecPtr spec = info.getResolutionSpec();
    return spec ? QSize(int(spec->width()), int(spec->height())) : QSize(720, 480);
}

bool DVDSubtitlePropInterface::chromaOverlay(DVDOID info) const
{
    const DVDOID track = getParentIDOfType(getParentID(info), eDVDTrack_CLASSID);
    return isValidOID(track) && getTrackOverlayEncoding(track) == 1;
}

namespace {

// The text's bounds in the frame (origin at the lower left), from the values a subtitle holds.
QRect textBounds(const DVDStyledText& text, QPointF offset, int32_t horizontal, uint32_t vertical, QSize frame,
                 bool usedRect)
{
    const int W = frame.width(), H = frame.height();
    const int mx = W / 10, my = H / 10;
    const double boxWidth = W - 2 * mx;

    // Without the used rectangle the text's own width counts, so its alignment is taken off.
    const LaidText laid = layoutText(text, boxWidth, usedRect ? paragraphAlignmentOf(text) : int(kDVDAlignLeft), false);
    double width = usedRect ? (laid.lines > 0 ? boxWidth : 0.0) : laid.usedWidth;
    const double height = laid.height;

    double x = 0, y = 0;
    switch (horizontal) {
    case kDVDAlignRight: x = W - width + offset.x() - mx; break;
    case kDVDAlignCenter: x = (W - width) * 0.5 + offset.x(); break;
    default: x = offset.x() + mx; break;
    }
    switch (vertical) {
    case DVDSubtitleInfo::kTop: y = H - height - offset.y() - my; break;
    case DVDSubtitleInfo::kCenter: y = (H - height) * 0.5 - offset.y(); break;
    default: y = my - offset.y(); break;
    }
    if (width < 1)
        width = 1;
    const int left = int(std::floor(x)), bottom = int(std::floor(y));
    const int right = int(std::ceil(x + width)), top = int(std::ceil(y + height));
    return QRect(left, bottom, right - left, top - bottom);
}

// The ringed text of the source and where its top left lies on the frame (origin at the top left);
// null without text.
QImage ringedText(const DVDSubtitlePictureSource& source, QPoint* at)
{
    if (source.string.isEmpty())
        return QImage();
    const QRect bounds = textBounds(source.string, source.textOffset, source.textAlignment,
                                    source.vertTextAlignment, source.frame, true);
    const QRect r = bounds.adjusted(-2, -2, 2, 2);
    const int w = r.width() + 15, h = r.height() + 1;

    // Rows padded to 16 pixels, all transparent to begin with.
    QImage bitmap((w + 15) / 16 * 16, h, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    {
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setClipRect(0, 0, w, h);
        // The text sits inside the 2-pixel margin, so both rings fit around every glyph.
        const LaidText laid = layoutText(source.string, bounds.width(), source.textAlignment, true);
        laid.layout->draw(&p, QPointF(2, 2));
    }
    QImage visible = bitmap.copy(0, 0, w, h);
    const bool chroma = source.chromaOverlay;
    DVDSubtitlePropInterface::_ringTextPixels(
        visible, chroma ? DVDSubtitlePropInterface::kChromaInnerRing : DVDSubtitlePropInterface::kGrayInnerRing,
        chroma ? DVDSubtitlePropInterface::kChromaOuterRing : DVDSubtitlePropInterface::kGrayOuterRing);
    // The frame's origin is at the top left; the bounds' at the lower left.
    if (at)
        *at = QPoint(r.x(), source.frame.height() - (bounds.y() + bounds.height()) - 2);
    return visible;
}

// The ringed text of the source drawn into a painter on the frame.
void drawRingedText(QPainter* context, const DVDSubtitlePictureSource& source)
{
    if (!context)
        return;
    QPoint at;
    const QImage visible = ringedText(source, &at);
    if (visible.isNull())
        return;
    context->save();
    context->setRenderHint(QPainter::Antialiasing, false);
    context->setRenderHint(QPainter::SmoothPixmapTransform, false);
    context->drawImage(at, visible);
    context->restore();
}

} // namespace

QRect DVDSubtitlePropInterface::_calcTextBounds(DVDOID info, bool usedRect, bool forRendering) const
{
    const DVDSubtitleInfo* s = subtitleInfoObj(info);
    if (!s)
        return QRect();
    const DVDStyledText text = forRendering ? s->getSubPropAttribStringForRendering() : s->getSubPropAttribString();
    return textBounds(text, s->getSubPropTextOffset(), s->getSubPropTextAlignment(), s->getSubPropVertTextAlignment(),
                      frameSize(*s), usedRect);
}

void DVDSubtitlePropInterface::_ringTextPixels(QImage& bitmap, QRgb inner, QRgb outer)
{
    const int w = bitmap.width(), h = bitmap.height();
    if (w < 3 || h < 3)
        return;
    uchar* bits = bitmap.bits();
    const qsizetype stride = bitmap.bytesPerLine();
    const auto rowAt = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    // Each pass tests only the colour that was there before it (what it writes is never that colour),
    // so each ring is one pixel wide, and a pass is a function of the bitmap as it found it: where the
    // colour lies is marked first, then every pixel that may change looks at the marks of its 3 x 3
    // block (its own mark is never set for a pixel that may change).
    std::vector<uint8_t> marks(size_t(w) * size_t(h));
    std::vector<uint8_t> column(static_cast<size_t>(w));
    const auto ring = [&](QRgb around, QRgb colour, auto mayChange) {
        for (int y = 0; y < h; ++y) {
            const QRgb* row = rowAt(y);
            uint8_t* mark = marks.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x)
                mark[x] = row[x] == around;
        }
        for (int y = 1; y <= h - 2; ++y) {
            const uint8_t* above = marks.data() + size_t(y - 1) * size_t(w);
            const uint8_t* at = above + w;
            const uint8_t* below = at + w;
            for (int x = 0; x < w; ++x)
                column[size_t(x)] = above[x] | at[x] | below[x];
            QRgb* row = rowAt(y);
            for (int x = 1; x <= w - 2; ++x)
                if ((column[size_t(x - 1)] | column[size_t(x)] | column[size_t(x + 1)]) && mayChange(row[x]))
                    row[x] = colour;
        }
    };
    ring(kTextPixel, inner, [](QRgb pixel) { return pixel != kTextPixel; });
    ring(inner, outer, [inner](QRgb pixel) { return pixel != kTextPixel && pixel != inner; });
}

void DVDSubtitlePropInterface::renderSubPropIntoTextCGContextForCompiler(QPainter* context, DVDOID info,
                                                                         uint16_t /*width*/,
                                                                         uint16_t /*height*/) const
{
    drawRingedText(context, getSubPropPictureSource(info));
}

void DVDSubtitlePropInterface::renderSubPropIntoTextCGContext(QPainter* text, QPainter* border, QPainter* outline,
                                                              DVDOID info, uint16_t /*width*/,
                                                              uint16_t /*height*/) const
{
    const DVDSubtitleInfo* s = subtitleInfoObj(info);
    if (!text || !border || !outline || !s)
        return;
    const QRect bounds = _calcTextBounds(info, true);
    const LaidText laid =
        layoutText(s->getSubPropAttribStringForRendering(), bounds.width(), s->getSubPropTextAlignment(), true);
    const int frameHeight = frameSize(*s).height();
    const QPointF at(bounds.x(), frameHeight - bounds.y() - bounds.height());
    // The glyphs as one outline.
    QPainterPath glyphs;
    for (const QGlyphRun& run : laid.layout->glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            glyphs.addPath(font.pathForGlyph(indexes[i]).translated(positions[i] + at));
    }
    const bool antialias = s->getSubPropIsAntialias();
    for (QPainter* p : {text, border, outline}) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, antialias);
        p->setRenderHint(QPainter::TextAntialiasing, antialias);
    }
    if (!antialias) {
        border->strokePath(glyphs, QPen(Qt::black, 2));
        outline->strokePath(glyphs, QPen(Qt::black, 1));
    }
    text->fillPath(glyphs, Qt::black);
    for (QPainter* p : {text, border, outline})
        p->restore();
}

DVDSubtitlePictureSource DVDSubtitlePropInterface::getSubPropPictureSource(DVDOID info) const
{
    DVDSubtitlePictureSource source;
    const DVDSubtitleInfo* s = subtitleInfoObj(info);
    if (!s)
        return source;
    source.valid = true;
    source.frame = frameSize(*s);
    source.graphic = s->isSubPropGraphic();
    source.graphicOnly = s->isSubPropGraphicOnly();
    source.text = s->isSubPropText();
    source.bitmapFileName = s->getSubPropBitmapFileName();
    source.imageOffset = s->getSubPropImageOffset();
    source.string = s->getSubPropAttribStringForRendering();
    source.textOffset = s->getSubPropTextOffset();
    source.textAlignment = s->getSubPropTextAlignment();
    source.vertTextAlignment = s->getSubPropVertTextAlignment();
    source.chromaOverlay = chromaOverlay(info);
    return source;
}

QImage DVDSubtitlePropInterface::getSubPropImage(DVDOID info, int16_t* xOffset, int16_t* yOffset,
                                                 bool fullImage) const
{
    return getSubPropImage(getSubPropPictureSource(info), xOffset, yOffset, fullImage);
}

QImage DVDSubtitlePropInterface::getSubPropImage(const DVDSubtitlePictureSource& source, int16_t* xOffset,
                                                 int16_t* yOffset, bool fullImage)
{
    if (xOffset)
        *xOffset = 0;
    if (yOffset)
        *yOffset = 0;
    if (!source.valid)
        return QImage();
    QImage bitmap;
    const bool graphic = source.graphic && loadBitmap(source.bitmapFileName, &bitmap);
    const QPointF imageOffset = source.imageOffset;
    if (graphic && !fullImage && source.graphicOnly && imageOffset.y() >= 0) {
        QImage cropped(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
        cropped.fill(Qt::white);
        QPainter p(&cropped);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(QPoint(0, 0), bitmap);
        p.end();
        if (xOffset)
            *xOffset = int16_t(imageOffset.x());
        if (yOffset)
            *yOffset = int16_t(imageOffset.y());
        return cropped;
    }
    QImage image(source.frame, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (graphic)
        p.drawImage(QPointF(imageOffset.x(), imageOffset.y()), bitmap);
    if (source.text)
        drawRingedText(&p, source);
    p.end();
    return image;
}

QImage DVDSubtitlePropInterface::getSubPropTextLayer(const DVDSubtitlePictureSource& source, QPoint* at)
{
    if (!source.valid || source.graphic || !source.text)
        return QImage();
    return ringedText(source, at);
}

void DVDSubtitlePropInterface::renderSubPropImage(DVDOID info, QPainter* intoContext) const
{
    const DVDSubtitleInfo* s = isValidOID(info) ? subtitleInfoObj(info) : nullptr;
    if (!s || !intoContext)
        return;
    const QSize frame = frameSize(*s);
    const QRect all(QPoint(0, 0), frame);
    intoContext->save();
    intoContext->fillRect(all, Qt::white);
    if (!s->getSubPropBitmapFileName().isEmpty()) {
        QImage bitmap;
        if (loadBitmap(s->getSubPropBitmapFileName(), &bitmap)) {
            intoContext->setCompositionMode(QPainter::CompositionMode_SourceOver);
            intoContext->drawImage(s->getSubPropImageOffset(), bitmap);
        } else {
            intoContext->fillRect(all, Qt::white);
        }
    }
    renderSubPropIntoTextCGContextForCompiler(intoContext, info, uint16_t(frame.width()), uint16_t(frame.height()));
    intoContext->restore();
}
