// DVDClipboard: one copied child of a folder with its whole subtree, as a data block that the
// editors keep on the system clipboard. Copying archives the child for the clipboard and lists
// the id of every object written; pasting reads the block back under a folder of the same class,
// gives every listed object a fresh id and translates the links between them, so the same block
// can be pasted any number of times. Links to objects outside the copy stay as they were.
//
// Assets that the copied properties select travel as their file paths: a paste finds the target
// project's asset of that file, or imports the file there. A file that can't be brought in is
// reported, and the pasted properties that selected it are left unset. Main thread only.
#pragma once

#include "DataObjects/DVDObjectArchiver.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class DVDProject;
class TarnelobjectArray;

class DVDClipboard : public DVDArchiveCustomData, public Platform::SequentialCodable {
public:
    struct OIDEntry {
        DVDOID oldOID = 0;
        DVDOID newOID = 0;
    };
    struct AssetRep {
        DVDOID oldOID = 0;
        DVDOID newOID = 0;
        QString path;
        int32_t assetType = 0; // 1 video, 2 audio, 3 picture, 4 patch, 5 subtitle
    };
    struct DataContainer {
        QByteArray data;
        int32_t objectType = 0;
        int32_t fatherType = 0;
    };

    DVDClipboard() = default;

    // The data block of the child (with its subtree) of that folder; empty when either is missing.
    static QByteArray createDataStream(DVDOID child, DVDOID parent, DVDProject* project);
    static bool pasteFromDataStream(const QByteArray& stream, TarnelobjectArray* parent);
    // In array order, the position growing by one after each paste (unless all ones: appends);
    // stops at the first failure and answers false. An empty array answers true.
    static bool pasteFromDataStreamArray(const QList<QByteArray>& streams, TarnelobjectArray* parent, QPointF offset,
                                         uint32_t position);
    // The system clipboard's form of copied blocks: one private MIME type holding them in order.
    static QString pasteboardType() { return QStringLiteral("application/x-vantaro-clipboard-streams"); }
    static std::unique_ptr<QMimeData> mimeDataWithStreams(const QList<QByteArray>& streams);
    // The blocks in mime; none when it holds none of ours or its data is damaged.
    static QList<QByteArray> streamsFromMimeData(const QMimeData* mime);
    // The clipboard a data block holds; none for damaged data.
    static std::shared_ptr<DVDClipboard> fromDataStream(const QByteArray& stream);

    bool initFromOID(DVDOID child, DVDOID parent, DVDProject* project);
    bool pasteTo(TarnelobjectArray* folder) { return pasteTo(folder, QPointF(), 0xFFFFFFFFu); }
    bool pasteTo(TarnelobjectArray* folder, QPointF offset, uint32_t position);

    // Collected while the copy is written: ids whose high word is 0 are not listed, each id once.
    void addOldOID(DVDOID oid) override;
    // The new id of a listed object, the id itself otherwise.
    DVDOID translateJump(DVDOID oid) override;
    // An asset a copied property selects: listed once with its file and kind.
    void addAsset(DVDOID oid) override;
    void addAsset(DVDOID oid, const QString& path, int32_t type);
    // The target project's asset for a listed one; 0 (unset) when its file could not be brought
    // in; the id itself when it is not listed.
    DVDOID translateAsset(DVDOID oid) override;
    void setNewAssetOID(DVDOID newOID, DVDOID oldOID);
    size_t numOfNeededAssets() const { return m_UsedAssets.size(); }
    // The path of the asset at index (its kind in *type); empty past the end.
    QString getNeededAsset(size_t index, int32_t* type) const;
    DVDOID getNeededAssetOID(size_t index) const { return index < m_UsedAssets.size() ? m_UsedAssets[index].oldOID : 0; }
    void setNewOID(DVDOID newOID, DVDOID oldOID);
    bool isInOldList(DVDOID oid) const;
    uint32_t getParentType() const { return m_ParentType; }
    const std::vector<OIDEntry>& oldOIDs() const { return m_OldOIDs; }
    size_t numOfDataStreams() const { return m_Datas.size(); }

    // The data block: "DVDClipboard" record of the sequential archive (docs/formats.md).
    QString archiveClassName() const override { return QStringLiteral("DVDClipboard"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder);

private:
    DVDProject* m_Project = nullptr; // not held; not part of the block
    uint32_t m_ParentType = 0;
    std::vector<AssetRep> m_UsedAssets;
    std::vector<OIDEntry> m_OldOIDs;
    std::vector<DataContainer> m_Datas;
};
