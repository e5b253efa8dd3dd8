#include "DataObjects/DVDEncodedMaterial.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDSourceStamp.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace DVDEncodedMaterial {

bool needsEncoding(DVDAsset& asset, int recordSize, const StampCheck& matches)
{
    if (!asset.getAssetEncodedFileName().isEmpty()) {
        const QString encoded = asset.getAssetEncodedPath();
        if (!QFileInfo::exists(encoded)) {
            asset.setAssetEncodedFileName(QString());
        } else {
            if (asset.getAssetIsEncoded()) {
                const QString source = asset.getAssetFileName();
                const auto catalog = DVDSourceStamp::readCatalogInfo(source);
                if (!catalog && QFileInfo::exists(source)) {
                    const int32_t err = -43, noErr = 0; // the source's information cannot be read
                    TSAssert(err == noErr);
                }
                if (catalog && matches(DVDSourceStamp::readSideFile(encoded, recordSize), *catalog)) {
                    asset.setAssetIsEncoded(true);
                    return false;
                }
            }
            // Stale material: the encoded file and its side file go.
            QFile::remove(encoded);
            QFile::remove(DVDSourceStamp::sideFilePath(encoded));
            asset.setAssetEncodedFileName(QString());
        }
    }
    asset.setAssetIsEncoded(false);
    return true;
}

bool giveEncodedPath(DVDAsset& asset, const QString& folder, const QString& prefix)
{
    if (!asset.getAssetEncodedPath().isEmpty() || folder.isEmpty())
        return false;
    QTemporaryFile file(QDir(folder).filePath(prefix + QStringLiteral("XXXXXX")));
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    asset.setAssetEncodedPath(file.fileName());
    return true;
}

} // namespace DVDEncodedMaterial
