// Project items: what drags, pastes and selections carry when they speak of something in the
// project. An item names one of four things: a data object (by id, with the data-type bit of its
// kind), a video/audio pair (the video is the item, the audio rides along), a file not yet in the
// project (by path), or a theme or single style of the palette.
//
// A list of items travels as one dictionary {"CombinedItemsDataTypeBitMask": the OR of the items'
// bits, "ProjectItems": the list as a sequential archive}, or empty when the list has no bits at
// all (files alone). Drags put it under VEZIDragDropProjectItemsPboardType and their files as
// text/uri-list; the selection notification carries it under VEZISelectionArrayKey. A drag is
// outside input: object items that do not name an object of the project are left out, and an
// object's bit is taken from the object itself, never from the drag.
#pragma once

#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "DataObjects/DVDObjectID.h"
#include "Runtime/SequentialArchive.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

class DVDOidTypeList;
class DVDProperty;
class QMimeData;
class VEZIProject;

inline const QString VEZIDragDropProjectItemsPboardType = QStringLiteral("application/x-vantaro-project-items");
inline const QString VEZICombinedItemsDataTypeBitMaskKey = QStringLiteral("CombinedItemsDataTypeBitMask");
inline const QString VEZIProjectItemsKey = QStringLiteral("ProjectItems");
// The inspector sub-category that stands for "none".
inline constexpr int32_t kVEZINoInspectorSubCategory = 67;

// The data-type bits of project items.
enum VEZIProjectItemDataType : uint64_t {
    kDVDDisk_ProjectItem = 1ull << 0,
    kDVDLanguage_ProjectItem = 1ull << 1,
    kDVDMenu_ProjectItem = 1ull << 2,
    kDVDTrack_ProjectItem = 1ull << 3,
    kDVDSlideShow_ProjectItem = 1ull << 4,
    kDVDScript_ProjectItem = 1ull << 5,
    kDVDStory_ProjectItem = 1ull << 6,
    kDVDStoryEntry_ProjectItem = 1ull << 7,
    kDVDGroup_ProjectItem = 1ull << 8,
    kDVDViewInfo_ProjectItem = 1ull << 9,
    kDVDConnection_ProjectItem = 1ull << 10,
    kDVDAsset_ProjectItem = 1ull << 11,
    kDVDVideoAsset_ProjectItem = 1ull << 12,
    kDVDAudioAsset_ProjectItem = 1ull << 13,
    kDVDPictureAsset_ProjectItem = 1ull << 14,
    kDVDSPUS_ProjectItem = 1ull << 15,
    kDVDClip_ProjectItem = 1ull << 16,
    kDVDAudioClip_ProjectItem = 1ull << 17,
    kDVDVideoClip_ProjectItem = 1ull << 18,
    kDVDSubtitleClip_ProjectItem = 1ull << 19,
    kDVDSubtitleInfo_ProjectItem = 1ull << 20,
    kDVDStream_ProjectItem = 1ull << 21,
    kDVDVideoStream_ProjectItem = 1ull << 22,
    kDVDAudioStream_ProjectItem = 1ull << 23,
    kDVDSubtitleStream_ProjectItem = 1ull << 24,
    kDVDMarker_ProjectItem = 1ull << 25,
    kDVDMarkerReference_ProjectItem = 1ull << 26,
    kDVDColorPaletteInfo_ProjectItem = 1ull << 27,
    kDVDHighlightInfo_ProjectItem = 1ull << 28,
    kDVDColorInfo_ProjectItem = 1ull << 29,
    kDVDColorSet_ProjectItem = 1ull << 30,
    kDVDPrecondition_ProjectItem = 1ull << 31,
    kDVDShapeAsset_ProjectItem = 1ull << 33, // shapes and patches share it
    kDVDOther_ProjectItem = 1ull << 34,      // every class without a bit of its own
    kQAVTheme_ProjectItem = 1ull << 35,
    kQAVStyle_ProjectItem = 1ull << 36,
    kDVDAssetFolder_ProjectItem = 1ull << 37,
    kQAVButtonStyle_ProjectItem = 1ull << 38,
    kQAVTextStyle_ProjectItem = 1ull << 39,
    kQAVDropZoneStyle_ProjectItem = 1ull << 40,
    kDVDVideoAudioPair_ProjectItem = 1ull << 41,
    kDVDButton_ProjectItem = 1ull << 42,
    kDVDDropZone_ProjectItem = 1ull << 43,
    kDVDTextObject_ProjectItem = 1ull << 44,
    kDVDVideoTitleSet_ProjectItem = 1ull << 45,
};

class VEZIProjectItem : public Platform::SequentialCodable {
public:
    VEZIProjectItem() = default;

    // ---- Making items ----
    // A file item (mask 0); a plain item for an empty path.
    static VEZIProjectItem projectItemFromPath(const QString& path);
    // The child object a data property describes; a plain item for any other property or none.
    static VEZIProjectItem projectItemFromProperty(const DVDProperty* property);
    // The item of an object of the project; none when the project has no such object.
    static std::optional<VEZIProjectItem> projectItemFromOID(DVDOID oid, VEZIProject& project);
    // A pair item: the video is the item, the audio rides along; each id only when it is valid,
    // and the pair bit alone whatever the ids are.
    static VEZIProjectItem projectItemFromVideoAudioPair(DVDOID videoID, DVDOID audioID);
    // A theme, or (isStyle) a single style; a plain item without a theme.
    static VEZIProjectItem projectItemFromTheme(const QAVThemePtr& theme, bool isStyle);
    // Items of data properties (child objects), in order.
    static QList<VEZIProjectItem> arrayFromArray(const QList<const DVDProperty*>& properties);

    // ---- The bit table ----
    // The bit of a class id (bit 34 for the classes without one of their own).
    static uint64_t dataTypeBitMaskFromPropertyClassID(int32_t classID);
    static uint64_t dataTypeForClassID(int32_t classID) { return dataTypeBitMaskFromPropertyClassID(classID); }
    void setDataTypeBitMaskFromPropertyClassID(int32_t classID) { m_mask = dataTypeBitMaskFromPropertyClassID(classID); }
    // The bit of a theme item: 35 for a theme; for a style by its style type.
    static uint64_t dataTypeBitMaskForTheme(const QAVTheme& theme, bool isStyle);

    // ---- Fields ----
    QString path() const { return m_Path; }
    void setPath(const QString& path) { m_Path = path; }
    DVDOID itemOID() const { return m_ItemOID; }
    void setItemOID(DVDOID oid) { m_ItemOID = oid; }
    DVDOID audioOID() const { return m_AudioOID; }
    void setAudioOID(DVDOID oid) { m_AudioOID = oid; }
    uint64_t dataTypeMask() const { return m_mask; }
    uint64_t dataTypeBitMask() const { return m_mask; }
    void setDataTypeBitMask(uint64_t mask) { m_mask = mask; }
    QAVThemePtr theme() const { return m_Theme; }
    bool isStyle() const { return m_IsStyle; }
    bool isFileItem() const { return !m_Path.isEmpty() && m_mask == 0; }
    bool operator==(const VEZIProjectItem& other) const;

    // ---- Lists ----
    static uint64_t maskFromArray(const QList<VEZIProjectItem>& items);
    // The dictionary of the list; empty when the list's combined mask is 0.
    static QVariantMap propertyListRepresentationFromArray(const QList<VEZIProjectItem>& items);
    // The list back, exactly as archived; none without "ProjectItems" or when it does not read.
    static std::optional<QList<VEZIProjectItem>> arrayFromPropertyListRepresentation(const QVariantMap& representation);
    // The same, keeping only what the project can use: object items must name an object of the
    // project (their bit is taken from the object), pair items objects or nothing.
    static QList<VEZIProjectItem> arrayFromPropertyListRepresentation(const QVariantMap& representation,
                                                                      VEZIProject& project);
    // "CombinedItemsDataTypeBitMask"; 0 without it.
    static uint64_t maskFromPropertyListRepresentation(const QVariantMap& representation);
    // The OR over the ids of the list: buttons by their kind (text object, drop zone, button),
    // everything else by its class.
    static uint64_t maskFromOidTypeList(const QList<DVDOID>& oids, VEZIProject& project);
    static uint64_t maskFromOidTypeList(const DVDOidTypeList& oids, VEZIProject& project);
    // The object ids of a selection's representation (object and pair items), in list order.
    static QList<DVDOID> oidsFromPropertyListRepresentation(const QVariant& representation, VEZIProject& project);
    // The representation of the objects of the list (ids that name no object are left out).
    static QVariantMap propertyListRepresentationFromOIDs(const QList<DVDOID>& oids, VEZIProject& project);

    // ---- Selection notifications (through the project's document; nothing for an empty list) ----
    static void postProjectSelectionDidChange(DVDOID oid, VEZIProject& project);
    static void postProjectSelectionDidChange(DVDOID oid, int32_t subCategory, VEZIProject& project);
    static void postProjectSelectionDidChangeList(const QList<DVDOID>& oids, VEZIProject& project);
    static void postProjectSelectionDidChangeList(const QList<DVDOID>& oids, int32_t subCategory, VEZIProject& project);

    // ---- The drag pasteboard ----
    // The items' dictionary under the private type (when it is not empty) and the file items'
    // paths as text/uri-list.
    static void writeToMimeData(QMimeData& data, const QList<VEZIProjectItem>& items);
    // Whether the drag offers project items at all (readable or not).
    static bool mimeDataHasProjectItems(const QMimeData& data);
    // The items of the drag that the project can use; nothing when the payload does not read.
    static std::optional<QList<VEZIProjectItem>> readFromMimeData(const QMimeData& data, VEZIProject& project);
    // The same, with the combined mask the drag gives for them ("CombinedItemsDataTypeBitMask", 0
    // without it) in combinedMask.
    static std::optional<QList<VEZIProjectItem>> readFromMimeData(const QMimeData& data, VEZIProject& project,
                                                                  uint64_t* combinedMask);

    // ---- Archived form: path, originator (always nil), mask, item id, audio id, theme, style flag ----
    QString archiveClassName() const override { return QStringLiteral("VEZIProjectItem"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<VEZIProjectItem> initWithCoder(Platform::SequentialUnarchiver& coder);
    static void registerArchiveClasses();

private:
    QString m_Path;
    uint64_t m_mask = 0;
    DVDOID m_ItemOID = 0;
    DVDOID m_AudioOID = 0;
    QAVThemePtr m_Theme;
    bool m_IsStyle = false;
};
