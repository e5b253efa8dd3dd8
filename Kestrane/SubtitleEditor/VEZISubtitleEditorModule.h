// The subtitle editor: the workspace module that edits one subtitle clip (class id 18) of a track's
// subtitle stream. It shows the clip's subtitle full size on the menu editor's canvas, drawn and
// edited by the subtitle editor compositor; the clip's subpicture buttons are the buttons of the
// button-highlight marker the clip belongs to. The author types and formats the text in place,
// moves the buttons, steps to the next or previous clip, auto-assigns the buttons' navigation, and
// copies, cuts and pastes buttons between clips: a paste onto a clip whose marker is not yet a
// button-highlight marker first makes it one, adding a cell marker at the clip's end and a
// button-highlight marker at its GOP-snapped start where needed. The display options are the menu
// editor's preferences. Main thread only.
#pragma once

#include "Modules/QAVEditorModule.h"
#include "Runtime/NotificationCenter.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QAVPreviewRenderer;
class QAVRenderCanvas;
class QKeyEvent;
class QMenu;
class QScrollArea;
class QToolButton;
class VEZIMenuEditorView;
struct VEZIAlert;

class VEZISubtitleEditorModule : public QAVEditorModule {
public:
    static QString className() { return QStringLiteral("VEZISubtitleEditorModule"); }
    static QList<int32_t> editableTypes();
    static void registerModuleClass();

    VEZISubtitleEditorModule();
    ~VEZISubtitleEditorModule() override;

    QString moduleClassName() const override { return className(); }
    QString moduleWindowFrameAutosaveName() const override { return className(); }
    QString name() const override;
    QStringList localModuleActions() const override;
    bool validateLocalUserInterfaceItem(QAction* item) override;
    bool shouldManageComplexChange() const override { return true; }
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    QWidget* tabAccessoryView() override;
    // Ctrl+Shift with the auto-assign key ("AutoAssignDisplayShortCutKey" of "ShortCutKeys") runs
    // auto-assign.
    bool performKeyEquivalent(QKeyEvent* event) override;

    // ---- The edited clip ----
    void setOID(DVDOID clip) override;
    DVDOID subtitleClip() const { return m_SubtitleClipID; }
    DVDOID subtitleProp() const { return m_SubtitlePropID; }
    void _setSubtitleClip(DVDOID clip, bool wasDeleted);

    // ---- Clipboard ----
    void copy();
    void cut();
    void paste();
    bool validateClipboardItem(const QString& action) const;
    // Makes the clip's marker a button-highlight marker, creating markers where needed; false when
    // the author declined or no marker can be added.
    bool _validatePasteAndAdjustMarkers();
    void selectMarkerButtons(const std::vector<DVDOID>& buttons);
    bool needToReshowClip() const { return m_NeedToReshowClip; }
    // How far after the clip's end the following marker may lie and still end the highlight: 0.4 s.
    static uint64_t endMarkerReach(uint64_t dvdTimePerSecond);

    // ---- Other commands ----
    void doAutoAssign();
    bool canAutoAssign() const;
    void toggleContinuousAutoAssign(bool wasOn);
    void nextSubtitle();
    void prevSubtitle();

    // ---- Display: the menu editor's preferences, shown in the settings pop-up and the bar ----
    QMenu* settingsMenu() const { return m_SettingsMenu; }
    QAction* settingsItem(int tag) const;
    QToolButton* buttonStateButton(int tag) const;
    // Square pixels (tag 32) or not (33), from the item's flipped state.
    void setSquarePixel(QAction* item);
    // The canvas takes the shape of the clip's track (its aspect ratio and display mode).
    void _setupViewAspectRatio();

    // ---- Transport: the track editor plays the clip's track from the clip's start ----
    // The play action of a transport command (1 play, 2 stop, 3 pause, 4 step forward, 5 step
    // backward; "stopAndReset:" stops); 0 for any other action.
    static int transportPlayAction(const QString& action);
    void playFromClipStart(int playAction);

    // The answers of the two alerts (button index), for the tests; nothing: ask the author.
    void setAlertAnswerForTesting(std::optional<int> answer) { m_AlertAnswer = answer; }
    int alertsShown() const { return m_AlertsShown; }

    VEZIMenuEditorView* canvasView() const;
    QWidget* canvasWidget() const;
    QAVPreviewRenderer* compositor() const { return m_SubtitleCompositor.get(); }

private:
    void buildEditorView();
    void canvasViewWillBeDestroyed();
    void observeDeletions(bool on);
    void handleChildDeleted(const Platform::Notification& note);
    int runAlert(const VEZIAlert& alert);
    DVDOID clipMarker() const;
    void pasteButtons();
    void reshowClip();
    void observeNotifications();
    void stopObservingNotifications();
    void observeTrack(DVDOID track);
    void trackDidChange(const Platform::Notification& note);
    void reflectDisplayOptions();
    void reflectOutlineOption();
    void defaultsDidChange();

    QPointer<VEZIMenuEditorView> m_SubtitleView;
    QScrollArea* m_ScrollArea = nullptr;
    QPointer<QWidget> m_TabHeaderBox;
    QMenu* m_SettingsMenu = nullptr;
    std::vector<QToolButton*> m_ButtonStateMatrix;
    QString m_AutoAssignShortCutKey;
    bool m_DisplaySquarePixels = false;
    DVDOID m_ObservedTrack = 0;
    VEZIProject* m_Project = nullptr;
    DVDOID m_SubtitlePropID = 0;
    DVDOID m_SubtitleClipID = 0;
    DVDOID m_ObservedClipParent = 0;
    DVDOID m_ObservedTrackFolder = 0;
    std::unique_ptr<QAVPreviewRenderer> m_SubtitleCompositor;
    QAVRenderCanvas* m_canvas = nullptr;
    bool m_NeedToReshowClip = false;
    std::optional<int> m_AlertAnswer;
    int m_AlertsShown = 0;
    std::shared_ptr<int> m_UndoToken = std::make_shared<int>(0);
    Platform::ObserverGroup m_notificationObservers{this};
    Platform::ObserverGroup m_observers{this};
};
