// Fixtures of the object choice-list tests: stand-ins for tracks, markers, stories, menus, buttons,
// assets and pictures (data objects of those class ids that take on the lists' roles) and a disc
// with the top-level folders the lists read.
#pragma once

#include "DataObjects/DVDAssetHierarchicalChoiceLists.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDObjectChoiceLists.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"
#include "Graphics/LayeredPicture.h"
#include "Runtime/MainThread.h"

#include <QSet>
#include <memory>

// A data object of any class id; reference names follow "<owner> of <parent>" when asked to.
class ListObject : public Tarnelobject {
public:
    int32_t getClassID() const override { return classID; }
    using Tarnelobject::getShortRelRefName;
    QString getShortRelRefName(uint32_t depth) const override
    {
        return shortOwner && depth > 1 ? shortOwner->getName() + QStringLiteral("::") + getName() : getName();
    }
    QString getRelRefName() const override
    {
        return relOwner ? getRefName() + QStringLiteral(" of ") + relOwner->getRelRefName() : getRefName();
    }

    int32_t classID = eTarnelobject_CLASSID;
    const Tarnelobject* shortOwner = nullptr; // short relative name "<owner>::<name>"
    const Tarnelobject* relOwner = nullptr;   // relative name "<ref> of <owner's relative name>"
    bool chapter = false;                     // markers: a chapter marker
    bool real = true;                         // buttons: a real button (not a text object)
};

template <typename T = ListObject>
std::shared_ptr<T> addListObject(DVDProject* project, Tarnelobject* parent, int32_t classID, const QString& name)
{
    auto o = std::make_shared<T>();
    o->classID = classID;
    if (!o->init(project, name, parent, true, false))
        return nullptr;
    if (parent)
        parent->createAndAddChildProperty(o);
    return o;
}

class TestMarkerFolder : public ListObject, public DVDMarkerFolderP {
public:
    uint32_t numOfChapterMarker() const override
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < getNumChildren(); ++i)
            n += static_cast<const ListObject*>(getChildObj(i))->chapter;
        return n;
    }
    Tarnelobject* getNthChapterMarker(uint32_t n) const override
    {
        for (uint32_t i = 0; i < getNumChildren(); ++i)
            if (static_cast<const ListObject*>(getChildObj(i))->chapter && n-- == 0)
                return getChildObj(i);
        return nullptr;
    }
    bool isParentSlideshow() const override { return getParent() && getParent()->getClassID() == eDVDSlideShow_CLASSID; }
};

class TestStory : public ListObject, public DVDStoryP {
public:
    Tarnelobject* getStoryEntryFolder() const override { return entries; }
    Tarnelobject* entries = nullptr;

    // An entry of this story.
    ListObject* addEntry(const QString& name)
    {
        auto e = addListObject(getProject(), entries, eDVDStoryEntry_CLASSID, name);
        e->shortOwner = this;
        e->relOwner = this;
        return e.get();
    }
};

class TestTrack : public ListObject, public DVDTrackP {
public:
    Tarnelobject* getMarkerFolder() const override { return markers; }
    Tarnelobject* getStoryFolder() const override { return stories; }
    bool isSlideshow() const override { return classID == eDVDSlideShow_CLASSID; }

    ListObject* addMarker(const QString& name, bool chapter)
    {
        auto m = addListObject(getProject(), markers, eDVDMarker_CLASSID, name);
        m->chapter = chapter;
        m->shortOwner = this;
        m->relOwner = this;
        return m.get();
    }
    TestStory* addStory(const QString& name)
    {
        auto s = addListObject<TestStory>(getProject(), stories, eDVDStory_CLASSID, name);
        s->shortOwner = this;
        s->relOwner = this;
        s->entries = addListObject(getProject(), s.get(), eDVDStoryEntryFolder_CLASSID, "Entries").get();
        return s.get();
    }

    Tarnelobject* markers = nullptr;
    Tarnelobject* stories = nullptr;
};

class TestTrackFolder : public ListObject, public DVDTrackFolderP {
public:
    uint32_t getMaxAudioStream() const override { return largest(audio); }
    uint32_t getMaxSubtitleStream() const override { return largest(subtitles); }
    uint32_t getMaxAngle() const override { return largest(angles); }
    bool isAudioStreamSet(uint32_t p) const override { return audio.contains(p); }
    bool isSubtitleStreamSet(uint32_t p) const override { return subtitles.contains(p); }
    bool isAngleSet(uint32_t p) const override { return angles.contains(p); }

    // 0-based positions of the streams that hold clips.
    QSet<uint32_t> audio, subtitles, angles;

private:
    static uint32_t largest(const QSet<uint32_t>& used)
    {
        uint32_t n = 0;
        for (uint32_t p : used)
            n = qMax(n, p + 1);
        return n;
    }
};

class TestButtonFolder : public ListObject, public DVDButtonFolderP {
public:
    uint32_t numOfRealButtons() const override
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < getNumChildren(); ++i)
            n += static_cast<const ListObject*>(getChildObj(i))->real;
        return n;
    }
    Tarnelobject* getNthRealButtons(uint32_t n) const override
    {
        for (uint32_t i = 0; i < getNumChildren(); ++i)
            if (static_cast<const ListObject*>(getChildObj(i))->real && n-- == 0)
                return getChildObj(i);
        return nullptr;
    }
};

class TestMenu : public ListObject, public DVDMenuP {
public:
    bool isLayeredMenu() const override { return layered; }
    uint64_t getActualPictureAsset() const override { return background; }
    uint64_t getOverlayPictureAsset() const override { return overlay; }
    std::shared_ptr<DVDChoiceList> getButtonChoiceList() const override
    {
        if (!m_buttonList && buttons)
            m_buttonList = std::make_shared<DVDButtonCL>(buttons);
        return m_buttonList;
    }

    ListObject* addButton(const QString& name, bool real = true)
    {
        auto b = addListObject(getProject(), buttons, eDVDButton_CLASSID, name);
        b->real = real;
        b->shortOwner = this;
        b->relOwner = this;
        return b.get();
    }

    Tarnelobject* buttons = nullptr;
    bool layered = false;
    uint64_t background = 0;
    uint64_t overlay = 0;

private:
    mutable std::shared_ptr<DVDChoiceList> m_buttonList;
};

// A picture whose layers are those of a file read by the layered-picture reader; a flat picture
// (none read) has none.
class TestPicture : public ListObject, public DVDLayeredPictureP {
public:
    using DVDLayeredPictureP::getLayerChoiceList;
    using ListObject::getLayerChoiceList;

    bool readLayers(const QString& path, QString* error = nullptr)
    {
        m_picture = Platform::LayeredPicture::read(path, error);
        return m_picture != nullptr;
    }
    void setLayeredPicture(std::unique_ptr<Platform::LayeredPicture> picture) { m_picture = std::move(picture); }
    uint32_t getNumLayers() const override { return m_picture ? uint32_t(m_picture->layers().size()) : 0; }
    QString getLayerName(uint32_t index) const override
    {
        return m_picture && index < m_picture->layers().size() ? m_picture->layers()[index].name : QString();
    }

private:
    std::unique_ptr<Platform::LayeredPicture> m_picture;
};

// An asset folder that keeps its own lists; folderType 2 holds stock shapes.
class TestAssetFolder : public ListObject, public DVDAssetArrayP {
public:
    int32_t getFolderType() const override { return folderType; }
    int32_t folderType = 0;
};

// An asset whose import may still be running.
class TestAsset : public ListObject, public DVDAssetReadinessP {
public:
    bool isReadyForUse() override { return ready; }
    bool ready = true;
};

// A project whose disc holds the folders the lists read, all empty.
class ChoiceDiscFixture {
public:
    ChoiceDiscFixture()
    {
        project = DVDProject::createProject();
        disk = std::make_shared<ListObject>();
        disk->classID = eDVDDisk_CLASSID;
        disk->init(project.get(), "Disc", nullptr, false, false);
        project->setDVDDisk(disk);
        DVDProject* p = project.get();
        assets = addListObject(p, disk.get(), eDVDAssetFolder_CLASSID, "Assets").get();
        languages = addListObject(p, disk.get(), eDVDLanguageFolder_CLASSID, "Languages").get();
        scripts = addListObject(p, disk.get(), eDVDScriptFolder_CLASSID, "Scripts").get();
        menus = addListObject(p, disk.get(), eDVDMenuContainer_CLASSID, "Menus").get();
        tracks = addListObject<TestTrackFolder>(p, disk.get(), eDVDTrackFolder_CLASSID, "Tracks").get();
        slideshows = addListObject<TestTrackFolder>(p, disk.get(), eDVDSlideShowFolder_CLASSID, "Slideshows").get();
        groups = addListObject(p, disk.get(), eDVDGroupArray_CLASSID, "Groups").get();
    }
    ~ChoiceDiscFixture() { Platform::EndOfTurnQueue::instance().drain(); }

    TestTrack* addTrack(const QString& name, bool slideshow = false)
    {
        auto t = addListObject<TestTrack>(project.get(), slideshow ? slideshows : tracks,
                                          slideshow ? eDVDSlideShow_CLASSID : eDVDTrack_CLASSID, name);
        t->markers = addListObject<TestMarkerFolder>(project.get(), t.get(), eTarnelobjectArray_CLASSID, "Markers").get();
        t->stories = addListObject(project.get(), t.get(), eDVDStoryFolder_CLASSID, "Stories").get();
        return t.get();
    }
    TestMenu* addMenu(const QString& name)
    {
        auto m = addListObject<TestMenu>(project.get(), menus, eDVDMenu_CLASSID, name);
        m->buttons = addListObject<TestButtonFolder>(project.get(), m.get(), eDVDButtonFolder_CLASSID, "Buttons").get();
        return m.get();
    }
    ListObject* add(Tarnelobject* folder, int32_t classID, const QString& name)
    {
        return addListObject(project.get(), folder, classID, name).get();
    }

    std::shared_ptr<DVDProject> project;
    std::shared_ptr<ListObject> disk;
    Tarnelobject* assets = nullptr;
    Tarnelobject* languages = nullptr;
    Tarnelobject* scripts = nullptr;
    Tarnelobject* menus = nullptr;
    TestTrackFolder* tracks = nullptr;
    TestTrackFolder* slideshows = nullptr;
    Tarnelobject* groups = nullptr;
};
