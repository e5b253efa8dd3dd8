// A still picture file as an asset: a menu background, a slide, an overlay or a button shape. Any
// picture the image layer reads is taken (the file type comes from the content); layered pictures
// keep their layers, which can be named, measured, drawn one by one or composited in any selection
// (button shapes use layer 0 as mask, 1 as shape, 2 as highlight). A picture needs no parse.
// Thumbnails come through the high-resolution picture cache's interface, which makes the picture
// each time until a cache is installed.
#pragma once

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/Serialize/DVDDataObjectTreeBuilder.h"

#include <QRectF>
#include <QSizeF>
#include <memory>

class QAVImageRep;
namespace Platform {
class Image;
}

enum : int32_t {
    kPictureAssetUnreadable = int32_t(0x8000100D),
};

struct _PictureAttributes {
    int32_t type = 0; // format code: 15 layered, 17 any other picture
    int32_t width = 0;
    int32_t height = 0;
    int32_t layers = 0; // 0 for a flat picture
    int32_t bitDepth = 0;
    int32_t colorSpace = 0;
    uint64_t encodedFileSize = 0;
    uint64_t originalFileSize = 0;
};

// Where thumbnails of pictures come from. The default makes the picture at the size asked each time.
class DVDProject;
class DVDResolutionSpec;

class DVDPictureThumbnailSource {
public:
    virtual ~DVDPictureThumbnailSource() = default;
    virtual std::shared_ptr<Platform::Image> thumbnailForImagePath(const QString& path, DVDOID oid, QSizeF size) = 0;
    // The same picture, which may be made in the background: none is answered then, and the
    // project's users of the asset oid hear of it once it is made. Made at once unless a source
    // has a background of its own.
    virtual std::shared_ptr<Platform::Image> thumbnailForImagePathInBackground(const QString& path, DVDOID oid,
                                                                               QSizeF size, DVDProject& project)
    {
        (void)project;
        return thumbnailForImagePath(path, oid, size);
    }
    static void install(std::shared_ptr<DVDPictureThumbnailSource> source);
    static DVDPictureThumbnailSource& current();
};

class DVDPictureAsset : public DVDStillAsset, public DVDLayeredPictureP, public DVDBuildablePictureP {
public:
    static constexpr uint64_t kEncodedFileSize = 153600;
    // The largest flat picture an asset takes: a side of 16384 pixels and 64 megapixels (the 256 MB
    // that the image reader allocates at most for one picture). Larger ones are refused at import.
    static constexpr int kMaxPictureSide = 16384;
    static constexpr qint64 kMaxPicturePixels = qint64(64) * 1024 * 1024;

    DVDPictureAsset();
    ~DVDPictureAsset() override;

    // 24 "PhotoshopAsset" in a project-assets folder, 57 "ShapeAsset" elsewhere (shape folders, no parent).
    int32_t getClassID() const override;
    QString archiveClassName() const override { return QStringLiteral("DVDPictureAsset"); }

    static std::shared_ptr<DVDPictureAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
              const QString& format, int32_t fType);
    bool initDeserialize(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t aType,
                         int32_t fType) override;

    // 0, or 0x8000100D for a file the image layer cannot read (PICT and PDF among them, which are
    // refused with an error naming the file).
    static int32_t getPictureAttributesFromFile(const QString& path, _PictureAttributes* attributes);
    static bool isValidFileType(const QString& path, int32_t* layerCount, int32_t standard);
    static bool isValidFileType(const QString& path, bool quickCheck, int32_t standard);
    // By extension, then by the first bytes of the file (the file type the content shows).
    static bool quickFileTypeValidation(const QString& path);
    static bool getQuickPSDFileLayerCountForPath(const QString& path, int32_t* layerCount);
    static QString formatStringForAssetType(int32_t format);
    QString formatString() const override { return formatStringForAssetType(m_AssetFormat); }

    const _PictureAttributes& getPictureAttributes() const { return m_PictureAttributes; }
    uint64_t getAssetSize() override { return m_PictureAttributes.encodedFileSize; }
    uint64_t getFileSize() override { return m_PictureAttributes.originalFileSize; }
    void recalcSize_recalcParent(bool recalcParent) override;
    void recalcDuration_recalcParent(bool recalcParent) override;
    // The disc standard's valid resolution nearest to the picture's size (the standard's default
    // when it has none); none without a disc.
    std::shared_ptr<DVDResolutionSpec> getResolutionSpec() const;

    // ---- Layers ----
    uint32_t getNumLayers() const override { return uint32_t(std::max(0, m_PictureAttributes.layers)); }
    QString getLayerName(uint32_t index) const override;
    QRectF boundsAtLayer(uint32_t index);
    std::shared_ptr<Platform::Image> imageAtLayer(uint32_t index);
    // Bit n of `layers` selects layer n.
    std::shared_ptr<Platform::Image> imageFromCompositedLayers(uint64_t layers);
    void setLayerNames(const QStringList& names) override;
    QStringList layerNamesRemembered() const { return m_LayerNames; }

    // ---- Thumbnails ----
    // The size a thumbnail of `desired` is made at: covering the box in the picture's proportions,
    // never larger than the picture, bounded by the disc standard's largest picture.
    QSizeF getCachedSizeWithDesiredSize(QSizeF desired) const;
    std::shared_ptr<Platform::Image> getThumbnail(QSizeF size) { return getThumbnailAsynch(false, size); }
    // With canProcessAsynch a picture not made yet is made in the background: none is answered, and
    // the thumbnail cache announces it to the users of the asset once it is there.
    std::shared_ptr<Platform::Image> getThumbnailAsynch(bool canProcessAsynch, QSizeF size);

    // ---- Encoding ----
    bool assetNeedsEncoding() override;
    void createNewPathForEncFile();
    // Encoded stills go to the still pictures' folder and are named "Picture" and six letters or digits.
    int32_t encodedFileKind() const override;
    bool encodedFileNameIsOwn(const QString& name) const override;
    QString getPictureTempDirectory() const;
    int16_t startForeEncoding() { return -4; }
    bool matchesTempFile(const QString& path, bool* fullyProcessed) override;

    // ---- Life cycle ----
    void setPropertiesFromAttributes() override;
    bool postProcessAsset() override;
    void refresh() override;
    // Leaving the project drops the asset's pictures from the shared thumbnail caches.
    void unRegister() override;
    void saveClassKeysToDictionary(QVariantMap& dict) const override;
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    bool associateWithFile(const QString& path) override;

private:
    void _localInitDVDPictureAsset();
    bool _associateWithFile_DVDPictureAsset_(const QString& path);
    std::shared_ptr<QAVImageRep> _getQAVImageRep() const;

    _PictureAttributes m_PictureAttributes;
    mutable QStringList m_LayerNames;
    mutable std::shared_ptr<QAVImageRep> m_QAVImageRep;
};
