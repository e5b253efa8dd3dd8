// What a player does when an object has played: go on at once, hold for a number of seconds (1 to
// 254), or hold until the viewer acts. The base of the panes of tracks, stories, slides and menus
// that carry the three controls: a radio group (tag 0 no wait, 1 seconds, 2 until the viewer acts),
// the seconds field and its stepper.
//
// The wait edited is the pane object's own, except for a slide: a slide's wait lives on the
// slideshow marker at (or last before) the slide's start, which the pane then observes as well.
//
// VEZIInspectorTrackViewModule2 is the "User Operations" tab of tracks (sub-category 7) and stories
// (35): the wait after playback above the outline of prohibited user operations.
#pragma once

#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "Runtime/NotificationCenter.h"

#include <functional>
#include <memory>

class DVDBitset;
class QAVXUOPList;
class QAVXUOPOutlineModel;
class QButtonGroup;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QSpinBox;
class VEZIOutlineViewForPanels;

class VEZIInspectorWaitAfterPlaybackModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int kNoWait = 0;
    static constexpr int kWaitSeconds = 1;
    static constexpr int kWaitInfinite = 2;

    VEZIInspectorWaitAfterPlaybackModule() = default;
    ~VEZIInspectorWaitAfterPlaybackModule() override;

    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    // The group's action: the tag of the chosen button.
    void setWaitAfterPlayback(int tag);
    // The field's and the stepper's action: the entered number of seconds.
    void setWaitSeconds(int seconds);
    void refreshWaitAfterPlayback();
    void refreshWaitSeconds();
    DVDOID waitObjectID() const { return m_WaitObjectID; }
    // The still time stored for an entry: 0 gives 1, 1 to 254 themselves, anything else 254.
    static uint8_t stillTimeForEntry(int seconds);

    QButtonGroup* waitMatrix() const { return m_WaitMatrix; }
    QLineEdit* waitSecondsText() const { return m_WaitSecondsText; }
    QSpinBox* waitSecondsStepper() const { return m_WaitSecondsTextStepper; }

protected:
    // The three controls in a box, for the subclass's view.
    QWidget* makeWaitControls(QWidget* parent);
    void viewDidLoad() override;

private:
    void stopObservingWaitObject();

    QButtonGroup* m_WaitMatrix = nullptr;
    QLineEdit* m_WaitSecondsText = nullptr;
    QSpinBox* m_WaitSecondsTextStepper = nullptr;
    DVDOID m_WaitObjectID = 0;
    bool m_refreshing = false;
    Platform::ObserverGroup m_observers{this};
};

// The checkable outline of prohibited user operations with "Disable All" and "Enable All" below it,
// added to layout: the model reads and writes the owning pane's set; the space bar toggles the
// selected row.
struct VEZIInspectorUOPOutline {
    VEZIOutlineViewForPanels* outline = nullptr;
    QAVXUOPOutlineModel* model = nullptr;
    QPushButton* disableAll = nullptr;
    QPushButton* enableAll = nullptr;
};
VEZIInspectorUOPOutline VEZIInspectorMakeUOPOutline(QWidget* view, QVBoxLayout* layout, const QAVXUOPList* list,
                                                    std::function<std::shared_ptr<DVDBitset>()> read,
                                                    std::function<void(const std::shared_ptr<DVDBitset>&)> write,
                                                    std::function<void()> selectAll, std::function<void()> deselectAll);

class VEZIInspectorTrackViewModule2 : public VEZIInspectorWaitAfterPlaybackModule {
public:
    static constexpr int32_t kTrackSubCategory = 7;
    static constexpr int32_t kMarkerSubCategory = 23;
    static constexpr int32_t kStorySubCategory = 35;

    explicit VEZIInspectorTrackViewModule2(int32_t subCategoryID);
    ~VEZIInspectorTrackViewModule2() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return m_SubCategoryID; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void handleOIDChanged(const Platform::Notification& note) override;
    bool usurpKeyDown(QKeyEvent* event);
    // The list of a sub-category: 23 markers, 35 stories, any other tracks.
    static int32_t _listTypeForSubCategoryID(int32_t subCategoryID);
    // The object's prohibited operations (tracks, markers and stories; none for anything else).
    std::shared_ptr<class DVDBitset> getBitset() const;
    void setBitset(const std::shared_ptr<class DVDBitset>& uops);
    // Every operation prohibited (0x1ffffff), or none, as one undo step.
    void selectAll();
    void deselectAll();

    VEZIOutlineViewForPanels* uopOutline() const { return m_UOPOutline; }
    QAVXUOPOutlineModel* uopModel() const { return m_model; }
    QPushButton* disableAllButton() const { return m_DisableAllButton; }
    QPushButton* enableAllButton() const { return m_EnableAllButton; }

protected:
    QWidget* makeView() override;
    // Controls above the outline; the wait after playback for tracks and stories.
    virtual void addControlsAboveOutline(QWidget* view, QVBoxLayout* layout);

    QPushButton* m_DisableAllButton = nullptr;
    QPushButton* m_EnableAllButton = nullptr;

private:
    int32_t m_SubCategoryID;
    uint32_t m_ClassID = 0;
    bool m_IsStory = false;
    std::unique_ptr<QAVXUOPList> m_list;
    VEZIOutlineViewForPanels* m_UOPOutline = nullptr;
    QAVXUOPOutlineModel* m_model = nullptr;
};
