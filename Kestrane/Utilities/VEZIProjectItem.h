// Project items: the objects of a project as drags, selections and notifications carry them. An
// item names its object by id and carries the data-type bit of the object's kind; a video/audio
// pair item names its video as the item and carries its audio beside it.
//
// Dragged items travel under VEZIDragDropProjectItemsPboardType as one binary property list:
// {"ProjectItems": [{"itemOID", "DataTypeBitMask", "AudioOID" for pairs}],
//  "CombinedItemsDataTypeBitMask": the OR of the items' bits}. A drag is outside input: entries
// that do not name an object of the project are left out, and an object's bit is taken from the
// object itself, never from the drag.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <optional>

class QMimeData;
class VEZIProject;

inline const QString VEZIDragDropProjectItemsPboardType = QStringLiteral("application/x-vantaro-project-items");

// The data-type bits of project items.
enum VEZIProjectItemDataType : uint64_t {
    kDVDMenu_ProjectItem = 0x4,
    kDVDTrack_ProjectItem = 0x8,
    kDVDSlideShow_ProjectItem = 0x10,
    kDVDScript_ProjectItem = 0x20,
    kDVDStory_ProjectItem = 0x40,
    kDVDStoryEntry_ProjectItem = 0x80,
    kDVDVideoAsset_ProjectItem = 0x1000,
    kDVDAudioAsset_ProjectItem = 0x2000,
    kDVDPictureAsset_ProjectItem = 0x4000,
    kDVDAudioClip_ProjectItem = 0x20000,
    kDVDVideoClip_ProjectItem = 0x40000,
    kDVDSubtitleClip_ProjectItem = 0x80000,
    kDVDMarker_ProjectItem = 0x2000000,
    kDVDShapeAsset_ProjectItem = 0x200000000,
    kDVDAssetFolder_ProjectItem = 0x2000000000,
    kDVDVideoAudioPair_ProjectItem = 0x20000000000,
};

class VEZIProjectItem {
public:
    VEZIProjectItem() = default;
    // The item of an object of the project; none when the project has no such object.
    static std::optional<VEZIProjectItem> projectItemFromOID(DVDOID oid, VEZIProject& project);
    // A pair item: the video is the item, the audio rides along.
    static VEZIProjectItem projectItemFromVideoAudioPair(DVDOID videoID, DVDOID audioID);
    // The bit of a class id; 0 for kinds that have none.
    static uint64_t dataTypeForClassID(int32_t classID);

    DVDOID itemOID() const { return m_oid; }
    DVDOID audioOID() const { return m_audioOID; }
    uint64_t dataTypeMask() const { return m_mask; }
    bool operator==(const VEZIProjectItem&) const = default;

    static uint64_t maskFromArray(const QList<VEZIProjectItem>& items);
    static QVariantList propertyListRepresentationFromArray(const QList<VEZIProjectItem>& items);
    static QList<VEZIProjectItem> arrayFromPropertyListRepresentation(const QVariantList& form, VEZIProject& project);

    // ---- The drag pasteboard ----
    static void writeToMimeData(QMimeData& data, const QList<VEZIProjectItem>& items);
    // Whether the drag offers project items at all (readable or not).
    static bool mimeDataHasProjectItems(const QMimeData& data);
    // The items of the drag that name objects of the project; nothing when the payload does not
    // read as that dictionary. Their combined mask is maskFromArray of the answer: what the drag
    // claims about its items is not taken on trust.
    static std::optional<QList<VEZIProjectItem>> readFromMimeData(const QMimeData& data, VEZIProject& project);

private:
    VEZIProjectItem(DVDOID oid, DVDOID audioOID, uint64_t mask) : m_oid(oid), m_audioOID(audioOID), m_mask(mask) {}
    DVDOID m_oid = 0;
    DVDOID m_audioOID = 0;
    uint64_t m_mask = 0;
};
