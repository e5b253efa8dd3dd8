// Still pictures and subpictures from picture files, as the disc build makes them:
//   still-encode m2v PICTURE       the cached MPEG-2 still of the picture (printed path)
//   still-encode iframe PICTURE OUT.m2v   the I-frame still of a jacket picture
//   still-encode spu PICTURE OUT   the run-length coded fields of a subpicture (and, with --vob, a
//                                  program stream carrying them in a subpicture unit)
#include "ToolArguments.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DVDUtils/RLEncoder/SubPictureUnit.h"
#include "DVDUtils/StillEncoding/ImageToMpegConverter.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "CoreUtils/ImageUtils/DrellImageRep.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "Media/PictureFile.h"
#include "Runtime/MainThread.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "still-encode m2v [--pal] [--wide] [--panscan] PICTURE\n"
                 "    encodes (or finds) the cached MPEG-2 still of PICTURE and prints its path\n"
                 "still-encode iframe [--pal] [--wide] [--panscan] PICTURE OUT.m2v\n"
                 "    writes the I-frame still of PICTURE\n"
                 "still-encode spu [--key] [--pal] [-x X] [-y Y] [--vob OUT.vob] PICTURE OUT\n"
                 "    writes the run-length coded fields of PICTURE (white, light, dark and black pixels\n"
                 "    give codes 0 to 3; with --key blue and red decide) and prints the field offsets\n");
}

// The picture file, at `size` when that is smaller (a large photo's JPEG decodes at that size as it
// loads); none, with the reason printed, when it cannot be read.
QImage readPicture(const QString& path, QSize size = QSize())
{
    QString reason;
    const auto file = Platform::PictureFile::open(path, &reason);
    QImage picture = file ? file->image(&reason, size) : QImage();
    if (picture.isNull())
        std::fprintf(stderr, "still-encode: cannot read %s: %s\n", qPrintable(path), qPrintable(reason));
    return picture;
}

ImagePtr loadPicture(const QString& path, QSize size)
{
    const QImage loaded = readPicture(path, size);
    if (loaded.isNull())
        return nullptr;
    auto picture = std::make_shared<QImage>(loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    auto rep = std::make_shared<DrellImageRep>(std::shared_ptr<const QImage>(picture));
    rep->setSize(QSizeF(picture->size()));
    auto image = std::make_shared<Platform::Image>(QSizeF(picture->size()));
    image->addRepresentation(rep);
    return image;
}

bool writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

int cachedStill(const QString& picture, bool pal, bool wide, bool panScan)
{
    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    auto* top = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
    auto* main = top ? dynamic_cast<DVDAssetArray*>(top->getMainAssetArray()) : nullptr;
    auto asset = main ? DVDAsset::createAsset(project.get(), main, QFileInfo(picture).absoluteFilePath()) : nullptr;
    if (!asset) {
        std::fprintf(stderr, "still-encode: %s is not a picture\n", qPrintable(picture));
        return 1;
    }
    main->addCreatedChild(asset);
    DVDAssetInterface ui(*project);
    const auto spec = pal ? DVDResolutionSpec::initWithWidth(720, 576, kFrameRate_25i)
                          : DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
    QString path;
    const int32_t status = ImageToMpeg::doConvert(&ui, asset->getID(), QColor(), 0, spec.get(), wide, panScan, &path);
    Platform::EndOfTurnQueue::instance().drain();
    if (status != 0) {
        std::fprintf(stderr, "still-encode: status 0x%08X\n", uint32_t(status));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}

int subpicture(const QString& picture, const QString& out, const QString& vob, bool key, bool pal, uint32_t x,
               uint32_t y)
{
    const QImage loaded = readPicture(picture);
    if (loaded.isNull())
        return 1;
    const QImage argb = loaded.convertToFormat(QImage::Format_ARGB32);
    const RGBImageInfo info = RGBImageViewOf(argb);
    CSubPicRLEncoder encoder(pal ? 576 : 480);
    int32_t status = encoder.ImportImage(info, key);
    if (status == 0)
        status = encoder.DoEncode(0, x, y);
    if (status != 0) {
        std::fprintf(stderr, "still-encode: status 0x%08X\n", uint32_t(status));
        return 1;
    }
    if (!writeFile(out, encoder.encodedData(), encoder.encodedSize()))
        return std::fprintf(stderr, "still-encode: cannot write %s\n", qPrintable(out)), 1;
    std::printf("bytes %u top %u bottom %u area %u,%u-%u,%u\n", encoder.encodedSize(), encoder.topFieldOffset(),
                encoder.bottomFieldOffset(), encoder.areaXStart(), encoder.areaYStart(), encoder.areaXEnd(),
                encoder.areaYEnd());
    if (!vob.isEmpty()) {
        SubPictureDisplay display;
        display.ntsc = !pal;
        const auto ps = WrapSubPictureUnitInProgramStream(MakeSubPictureUnit(encoder, display));
        if (ps.size() <= 4 || !writeFile(vob, ps.data(), ps.size()))
            return std::fprintf(stderr, "still-encode: cannot write %s\n", qPrintable(vob)), 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return usage(), 2;
    const std::string mode = argv[1];
    bool pal = false, wide = false, panScan = false, key = false;
    uint32_t x = 0, y = 0;
    QString vob;
    QStringList files;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--pal")
            pal = true;
        else if (a == "--wide")
            wide = true;
        else if (a == "--panscan")
            panScan = true;
        else if (a == "--key")
            key = true;
        else if (a == "-x" || a == "-y") {
            // The area starts inside the frame: 720 pixels wide, 480 or 576 lines high.
            const auto at = ToolArguments::number("still-encode", a.c_str(), next(), 0, a == "-x" ? 719 : 575);
            if (!at)
                return 2;
            (a == "-x" ? x : y) = uint32_t(*at);
        }
        else if (a == "--vob")
            vob = QString::fromLocal8Bit(next());
        else if (!a.empty() && a[0] == '-')
            return usage(), 2;
        else
            files << QString::fromLocal8Bit(argv[i]);
    }
    if (!pal && y > 479) {
        std::fprintf(stderr, "still-encode: -y %u is outside 0 to 479, the lines of an NTSC frame\n", y);
        return 2;
    }
    if (files.size() == 2 && ToolArguments::refusesOutputs("still-encode", {files[0]}, {files[1], vob}))
        return 2;
    if (mode == "m2v" && files.size() == 1)
        return cachedStill(files[0], pal, wide, panScan);
    if (mode == "iframe" && files.size() == 2) {
        // The still is the frame: the picture is read at the frame's size.
        const ImagePtr image = loadPicture(files[0], QSize(720, pal ? 576 : 480));
        if (!image)
            return 1;
        const int32_t status = MpegStillEncoder::doEncodeWithKolvarVariant(image, files[1], 720, pal ? 576 : 480,
                                                                           !pal, wide, panScan);
        if (status != 0)
            std::fprintf(stderr, "still-encode: status 0x%08X\n", uint32_t(status));
        return status == 0 ? 0 : 1;
    }
    if (mode == "spu" && files.size() == 2)
        return subpicture(files[0], files[1], vob, key, pal, x, y);
    usage();
    return 2;
}
