// The archive record of a data object (undo and clipboard archives, DataObjects/DVDObjectArchiver.h).
#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Tarnelobject.h"

namespace {
constexpr const char* kTarnelobjectArchivingSource = "DataObjects/Tarnelobject";
} // namespace

void Tarnelobject::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    auto* archiver = dynamic_cast<DVDArchiver*>(&coder);
    const bool wasRoot = archiver && archiver->isRootObject();
    if (archiver && (archiver->isForUndo() || archiver->isForClipBoardWithRef()) && wasRoot) {
        // The root of an undo or clipboard archive: its parent is whoever re-inserts it.
        archiver->setIsRootObject(false);
    } else {
        coder.encodeObject(m_Parent);
    }
    if (archiver && archiver->isForClipBoardWithRef() && archiver->getCustomData())
        archiver->getCustomData()->addOldOID(getID());

    coder.encodeUnsignedLongLong(getID());
    coder.encodeUnsignedInt(m_nameId);
    coder.encodeUnsignedInt(m_sizeId);
    coder.encodeUnsignedInt(m_durationId);
    coder.encodeUnsignedInt(m_selectedId);
    coder.encodeChar(isArray() ? 1 : 0);
    coder.encodeChar(isNameEditable() ? 1 : 0);
    coder.encodeChar(hasSize() ? 1 : 0);
    coder.encodeChar(hasDuration() ? 1 : 0);
    coder.encodeUnsignedInt(getObjectStatus());
    coder.encodeObject(m_inspectProperties.get());
    coder.encodeObject(m_realChildList.get());
    coder.encodeObject(m_extendedProperties.get());

    if (archiver)
        archiver->setIsRootObject(wasRoot);
}

void Tarnelobject::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto* reader = dynamic_cast<DVDUnarchiver*>(&coder);
    DVDProject* project = reader ? reader->getProject() : nullptr;
    Tarnelobject* const lastDecoded = project ? project->getLastDecodedBaseObject() : nullptr;

    _dboflags = 0;
    setFlag(kBroadcastDisabled, true);
    setFlag(kIsLocalValid, true);
    makeEmptyLists();

    if (coder.versionForClassName(archiveClassName()) > 0) {
        const bool flagged = reader && (reader->isForUndo() || reader->isForClipBoardWithRef());
        if (flagged && reader->isRootObject()) {
            m_Parent = reader->getParent();
            reader->setIsRootObject(false);
        } else {
            // Inside the archive the parent is still being read, which the reader gives as none:
            // it is the object whose lists are being filled.
            const Platform::SequentialCodablePtr parent = coder.decodeObject();
            auto* object = dynamic_cast<Tarnelobject*>(parent.get());
            // A parent read whole (the root of a plain archive) is owned by nothing once the
            // reader is done, so the object keeps no link to it.
            m_Parent = object ? nullptr : lastDecoded;
        }
        m_Project = project;

        const DVDOID readOID = coder.decodeUnsignedLongLong();
        m_nameId = coder.decodeUnsignedInt();
        m_sizeId = coder.decodeUnsignedInt();
        m_durationId = coder.decodeUnsignedInt();
        m_selectedId = coder.decodeUnsignedInt();
        setFlag(kIsArray, coder.decodeChar() != 0);
        setFlag(kIsNameEditable, coder.decodeChar() != 0);
        setFlag(kHasSize, coder.decodeChar() != 0);
        setFlag(kHasDuration, coder.decodeChar() != 0);
        coder.decodeUnsignedInt(); // the status written; a read object starts free like a new one
        setObjectStatusBits(kStatusFree);

        if (project && project->getDataDispatcher()) {
            DVDOID oid = 0;
            if (reader->isForUndo()) {
                oid = readOID;
            } else if (reader->isForClipBoardWithRef() && reader->getCustomData()) {
                oid = reader->getCustomData()->translateJump(readOID);
                if (oid == readOID) {
                    // Not given a new id: registering it under the copied one could make two
                    // objects share an id. It takes a fresh one.
                    DVDModelAssertText("new_oid != loc_oid", kTarnelobjectArchivingSource);
                    oid = 0;
                }
            }
            initAndRegisterWithID(project->getDataDispatcher(), oid);
            if (!isRegistered() && oid != 0) {
                // The id is taken: two live objects must never share one.
                DVDModelAssertText("id of the archived object is in use", kTarnelobjectArchivingSource);
                initAndRegisterWithID(project->getDataDispatcher(), 0);
            }
        }

        if (project)
            project->setLastDecodedBaseObject(this);
        if (auto list = PropertyList::fromArchivedObject(coder.decodeObject()))
            m_inspectProperties = std::move(list);
        if (auto list = ChildList::fromArchivedObject(coder.decodeObject()))
            m_realChildList = std::move(list);
        if (auto list = PropertyList::fromArchivedObject(coder.decodeObject()))
            m_extendedProperties = std::move(list);

        // Children that could not be read (a reference into a part still being read) are dropped.
        for (uint32_t i = m_realChildList->count(); i-- > 0;)
            if (!m_realChildList->getItem(i))
                m_realChildList->deleteItem(i);
        for (uint32_t i = 0; i < m_realChildList->count(); ++i) {
            const Tarnelobject* child = m_realChildList->getItem(i).get();
            const QString childName = child->getName();
            auto entry = DVDChildProperty::createDVDChildPropertyWithNSString(
                getID(), 0, false, childName, childName, childName, 0, child->getID(), uint32_t(child->getClassID()));
            entry->setPropertyID(m_childProperties->addItem(entry));
        }
        incrInstances();
    }
    if (project)
        project->setLastDecodedBaseObject(lastDecoded);
    setFlag(kBroadcastDisabled, false);
}
