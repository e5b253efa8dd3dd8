// Choice lists of project objects: scripts, groups, tracks or slideshows, menus, assets of one
// kind and the buttons of a menu; beside them the two relative button targets and the project's
// item list, which is always empty.
//
// Item i is the i-th object of the source folder, in folder order: display name its name,
// persistent name its reference name (class name, a blank, the name in double quotes), value its
// object id. Nothing is copied or cached; every call reads the folder again. Without a project,
// without the folder or past the last item a list answers no name and the value 0.
#pragma once

#include "DataObjects/DVDChoiceList.h"

class DVDProject;
class Tarnelobject;

// The family rule over a source folder; subclasses name the folder, the icon and the kind.
class DVDObjectChoiceList : public DVDChoiceList {
public:
    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;

protected:
    // The folder whose children are the items; none when it does not exist.
    virtual Tarnelobject* sourceFolder() const = 0;
    virtual uint32_t countObjects() const;
    virtual Tarnelobject* objectAt(uint32_t index) const;
};

class DVDScriptCL : public DVDObjectChoiceList {
public:
    explicit DVDScriptCL(DVDProject* project) : m_Project(project) {}
    uint32_t getItemIcon(uint32_t) const override { return 11; }
    bool isJumpList() const override { return true; }

protected:
    Tarnelobject* sourceFolder() const override;

private:
    DVDProject* m_Project;
};

class DVDGroupCL : public DVDObjectChoiceList {
public:
    explicit DVDGroupCL(DVDProject* project) : m_Project(project) {}
    uint32_t getItemIcon(uint32_t) const override { return 10; }
    QByteArray getPNameC(uint32_t index) const override;

protected:
    Tarnelobject* sourceFolder() const override;

private:
    DVDProject* m_Project;
};

// Tracks, or slideshows when the flag is set; the folder is chosen again on every call.
class DVDTrackCL : public DVDObjectChoiceList {
public:
    DVDTrackCL(DVDProject* project, bool slideShows) : m_Project(project), m_SlideShows(slideShows) {}

protected:
    Tarnelobject* sourceFolder() const override;

private:
    DVDProject* m_Project;
    bool m_SlideShows;
};

class DVDMenuCL : public DVDObjectChoiceList {
public:
    explicit DVDMenuCL(DVDProject* project) : _project(project) {}

protected:
    Tarnelobject* sourceFolder() const override;

private:
    DVDProject* _project; // not owned: the project owns its lists
};

// The direct children of the main asset folder of one asset kind (assets in sub-folders are not
// listed; kind 99 lists the sub-folders).
class DVDAssetCL : public DVDObjectChoiceList {
public:
    DVDAssetCL(DVDProject* project, int32_t assetType) : m_Project(project), m_AssetType(assetType) {}
    uint32_t getItemIcon(uint32_t) const override;
    bool isAssetList() const override { return true; }
    // Whether the id names an asset of the list's kind anywhere in the project.
    bool valueIsInList(uint64_t value) const override;
    int32_t getAssetType() const { return m_AssetType; }

protected:
    Tarnelobject* sourceFolder() const override;
    uint32_t countObjects() const override;
    Tarnelobject* objectAt(uint32_t index) const override;

private:
    DVDProject* m_Project;
    int32_t m_AssetType;
};

// The real buttons of a button folder; with short names the items are shown as "1", "2", ...
class DVDButtonCL : public DVDObjectChoiceList {
public:
    explicit DVDButtonCL(Tarnelobject* buttonArray) : m_ButtonArray(buttonArray) {}
    void setUseShortNames(bool on) { m_UseShortNames = on; }
    bool useShortNames() const { return m_UseShortNames; }

    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t) const override { return 15; }
    bool isButtonList() const override { return true; }

protected:
    Tarnelobject* sourceFolder() const override { return m_ButtonArray; }
    uint32_t countObjects() const override;
    Tarnelobject* objectAt(uint32_t index) const override;

private:
    Tarnelobject* m_ButtonArray;
    bool m_UseShortNames = false;
};

// The previous and the next button as link targets, whatever the menu.
class DVDRelativeButtonCL : public DVDChoiceList {
public:
    DVDRelativeButtonCL(Tarnelobject* buttonArray, Tarnelobject* button) : m_ButtonArray(buttonArray), m_Button(button)
    {
    }
    uint32_t getNumItems() const override;
    QString getItemName(uint32_t index) const override;
    // The untranslated key.
    QByteArray getItemNameC(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
    bool isButtonList() const override { return true; }

private:
    Tarnelobject* m_ButtonArray;
    Tarnelobject* m_Button; // kept for its owner, not consulted
};

// The project's list of disc items: empty.
class DVDItemCL : public DVDChoiceList {
public:
    explicit DVDItemCL(DVDProject*) {}
    QByteArray getItemNameC(uint32_t) const override { return QByteArray(); }
    QString getPName(uint32_t index) const override { return getItemName(index); }
};

extern const SChoiceList S_CL_RELBUTTONS[];
