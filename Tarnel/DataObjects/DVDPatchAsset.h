// DVDPatchAsset: a layer-engine composition placed like a shape, a bundle folder with the extension
// "zph" (Contents/PatchProperties with "Width" and "Height", Contents/Highlight.tif,
// Contents/Thumbnail.tif). Kind 4, format 20; it needs no parsing.
#pragma once

#include "DataObjects/DVDAsset.h"

#include <QSizeF>

class DVDPatchAsset : public DVDAsset {
public:
    // None unless the path resolves and names a "zph" bundle (any case).
    static std::shared_ptr<DVDPatchAsset> createAsset(DVDProject* project, Tarnelobject* parent, const QString& path);
    static bool isValidFileType(const QString&, bool, int32_t) { return true; }
    static QString formatStringForAssetType(int32_t type);

    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, const QString& file,
              const QString& format);
    int32_t getClassID() const override { return eDVDPatchAsset_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDPatchAsset"); }
    QString formatString() const override { return formatStringForAssetType(m_AssetFormat); }

    QSizeF getBounds() const { return m_PatchSize; }
    bool isReadyForUse() override { return true; }
    bool postProcessAsset() override;
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    // The size is not archived: it is read again from the bundle.
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // The natural size: the properties' Width and Height, else the highlight picture's size, else
    // 160 by 120.
    bool _initPatchSize(const QString& path);

    // The bundle's pictures, read anew on every call; none when the file can't be read.
    std::shared_ptr<Platform::Image> _getImage() const;
    std::shared_ptr<Platform::Image> getHighlightImage() const;
    // The thumbnail picture at size (the time plays no part).
    std::shared_ptr<Platform::Image> createThumbnailAtTime(uint64_t time, QSizeF size) const;
    std::shared_ptr<Platform::Image> getThumbnailAtTime(uint64_t time, QSizeF size) const
    {
        return createThumbnailAtTime(time, size);
    }
    std::shared_ptr<Platform::Image> getThumbnailAtTime(uint64_t time, QSizeF size, bool displayField,
                                                        bool useCache) override;
    // Refreshes as an asset and records how long it took under "DVDPatchAsset".
    void refresh() override;

private:
    QSizeF m_PatchSize{160, 120};
};
