#include "DataObjects/DVDPatchAsset.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"
#include "Media/RegularImageReader.h"

#include <QFileInfo>
#include <QElapsedTimer>
#include <QImageReader>

namespace {
const bool kPatchAssetRegistered = DVDAssetCluster::add(
    {QStringLiteral("DVDAsset"), 0, QStringLiteral("DVDPatchAsset"),
     [](DVDProject* project, Tarnelobject* parent, const QString& path) -> std::shared_ptr<DVDAsset> {
         return DVDPatchAsset::createAsset(project, parent, path);
     },
     &DVDPatchAsset::isValidFileType});
constexpr int32_t kFileNr = 67;
} // namespace

QString DVDPatchAsset::formatStringForAssetType(int32_t)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QStringLiteral("Patch Shape Asset"), QString(), QStringLiteral("AssetNames"));
}

std::shared_ptr<DVDPatchAsset> DVDPatchAsset::createAsset(DVDProject* project, Tarnelobject* parent,
                                                          const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QString format = formatStringForAssetType(eASSETFORMAT_PATCHFILE);
    const QString name = nameStringForAsset(path);
    if (resolved.isEmpty() || format.isEmpty() || name.isEmpty())
        return nullptr;
    if (QFileInfo(resolved).suffix().compare(QLatin1String("zph"), Qt::CaseInsensitive) != 0)
        return nullptr;
    auto asset = std::make_shared<DVDPatchAsset>();
    if (!asset->init(project, name, parent, resolved, format))
        return nullptr;
    return asset;
}

bool DVDPatchAsset::init(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                         const QString& format)
{
    if (!DVDAsset::init(project, name, parent, true, file, format, eASSETTYPE_PATCH, eASSETFORMAT_PATCHFILE))
        return false;
    return _initPatchSize(file);
}

bool DVDPatchAsset::_initPatchSize(const QString& path)
{
    const auto properties = Platform::readPropertyListFile(path + QStringLiteral("/Contents/PatchProperties"));
    if (properties && properties->typeId() == QMetaType::QVariantMap) {
        const QVariantMap dict = properties->toMap();
        m_PatchSize = QSizeF(dict.value(QStringLiteral("Width")).toFloat(), dict.value(QStringLiteral("Height")).toFloat());
        return true;
    }
    const QSize highlight = Platform::RegularImageReader(path + QStringLiteral("/Contents/Highlight.tif"))->size();
    m_PatchSize = highlight.isValid() ? QSizeF(highlight) : QSizeF(160, 120);
    return true;
}

bool DVDPatchAsset::postProcessAsset()
{
    _initPatchSize(getAssetFileName());
    return DVDAsset::postProcessAsset();
}

bool DVDPatchAsset::changeProperty(DVDProperty* property, DVDMessage* message)
{
    const bool changed = DVDAsset::changeProperty(property, message);
    if (changed && property && property->getPropertyNameNumber() == kFileNr)
        _initPatchSize(getAssetFileName());
    return changed;
}

void DVDPatchAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDAsset::initWithCoder(coder);
    _initPatchSize(getAssetFileName());
}

namespace {
// The bundle's picture at path, at size when one is given; none when it can't be read.
std::shared_ptr<Platform::Image> bundlePicture(const QString& path, QSizeF size = QSizeF())
{
    if (!Platform::RegularImageReader(path)->canRead())
        return nullptr;
    return size.isValid() ? QAVImageRepExtensions::imageWithQAVImageRepForFile(path, size)
                          : QAVImageRepExtensions::imageWithQAVImageRepForFile(path);
}
} // namespace

std::shared_ptr<Platform::Image> DVDPatchAsset::_getImage() const
{
    return bundlePicture(getAssetFileName() + QStringLiteral("/Contents/Thumbnail.tif"));
}

std::shared_ptr<Platform::Image> DVDPatchAsset::getHighlightImage() const
{
    return bundlePicture(getAssetFileName() + QStringLiteral("/Contents/Highlight.tif"));
}

std::shared_ptr<Platform::Image> DVDPatchAsset::createThumbnailAtTime(uint64_t, QSizeF size) const
{
    return bundlePicture(getAssetFileName() + QStringLiteral("/Contents/Thumbnail.tif"), size);
}

std::shared_ptr<Platform::Image> DVDPatchAsset::getThumbnailAtTime(uint64_t time, QSizeF size, bool, bool)
{
    return createThumbnailAtTime(time, size);
}

void DVDPatchAsset::refresh()
{
    QElapsedTimer timer;
    timer.start();
    DVDAsset::refresh();
    recordElapsed(QStringLiteral("Refresh"), QStringLiteral("DVDPatchAsset"), getAssetFileName(), timer);
}
