#include "VEZIProjectItem.h"

#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tools/DVDOidTypeList.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Exception.h"
#include "Runtime/PropertyList.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"

#include <QMimeData>
#include <QWidget>
#include <QUrl>
#include <mutex>

namespace {

const QString kListClassName = QStringLiteral("VEZIProjectItemList");

// The archived list: a count, then every item as an object.
class VEZIProjectItemList : public Platform::SequentialCodable {
public:
    QList<VEZIProjectItem> items;
    QString archiveClassName() const override { return kListClassName; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override
    {
        coder.encodeUnsignedInt(uint32_t(items.size()));
        for (const VEZIProjectItem& item : items)
            coder.encodeObject(&item);
    }
};

} // namespace

void VEZIProjectItem::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QAVTheme::registerArchiveClass();
        Platform::registerSequentialClass(QStringLiteral("VEZIProjectItem"), [](Platform::SequentialUnarchiver& coder) {
            return std::static_pointer_cast<Platform::SequentialCodable>(VEZIProjectItem::initWithCoder(coder));
        });
        Platform::registerSequentialClass(kListClassName, [](Platform::SequentialUnarchiver& coder) {
            auto list = std::make_shared<VEZIProjectItemList>();
            const uint32_t count = coder.decodeUnsignedInt();
            for (uint32_t i = 0; i < count; ++i) {
                // Every element is an item; anything else means the data is not ours.
                const auto item = std::dynamic_pointer_cast<VEZIProjectItem>(coder.decodeObject());
                if (!item)
                    throw Platform::Exception(Platform::kInconsistentArchiveException,
                                              QStringLiteral("a project-item list holds something else"));
                list->items << *item;
            }
            return std::static_pointer_cast<Platform::SequentialCodable>(list);
        });
    });
}

void VEZIProjectItem::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeString(m_Path);
    coder.encodeObject(nullptr); // the originator: nothing sets it
    coder.encodeUnsignedLongLong(m_mask);
    coder.encodeUnsignedLongLong(m_ItemOID);
    coder.encodeUnsignedLongLong(m_AudioOID);
    coder.encodeObject(m_Theme.get());
    coder.encodeChar(m_IsStyle ? 1 : 0);
}

std::shared_ptr<VEZIProjectItem> VEZIProjectItem::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto item = std::make_shared<VEZIProjectItem>();
    item->m_Path = coder.decodeString();
    coder.decodeObject(); // the originator
    item->m_mask = coder.decodeUnsignedLongLong();
    item->m_ItemOID = coder.decodeUnsignedLongLong();
    item->m_AudioOID = coder.decodeUnsignedLongLong();
    const Platform::SequentialCodablePtr theme = coder.decodeObject();
    item->m_Theme = std::dynamic_pointer_cast<QAVTheme>(theme);
    if (theme && !item->m_Theme)
        throw Platform::Exception(Platform::kInconsistentArchiveException,
                                  QStringLiteral("a project item's theme is something else"));
    item->m_IsStyle = coder.decodeChar() != 0;
    return item;
}

bool VEZIProjectItem::operator==(const VEZIProjectItem& other) const
{
    return m_Path == other.m_Path && m_mask == other.m_mask && m_ItemOID == other.m_ItemOID &&
           m_AudioOID == other.m_AudioOID && m_Theme == other.m_Theme && m_IsStyle == other.m_IsStyle;
}

uint64_t VEZIProjectItem::dataTypeBitMaskFromPropertyClassID(int32_t classID)
{
    switch (classID) {
    case 1: return kDVDDisk_ProjectItem;
    case 2: return kDVDLanguage_ProjectItem;
    case 36: return kDVDMenu_ProjectItem;
    case 3: return kDVDTrack_ProjectItem;
    case 4: return kDVDSlideShow_ProjectItem;
    case 5: return kDVDScript_ProjectItem;
    case 13: return kDVDStory_ProjectItem;
    case 49: return kDVDStoryEntry_ProjectItem;
    case 55: return kDVDGroup_ProjectItem;
    case 56: return kDVDViewInfo_ProjectItem;
    case 52: return kDVDConnection_ProjectItem;
    case 6: return kDVDAsset_ProjectItem;
    case 26: return kDVDVideoAsset_ProjectItem;
    case 23: return kDVDAudioAsset_ProjectItem;
    case 24: return kDVDPictureAsset_ProjectItem;
    case 25: return kDVDSPUS_ProjectItem;
    case 15: return kDVDClip_ProjectItem;
    case 16: return kDVDAudioClip_ProjectItem;
    case 17: return kDVDVideoClip_ProjectItem;
    case 18: return kDVDSubtitleClip_ProjectItem;
    case 19: return kDVDSubtitleInfo_ProjectItem;
    case 8: return kDVDStream_ProjectItem;
    case 10: return kDVDVideoStream_ProjectItem;
    case 9: return kDVDAudioStream_ProjectItem;
    case 11: return kDVDSubtitleStream_ProjectItem;
    case 12: return kDVDMarker_ProjectItem;
    case 14: return kDVDMarkerReference_ProjectItem;
    case 44: return kDVDColorPaletteInfo_ProjectItem;
    case 45: return kDVDHighlightInfo_ProjectItem;
    case 46: return kDVDColorInfo_ProjectItem;
    case 47: return kDVDColorSet_ProjectItem;
    case 48: return kDVDPrecondition_ProjectItem;
    case 57:
    case 60: return kDVDShapeAsset_ProjectItem;
    case 33: return kDVDAssetFolder_ProjectItem;
    case 7: return kDVDButton_ProjectItem;
    case 68: return kDVDVideoTitleSet_ProjectItem;
    default: return kDVDOther_ProjectItem;
    }
}

uint64_t VEZIProjectItem::dataTypeBitMaskForTheme(const QAVTheme& theme, bool isStyle)
{
    if (!isStyle)
        return kQAVTheme_ProjectItem;
    switch (theme.getStyleType()) {
    case 103: return kQAVButtonStyle_ProjectItem;
    case 102: return kQAVTextStyle_ProjectItem;
    case 104: return kQAVDropZoneStyle_ProjectItem;
    default: return kQAVStyle_ProjectItem;
    }
}

VEZIProjectItem VEZIProjectItem::projectItemFromPath(const QString& path)
{
    VEZIProjectItem item;
    item.m_Path = path;
    return item;
}

VEZIProjectItem VEZIProjectItem::projectItemFromProperty(const DVDProperty* property)
{
    VEZIProjectItem item;
    if (const auto* child = dynamic_cast<const DVDChildProperty*>(property)) {
        item.m_ItemOID = child->getChildObjectID();
        item.setDataTypeBitMaskFromPropertyClassID(int32_t(child->getClassID()));
    }
    return item;
}

QList<VEZIProjectItem> VEZIProjectItem::arrayFromArray(const QList<const DVDProperty*>& properties)
{
    QList<VEZIProjectItem> items;
    for (const DVDProperty* property : properties)
        items << projectItemFromProperty(property);
    return items;
}

std::optional<VEZIProjectItem> VEZIProjectItem::projectItemFromOID(DVDOID oid, VEZIProject& project)
{
    if (!isValidOID(oid) || !project.getObjectByID(oid))
        return std::nullopt;
    VEZIProjectItem item;
    item.m_ItemOID = oid;
    item.setDataTypeBitMaskFromPropertyClassID(MethodsFromInterfaceLayer(project).getClassID(oid));
    return item;
}

VEZIProjectItem VEZIProjectItem::projectItemFromVideoAudioPair(DVDOID videoID, DVDOID audioID)
{
    VEZIProjectItem item;
    item.m_ItemOID = isValidOID(videoID) ? videoID : 0;
    item.m_AudioOID = isValidOID(audioID) ? audioID : 0;
    item.m_mask = kDVDVideoAudioPair_ProjectItem;
    return item;
}

VEZIProjectItem VEZIProjectItem::projectItemFromTheme(const QAVThemePtr& theme, bool isStyle)
{
    VEZIProjectItem item;
    if (theme) {
        item.m_Theme = theme;
        item.m_IsStyle = isStyle;
        item.m_mask = dataTypeBitMaskForTheme(*theme, isStyle);
    }
    return item;
}

uint64_t VEZIProjectItem::maskFromArray(const QList<VEZIProjectItem>& items)
{
    uint64_t mask = 0;
    for (const VEZIProjectItem& item : items)
        mask |= item.m_mask;
    return mask;
}

QVariantMap VEZIProjectItem::propertyListRepresentationFromArray(const QList<VEZIProjectItem>& items)
{
    const uint64_t mask = maskFromArray(items);
    if (items.isEmpty())
        return {};
    if (!mask) {
        // Files alone: receivers of the private type would find nothing to take.
        TSAssert(mask);
        return {};
    }
    registerArchiveClasses();
    VEZIProjectItemList list;
    list.items = items;
    return {{VEZICombinedItemsDataTypeBitMaskKey, QVariant::fromValue<qulonglong>(mask)},
            {VEZIProjectItemsKey, Platform::SequentialArchiver::archivedDataWithRootObject(&list)}};
}

std::optional<QList<VEZIProjectItem>> VEZIProjectItem::arrayFromPropertyListRepresentation(
    const QVariantMap& representation)
{
    const QVariant data = representation.value(VEZIProjectItemsKey);
    if (data.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    registerArchiveClasses();
    try {
        const auto list = std::dynamic_pointer_cast<VEZIProjectItemList>(
            Platform::SequentialUnarchiver::unarchiveObjectWithData(data.toByteArray()));
        if (!list)
            return std::nullopt;
        return list->items;
    } catch (const Platform::Exception&) {
        return std::nullopt;
    }
}

QList<VEZIProjectItem> VEZIProjectItem::arrayFromPropertyListRepresentation(const QVariantMap& representation,
                                                                            VEZIProject& project)
{
    QList<VEZIProjectItem> items;
    for (VEZIProjectItem item : arrayFromPropertyListRepresentation(representation).value_or(QList<VEZIProjectItem>())) {
        if (item.m_mask == kDVDVideoAudioPair_ProjectItem) {
            // The pair's objects must be objects of the project (or none at all).
            const bool videoOK = !isValidOID(item.m_ItemOID) || project.getObjectByID(item.m_ItemOID);
            const bool audioOK = !isValidOID(item.m_AudioOID) || project.getObjectByID(item.m_AudioOID);
            if (videoOK && audioOK)
                items << item;
        } else if (item.m_Theme) {
            items << item;
        } else if (isValidOID(item.m_ItemOID)) {
            std::optional<VEZIProjectItem> object = projectItemFromOID(item.m_ItemOID, project);
            if (!object)
                continue;
            object->m_Path = item.m_Path;
            items << *object;
        } else if (!item.m_Path.isEmpty()) {
            items << projectItemFromPath(item.m_Path);
        }
    }
    return items;
}

uint64_t VEZIProjectItem::maskFromPropertyListRepresentation(const QVariantMap& representation)
{
    return representation.value(VEZICombinedItemsDataTypeBitMaskKey).toULongLong();
}

uint64_t VEZIProjectItem::maskFromOidTypeList(const QList<DVDOID>& oids, VEZIProject& project)
{
    DVDButtonInterface ui(project);
    uint64_t mask = 0;
    for (DVDOID oid : oids) {
        const int32_t cls = ui.getClassID(oid);
        if (cls == eDVDButton_CLASSID)
            mask |= ui.getButtonIsTextOnly(oid)   ? kDVDTextObject_ProjectItem
                    : ui.getButtonIsDropZone(oid) ? kDVDDropZone_ProjectItem
                                                  : kDVDButton_ProjectItem;
        else
            mask |= dataTypeBitMaskFromPropertyClassID(cls);
    }
    return mask;
}

uint64_t VEZIProjectItem::maskFromOidTypeList(const DVDOidTypeList& oids, VEZIProject& project)
{
    QList<DVDOID> list;
    for (uint32_t i = 0; i < oids.count(); ++i)
        list << oids.getItem(i);
    return maskFromOidTypeList(list, project);
}

QList<DVDOID> VEZIProjectItem::oidsFromPropertyListRepresentation(const QVariant& representation, VEZIProject& project)
{
    QList<DVDOID> oids;
    for (const VEZIProjectItem& item : arrayFromPropertyListRepresentation(representation.toMap(), project))
        if (isValidOID(item.m_ItemOID))
            oids << item.m_ItemOID;
    return oids;
}

QVariantMap VEZIProjectItem::propertyListRepresentationFromOIDs(const QList<DVDOID>& oids, VEZIProject& project)
{
    QList<VEZIProjectItem> items;
    for (DVDOID oid : oids)
        if (std::optional<VEZIProjectItem> item = projectItemFromOID(oid, project))
            items << *item;
    return propertyListRepresentationFromArray(items);
}

void VEZIProjectItem::postProjectSelectionDidChange(DVDOID oid, VEZIProject& project)
{
    postProjectSelectionDidChangeList(QList<DVDOID>{oid}, kVEZINoInspectorSubCategory, project);
}

void VEZIProjectItem::postProjectSelectionDidChange(DVDOID oid, int32_t subCategory, VEZIProject& project)
{
    postProjectSelectionDidChangeList(QList<DVDOID>{oid}, subCategory, project);
}

void VEZIProjectItem::postProjectSelectionDidChangeList(const QList<DVDOID>& oids, VEZIProject& project)
{
    postProjectSelectionDidChangeList(oids, kVEZINoInspectorSubCategory, project);
}

void VEZIProjectItem::postProjectSelectionDidChangeList(const QList<DVDOID>& oids, int32_t subCategory,
                                                        VEZIProject& project)
{
    if (oids.isEmpty())
        return;
    QVariantMap info{{VEZISelectionArrayKey, propertyListRepresentationFromOIDs(oids, project)}};
    if (subCategory != kVEZINoInspectorSubCategory)
        info.insert(VEZIPropertyInspectorSubCategoryKey, subCategory);
    VEZIProjectDocument* document = VEZIDocumentController::sharedDocumentController().projectDocumentForProject(&project);
    TSAssert(document != nullptr);
    if (document)
        document->postProjectNotificationName(VEZISelectionDidChangeNotification, info);
}

void VEZIProjectItem::writeToMimeData(QMimeData& data, const QList<VEZIProjectItem>& items)
{
    QList<QUrl> urls;
    QList<VEZIProjectItem> carried;
    for (const VEZIProjectItem& item : items) {
        if (item.isFileItem())
            urls << QUrl::fromLocalFile(item.m_Path);
        else
            carried << item;
    }
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (carried.isEmpty())
        return;
    if (const std::optional<QByteArray> bytes = Platform::dataFromPropertyList(
            propertyListRepresentationFromArray(carried), Platform::PropertyListFormat::Binary))
        data.setData(VEZIDragDropProjectItemsPboardType, *bytes);
}

bool VEZIProjectItem::mimeDataHasProjectItems(const QMimeData& data)
{
    return data.hasFormat(VEZIDragDropProjectItemsPboardType);
}

std::optional<QList<VEZIProjectItem>> VEZIProjectItem::readFromMimeData(const QMimeData& data, VEZIProject& project)
{
    uint64_t mask = 0;
    return readFromMimeData(data, project, &mask);
}

std::optional<QList<VEZIProjectItem>> VEZIProjectItem::readFromMimeData(const QMimeData& data, VEZIProject& project,
                                                                        uint64_t* combinedMask)
{
    *combinedMask = 0;
    const std::optional<QVariant> plist = Platform::propertyListFromData(data.data(VEZIDragDropProjectItemsPboardType));
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap dictionary = plist->toMap();
    if (!arrayFromPropertyListRepresentation(dictionary))
        return std::nullopt;
    *combinedMask = maskFromPropertyListRepresentation(dictionary);
    return arrayFromPropertyListRepresentation(dictionary, project);
}
