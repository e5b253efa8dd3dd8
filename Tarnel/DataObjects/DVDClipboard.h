// DVDClipboard: one copied child of a folder with its whole subtree, as a data block that the
// editors keep on the system clipboard. Copying archives the child for the clipboard and lists
// the id of every object written; pasting reads the block back under a folder of the same class,
// gives every listed object a fresh id and translates the links between them, so the same block
// can be pasted any number of times. Links to objects outside the copy stay as they were.
//
// Assets that the copied properties select keep their ids: a paste into the project it was copied
// from selects the same assets (finding or importing them in another project belongs to the asset
// folder). Main thread only.
#pragma once

#include "DataObjects/DVDObjectArchiver.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <cstdint>
#include <vector>

class DVDProject;
class TarnelobjectArray;

class DVDClipboard : public DVDArchiveCustomData, public Platform::SequentialCodable {
public:
    struct OIDEntry {
        DVDOID oldOID = 0;
        DVDOID newOID = 0;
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
    // The clipboard a data block holds; none for damaged data.
    static std::shared_ptr<DVDClipboard> fromDataStream(const QByteArray& stream);

    bool initFromOID(DVDOID child, DVDOID parent, DVDProject* project);
    bool pasteTo(TarnelobjectArray* folder) { return pasteTo(folder, QPointF(), 0xFFFFFFFFu); }
    bool pasteTo(TarnelobjectArray* folder, QPointF offset, uint32_t position);

    // Collected while the copy is written: ids whose high word is 0 are not listed, each id once.
    void addOldOID(DVDOID oid) override;
    // The new id of a listed object, the id itself otherwise.
    DVDOID translateJump(DVDOID oid) override;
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
    std::vector<OIDEntry> m_OldOIDs;
    std::vector<DataContainer> m_Datas;
};
