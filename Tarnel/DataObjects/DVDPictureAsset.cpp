#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "Runtime/FileAccess.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDEncodedMaterial.h"
#include "DataObjects/DVDMarkerChoiceLists.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDSourceStamp.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "DVDStandard/DVDTypedRecord.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Graphics/ImageRep.h"
#include "Graphics/LayeredPicture.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Media/RegularImageReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <mutex>

namespace {
constexpr int32_t kWidthNr = 176, kHeightNr = 79, kLayersNr = 94, kMaintainAspectNr = 467, kDVDPictureAssetFileNr = 67;
constexpr int32_t kOnOffList = 3;
constexpr char kAttributesType[] = "{_PictureAttributes=iiiiiiQQ}";
const QString kLayerNamesKey = QStringLiteral("LayerNames");

template <class Record, class Fn>
void pictureFields(Record& a, Fn&& fn)
{
    fn(a.type, a.width, a.height, a.layers, a.bitDepth, a.colorSpace, a.encodedFileSize, a.originalFileSize);
}

std::shared_ptr<DVDAsset> makePicture(DVDProject* project, Tarnelobject* parent, const QString& path)
{
    return DVDPictureAsset::createAsset(project, parent, path);
}

const bool kDVDPictureAssetRegistered = DVDAssetCluster::add({QStringLiteral("DVDStillAsset"), 0, QStringLiteral("DVDPictureAsset"),
                                               makePicture, [](const QString& path, bool quick, int32_t standard) {
                                                   return DVDPictureAsset::isValidFileType(path, quick, standard);
                                               }});

QString resolved(const QString& path) { return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath(); }

// Formats no reader on this system takes; they are named in the error rather than refused silently.
bool isUnreadableFormat(const QString& path)
{
    if (DVDAsset::unreadablePictureFileExtensions().contains(QFileInfo(path).suffix().toUpper()))
        return true;
    QFile f(path);
    return Platform::openRegularFileForReading(f) && f.read(5) == "%PDF-";
}

void recordTime(const QString& measurement, const QString& path, const QElapsedTimer& timer)
{
    QAVAssetPerformanceRecorder::shared().recordTime(DVDAsset::performanceRegistration(measurement),
                                                     QStringLiteral("DVDPictureAsset"), QFileInfo(path).fileName(),
                                                     double(timer.nsecsElapsed()) / 1e9);
}

// Why the picture at path is refused, named after its file: recorded as the file's own import
// error, so that the import reports this reason rather than a general one about the format.
void recordRefusal(const QString& path, const QString& text)
{
    const QString name = QFileInfo(path).fileName();
    auto error = DVDError::errorWithFormat<DVDBadAssetError>(text, name);
    error->setFilename(name);
    DVDErrorContext::currentErrorContext().recordError(error);
}

// The file's content is a picture the image layer knows (a layered picture or a format Qt recognises).
bool hasPictureContent(const QString& path)
{
    QFile f(path);
    if (!Platform::openRegularFileForReading(f))
        return false;
    if (Platform::LayeredPicture::hasSignature(f.peek(32)))
        return true;
    return !QImageReader::imageFormat(&f).isEmpty();
}

// The size a PNG's header chunk gives (invalid when head is no PNG header).
QSize pngHeaderSize(const QByteArray& head)
{
    if (head.size() < 24 || !head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) || head.mid(12, 4) != "IHDR")
        return QSize();
    auto be32 = [&head](int at) {
        return uint32_t(uint8_t(head[at])) << 24 | uint32_t(uint8_t(head[at + 1])) << 16 |
               uint32_t(uint8_t(head[at + 2])) << 8 | uint32_t(uint8_t(head[at + 3]));
    };
    const uint32_t width = be32(16), height = be32(20);
    // Sides past what QSize holds are still far past the limit.
    const auto side = [](uint32_t v) { return int(std::min<uint32_t>(v, uint32_t(INT32_MAX))); };
    return width && height ? QSize(side(width), side(height)) : QSize();
}

// A flat picture (one Qt reads) is decoded whole once, so that a damaged or cut-off file, or one too
// large to be held, is refused at import rather than by the still encoder later; the size is read from
// the header first and a picture past the limits is not decoded at all. Layered pictures have a reader
// of their own. A refusal is recorded with the file's name.
constexpr int kImportCheckSide = 1024;

bool flatPictureDecodes(const QString& path)
{
    {
        QFile f(path);
        if (!Platform::openRegularFileForReading(f) || Platform::LayeredPicture::hasSignature(f.peek(32)))
            return true;
    }
    auto refuse = [&path](const QString& text) {
        recordRefusal(path, text);
        return false;
    };
    Platform::RegularImageReader file(path);
    // A PNG's size is read from its header chunk here: the image reader asks the decoder, which reads
    // on to the pixel data and answers no size at all for a file that stops after its header.
    QSize size;
    {
        QFile f(path);
        if (Platform::openRegularFileForReading(f))
            size = pngHeaderSize(f.read(24));
    }
    if (!size.isValid())
        size = file.uprightSize();
    if (size.isValid() && (size.width() > DVDPictureAsset::kMaxPictureSide ||
                           size.height() > DVDPictureAsset::kMaxPictureSide ||
                           qint64(size.width()) * size.height() > DVDPictureAsset::kMaxPicturePixels))
        return refuse(QStringLiteral("The picture \"%@\" is %1 x %2 pixels, larger than a picture this project can use.")
                          .arg(size.width())
                          .arg(size.height()));
    // Decoded small: a JPEG file is read at that size as it loads, every part of its data still
    // decoded, so a large photo is checked without holding it whole.
    QSize check;
    if (size.isValid() && !size.isEmpty())
        check = size.scaled(QSize(kImportCheckSide, kImportCheckSide), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QImage image = file.readPicture(check);
    if (image.isNull())
        return refuse(QStringLiteral("The picture \"%@\" is damaged or incomplete and cannot be read."));
    return true;
}

// A layered picture is checked whole before the image layer decodes it: its structure, its compressed
// rows and the budget of pixels its layers may decode, without allocating a pixel. A refusal names the
// file and gives the reader's reason (a hostile file that declares gigabytes of layers in a few bytes
// is turned away here rather than by running out of memory).
bool layeredPictureReads(const QString& path)
{
    {
        QFile f(path);
        if (!Platform::openRegularFileForReading(f) || !Platform::LayeredPicture::hasSignature(f.peek(32)))
            return true;
    }
    QString reason;
    if (Platform::LayeredPicture::check(path, &reason))
        return true;
    // The reason is text, not part of the format.
    recordRefusal(path, QStringLiteral("The layered picture \"%@\" cannot be used: %1.")
                            .arg(reason.replace(QLatin1Char('%'), QStringLiteral("%%"))));
    return false;
}

template <class P>
P* propertyNr(const Tarnelobject& object, int32_t nr)
{
    return dynamic_cast<P*>(object.getPropertyByNameNr(Tarnelobject::kInspectList, nr));
}

class MakeEachTime : public DVDPictureThumbnailSource {
public:
    std::shared_ptr<Platform::Image> thumbnailForImagePath(const QString& path, DVDOID, QSizeF size) override
    {
        return QAVImageRepExtensions::imageWithQAVImageRepForFile(path, size);
    }
};

std::mutex gThumbnailMutex;
std::shared_ptr<DVDPictureThumbnailSource>& thumbnailSlot()
{
    static std::shared_ptr<DVDPictureThumbnailSource> source = std::make_shared<MakeEachTime>();
    return source;
}
} // namespace

void DVDPictureThumbnailSource::install(std::shared_ptr<DVDPictureThumbnailSource> source)
{
    std::lock_guard<std::mutex> lock(gThumbnailMutex);
    thumbnailSlot() = source ? std::move(source) : std::make_shared<MakeEachTime>();
}

DVDPictureThumbnailSource& DVDPictureThumbnailSource::current()
{
    std::lock_guard<std::mutex> lock(gThumbnailMutex);
    return *thumbnailSlot();
}

DVDPictureAsset::DVDPictureAsset() = default;
DVDPictureAsset::~DVDPictureAsset() = default;

int32_t DVDPictureAsset::getClassID() const
{
    const auto* folder = dynamic_cast<const DVDAssetArray*>(getParent());
    return folder && folder->getFolderType() == DVDAssetArray::kProjectAssetsFolder ? eDVDPictureAsset_CLASSID
                                                                                     : eDVDShape_CLASSID;
}

QString DVDPictureAsset::formatStringForAssetType(int32_t format)
{
    const char* key = format == eASSETFORMAT_PICTURE_PSD    ? "Photoshop Picture Asset"
                      : format == eASSETFORMAT_PICTURE_BMP  ? "Bitmap Picture Asset"
                      : format == eASSETFORMAT_PICTURE_VIMO ? "Vimoreel Picture Asset"
                                                            : nullptr;
    if (!key)
        return QString();
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("AssetNames"));
}

// ---- Files ----

int32_t DVDPictureAsset::getPictureAttributesFromFile(const QString& path, _PictureAttributes* a)
{
    const QString file = resolved(path);
    if (file.isEmpty())
        return kPictureAssetUnreadable;
    if (isUnreadableFormat(file)) {
        recordRefusal(file, QStringLiteral("The picture \"%@\" is in a format that cannot be read on this system."));
        return kPictureAssetUnreadable;
    }
    // Other media files are turned away before the image layer tries (and logs) them.
    if (!hasPictureContent(file))
        return kPictureAssetUnreadable;
    if (!flatPictureDecodes(file) || !layeredPictureReads(file))
        return kPictureAssetUnreadable;
    auto picture = QAVImageRep::imageRepWithPictureFile(file);
    if (!picture)
        return kPictureAssetUnreadable;
    _PictureAttributes r;
    const QSizeF size = picture->pixelSize();
    r.width = int32_t(size.width());
    r.height = int32_t(size.height());
    r.bitDepth = picture->bitDepth();
    r.encodedFileSize = kEncodedFileSize;
    r.layers = picture->layerCount();
    r.colorSpace = int32_t(picture->colorMode());
    r.type = picture->fileType() == 0x38425053 && r.layers > 0 ? eASSETFORMAT_PICTURE_PSD : eASSETFORMAT_PICTURE_VIMO;
    QFile f(file);
    if (!Platform::openRegularFileForReading(f))
        return kPictureAssetUnreadable;
    r.originalFileSize = uint64_t(f.size());
    if (a)
        *a = r;
    return 0;
}

bool DVDPictureAsset::isValidFileType(const QString& path, int32_t* layerCount, int32_t)
{
    if (layerCount)
        *layerCount = 0;
    _PictureAttributes a;
    if (getPictureAttributesFromFile(path, &a) != 0)
        return false;
    if (layerCount)
        *layerCount = a.layers;
    return true;
}

bool DVDPictureAsset::isValidFileType(const QString& path, bool quickCheck, int32_t standard)
{
    if (quickCheck)
        return quickFileTypeValidation(resolved(path));
    return isValidFileType(path, static_cast<int32_t*>(nullptr), standard);
}

bool DVDPictureAsset::quickFileTypeValidation(const QString& path)
{
    // Otherwise the file's type as its content shows it.
    return pictureFileExtensions().contains(QFileInfo(path).suffix().toUpper()) || hasPictureContent(path);
}

bool DVDPictureAsset::getQuickPSDFileLayerCountForPath(const QString& path, int32_t* layerCount)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix != QLatin1String("psd") && suffix != QLatin1String("PSD")) {
        QFile f(path);
        if (!Platform::openRegularFileForReading(f) || !Platform::LayeredPicture::hasSignature(f.peek(32))) {
            if (layerCount)
                *layerCount = 1;
            return false;
        }
    }
    _PictureAttributes a;
    const bool read = getPictureAttributesFromFile(path, &a) == 0;
    if (layerCount)
        *layerCount = read ? a.layers : 2;
    return read;
}

// ---- Creation ----

std::shared_ptr<DVDPictureAsset> DVDPictureAsset::createAsset(DVDProject* project, Tarnelobject* parent,
                                                              const QString& path)
{
    const QString file = resolved(path);
    const QString name = file.isEmpty() ? QString() : nameStringForAsset(file);
    if (name.isEmpty())
        return nullptr;
    auto asset = std::make_shared<DVDPictureAsset>();
    if (!asset->init(project, name, parent, file, QString(), 0))
        return nullptr;
    return asset;
}

void DVDPictureAsset::_localInitDVDPictureAsset()
{
    m_LayerNames.clear();
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    if (!getPropertyByNameNr(kInspectList, kWidthNr)) {
        addConstantUIntegerInspPropertyNr(kWidthNr, 0);
        addConstantUIntegerInspPropertyNr(kHeightNr, 0);
        addConstantUIntegerInspPropertyNr(kLayersNr, 0);
        DVDProject* project = getProject();
        addDynSCInspPropertyNr(kMaintainAspectNr, 1, project ? project->getChoiceList(kOnOffList) : nullptr);
    }
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
}

bool DVDPictureAsset::init(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
                           const QString& format, int32_t)
{
    if (!DVDAsset::init(project, name, parent, true, file, format, eASSETTYPE_PICTURE, 0))
        return false;
    _localInitDVDPictureAsset();
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    const bool associated = _associateWithFile_DVDPictureAsset_(file);
    if (associated)
        setPropertiesFromAttributes();
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    if (!associated) {
        unRegister();
        return false;
    }
    setPercentEncoded(100);
    return true;
}

bool DVDPictureAsset::initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                                      int32_t fType)
{
    if (!DVDAsset::initDeserialize(project, name, parent, aType, fType))
        return false;
    m_PictureAttributes.type = fType;
    _localInitDVDPictureAsset();
    return true;
}

bool DVDPictureAsset::associateWithFile(const QString& path)
{
    return DVDStillAsset::associateWithFile(path) && _associateWithFile_DVDPictureAsset_(path);
}

bool DVDPictureAsset::_associateWithFile_DVDPictureAsset_(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    m_QAVImageRep.reset();
    _PictureAttributes a = m_PictureAttributes;
    const int32_t status = getPictureAttributesFromFile(path, &a);
    if (status == 0)
        m_PictureAttributes = a;
    recalcSizeAndDuration(true);
    if (status != 0) {
        // A missing file keeps the layer structure the project remembers.
        m_PictureAttributes.layers = int32_t(m_LayerNames.size());
        if (m_PictureAttributes.layers > 0)
            m_PictureAttributes.type = eASSETFORMAT_PICTURE_PSD;
        return false;
    }
    m_LayerNames.clear();
    setAssetFileType(m_PictureAttributes.type);
    recordTime(QStringLiteral("Associate With File"), path, timer);
    return true;
}

void DVDPictureAsset::recalcSize_recalcParent(bool recalcParent)
{
    if (isValid())
        setSize(m_PictureAttributes.encodedFileSize, recalcParent);
}

void DVDPictureAsset::recalcDuration_recalcParent(bool recalcParent) { setDuration(0, recalcParent); }

std::shared_ptr<DVDResolutionSpec> DVDPictureAsset::getResolutionSpec() const
{
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr;
    if (!standard)
        return nullptr;
    const QString name = standard->validResolutionNearestWidth(uint32_t(std::max(0, m_PictureAttributes.width)),
                                                               uint32_t(std::max(0, m_PictureAttributes.height)));
    if (auto spec = name == DVDResolutionInvalid ? nullptr : standard->resolutionSpecWithResolution(name))
        return spec;
    DVDModelAssertText("resolution spec for the picture's size", "DataObjects/DVDPictureAsset");
    return standard->resolutionSpecDefault();
}

void DVDPictureAsset::setPropertiesFromAttributes()
{
    DVDAsset::setPropertiesFromAttributes();
    if (!getPropertyByNameNr(kInspectList, kDVDPictureAssetFileNr))
        return;
    const _PictureAttributes& a = m_PictureAttributes;
    // Pictures already of a disc's frame size are shown as they are. The high-definition sizes are
    // frames only of a disc that holds them: on a standard-definition disc a 1440 x 1080 photo is a
    // 4:3 photo of square pixels, which keeps its shape (filling a 16:9 frame would stretch it).
    static const QList<QSize> frameSizes{{720, 480}, {720, 576}, {1440, 1080}, {1280, 1080}, {960, 720}};
    const QSize size(a.width, a.height);
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    const DVDStandard* standard =
        disk ? DVDStandard::standardForVersion(disk->getDVDStandardVersion(), disk->isNTSC()) : nullptr;
    const bool discFrame = frameSizes.contains(size) &&
                           (size.width() <= 720 || (standard && standard->maxPictureSize().width >= float(size.width())));
    if (auto* p = propertyNr<DVDSingleChoiceProperty>(*this, kMaintainAspectNr))
        p->setSelectedValue(discFrame ? 0 : 1);
    for (const auto& [nr, value] : {std::pair{kWidthNr, a.width}, {kHeightNr, a.height}, {kLayersNr, a.layers}})
        if (auto* p = propertyNr<DVDUIntegerProperty>(*this, nr))
            p->setValue(uint32_t(std::max(0, value)));
}

bool DVDPictureAsset::postProcessAsset()
{
    associateWithFile(getAssetFileName());
    return DVDStillAsset::postProcessAsset();
}

void DVDPictureAsset::refresh()
{
    QElapsedTimer timer;
    timer.start();
    // The pictures and layers of the old file are of no use any more.
    removeCachedThumbnails();
    m_LayerNames.clear();
    if (auto picture = _getQAVImageRep())
        picture->refreshFile();
    m_QAVImageRep.reset();
    releaseLayerChoiceList();
    DVDStillAsset::refresh();
    recordTime(QStringLiteral("Refresh"), getAssetFileName(), timer);
}

void DVDPictureAsset::unRegister()
{
    removeCachedThumbnails();
    DVDStillAsset::unRegister();
}

// ---- Layers ----

std::shared_ptr<QAVImageRep> DVDPictureAsset::_getQAVImageRep() const
{
    if (!m_QAVImageRep)
        m_QAVImageRep = QAVImageRep::imageRepWithPictureFile(getAssetFileName());
    return m_QAVImageRep;
}

QString DVDPictureAsset::getLayerName(uint32_t index) const
{
    if (m_PictureAttributes.type != eASSETFORMAT_PICTURE_PSD || index >= getNumLayers())
        return QString();
    if (index < uint32_t(m_LayerNames.size()))
        return m_LayerNames.at(index);
    if (auto picture = _getQAVImageRep())
        m_LayerNames = picture->layerNames();
    return index < uint32_t(m_LayerNames.size()) ? m_LayerNames.at(index) : QString();
}

QRectF DVDPictureAsset::boundsAtLayer(uint32_t index)
{
    if (m_PictureAttributes.type != eASSETFORMAT_PICTURE_PSD)
        return QRectF(0, 0, m_PictureAttributes.width, m_PictureAttributes.height);
    auto picture = index < getNumLayers() ? _getQAVImageRep() : nullptr;
    return picture ? picture->boundsAtLayer(int32_t(index)) : QRectF();
}

std::shared_ptr<Platform::Image> DVDPictureAsset::imageAtLayer(uint32_t index)
{
    if (m_PictureAttributes.type != eASSETFORMAT_PICTURE_PSD)
        return getThumbnail(QSizeF(m_PictureAttributes.width, m_PictureAttributes.height));
    if (index >= getNumLayers())
        return nullptr;
    return QAVImageRepExtensions::imageWithQAVImageRepForFileWithLayer(getAssetFileName(), int32_t(index));
}

std::shared_ptr<Platform::Image> DVDPictureAsset::imageFromCompositedLayers(uint64_t layers)
{
    if (m_PictureAttributes.type != eASSETFORMAT_PICTURE_PSD)
        return getThumbnail(QSizeF(m_PictureAttributes.width, m_PictureAttributes.height));
    QByteArray set(qsizetype(getNumLayers()), '\0');
    for (uint32_t i = 0; i < getNumLayers() && i < 64; ++i)
        set[i] = char((layers >> i) & 1);
    return QAVImageRepExtensions::imageWithQAVImageRepForFileWithLayerSet(getAssetFileName(), set);
}

void DVDPictureAsset::setLayerNames(const QStringList& names)
{
    m_LayerNames = names;
    m_PictureAttributes.layers = int32_t(names.size());
    m_PictureAttributes.type = eASSETFORMAT_PICTURE_PSD;
}

// ---- Thumbnails ----

QSizeF DVDPictureAsset::getCachedSizeWithDesiredSize(QSizeF desired) const
{
    auto nonZero = [](double v) {
        TSAssert(v != 0);
        return v != 0 ? v : 1.0;
    };
    const double pw = m_PictureAttributes.width, ph = m_PictureAttributes.height ? m_PictureAttributes.height : 1;
    const double a = pw / ph != 0 ? pw / ph : 1;
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    // The standard of the disc's version for its own TV system.
    const DVDStandard* standard =
        disk ? DVDStandard::standardForVersion(disk->getDVDStandardVersion(), disk->isNTSC()) : nullptr;
    const VEZISize max = standard ? standard->maxPictureSize() : VEZISize{720, 576};
    const double mw = max.width, mh = max.height ? max.height : 1;
    const double w = desired.width(), h = desired.height();
    QSizeF size = a > w / nonZero(h) ? QSizeF(h * a, h) : QSizeF(w, w / a);
    if (size.width() > pw || size.height() > ph)
        size = QSizeF(pw, ph);
    if (a <= mw / mh && size.width() > mw)
        size = QSizeF(mw, size.height() * mw / nonZero(size.width()));
    if (a >= mw / mh && size.height() > mh)
        size = QSizeF(size.width() * mh / nonZero(size.height()), mh);
    return size;
}

std::shared_ptr<Platform::Image> DVDPictureAsset::getThumbnailAsynch(bool canProcessAsynch, QSizeF size)
{
    const QString path = getAssetFileName();
    if (size.width() <= 0 || size.height() <= 0 || path.isEmpty())
        return nullptr;
    DVDPictureThumbnailSource& source = DVDPictureThumbnailSource::current();
    const QSizeF cached = getCachedSizeWithDesiredSize(size);
    DVDProject* project = getProject();
    auto image = canProcessAsynch && project ? source.thumbnailForImagePathInBackground(path, getID(), cached, *project)
                                             : source.thumbnailForImagePath(path, getID(), cached);
    if (!image)
        return nullptr;
    if (image->size() == size)
        return image;
    return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*image, size);
}

// ---- Encoding ----

QString DVDPictureAsset::getPictureTempDirectory() const
{
    return DVDVimoAssetUtils::getTempDirectoryForFile(getAssetFileName(), DVDVimoAssetUtils::kEncodedStill,
                                                      getProject());
}

bool DVDPictureAsset::assetNeedsEncoding()
{
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    TSAssert(disk != nullptr);
    const bool ntsc = disk && disk->isNTSC();
    const uint32_t bitRate = disk ? disk->getBitRate() : 0;
    const bool needed = DVDEncodedMaterial::needsEncoding(
        *this, DVDSourceStamp::kPictureRecordSize,
        [&](const QByteArray& stamp, const DVDSourceCatalogInfo& source) {
            return disk && DVDSourceStamp::pictureRecordMatches(stamp, source, ntsc, bitRate);
        });
    if (needed)
        createNewPathForEncFile();
    return needed;
}

void DVDPictureAsset::createNewPathForEncFile()
{
    // No folder is made beside a source that is not there.
    if (Platform::isRegularFile(getAssetFileName()) &&
        DVDEncodedMaterial::giveEncodedPath(*this, getPictureTempDirectory(), QStringLiteral("Picture")))
        m_AssetEncodedPathSavedFlag = false;
}

int32_t DVDPictureAsset::encodedFileKind() const
{
    return DVDVimoAssetUtils::kEncodedStill;
}

bool DVDPictureAsset::encodedFileNameIsOwn(const QString& name) const
{
    static const QRegularExpression own(QStringLiteral("^Picture[A-Za-z0-9]{6}$"));
    return own.match(name).hasMatch();
}

bool DVDPictureAsset::matchesTempFile(const QString& path, bool*)
{
    const QFileInfo source(getAssetFileName()), derived(path);
    const QDateTime modified = source.lastModified();
    const QDateTime born = derived.birthTime().isValid() ? derived.birthTime() : derived.lastModified();
    return !(modified > derived.lastModified() || modified > born);
}

// ---- Saving and archiving ----

void DVDPictureAsset::saveClassKeysToDictionary(QVariantMap& dict) const
{
    DVDStillAsset::saveClassKeysToDictionary(dict);
    getLayerName(0);
    if (m_PictureAttributes.type == eASSETFORMAT_PICTURE_PSD && !m_LayerNames.isEmpty())
        dict.insert(kLayerNamesKey, m_LayerNames);
}

void DVDPictureAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDStillAsset::encodeWithCoder(coder);
    pictureFields(m_PictureAttributes,
                  [&](const auto&... f) { DVDTypedRecord::encode(coder, kAttributesType, f...); });
}

void DVDPictureAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDStillAsset::initWithCoder(coder);
    _localInitDVDPictureAsset();
    if (coder.versionForClassName(archiveClassName()) > 0)
        pictureFields(m_PictureAttributes, [&](auto&... f) { DVDTypedRecord::decode(coder, kAttributesType, f...); });
    m_LayerNames.clear();
    setPercentEncoded(100);
}
