#include "VEZIProjectItem.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/PropertyList.h"
#include "VEZIProjectDocument.h"

#include <QMimeData>
#include <QWidget>

namespace {
const QString kProjectItemsKey = QStringLiteral("ProjectItems");
const QString kCombinedMaskKey = QStringLiteral("CombinedItemsDataTypeBitMask");
const QString kDataTypeKey = QStringLiteral("DataTypeBitMask");
const QString kAudioOIDKey = QStringLiteral("AudioOID");

QVariant number(uint64_t value)
{
    return QVariant::fromValue<qulonglong>(value);
}
} // namespace

uint64_t VEZIProjectItem::dataTypeForClassID(int32_t classID)
{
    switch (classID) {
    case eDVDMenu_CLASSID: return kDVDMenu_ProjectItem;
    case eDVDTrack_CLASSID: return kDVDTrack_ProjectItem;
    case eDVDSlideShow_CLASSID: return kDVDSlideShow_ProjectItem;
    case eDVDScript_CLASSID: return kDVDScript_ProjectItem;
    case eDVDStory_CLASSID: return kDVDStory_ProjectItem;
    case eDVDStoryEntry_CLASSID: return kDVDStoryEntry_ProjectItem;
    case eDVDVideoAsset_CLASSID: return kDVDVideoAsset_ProjectItem;
    case eDVDAudioAsset_CLASSID: return kDVDAudioAsset_ProjectItem;
    case eDVDPictureAsset_CLASSID: return kDVDPictureAsset_ProjectItem;
    case eDVDAudioClip_CLASSID: return kDVDAudioClip_ProjectItem;
    case eDVDVideoClip_CLASSID: return kDVDVideoClip_ProjectItem;
    case eDVDSubtitleClip_CLASSID: return kDVDSubtitleClip_ProjectItem;
    case eDVDMarker_CLASSID: return kDVDMarker_ProjectItem;
    case eDVDShape_CLASSID:
    case eDVDPatchAsset_CLASSID: return kDVDShapeAsset_ProjectItem;
    case eDVDAssetFolder_CLASSID: return kDVDAssetFolder_ProjectItem;
    default: return 0;
    }
}

std::optional<VEZIProjectItem> VEZIProjectItem::projectItemFromOID(DVDOID oid, VEZIProject& project)
{
    if (!isValidOID(oid) || !project.getObjectByID(oid))
        return std::nullopt;
    return VEZIProjectItem(oid, 0, dataTypeForClassID(MethodsFromInterfaceLayer(project).getClassID(oid)));
}

VEZIProjectItem VEZIProjectItem::projectItemFromVideoAudioPair(DVDOID videoID, DVDOID audioID)
{
    return VEZIProjectItem(videoID, audioID, kDVDVideoAudioPair_ProjectItem);
}

uint64_t VEZIProjectItem::maskFromArray(const QList<VEZIProjectItem>& items)
{
    uint64_t mask = 0;
    for (const VEZIProjectItem& item : items)
        mask |= item.m_mask;
    return mask;
}

QVariantList VEZIProjectItem::propertyListRepresentationFromArray(const QList<VEZIProjectItem>& items)
{
    QVariantList form;
    for (const VEZIProjectItem& item : items) {
        QVariantMap entry{{VEZIProjectItemOIDKey, number(item.m_oid)}, {kDataTypeKey, number(item.m_mask)}};
        if (item.m_mask == kDVDVideoAudioPair_ProjectItem)
            entry.insert(kAudioOIDKey, number(item.m_audioOID));
        form << entry;
    }
    return form;
}

QList<VEZIProjectItem> VEZIProjectItem::arrayFromPropertyListRepresentation(const QVariantList& form,
                                                                            VEZIProject& project)
{
    QList<VEZIProjectItem> items;
    for (const QVariant& value : form) {
        const QVariantMap entry = value.toMap();
        if (!Platform::isNumberValue(entry.value(VEZIProjectItemOIDKey)))
            continue;
        std::optional<VEZIProjectItem> item =
            projectItemFromOID(entry.value(VEZIProjectItemOIDKey).toULongLong(), project);
        if (!item)
            continue;
        if (entry.value(kDataTypeKey).toULongLong() == kDVDVideoAudioPair_ProjectItem) {
            // The audio of a pair must be an object of the project too (or none at all).
            const DVDOID audio = entry.value(kAudioOIDKey).toULongLong();
            if (isValidOID(audio) && !project.getObjectByID(audio))
                continue;
            item = projectItemFromVideoAudioPair(item->m_oid, audio);
        }
        items << *item;
    }
    return items;
}

void VEZIProjectItem::writeToMimeData(QMimeData& data, const QList<VEZIProjectItem>& items)
{
    const QVariantMap dictionary{{kProjectItemsKey, propertyListRepresentationFromArray(items)},
                                 {kCombinedMaskKey, number(maskFromArray(items))}};
    if (const std::optional<QByteArray> bytes =
            Platform::dataFromPropertyList(dictionary, Platform::PropertyListFormat::Binary))
        data.setData(VEZIDragDropProjectItemsPboardType, *bytes);
}

bool VEZIProjectItem::mimeDataHasProjectItems(const QMimeData& data)
{
    return data.hasFormat(VEZIDragDropProjectItemsPboardType);
}

std::optional<QList<VEZIProjectItem>> VEZIProjectItem::readFromMimeData(const QMimeData& data, VEZIProject& project)
{
    const std::optional<QVariant> plist = Platform::propertyListFromData(data.data(VEZIDragDropProjectItemsPboardType));
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap dictionary = plist->toMap();
    if (dictionary.value(kProjectItemsKey).typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return arrayFromPropertyListRepresentation(dictionary.value(kProjectItemsKey).toList(), project);
}
