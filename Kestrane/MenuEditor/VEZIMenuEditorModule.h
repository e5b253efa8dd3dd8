// The menu editor: the workspace module that edits one menu (class id 36) at a time. Its view holds
// the canvas (VEZIMenuEditorView) centred in a scroll area over a bar of controls: the button
// display state (normal, selected, activated), play and stop, the title-safe, action-safe, outline
// and guide check boxes, auto-assign once and continuously, and the arrange buttons. The tab header
// carries three pop-ups: the menu selector, the disc language and the settings (the display states,
// square or non-square pixels, the safe areas and continuous auto-assign).
//
// The module owns the menu renderer facade, the OpenGL view canvas that ties the renderer to the
// canvas view and the playback controller. The view options live in user defaults ("DisplayState",
// "Rendering", "ShowTVSafeArea", "ShowActionSafeArea", "ShowButtonOutlines", "ShowGuides",
// "DefaultMenuAutoAssignNavigation", "DisplaySquarePixels") and every open editor follows their
// change notifications. Main thread only.
#pragma once

#include "Modules/QAVEditorModule.h"
#include "Runtime/NotificationCenter.h"

#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QAVMenuRenderer;
class QAVRenderCanvas;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QMenu;
class QScrollArea;
class QToolButton;
class VEZIMenuEditorPlaybackController;
class VEZIMenuEditorView;
class VEZIMenuRendererPlaybackClient;
class VEZIThemeCreatorController;
class DVDResolutionSpec;
class DVDStyledText;
class QAVTheme;
using QAVThemePtr = std::shared_ptr<QAVTheme>;

// Tags of the settings pop-up's items (the main menu's display items use the same numbers).
enum VEZIMenuEditorItemTag : int {
    kMenuEditorButtonNormalTag = 24,
    kMenuEditorButtonSelectedTag = 25,
    kMenuEditorButtonActivatedTag = 26,
    kMenuEditorMenuBackgroundTag = 28,
    kMenuEditorMenuOverlayTag = 29,
    kMenuEditorMenuCompositeTag = 30,
    kMenuEditorSquarePixelsTag = 32,
    kMenuEditorNonSquarePixelsTag = 33,
    kMenuEditorTitleSafeTag = 34,
    kMenuEditorActionSafeTag = 35,
    kMenuEditorContinuousAutoAssignTag = 41,
};

class VEZIMenuEditorModule : public QAVEditorModule {
public:
    VEZIMenuEditorModule();
    ~VEZIMenuEditorModule() override;

    static QString className() { return VEZIMenuEditorModuleClassName; }
    static QList<int32_t> editableTypes();
    // The menu editor of the current document's workspace; none when it has none.
    static VEZIMenuEditorModule* currentMenuEditorModule();
    static void registerModuleClass();

    QString moduleClassName() const override { return className(); }
    QString moduleWindowFrameAutosaveName() const override { return className(); }
    QString name() const override;
    QSize viewMinSize() const override { return QSize(384, 150); }
    QWidget* tabAccessoryView() override;
    QStringList localModuleActions() const override;
    bool shouldManageComplexChange() const override { return true; }
    bool loadView() override;
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    void moduleViewWasInstalled(NorvModule* module) override;
    void moduleViewWillBeRemoved(NorvModule* module) override;
    bool validateLocalUserInterfaceItem(QAction* item) override;

    // ---- The edited menu ----
    void setOID(DVDOID oid) override;
    DVDOID simulateOID() const override;
    DVDOID currentMenu() const { return m_CurrentMenu; }
    void _setupDisplay();
    // A menu set while the editor is hidden waits for the editor to be installed, except the first.
    void setupDisplayIfVisible();
    void setupDisplayIfNeeded();
    bool needsSetupDisplay() const { return m_needsSetupDisplay; }

    // ---- Display states ----
    static void setMenuDisplayState(int32_t state);
    static void setButtonDisplayState(int32_t state);
    static void toggleViewDisplayState();
    static void toggleButtonDisplayState();
    static void togglePixelDisplayState();
    void reflectMenuDisplayState(int32_t state);
    void reflectButtonDisplayState(int32_t state);
    void reflectSquarePixelSetting(bool square);
    void reflectTitleSafeSetting(bool on);
    void reflectActionSafeSetting(bool on);
    void reflectContinuousAutoAssign(bool on);
    void setSquarePixel(QAction* item);
    bool displaysSquarePixels() const { return m_DisplaySquarePixels; }

    // ---- Playback ----
    // The sender is the start/stop button (already flipped) or none.
    void toggleMenuPlayback(QObject* sender = nullptr);
    bool _canPlay() const;
    void _updateStartStopButton();
    bool isPlaying() const { return m_IsPlaying; }

    // ---- Menu selector, language, auto-assign ----
    void _updateMenuSelectorItems();
    // Posts the selection of the disc menu at the selector's index; false when nothing was posted.
    bool changeMenu(int index);
    void _updateMenuLanguageItems();
    void doAutoAssign();
    void toggleContinuousAutoAssign(bool wasOn);
    bool performKeyEquivalent(QKeyEvent* event) override;

    // The canvas view is going (its window tree goes before the modules it shows): playback stops,
    // the renderer lets go of the view while its context still exists, and the editor stops
    // following notifications, since the controls they update go with the view.
    void canvasViewWillBeDestroyed();
    // The canvas has a new OpenGL context: the menu is loaded into the renderer again, so that its
    // layers' pictures are uploaded into that context (playback stops first).
    void canvasContextWasCreated();

    // ---- Clipboard (VEZIMenuEditorClipboard.cpp) ----
    // The selected buttons, drop zones and text objects of the menu; text objects alone also
    // travel as RTF and plain text. A paste lands at the selection's origin + (10, 10), or where
    // the objects were copied from without a selection; text becomes a new text object.
    void copy();
    void cut();
    void paste();
    bool validateClipboardItem(const QString& action) const;
    void _setPasteboardDataWithArray(const QVariantList& array, QPointF referenceOrigin, uint64_t mask,
                                     const DVDStyledText* text);
    // Selects the objects, the first as key object; none: the menu. Undoes a paste.
    void selectMenuButtons(const std::vector<DVDOID>& buttons);

    // ---- Themes, styles, shapes and new objects (VEZIMenuEditorThemes.cpp) ----
    // Opens the theme (or style) creator sheet over the theme palette for the current menu.
    void createQAVTheme();
    void createQAVStyle(int32_t type);
    // The sheet ended; accepted: save into the theme manager.
    void themeSheetDidEnd(int returnCode);
    void styleSheetDidEnd(int returnCode);
    bool _getSaveResponseFromUser(bool forTemplate);
    void applyQAVTheme(const QAVThemePtr& theme);
    void applyQAVTheme(const QAVThemePtr& theme, DVDOID menu);
    void applyQAVStyle(const QAVThemePtr& style);
    void applyShapeOID(DVDOID shape);
    // A new button on the current menu: centred, then cascading by 10 SD pixels, on to a free place.
    DVDOID _createNewButton();
    // The place for a new button of the rect's size where no button of the current menu is.
    QRectF _freePlaceForNewButton(QRectF rect, QSizeF menuSize, QPointF step, QMarginsF caption = {});
    void addSubmenuWithMenuButton();
    void addSlideshowWithMenuButton();
    void addTrackWithMenuButton();
    void _broadcastSelectionChangeToButton(DVDOID button);
    void _reportNewButtonRefused();
    static float _scaledSDHorizontalPixels(float pixels, const DVDResolutionSpec& resolution);
    static float _scaledSDVerticalPixels(float pixels, const DVDResolutionSpec& resolution);
    static QSize _thumbnailSizeForAspectRatio(int32_t aspect);
    // The button thumbnail's size for an object's bounds.
    static QSize buttonThumbnailSize(const QSizeF& bounds);
    DVDOID lastCreatedButton() const { return m_LastCreatedButtonOID; }
    // The creator sheet while one is open.
    VEZIThemeCreatorController* creatorSheet() const;
    // The answer of the save-project alert, for the tests (nothing: ask the user).
    void setSaveProjectAnswerForTesting(std::optional<bool> answer) { m_SaveProjectAnswer = answer; }

    // ---- Its pieces (for the tests and the canvas) ----
    VEZIMenuEditorView* canvasView() const;
    QWidget* canvasWidget() const;
    QAVMenuRenderer* menuRenderer() const { return m_MenuRenderer.get(); }
    VEZIMenuEditorPlaybackController* playbackController() const { return m_PlaybackController.get(); }
    QScrollArea* scrollArea() const { return m_ScrollArea; }
    QToolButton* startStopButton() const { return m_startStopButton; }
    QAbstractButton* buttonStateButton(int tag) const;
    QCheckBox* safeTitleCheckBox() const { return m_safeTitleCheckBox; }
    QCheckBox* safeActionCheckBox() const { return m_safeActionCheckBox; }
    QCheckBox* buttonOutlinesCheckBox() const { return m_buttonOutlinesCheckBox; }
    QCheckBox* gridCheckBox() const { return m_gridCheckBox; }
    // The bar's buttons that add a submenu, a slideshow or a track with a button linked to it.
    QToolButton* addSubmenuButton() const { return m_AddSubmenuButton; }
    QToolButton* addSlideshowButton() const { return m_AddSlideshowButton; }
    QToolButton* addTrackButton() const { return m_AddTrackButton; }
    QComboBox* menuSelector() const { return m_MenuSelectorPopup; }
    QMenu* settingsMenu() const { return m_SettingsMenu; }
    QAction* settingsItem(int tag) const;

    // ---- Shared with the subtitle editor, which shows the same display settings ----
    // Fills a settings pop-up: button and display states, pixel shapes, safe areas and continuous
    // auto-assign, under the tags above. The handlers answer the two pixel-shape items and the
    // auto-assign item; the others store their preference.
    static void addDisplaySettingsItems(QMenu* menu, std::function<void(QAction*)> squarePixel,
                                        std::function<void(QAction*)> continuousAutoAssign);
    // The item of such a pop-up with the tag; none.
    static QAction* displaySettingsItem(const QMenu* menu, int tag);
    // Checks the item tagged checked and unchecks the others of first...last.
    static void checkDisplaySettingsItems(const QMenu* menu, int first, int last, int checked);
    // Ctrl (the platform's Command) and Shift with a key whose characters, lowercased, begin with key.
    static bool isAutoAssignShortcut(const QKeyEvent* event, const QString& key);

private:
    void buildEditorView();
    void observeNotifications();
    void stopObservingNotifications();
    void makePlaybackController();
    void _handlePreviewOptionChanged();
    void _handleOutlineOptionChanged();
    void defaultsDidChange();
    void _handleStopPlayback();
    void applyViewDefaults();
    void setControlsEnabled(bool enabled);
    void receiveMenuPropertyChanged(const Platform::Notification& note);

    QPointer<VEZIMenuEditorView> m_menuView;
    QScrollArea* m_ScrollArea = nullptr;
    std::vector<QAbstractButton*> m_buttonStateMatrix;
    QToolButton* m_startStopButton = nullptr;
    QCheckBox* m_safeTitleCheckBox = nullptr;
    QCheckBox* m_safeActionCheckBox = nullptr;
    QCheckBox* m_buttonOutlinesCheckBox = nullptr;
    QCheckBox* m_gridCheckBox = nullptr;
    QToolButton* m_DoAutoAssignButton = nullptr;
    QToolButton* m_ContinuousAutoAssignButton = nullptr;
    std::vector<QAbstractButton*> m_ArrangeButtons;
    QToolButton* m_AddSubmenuButton = nullptr;
    QToolButton* m_AddSlideshowButton = nullptr;
    QToolButton* m_AddTrackButton = nullptr;
    QPointer<QWidget> m_TabHeaderBox;
    QComboBox* m_MenuSelectorPopup = nullptr;
    QComboBox* m_TabLanguagePopup = nullptr;
    QToolButton* m_TabSettingsPopup = nullptr;
    QMenu* m_SettingsMenu = nullptr;

    QAVRenderCanvas* m_canvas = nullptr;
    std::unique_ptr<QAVMenuRenderer> m_MenuRenderer;
    std::unique_ptr<VEZIMenuRendererPlaybackClient> m_PlaybackClient;
    std::unique_ptr<VEZIMenuEditorPlaybackController> m_PlaybackController;
    VEZIProject* m_Project = nullptr;
    DVDOID m_CurrentMenu = 0;
    bool m_IsPlaying = false;
    bool m_DisplaySquarePixels = false;
    bool m_needsSetupDisplay = false;
    bool m_doFirstRender = true;
    bool m_updatingControls = false;
    QString m_AutoAssignShortCutKey;

    void finishSave(int returnCode, bool forTheme);
    void openCreatorSheet(bool forTheme);
    // Undo actions registered by pastes hold this, so that they do nothing once the editor is gone.
    std::shared_ptr<int> m_UndoToken = std::make_shared<int>(0);
    QAVThemePtr m_CurrentTheme;
    QImage m_ThemeThumbnail;
    QPointer<QObject> m_CreatorSheet;
    DVDOID m_LastCreatedButtonOID = 0;
    // The run of new buttons cascading from the centre or a free place (they may overlap each other).
    std::vector<DVDOID> m_CascadeButtonOIDs;
    std::optional<bool> m_SaveProjectAnswer;
    Platform::ObserverGroup m_observers{this};
    Platform::ObserverGroup m_menuObservers{this};
};
