// The inspector's "Transition" tab: which transition plays for the object (none, the parent's, a
// video, or a transition of the transition list), its duration and parameters (the parameter view
// below the type pop-up), a small preview and the start and end thumbnails.
//  - VEZIInspectorTransitionModule: the common tab.
//  - VEZIInspectorMenuTransitionModule: menus and buttons; adds the start and end media of a menu
//    transition (nothing, a colour, or a video from an offset).
//  - VEZIInspectorSlideshowTransitionModule: tracks, slideshows, slides and clips; asks before a
//    type that needs longer slides or clips than the object has.
// Changes go through the adapters; the tab follows the model's messages.
#pragma once

#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "InfoPanes/VEZIInfoPaneTransitionViews.h"
#include "Runtime/NotificationCenter.h"

#include <map>
#include <QPointer>
#include <memory>

class DVDPopupButton;
class DVDTimecodeTextField;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class VEZIColorWell;
class VEZIInspectorStepper;
class VEZIPreviewView;

class VEZIInspectorTransitionModule : public VEZIInspectorSubCategoryViewModule, public VEZIInspectorTransitionParameterDelegate {
public:
    // Transition modes ("TransitionMode").
    static constexpr uint64_t kModeOff = 0;
    static constexpr uint64_t kModeSameAs = 0xFFFFFF08ull;
    static constexpr uint64_t kModeVideo = 0xFFFFFF0Aull;
    static constexpr uint64_t kModeTyped = 0xFFFFFF0Bull;
    static constexpr uint64_t kModeNoTransition = 0xFFFFFF0Eull;
    static constexpr int kThumbnailWidth = 82;
    static constexpr int kThumbnailHeight = 62;

    explicit VEZIInspectorTransitionModule(int32_t subCategoryID);
    ~VEZIInspectorTransitionModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return _subCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    void refreshTransitionType();
    virtual void refreshTransitionMode();
    void refreshDurationControls();
    void refreshImageViews();
    virtual void setupTransitionTypePopUp();
    // The type pop-up's action: the chosen item of the type pop-up (its index in the pop-up).
    virtual void setTransitionType(int popUpIndex);
    void setParameterSetting(const QVariantMap& info) override;
    virtual void enableTransitionControls(bool enable);
    void preview();
    // Stops the preview and lets it go (the tab shows nothing or its project closes).
    void destroyPreviewView();

    DVDOID transitionID() const { return _transitionID; }
    QComboBox* typePopUp() const { return _transitionTypePopUp; }
    QGroupBox* parameterBox() const { return _transitionParameterBox; }
    VEZIInspectorTransitionParameterBaseView* parameterView() const { return _parameterView; }
    QPushButton* previewButton() const { return _previewButton; }
    QLabel* startMediaImageView() const { return _startMediaImageView; }
    QLabel* endMediaImageView() const { return _endMediaImageView; }
    VEZIPreviewView* previewView() const;
    // The pop-up's index of the choice list's item (-1 when it has none).
    int popUpIndexOfListItem(uint32_t listIndex) const;

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    // Controls a variant adds under the common ones; none in the base.
    virtual QWidget* makeVariantControls(QWidget*) { return nullptr; }
    // The number of the type choice list for the pane's object; 0 for none.
    virtual int32_t typeChoiceListNumber() const { return 0; }
    void observeTransition();
    void handleTransitionChanged(const Platform::Notification& note);
    void configurePreview();
    void performDelayedRefresh();

    int32_t _subCategoryID = 0;
    DVDOID _transitionID = 0;
    uint64_t _previousMode = ~0ull;
    bool _disableTypeRefresh = false;
    bool _needsRefreshUpdate = false;
    bool m_refreshing = false;
    VEZIInspectorPaneObservations m_transitionObservation;

private:
    void showParameterView(const QString& className, const QVariantMap& params);

    QComboBox* _transitionTypePopUp = nullptr;
    QGroupBox* _transitionParameterBox = nullptr;
    QPushButton* _previewButton = nullptr;
    QLabel* _startMediaImageView = nullptr;
    QLabel* _endMediaImageView = nullptr;
    QLabel* _previewImageView = nullptr;
    VEZIInspectorTransitionParameterBaseView* _parameterView = nullptr;
    std::shared_ptr<class DVDChoiceList> _transitionCL;
    std::map<QString, std::unique_ptr<VEZIInspectorTransitionParameterBaseView>> m_parameterViews;
    QPointer<VEZIPreviewView> m_preview;
    Platform::ObserverGroup m_observers{this};
};

class VEZIInspectorMenuTransitionModule : public VEZIInspectorTransitionModule {
public:
    using VEZIInspectorTransitionModule::VEZIInspectorTransitionModule;
    ~VEZIInspectorMenuTransitionModule() override;

    // The offset into a medium's movie: t + half a frame, at most the duration less one frame,
    // rounded down to whole frames; 0 for a movie shorter than one frame.
    static uint64_t mediaOffset(uint64_t t, uint64_t duration, uint64_t frame);

    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshTransitionMode() override;
    void enableTransitionControls(bool enable) override;
    void refreshStartMedia() { refreshMedia(0); }
    void refreshEndMedia() { refreshMedia(1); }
    // The offset controls' actions (which: 0 start, 1 end).
    void setMediaOffset(int which, QObject* sender);
    void setMediaColor(int which);

    struct MediaControls {
        DVDPopupButton* popUp = nullptr;
        QSlider* offsetSlider = nullptr;
        DVDTimecodeTextField* offsetTimecode = nullptr;
        VEZIInspectorStepper* offsetStepper = nullptr;
        VEZIColorWell* colorWell = nullptr;
        QStackedWidget* tabView = nullptr;
        DVDOID mediaID = 0;
    };
    const MediaControls& media(int which) const { return m_media[which]; }
    QStackedWidget* mediaTabView() const { return _mediaTabView; }
    // The media tab shown: "None", "Color" or "Asset".
    QString mediaTabIdentifier(int which) const;

protected:
    QWidget* makeVariantControls(QWidget* parent) override;
    int32_t typeChoiceListNumber() const override { return _isButton ? 122 : 121; }

private:
    void refreshMedia(int which);
    uint64_t framePerAsset(DVDOID asset) const;
    void bindMedia();

    MediaControls m_media[2];
    QStackedWidget* _mediaTabView = nullptr;
    DVDPopupButton* _assetPopUp = nullptr;
    DVDOID _menuID = 0;
    bool _isButton = false;
    VEZIInspectorPaneObservations m_menuObservations;
};

// The shared preview's renderer holds its refresh while the preview's content is cleared, so that no
// frame of what it showed comes back on screen.
struct AvoidFrameFlash_Hack {
    static void disableRefreshOnView(VEZIPreviewView* view);
    static void enableRefreshOnView(VEZIPreviewView* view);
};

class VEZIInspectorSlideshowTransitionModule : public VEZIInspectorTransitionModule {
public:
    using VEZIInspectorTransitionModule::VEZIInspectorTransitionModule;
    ~VEZIInspectorSlideshowTransitionModule() override;

    void setOID(DVDOID oid) override;
    void setTransitionType(int popUpIndex) override;
    void enableTransitionControls(bool enable) override;
    bool isSlide() const { return _isSlide; }

protected:
    int32_t typeChoiceListNumber() const override;

private:
    bool _isSlide = false;
    DVDOID _streamID = 0;
    DVDOID _trackID = 0;
    DVDOID _trackTransitionID = 0;
    int32_t _classID = 0;
    VEZIInspectorPaneObservations m_trackObservations;
    // "QAVTrackTransitionWillChangeNotification" while the slide's track has a transition.
    Platform::ObserverToken m_trackTransitionWillChange;
};

void VEZIRegisterInspectorTransitionPaneClasses();
