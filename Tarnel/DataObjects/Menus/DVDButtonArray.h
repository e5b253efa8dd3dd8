// DVDButtonArray: the folder of one menu's or one button-highlight marker's buttons, text objects
// and drop zones. It keeps the disc's limit on real buttons, the lists through which other objects
// pick one of its buttons, a cache of its real buttons, automatic navigation (which button the
// remote's arrow keys move to) and the alignment operations of the menu editor.
//
//   auto folder = DVDButtonArray::createButtonFolder(project, "ButtonFolder", menu);
//   menu->createAndAddChildProperty(folder);
//   const DVDOID id = folder->addChild(nullptr);             // a real button, if the limit allows
//   folder->autoAssignNavigationWithHorzPattern(0, 0);       // links from the buttons' positions
//
// Sources: DVDButtonArray.cpp (children, limit, cache, lists, messages), DVDButtonArrayNavigation.cpp,
// DVDButtonArrayAlignment.cpp.
#pragma once

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/Menus/DVDButtonParent.h"
#include "DataObjects/TarnelobjectArray.h"

#include <QPointF>
#include <QSizeF>
#include <functional>
#include <vector>

class DVDButton;
class DVDChoiceList;

class DVDButtonArray : public TarnelobjectArray, public DVDButtonParentForwarder, public DVDButtonFolderP {
public:
    // Messages the folder answers.
    enum : uint32_t {
        kAutoNavigationMessage = 1000,
        kAlignLeftMessage = 3100,
        kAlignRightMessage = 3101,
        kAlignVertCenterMessage = 3102,
        kAlignTopMessage = 3103,
        kAlignBottomMessage = 3104,
        kAlignHorzCenterMessage = 3105,
        kSpaceEqualVerticalMessage = 3106,
        kSpaceEqualHorizontalMessage = 3107,
        kMakeSameSizeMessage = 3108,
        kNewDropZoneMessage = 3150,
        kNewTextMessage = 3151,
        kNewButtonMessage = 3152,
    };
    static constexpr int32_t kButtonListNr = 10001;
    static constexpr int32_t kNavigationListNr = 10006;
    static constexpr int32_t kNumPadListNr = 10010;

    static std::shared_ptr<DVDButtonArray> createButtonFolder(DVDProject* project, const QString& name,
                                                              Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    ~DVDButtonArray() override;

    int32_t getClassID() const override { return eDVDButtonFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDButtonArray"); }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    const Tarnelobject* forwardingObject() const override { return this; }

    // Runs work at the end of the turn inside one undo group: the work at order 1000 (cancelled with
    // target), the group's end at order 3000.
    static void performInUndoGroupAtEndOfTurn(DVDProject* project, std::function<void()> work, const void* target);

    // ---- Children ----
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    std::shared_ptr<DVDButton> createDVDButtonChild();
    std::shared_ptr<DVDButton> createTextChild();
    std::shared_ptr<DVDButton> createDropZoneChild();
    using TarnelobjectArray::createAndAddChildPropertyAtPos;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child) override;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;
    void childChanged(int32_t classID) override;
    bool postProcess() override;
    void duplicateChildrenToObject(Tarnelobject* copy) override;
    // The base's copy, except that the default button goes by its place in the default-button list:
    // the target selects its own button at the same place, not this folder's (a duplicated menu's
    // default is the copy's button). A target without buttons yet keeps "not set" until the copy is
    // made again once they exist, as duplication does.
    using Tarnelobject::copyPropertyValuesToObject;
    void copyPropertyValuesToObject(Tarnelobject* target, int recursion) override;

    // ---- Counting, limit and cache ----
    uint32_t getNumDVDButtons() const;
    // Whether one more real button fits the disc's limit; records the refusal when not.
    bool _okToAddButton() const;
    // The most real buttons this folder may hold (none: no limit).
    std::optional<uint16_t> buttonLimit(int32_t* aspectCode = nullptr) const;
    uint32_t numOfRealButtons() const override;
    Tarnelobject* getNthRealButtons(uint32_t n) const override;
    void clearRealButtonCache() const;
    std::vector<DVDOID> getListOfSelectedButtons() const;
    DVDOID getDefaultButton() const;
    std::vector<DVDButton*> buttons() const;

    // ---- Choice lists ----
    std::shared_ptr<DVDChoiceList> getButtonChoiceList() const;
    std::shared_ptr<DVDChoiceList> getButtonChoiceListNS() const;
    std::shared_ptr<DVDChoiceList> getButtonNumberChoiceList() const;
    std::shared_ptr<DVDChoiceList> getChoiceList(int32_t nr) const override;
    std::shared_ptr<DVDChoiceList> createRelativeButtonChoiceList(DVDButton* button) const;

    // ---- Durations ----
    uint64_t getLongestButtonAssetDuration() const;
    void recalcDuration_recalcParent(bool recalcParent) override;

    bool handleDirectMessages(DVDMessage* message) override;

    // ---- Automatic navigation (DVDButtonArrayNavigation.cpp) ----
    void autoAssignNavigation();
    void _autoAssignNavigation();
    void autoAssignNavigationWithHorzPattern(int32_t horizontal, int32_t vertical);
    void autoAssignHorzPath(std::vector<DVDButton*>& list, int32_t pattern);
    void autoAssignVertPath(std::vector<DVDButton*>& list, int32_t pattern);
    void setRightNav(DVDOID button, DVDOID target);
    void setLeftNav(DVDOID button, DVDOID target);
    void setUpNav(DVDOID button, DVDOID target);
    void setDownNav(DVDOID button, DVDOID target);
    static int ButtonHorizontalSort(const DVDButton* a, const DVDButton* b, int32_t pattern);
    static int ButtonVerticalSort(const DVDButton* a, const DVDButton* b, int32_t pattern);

    // ---- Alignment (DVDButtonArrayAlignment.cpp); positions are child positions ----
    std::vector<DVDButton*> sortedListHorizontal(bool onlySelected) const;
    std::vector<DVDButton*> sortedListVertical(bool onlySelected) const;
    bool canAlign(bool onlySelected) const { return sortedListHorizontal(onlySelected).size() > 1; }
    bool canSpaceEqual(bool onlySelected) const { return sortedListHorizontal(onlySelected).size() > 2; }
    static void moveButton(DVDButton* button, QPointF delta);
    static void resizeButton(DVDButton* button, QSizeF size);
    void alignLeft_ToButton(uint32_t reference, bool onlySelected);
    void alignRight_ToButton(uint32_t reference, bool onlySelected);
    void alignVertCenter_ToButton(uint32_t reference, bool onlySelected);
    void alignTop_ToButton(uint32_t reference, bool onlySelected);
    void alignBottom_ToButton(uint32_t reference, bool onlySelected);
    void alignHorzCenter_ToButton(uint32_t reference, bool onlySelected);
    void makeSameSize_likeButton(uint32_t reference, bool onlySelected);
    void alignSpaceEqualHorizontal(bool onlySelected);
    void alignSpaceEqualVertical(bool onlySelected);

private:
    // Moves every other child so that edge(child) meets edge(reference): horizontally or vertically.
    void alignTo(uint32_t reference, bool onlySelected, bool horizontal, double fraction);
    void spaceEqual(bool onlySelected, bool horizontal);
    std::vector<DVDButton*> sortedList(bool onlySelected, bool horizontal) const;
    bool handleAlignmentMessage(DVDMessage* message);
    std::shared_ptr<DVDButton> createKind(bool text, bool dropZone);
    bool autoNavigationWanted() const;

    mutable std::shared_ptr<DVDChoiceList> m_ButtonChoiceList;
    mutable std::shared_ptr<DVDChoiceList> m_ButtonCompChoiceList;
    mutable std::shared_ptr<DVDChoiceList> m_NumPadEnabledButtonsChoiceList;
    uint32_t m_DefaultButtonID = kNotFound;
    mutable int32_t m_NumButtons = -1;
    mutable std::vector<DVDButton*> m_RealButtons;
};

// Buttons and their folders in undo and clipboard archives.
void DVDRegisterButtonArchiveClasses();
