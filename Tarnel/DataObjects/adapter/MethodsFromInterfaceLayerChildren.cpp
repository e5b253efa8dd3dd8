// The adapter core's child, clipboard, reference, selection, folder and item-description
// operations (MethodsFromInterfaceLayer.h).
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "Runtime/Bundle.h"

namespace {
constexpr const char* kMethodsFromInterfaceLayerChildrenSource = "DataObjects/adapter/MethodsFromInterfaceLayerChildren";
constexpr int32_t kDropObjectMessage = 1500;

// The folder under oid, none for anything else.
TarnelobjectArray* folderOf(const MethodsFromInterfaceLayer& ui, DVDOID oid)
{
    return dynamic_cast<TarnelobjectArray*>(ui.getDataObject(oid));
}

// An undo frame of the project's undo manager, titled from "UndoStrings", while it lives; none
// when the adapter does not work for the project itself.
class UndoFrame {
public:
    UndoFrame(DVDMessageClient& client, const char* titleKey)
    {
        if (auto* project = dynamic_cast<DVDProject*>(&client))
            if ((m_manager = project->getUndoManager()))
                m_frame = m_manager->openUndoFrame(Platform::Bundle::named(QStringLiteral("Tarnel"))
                                                       .localizedString(QString::fromLatin1(titleKey), QString(),
                                                                        QStringLiteral("UndoStrings")));
    }
    ~UndoFrame()
    {
        if (m_manager)
            m_manager->closeUndoFrame(m_frame);
    }
    UndoFrame(const UndoFrame&) = delete;
    UndoFrame& operator=(const UndoFrame&) = delete;

private:
    DVDUndoManager* m_manager = nullptr;
    uint32_t m_frame = 0;
};
} // namespace

// ---- Child changes by message ----

DVDOID MethodsFromInterfaceLayer::sendAddChild(DVDOID folder)
{
    const DVDMessagePtr m = send(eMESSAGE_ADD_CHILD, folder);
    return answerIs(m.get(), 0, eDATATYPE_UINT64) ? m->getUInt64Value(0) : 0;
}

DVDOID MethodsFromInterfaceLayer::sendAddSlideShowChild(DVDOID folder)
{
    const DVDMessagePtr m = send(eMESSAGE_ADD_SLIDESHOW_CHILD, folder);
    return answerIs(m.get(), 0, eDATATYPE_UINT64) ? m->getUInt64Value(0) : 0;
}

void MethodsFromInterfaceLayer::sendAddAsset(DVDOID folder, const QString& path, DVDOID* childID1, DVDOID* childID2)
{
    if (childID1)
        *childID1 = 0;
    if (childID2)
        *childID2 = 0;
    const DVDMessagePtr m = send(eMESSAGE_ADD_ASSET, folder, [&](DVDMessage& msg) { msg.appendNSStringValue(path); });
    if (childID1 && answerIs(m.get(), 1, eDATATYPE_UINT64))
        *childID1 = m->getUInt64Value(1);
    if (childID2 && answerIs(m.get(), 2, eDATATYPE_UINT64))
        *childID2 = m->getUInt64Value(2);
}

DVDOID MethodsFromInterfaceLayer::sendCreateChild(DVDOID folder)
{
    const DVDMessagePtr m = send(eMESSAGE_CREATE_CHILD, folder);
    return answerIs(m.get(), 0, eDATATYPE_UINT64) ? m->getUInt64Value(0) : kDVDInvalidChildOID;
}

void MethodsFromInterfaceLayer::sendAddCreatedChild(DVDOID child, DVDOID folder)
{
    send(eMESSAGE_ADD_CREATED_CHILD, folder, [&](DVDMessage& m) { m.appendUInt64Value(child); });
}

bool MethodsFromInterfaceLayer::sendDeleteChild(DVDOID folder, uint32_t position)
{
    // Nothing to delete: no message, so no undo step and no notification.
    const Tarnelobject* f = getDataObject(folder);
    if (!f || position >= f->getNumChildren())
        return false;
    const DVDMessagePtr m = send(eMESSAGE_DELETE_CHILD, folder, [&](DVDMessage& msg) { msg.appendUInt32Value(position); });
    return answerIs(m.get(), 1, eDATATYPE_BOOLEAN) && m->getBoolValue(1);
}

bool MethodsFromInterfaceLayer::sendDeleteChildWithOID(DVDOID folder, DVDOID child)
{
    const Tarnelobject* f = getDataObject(folder);
    if (!f || !isValidOID(child) || f->findChildByOID(child) == Tarnelobject::kNotFound)
        return false;
    const DVDMessagePtr m = send(eMESSAGE_DELETE_CHILD, folder, [&](DVDMessage& msg) { msg.appendUInt64Value(child); });
    return answerIs(m.get(), 1, eDATATYPE_BOOLEAN) && m->getBoolValue(1);
}

bool MethodsFromInterfaceLayer::deleteSelectedChildren(DVDOID folder)
{
    if (!getDataObject(folder))
        return false;
    send(eMESSAGE_DELETE_SELECTED_CHILDREN, folder);
    return true;
}

bool MethodsFromInterfaceLayer::sendMoveChild(DVDOID folder, uint32_t oldPosition, uint32_t newPosition)
{
    const Tarnelobject* f = getDataObject(folder);
    if (!f || oldPosition >= f->getNumChildren())
        return false;
    const DVDMessagePtr m = send(eMESSAGE_MOVE_CHILD, folder, [&](DVDMessage& msg) {
        msg.appendUInt32Value(oldPosition);
        msg.appendUInt32Value(newPosition);
    });
    return answerIs(m.get(), 2, eDATATYPE_BOOLEAN) && m->getBoolValue(2);
}

bool MethodsFromInterfaceLayer::sendMoveChild(DVDOID folder, uint32_t oldPosition, uint32_t newPosition,
                                              DVDOID targetFolder)
{
    const Tarnelobject* f = getDataObject(folder);
    if (!f || oldPosition >= f->getNumChildren())
        return false;
    const DVDMessagePtr m = send(eMESSAGE_MOVE_CHILD, folder, [&](DVDMessage& msg) {
        msg.appendUInt32Value(oldPosition);
        msg.appendUInt32Value(newPosition);
        msg.appendUInt64Value(targetFolder);
    });
    return answerIs(m.get(), 3, eDATATYPE_BOOLEAN) && m->getBoolValue(3);
}

void MethodsFromInterfaceLayer::sendChildAdded(DVDOID target, uint32_t position, DVDOID childID,
                                               const std::shared_ptr<DVDProperty>& link)
{
    // A broadcast target is valid here: the dispatcher turns it into the notification.
    DVDMessagePtr m = DVDMessage::createDVDMessage(eMESSAGE_CHILD_ADDED, m_client.getID(), target);
    m->appendUInt32Value(position);
    m->appendUInt64Value(childID);
    m->appendPropertyValue(link);
    m_client.sendMessage(m.get());
}

void MethodsFromInterfaceLayer::sendDropObject(DVDOID target, DVDOID dropped)
{
    send(kDropObjectMessage, target, [&](DVDMessage& m) { m.appendUInt64Value(dropped); });
}

void MethodsFromInterfaceLayer::copyProperties_ObjectOnly_From(DVDOID source, DVDOID destination)
{
    send(eMESSAGE_COPYPROPERTIES_OBJECT_ONLY, source, [&](DVDMessage& m) { m.appendUInt64Value(destination); });
}

void MethodsFromInterfaceLayer::copyProperties_AllRecursiv_From(DVDOID source, DVDOID destination)
{
    send(eMESSAGE_COPYPROPERTIES_ALL_RECURSIV, source, [&](DVDMessage& m) { m.appendUInt64Value(destination); });
}

DVDOID MethodsFromInterfaceLayer::duplicateObject(DVDOID oid)
{
    const DVDMessagePtr m = send(eMESSAGE_DUPLICATE_OBJECT, oid);
    return answerIs(m.get(), 0, eDATATYPE_UINT64) ? m->getUInt64Value(0) : kDVDInvalidChildOID;
}

DVDOID MethodsFromInterfaceLayer::duplicateObject(DVDOID oid, DVDOID intoFolder)
{
    const DVDMessagePtr m =
        send(eMESSAGE_COPY_OBJECT_TO_ARRAY, oid, [&](DVDMessage& msg) { msg.appendUInt64Value(intoFolder); });
    return answerIs(m.get(), 1, eDATATYPE_UINT64) ? m->getUInt64Value(1) : kDVDInvalidChildOID;
}

// ---- Clipboard ----

void MethodsFromInterfaceLayer::sendComplexChangeNotification()
{
    if (DVDProject* project = getProjectObject())
        project->beginComplexChange();
}

QByteArray MethodsFromInterfaceLayer::archiveChild(int32_t type, DVDOID child)
{
    const DVDOID parent = getParentID(child);
    const DVDMessagePtr m = send(type, parent, [&](DVDMessage& msg) { msg.appendUInt64Value(child); });
    return answerIs(m.get(), 1, eDATATYPE_NSDATA) ? m->getNSDataValue(1) : QByteArray();
}

QByteArray MethodsFromInterfaceLayer::copyChild(DVDOID child)
{
    return archiveChild(eMESSAGE_COPY_CHILD, child);
}

QList<QByteArray> MethodsFromInterfaceLayer::copyChildren(const std::vector<DVDOID>& children)
{
    QList<QByteArray> blocks;
    blocks.reserve(qsizetype(children.size()));
    for (DVDOID child : children) {
        QByteArray block = copyChild(child);
        if (!block.isEmpty())
            blocks << block;
    }
    return blocks;
}

QByteArray MethodsFromInterfaceLayer::cutChild(DVDOID child)
{
    sendComplexChangeNotification();
    UndoFrame frame(m_client, "CutUndoStringKey");
    return archiveChild(TarnelobjectArray::kCutChildMessage, child);
}

QList<QByteArray> MethodsFromInterfaceLayer::cutChildren(const std::vector<DVDOID>& children)
{
    sendComplexChangeNotification();
    UndoFrame frame(m_client, "CutUndoStringKey");
    QList<QByteArray> blocks;
    for (DVDOID child : children) {
        QByteArray block = cutChild(child);
        if (!block.isEmpty())
            blocks << block;
    }
    return blocks;
}

bool MethodsFromInterfaceLayer::pasteChildArray(const QList<QByteArray>& blocks, DVDOID folder, QPointF offset,
                                                uint32_t position)
{
    sendComplexChangeNotification();
    UndoFrame frame(m_client, "PasteUndoStringKey");
    QVariantList array;
    for (const QByteArray& block : blocks)
        array << block;
    const DVDMessagePtr m = send(TarnelobjectArray::kPasteChildrenMessage, folder, [&](DVDMessage& msg) {
        msg.appendNSArrayValue(array);
        msg.appendFloatValue(float(offset.x()));
        msg.appendFloatValue(float(offset.y()));
        msg.appendUInt32Value(position);
    });
    return answerIs(m.get(), 4, eDATATYPE_BOOLEAN) && m->getBoolValue(4);
}

// ---- References and connections ----

bool MethodsFromInterfaceLayer::objectIsReferenced(DVDOID oid) const
{
    const DVDMessagePtr m = send(eMESSAGE_WHICH_OBJECTS_ARE_IN_USE,
                                 DVDMakeOID(0, kDVDDataDispatcherGroup, kDVDProjectObjectSerial),
                                 [&](DVDMessage& msg) { msg.appendUInt64Value(oid); });
    return m && m->getCountValues() > 1;
}

std::vector<DVDOID> MethodsFromInterfaceLayer::whichObjectsAreReferenced(const std::vector<DVDOID>& oids) const
{
    std::vector<DVDOID> used;
    const DVDMessagePtr m = send(eMESSAGE_WHICH_OBJECTS_ARE_IN_USE,
                                 DVDMakeOID(0, kDVDDataDispatcherGroup, kDVDProjectObjectSerial),
                                 [&](DVDMessage& msg) {
                                     for (DVDOID oid : oids)
                                         msg.appendUInt64Value(oid);
                                 });
    for (uint16_t i = uint16_t(oids.size()); m && i < m->getCountValues(); ++i)
        if (m->getValueType(i) == eDATATYPE_UINT64)
            used.push_back(m->getUInt64Value(i));
    return used;
}

std::vector<DVDOID> MethodsFromInterfaceLayer::getAllSourcesOfConnectionsWithTarget(DVDOID target) const
{
    return getAllSourcesOfConnectionsWithTargets({target});
}

std::vector<DVDOID> MethodsFromInterfaceLayer::getAllSourcesOfConnectionsWithTargets(
    const std::vector<DVDOID>& targets) const
{
    std::vector<DVDOID> sources;
    const DVDProject* project = getProjectObject();
    const DVDConnectionList* connections = project ? project->getDVDConnectionList() : nullptr;
    if (!connections)
        return sources;
    for (DVDOID target : targets)
        for (const DVDConnectionProperty* link : connections->getConnectionsToTarget(target))
            sources.push_back(link->getObjectID());
    return sources;
}

// ---- Selection ----

uint32_t MethodsFromInterfaceLayer::numSelectedChildren(DVDOID folder) const
{
    const TarnelobjectArray* f = folderOf(*this, folder);
    return f ? f->getNumberOfChildrenSelected() : 0;
}

bool MethodsFromInterfaceLayer::childIsSelected(DVDOID folder) const
{
    const TarnelobjectArray* f = folderOf(*this, folder);
    return f && f->getHasAtLeastNumberOfChildrenSelected(1);
}

bool MethodsFromInterfaceLayer::multiChildrenAreSelected(DVDOID folder) const
{
    const TarnelobjectArray* f = folderOf(*this, folder);
    return f && f->getHasAtLeastNumberOfChildrenSelected(2);
}

std::vector<DVDOID> MethodsFromInterfaceLayer::getOidListOfSelectedChildren(DVDOID folder) const
{
    const TarnelobjectArray* f = folderOf(*this, folder);
    return f ? f->getOidListOfSelectedChildren() : std::vector<DVDOID>();
}

std::shared_ptr<DVDBitset> MethodsFromInterfaceLayer::getBitsetOfSelectedChildren(DVDOID folder) const
{
    const TarnelobjectArray* f = folderOf(*this, folder);
    return f ? f->getBitsetOfSelectedChildren() : nullptr;
}

// ---- Folders of the disc ----

DVDOID MethodsFromInterfaceLayer::diskFolder(DVDOID oid, int32_t folderClassID) const
{
    // The disc and the project answer for the disc's folders; any other object has none.
    DVDMessageClient* found = getObjectPtr(oid);
    const DVDProject* project = dynamic_cast<DVDProject*>(found);
    if (!project) {
        const Tarnelobject* object = getDataObject(oid);
        if (!object || !object->getProject() || object->getProject()->getDVDDisk() != object)
            return 0;
        project = object->getProject();
    }
    const Tarnelobject* folder = project->getDiskFolder(folderClassID);
    return folder ? folder->getID() : 0;
}

DVDOID MethodsFromInterfaceLayer::getLanguageFolder(DVDOID oid) const
{
    return diskFolder(oid, eDVDLanguageFolder_CLASSID);
}

DVDOID MethodsFromInterfaceLayer::getScriptFolder(DVDOID oid) const
{
    return diskFolder(oid, eDVDScriptFolder_CLASSID);
}

DVDOID MethodsFromInterfaceLayer::getTrackFolder(DVDOID oid) const
{
    return diskFolder(oid, eDVDTrackFolder_CLASSID);
}

DVDOID MethodsFromInterfaceLayer::getSuperAssetFolder(DVDOID oid) const
{
    return diskFolder(oid, eDVDAssetFolder_CLASSID);
}

DVDOID MethodsFromInterfaceLayer::getGroupFolder(DVDOID oid) const
{
    return diskFolder(oid, eDVDGroupArray_CLASSID);
}

DVDOID MethodsFromInterfaceLayer::getRegisterFolder(DVDOID oid) const
{
    return diskFolder(oid, eDVDRegisterSet_CLASSID);
}

DVDOID MethodsFromInterfaceLayer::getVideoTitleSetFolder(DVDOID oid) const
{
    return diskFolder(oid, eDVDVideoTitleSetFolder_CLASSID);
}

DVDOID MethodsFromInterfaceLayer::getMenuFolder(DVDOID oid) const
{
    return diskFolder(oid, eDVDMenuContainer_CLASSID);
}

DVDOID MethodsFromInterfaceLayer::getSlideshowFolder(DVDOID oid) const
{
    // The project itself does not answer the slideshow folder.
    return dynamic_cast<DVDProject*>(getObjectPtr(oid)) ? 0 : diskFolder(oid, eDVDSlideShowFolder_CLASSID);
}

// ---- Item descriptions ----

bool MethodsFromInterfaceLayer::saveItemdescriptionToFile(DVDOID oid, const QString& path, QString* error) const
{
    const Tarnelobject* object = getDataObject(oid);
    return object && object->saveItemDescriptionTo(path, error);
}

DVDOID MethodsFromInterfaceLayer::loadItemdescriptionFromFile(DVDOID folder, const QString& path, QString* error) const
{
    if (!getDataObject(folder))
        return 0;
    TarnelobjectArray* f = folderOf(*this, folder);
    if (!f) {
        DVDModelAssertText("item descriptions load into folders only", kMethodsFromInterfaceLayerChildrenSource);
        return 0;
    }
    const std::shared_ptr<Tarnelobject> loaded = f->loadItemDescriptionFrom(path, error);
    return loaded ? loaded->getID() : 0;
}
