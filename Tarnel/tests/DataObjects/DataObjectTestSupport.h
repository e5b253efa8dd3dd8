// Fixtures of the data-object tests: a project, item and folder classes, and a recorder of every
// message that the project's dispatcher routes (as the undo manager sees them).
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"
#include "Runtime/MainThread.h"

#include <memory>
#include <vector>

// An item of class "Track" whose default name is "Track 1"; size and duration optional.
class TestItem : public Tarnelobject {
public:
    int32_t getClassID() const override { return m_classID; }
    QString getBaseName() const override { return m_baseName; }
    void updateLocalValidity() override
    {
        ++validityChecks;
        setLocalValid(nextValidity);
    }
    void recalcSize_recalcParent(bool recalcParent) override
    {
        ++sizeRecalcs;
        if (sumChildren) {
            uint64_t sum = 0;
            for (uint32_t i = 0; i < getNumChildren(); ++i)
                sum += getChildObj(i)->getSize();
            setSize(sum, recalcParent);
        }
    }
    void recalcDuration_recalcParent(bool recalcParent) override
    {
        ++durationRecalcs;
        if (sumChildren && hasDuration()) {
            uint64_t sum = 0;
            for (uint32_t i = 0; i < getNumChildren(); ++i)
                sum += getChildObj(i)->getDuration();
            setDuration(sum, recalcParent);
        }
    }
    void setArray(bool on) { setIsArray(on); }
    bool changesByValueAlone() const override { return byValueAlone; }

    static std::shared_ptr<TestItem> make(DVDProject* project, const QString& name, Tarnelobject* parent = nullptr,
                                          bool nameEditable = true, bool hasSize = true,
                                          int32_t classID = eDVDTrack_CLASSID, QString baseName = "Track 1")
    {
        auto o = std::make_shared<TestItem>();
        o->m_classID = classID;
        o->m_baseName = std::move(baseName);
        if (!o->init(project, name, parent, nameEditable, hasSize))
            return nullptr;
        return o;
    }
    // A folder: all its children are items.
    static std::shared_ptr<TestItem> makeFolder(DVDProject* project, const QString& name, Tarnelobject* parent = nullptr)
    {
        auto f = make(project, name, parent, false, true, eDVDTrackFolder_CLASSID, "Tracks");
        f->setArray(true);
        f->sumChildren = true;
        return f;
    }

    int validityChecks = 0;
    bool nextValidity = true;
    int sizeRecalcs = 0;
    int durationRecalcs = 0;
    bool sumChildren = false;
    bool byValueAlone = false;

private:
    int32_t m_classID = eDVDTrack_CLASSID;
    QString m_baseName;
};

struct RecordedMessage {
    int32_t type;
    DVDOID source;
    DVDOID target;
    DVDMessagePtr message;
};

// Sees every message the dispatcher routes, in order.
class MessageRecorder : public DVDMessageListener {
public:
    uint32_t checkMessage(DVDMessage* m) override
    {
        seen.push_back({m->getMessageType(), m->getMessageSource(), m->getMessageTarget(), m->cloneAlloc()});
        return 0;
    }
    void messageReturn(DVDMessage*, uint32_t) override {}
    size_t count(int32_t type) const
    {
        size_t n = 0;
        for (const auto& r : seen)
            n += r.type == type;
        return n;
    }
    std::vector<RecordedMessage> of(int32_t type) const
    {
        std::vector<RecordedMessage> out;
        for (const auto& r : seen)
            if (r.type == type)
                out.push_back(r);
        return out;
    }
    std::vector<RecordedMessage> seen;
};

// A project whose disc is an attached root folder, with a recorder on its data dispatcher.
class ProjectFixture {
public:
    ProjectFixture()
    {
        project = DVDProject::createProject();
        recorder = std::make_shared<MessageRecorder>();
        project->getDataDispatcher()->setMessageListener(recorder);
        disk = TestItem::makeFolder(project.get(), "Disc");
        project->setDVDDisk(disk);
    }
    ~ProjectFixture()
    {
        project->getDataDispatcher()->setMessageListener(nullptr);
        Platform::EndOfTurnQueue::instance().drain();
    }
    std::shared_ptr<TestItem> addItem(const QString& name, Tarnelobject* parent = nullptr)
    {
        Tarnelobject* p = parent ? parent : disk.get();
        auto item = TestItem::make(project.get(), name, p);
        p->createAndAddChildProperty(item);
        return item;
    }

    std::shared_ptr<DVDProject> project;
    std::shared_ptr<MessageRecorder> recorder;
    std::shared_ptr<TestItem> disk;
};
