// libFuzzer target: layered pictures from arbitrary bytes. The check without decoding and the reader
// must agree; a picture read must have the sizes its header and records give, stay within the file's
// pixel budget and composite at its own size. Any other outcome but a crash, a hang or a sanitizer
// report is fine.
#include "Graphics/LayeredPicture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString checked, read;
    const bool accepted = Platform::LayeredPicture::checkData(bytes, &checked);
    const auto picture = Platform::LayeredPicture::fromData(bytes, &read);
    if (accepted != bool(picture))
        __builtin_trap();
    if (!picture) {
        if (read.isEmpty() || read != checked)
            __builtin_trap();
        return 0;
    }
    const QSize size2d(picture->width(), picture->height());
    if (picture->mergedImage().size() != size2d)
        __builtin_trap();
    qint64 pixels = qint64(size2d.width()) * size2d.height();
    std::vector<bool> all;
    for (const Platform::PictureLayer& layer : picture->layers()) {
        pixels += qint64(layer.bounds.width()) * layer.bounds.height();
        if (!layer.bounds.isEmpty() && layer.pixels.size() != layer.bounds.size())
            __builtin_trap();
        all.push_back(true);
    }
    if (pixels > 128 * qint64(size))
        __builtin_trap();
    if (picture->composite(all).size() != size2d)
        __builtin_trap();
    return 0;
}
