// A disc for title-set and script tests, with stand-in menus: objects of class 36 that carry what
// a title set reads of a menu ("DisplayMode", "Resolution", "VTSItemLocked", a size, audio and a
// video codec) and the menu's title-set and resolution trackers. They live in the disc's menu
// folder until the menu classes replace them.
#pragma once

#include "../DiscTestSupport.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDPropertyTracker.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/TitleSets/DVDTitleSetTrackers.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/TitleSets/DVDVideoTitleSetAttribute.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class TestVTSMenu : public Tarnelobject, public DVDVideoTitleSetMenuP {
public:
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent)
    {
        if (!Tarnelobject::init(project, name, parent, true, true, false))
            return false;
        disableBroadcastMessagesRecursive(false);
        addDynSCInspPropertyNr(53, 0, getChoiceList(17));  // "DisplayMode"
        auto resolutions = std::dynamic_pointer_cast<DVDResolutionCL>(getChoiceList(126));
        addDynSCInspPropertyNr(555, resolutions ? resolutions->getItemValue(resolutions->defaultIndex()) : 0,
                               getChoiceList(126)); // "Resolution"
        addDynSCInspPropertyNr(561, 0, getChoiceList(0)); // "VTSItemLocked"
        enableBroadcastMessagesRecursive(false);
        m_delegates.addDelegate(std::make_shared<DVDPropertyTracker_VideoTitleSet>(this, project));
        m_delegates.addDelegate(std::make_shared<DVDPropertyTracker_Resolution>(this, project));
        return true;
    }
    int32_t getClassID() const override { return eDVDMenu_CLASSID; }
    bool changeProperty(DVDProperty* property, DVDMessage* message) override
    {
        m_delegates.propertyWillChange(property);
        const bool changed = Tarnelobject::changeProperty(property, message);
        m_delegates.propertyDidChange(property);
        return changed;
    }

    DVDResolutionSpecPtr getResolutionSpec() const override
    {
        const auto* disk = dynamic_cast<const DVDDisk*>(getDVDDisk());
        const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(getPropertyByNameNr(kInspectList, 555));
        const DVDStandard* s = disk ? disk->getDVDStandard() : nullptr;
        return s && p ? s->resolutionSpecWithResolution(p->getSelectedItemPName()) : nullptr;
    }
    int32_t getAspectRatio() const override { return displayMode() == 0 ? 0 : 1; }
    bool hasValidAudio() const override { return audio != nullptr; }
    std::shared_ptr<DVDAudioSpec> getAudioSpec() const override { return audio; }
    DVDVideoCodecSpecPtr getVideoCodecSpec() const override { return nullptr; }
    DVDMenuSpecPtr getMenuSpec() const override { return nullptr; }

    uint64_t displayMode() const { return getPropertyByNameNr(kInspectList, 53)->currentValueForMessage().toULongLong(); }
    bool setDisplayMode(uint64_t mode)
    {
        return MethodsFromInterfaceLayer(*this).setSingleChoiceProperty(getID(), "DisplayMode", mode);
    }

    std::shared_ptr<DVDAudioSpec> audio;

private:
    DVDPropertyChangeDelegates m_delegates;
};

// Answers the title-set questions as told and counts them.
struct ScriptedQuestions : DVDVideoTitleSetQuestions {
    ScriptedQuestions() { setShared(this); }
    ~ScriptedQuestions() override { setShared(nullptr); }
    int32_t evaluatePropertyChanged(Tarnelobject*) override
    {
        ++asked;
        return answer;
    }
    int32_t evaluateItemMoved(Tarnelobject*, DVDVideoTitleSet*) override
    {
        ++asked;
        return answer;
    }
    int32_t answer = kCancel;
    int asked = 0;
};

inline std::shared_ptr<DVDAudioSpec> audioSpec(int32_t format, uint32_t rate = 48000)
{
    auto a = std::make_shared<DVDAudioSpec>();
    a->setType(format);
    a->setSampleRate(rate);
    a->setBitsPerSample(16);
    a->setBitRate(1536000);
    a->setCodingMode(0);
    return a;
}

struct TitleSetFixture : DiscFixture {
    TitleSetFixture() : ui(*project) {}

    DVDVideoTitleSetArray* sets() const { return dynamic_cast<DVDVideoTitleSetArray*>(disk->getDVDVideoTitleSetArray()); }
    DVDVideoTitleSet* set(uint32_t i) const { return sets()->videoTitleSetAt(i); }
    DVDVideoTitleSet* newSet()
    {
        const DVDOID oid = ui.sendAddChild(sets()->getID());
        return dynamic_cast<DVDVideoTitleSet*>(project->getObjectByID(oid));
    }
    TestVTSMenu* newMenu(uint64_t size = 1000, uint64_t displayMode = 0)
    {
        auto m = std::make_shared<TestVTSMenu>();
        Tarnelobject* folder = disk->getDVDMenuArray();
        EXPECT_TRUE(m->init(project.get(), QStringLiteral("Menu"), folder));
        folder->createAndAddChildProperty(m);
        m->setSize(size);
        if (displayMode)
            m->setDisplayMode(displayMode);
        return m.get();
    }
    DVDTrack* newTrack()
    {
        auto* tracks = dynamic_cast<DVDTrackArray*>(disk->getDVDTrackArray());
        return dynamic_cast<DVDTrack*>(project->getObjectByID(ui.sendAddChild(tracks->getID())));
    }
    DVDScript* newScript()
    {
        return dynamic_cast<DVDScript*>(project->getObjectByID(ui.sendAddChild(disk->getDVDScriptArray()->getID())));
    }
    QVariantMap attributes(const DVDVideoTitleSet* s) const { return s->vtsDictionary(); }

    MethodsFromInterfaceLayer ui;
};
