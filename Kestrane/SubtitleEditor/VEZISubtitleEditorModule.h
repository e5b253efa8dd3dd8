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

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QAVPreviewRenderer;
class QAVRenderCanvas;
class QScrollArea;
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
    void nextSubtitle();
    void prevSubtitle();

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

    QPointer<VEZIMenuEditorView> m_SubtitleView;
    QScrollArea* m_ScrollArea = nullptr;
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
};
