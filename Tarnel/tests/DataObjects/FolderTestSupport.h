// Fixtures of the folder and archive tests: a leaf class with a property of every numeric and
// geometric kind, a folder class that makes leaves or folders, and a project whose disc is a shelf
// folder holding leaf folders.
#pragma once

#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/TarnelobjectArray.h"
#include "Runtime/MainThread.h"

#include <QStringList>
#include <memory>

// Indexes of the leaf's own inspect properties (after Name, ObjectType, Size, Duration and
// SelectedState).
enum LeafProperty : uint32_t {
    kLeafVolume = 5,   // unsigned 32-bit, 0..1000
    kLeafOffset = 6,   // signed 64-bit
    kLeafGain = 7,     // float, -10..10
    kLeafSpot = 8,     // point
    kLeafFrame = 9,    // rectangle
    kLeafFrames = 10,  // unsigned 64-bit
};

class TestLeaf : public Tarnelobject {
public:
    int32_t getClassID() const override { return eDVDTrack_CLASSID; }
    QString getBaseName() const override { return QStringLiteral("Leaf 1"); }
    QString archiveClassName() const override { return QStringLiteral("TestLeaf"); }

    static std::shared_ptr<TestLeaf> make(DVDProject* project, const QString& name, Tarnelobject* parent,
                                          uint64_t size = 0)
    {
        auto o = std::make_shared<TestLeaf>();
        if (!o->init(project, name, parent, true, true, true))
            return nullptr;
        o->addUIntegerInspProperty("Volume", "Volume", 10, 0, 1000);
        o->addProperty(kInspectList, DVDProperty::createDVDSLIntegerProperty(o->getID(), 0, true, "Offset", "Offset", 0));
        o->addProperty(kInspectList,
                       DVDProperty::createDVDFloatProperty(o->getID(), 0, true, "Gain", "Gain", 1.f, -10.f, 10.f));
        o->addProperty(kInspectList, DVDProperty::createDVDPointProperty(o->getID(), 0, true, "Spot", "Spot", {1, 2}));
        o->addProperty(kInspectList,
                       DVDProperty::createDVDRectProperty(o->getID(), 0, true, "Frame", "Frame", {0, 0, 720, 480}));
        o->addULIntegerInspProperty("Frames", "Frames", 0, 0, 1u << 20);
        o->setSize(size, false);
        o->setDuration(size * 2, false);
        return o;
    }
};

// Makes leaves (child class Track) or leaf folders (child class BasisobjectArray).
class TestFolder : public TarnelobjectArray {
public:
    QString archiveClassName() const override { return QStringLiteral("TestFolder"); }
    std::shared_ptr<Tarnelobject> createChild(DVDMessage*) override
    {
        ++created;
        if (getChildObjectType() == uint32_t(eTarnelobjectArray_CLASSID))
            return make(getProject(), QStringLiteral("Folder 1"), this, eDVDTrack_CLASSID);
        return TestLeaf::make(getProject(), QStringLiteral("Leaf 1"), this, 100 * created);
    }
    static std::shared_ptr<TestFolder> make(DVDProject* project, const QString& name, Tarnelobject* parent,
                                            uint32_t childType)
    {
        auto f = std::make_shared<TestFolder>();
        if (!f->init(project, name, parent, childType,
                     childType == uint32_t(eDVDTrack_CLASSID) ? QStringLiteral("Leaf") : QStringLiteral("Folder"),
                     true, true))
            return nullptr;
        return f;
    }
    uint64_t created = 0;
};

inline void registerTestArchiveClasses()
{
    DVDRegisterModelArchiveClasses();
    DVDRegisterDataObjectArchiveClass<TestLeaf>(QStringLiteral("TestLeaf"));
    DVDRegisterDataObjectArchiveClass<TestFolder>(QStringLiteral("TestFolder"));
}

// A project whose disc is a shelf (a folder of folders) with `folders` leaf folders of `leaves`
// leaves each; the undo manager listens, with nothing recorded yet.
class FolderFixture {
public:
    explicit FolderFixture(int folders = 2, int leaves = 3)
    {
        registerTestArchiveClasses();
        project = DVDProject::createProject();
        shelf = TestFolder::make(project.get(), "Shelf", nullptr, eTarnelobjectArray_CLASSID);
        project->setDVDDisk(shelf);
        for (int f = 0; f < folders; ++f) {
            auto folder = TestFolder::make(project.get(), QStringLiteral("Folder %1").arg(f + 1), shelf.get(),
                                           eDVDTrack_CLASSID);
            shelf->addCreatedChild(folder);
            for (int l = 0; l < leaves; ++l)
                folder->addCreatedChild(TestLeaf::make(project.get(), QStringLiteral("F%1 Leaf %2").arg(f + 1).arg(l + 1),
                                                       folder.get(), 10 * (l + 1)));
        }
        korrel = project->getUndoManager()->getKorrelUndoManager();
        Platform::EndOfTurnQueue::instance().drain();
        korrel->removeAllActions(); // building the tree is not a user's step
    }
    ~FolderFixture() { Platform::EndOfTurnQueue::instance().drain(); }

    TestFolder* folder(uint32_t i) const { return static_cast<TestFolder*>(shelf->getChildObj(i)); }
    DVDMessagePtr request(int32_t type, const Tarnelobject* target) const
    {
        return DVDMessage::createDVDMessage(type, 0, target->getID());
    }
    // Sends through the dispatcher like an editor, then ends the turn.
    DVDMessagePtr send(const DVDMessagePtr& m) const
    {
        project->getDataDispatcher()->sendMessage(m.get());
        Platform::EndOfTurnQueue::instance().drain();
        return m;
    }

    std::shared_ptr<DVDProject> project;
    std::shared_ptr<TestFolder> shelf;
    KorrelUndoManager* korrel = nullptr;
};

// The tree as text: per object its id, class, status, parent and every property (names, id,
// saved text), then its child entries, which must match the children.
inline void dumpTree(const Tarnelobject* o, QStringList& out, int depth)
{
    const QString pad(depth * 2, QLatin1Char(' '));
    out << pad + QStringLiteral("%1 %2 status %3 parent %4")
                     .arg(QString::number(o->getID(), 16), o->archiveClassName())
                     .arg(o->getObjectStatus())
                     .arg(QString::number(o->getParentAsID(), 16));
    for (uint32_t list : {0u, 1u}) {
        const auto& props = list == 0 ? o->getInspectProperties() : o->getExtendedProperties();
        for (uint32_t i = 0; props && i < props->count(); ++i) {
            const DVDProperty* p = props->getItem(i).get();
            out << pad + QStringLiteral(" p%1.%2 %3/%4 #%5 t%6 owner %7 [%8]")
                             .arg(list)
                             .arg(p->getPropertyID())
                             .arg(p->getPersistenceNameNS(), p->getPropertyNameNS())
                             .arg(p->getPropertyNameNumber())
                             .arg(p->getPropertyType())
                             .arg(QString::number(p->getObjectID(), 16), p->getStringRepresentation());
        }
    }
    for (uint32_t i = 0; i < o->getNumChildren(); ++i) {
        const DVDChildProperty* entry = o->getChildProperty(i);
        const Tarnelobject* child = o->getChildObj(i);
        out << pad + QStringLiteral(" c%1 %2 %3 %4")
                         .arg(entry ? entry->getPropertyID() : 99999)
                         .arg(entry ? QString::number(entry->getChildObjectID(), 16) : QStringLiteral("-"),
                              entry ? entry->getNSStringValue() : QStringLiteral("-"),
                              entry && child && entry->getChildObjectID() == child->getID() &&
                                      entry->getNSStringValue() == child->getName()
                                  ? QStringLiteral("ok")
                                  : QStringLiteral("MISMATCH"));
        dumpTree(child, out, depth + 1);
    }
}

inline QString dumpTree(const Tarnelobject* root)
{
    QStringList out;
    dumpTree(root, out, 0);
    return out.join(QLatin1Char('\n'));
}
