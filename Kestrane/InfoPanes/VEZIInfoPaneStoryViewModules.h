// The "General" tabs of a story, a story entry and a group.
//  - VEZIInspectorStoryViewModule (34): the display condition and wait after playback of its base,
//    the story's pre-script and menu-key pop-ups, and a table of the track's audio then subtitle
//    streams whose check boxes enable each stream for the story.
//  - VEZIInspectorStoryMarkerViewModule (36): where the entry's marker lies on its track (read
//    only, in the track's timecode format), the entry's menu key and its marker (never the track).
//  - VEZIInspectorGroupViewModule: the group's members by name and kind.
// Choices are edited with pop-ups bound to the object's property; a check box toggles one bit of the
// story's stream flags (one undo step).
#pragma once

#include "InfoPanes/VEZIInfoPaneTrackViewModules.h"

#include <memory>

class DVDBitset;
class DVDChoiceList;
class DVDPopupButton;
class DVDTimecodeTextField;
class QAbstractTableModel;
class QTableView;
class VEZITableViewForPanels;

class VEZIInspectorStoryViewModule : public VEZIInspectorDisplayConditionModule {
public:
    static constexpr int32_t kSubCategoryID = 34;
    ~VEZIInspectorStoryViewModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshPopUpButtons();

    // ---- The enabled-streams table ----
    int numberOfRows() const;
    // "Stream": the stream's name; "Enabled": whether it is enabled for the story; else nothing.
    QVariant objectValue(const QString& column, int row) const;
    // "Enabled" toggles the row's bit of the story's audio or subtitle flags.
    void setObjectValue(const QString& column, int row);
    bool shouldEditColumn(const QString& column) const { return column != QLatin1String("Stream"); }

    DVDPopupButton* prescriptPopUp() const { return m_PrescriptPopUp; }
    DVDPopupButton* menuPopUp() const { return m_RCMenuPopUp; }
    VEZITableViewForPanels* enabledStreamsTable() const { return m_EnabledStreamsTableView; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void fetchStreamLists();
    void reloadStreams();

    DVDPopupButton* m_PrescriptPopUp = nullptr;
    DVDPopupButton* m_RCMenuPopUp = nullptr;
    VEZITableViewForPanels* m_EnabledStreamsTableView = nullptr;
    QAbstractTableModel* m_streamsModel = nullptr;
    std::shared_ptr<DVDChoiceList> m_EnabledAudioStreamsCL;
    std::shared_ptr<DVDChoiceList> m_EnabledSubtitleStreamsCL;
};

class VEZIInspectorStoryMarkerViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 36;
    ~VEZIInspectorStoryMarkerViewModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshAbsoluteTimecode();
    void refreshPopUpButtons();

    DVDTimecodeTextField* absoluteTimecode() const { return m_AbsoluteTimecode; }
    DVDTimecodeTextField* relativeTimecode() const { return m_RelativeTimecode; }
    DVDPopupButton* menuPopUp() const { return m_MenuPopUp; }
    DVDPopupButton* trackMarkerPopUp() const { return m_TrackMarkerPopUp; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    DVDTimecodeTextField* m_AbsoluteTimecode = nullptr;
    DVDTimecodeTextField* m_RelativeTimecode = nullptr;
    DVDPopupButton* m_MenuPopUp = nullptr;
    DVDPopupButton* m_TrackMarkerPopUp = nullptr;
    // The marker's own changes move the position shown.
    VEZIInspectorPaneObservations m_markerObservation;
};

class VEZIInspectorGroupViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    ~VEZIInspectorGroupViewModule() override;

    QString getLabel() const override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    int numberOfRows() const;
    // "object name" and "object type" of the row's object (the parent of the group's member).
    QVariant objectValue(const QString& column, int row) const;
    QTableView* membersTable() const { return m_GroupMembersTable; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    QTableView* m_GroupMembersTable = nullptr;
    QAbstractTableModel* m_membersModel = nullptr;
};

void VEZIRegisterInspectorStoryPaneClasses();
