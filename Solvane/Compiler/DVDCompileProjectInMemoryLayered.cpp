// The in-memory project's layered menus: layer sets by menu and button, and the background read
// from its layered picture file by the layered-picture reader each time a combination is asked for.
#include "Compiler/DVDCompileProjectInMemory.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "Graphics/LayeredPicture.h"

#include <QPainter>

void DVDCompileProjectInMemory::setLayeredMenuPicture(DVDOID menu, DVDOID picture, const QString& file)
{
    layeredPictureFiles[picture] = file;
    menuPictureFacts[menu].background = picture;
    if (Object* o = object(menu))
        o->layered = true;
}

void DVDCompileProjectInMemory::setButtonLayers(DVDOID button, std::shared_ptr<DVDBitset> normal,
                                                std::shared_ptr<DVDBitset> selected,
                                                std::shared_ptr<DVDBitset> activated)
{
    buttonLayers[button] = {std::move(normal), std::move(selected), std::move(activated)};
}

std::shared_ptr<DVDBitset> DVDCompileProjectInMemory::getSelectedBackgroundLayers(DVDOID menu) const
{
    const auto it = menuBackgroundLayers.find(menu);
    return it == menuBackgroundLayers.end() ? nullptr : it->second;
}

std::shared_ptr<DVDBitset> DVDCompileProjectInMemory::getSelectedButtonLayersInNormalMode(DVDOID button) const
{
    const auto it = buttonLayers.find(button);
    return it == buttonLayers.end() ? nullptr : it->second.normal;
}

std::shared_ptr<DVDBitset> DVDCompileProjectInMemory::getSelectedButtonLayersInSelectedMode(DVDOID button) const
{
    const auto it = buttonLayers.find(button);
    return it == buttonLayers.end() ? nullptr : it->second.selected;
}

std::shared_ptr<DVDBitset> DVDCompileProjectInMemory::getSelectedButtonLayersInActivatedMode(DVDOID button) const
{
    const auto it = buttonLayers.find(button);
    return it == buttonLayers.end() ? nullptr : it->second.activated;
}

uint32_t DVDCompileProjectInMemory::getSelectedOverlayLayer(DVDOID menu) const
{
    const auto it = menuOverlayLayers.find(menu);
    return it == menuOverlayLayers.end() ? 0 : it->second;
}

std::shared_ptr<Platform::Image> DVDCompileProjectInMemory::getLayeredPictureScaleImage(
    DVDOID, DVDOID picture, const DVDBitset& layers, int32_t width, int32_t height, uint32_t background, bool,
    bool) const
{
    const auto it = layeredPictureFiles.find(picture);
    if (it == layeredPictureFiles.end() || width <= 0 || height <= 0)
        return nullptr;
    QString error;
    const std::unique_ptr<Platform::LayeredPicture> file = Platform::LayeredPicture::read(it->second, &error);
    if (!file)
        return nullptr;
    std::vector<bool> include(file->layers().size());
    for (size_t i = 0; i < include.size(); ++i)
        include[i] = layers.get(uint32_t(i));
    const QImage composed = file->composite(include);
    QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(QColor::fromRgba(background));
    {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), composed);
    }
    return DVDThumbnailImages::fromQImage(scaled);
}

QString DVDCompileProjectInMemory::getPictureAssetFileName(DVDOID picture) const
{
    const auto it = layeredPictureFiles.find(picture);
    return it == layeredPictureFiles.end() ? QString() : it->second;
}
