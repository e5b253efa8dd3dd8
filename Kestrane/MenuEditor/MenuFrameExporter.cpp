#include "MenuEditor/MenuFrameExporter.h"

#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"

namespace {

QImage blankMenuThumbnailUnlessDrawn(QImage image, QSize size)
{
    if (!image.isNull() && image.size() == size)
        return image;
    if (!image.isNull())
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage blank(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    return blank;
}

} // namespace

QImage MenuFrameExporter::exportThumbnailForMenu(DVDOID menu, DVDProject* project, QSize size)
{
    QImage image;
    if (project && isValidOID(menu)) {
        std::unique_ptr<VEZIMenuRenderer> renderer = VEZIMenuRenderer::initWithForExport();
        if (renderer) {
            renderer->setMenu(menu, project);
            image = renderer->exportThumbnailImageWithSize(size);
        }
    }
    return blankMenuThumbnailUnlessDrawn(image, size);
}

QImage MenuFrameExporter::exportButtonThumbnailForButton(DVDOID button, DVDOID menu, DVDProject* project, QSize size)
{
    QImage image;
    if (project && isValidOID(menu) && isValidOID(button)) {
        std::unique_ptr<VEZIMenuRenderer> renderer = VEZIMenuRenderer::initWithForExport();
        if (renderer) {
            renderer->setMenu(menu, project);
            image = renderer->exportButtonThumbnailImage(button, size);
        }
    }
    return blankMenuThumbnailUnlessDrawn(image, size);
}
