// The "General" tabs of video and audio clips. A clip places a span of an asset (from its offset, for
// its length) on a stream of a track at its start; the panes place and trim it with timecode fields
// and one-frame steppers, and show facts of its stream.
//  - VEZIInspectorClipViewModule: the base of both (never shown by itself).
//  - VEZIInspectorVideoClipViewModule: the asset's timecode at the in-point, the bit rate and a
//    preview frame chosen with a slider.
//  - VEZIInspectorAudioClipViewModule: the stream's language and the audio bit rate.
// The model decides: a refused or limited edit leaves the fields showing what it holds.
#pragma once

#include "InfoPanes/VEZIInfoPanePaneObservations.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"

class DVDPopupButton;
class DVDTimecodeTextField;
class QFormLayout;
class QLabel;
class QSlider;
class VEZIInspectorStepper;

class VEZIInspectorClipViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    ~VEZIInspectorClipViewModule() override;
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    virtual void setStepIncrement();
    virtual void refreshLockedState();
    void refreshTimecodeTextFieldOffsets();
    void refreshTimecodeTextFields();
    void refreshStreamLength();
    virtual void refreshStreamNumber() {}
    virtual void refreshClipBitrate() {}
    virtual void refreshLanguage() {}

    // ---- Actions (sender: the field or its stepper) ----
    void setClipStart(QObject* sender);
    void setClipLength(QObject* sender);
    void setClipOffset(QObject* sender);

    DVDOID streamID() const { return m_streamID; }
    DVDTimecodeTextField* clipStartField() const { return m_ClipStartTimeText; }
    DVDTimecodeTextField* clipLengthField() const { return m_ClipLengthText; }
    DVDTimecodeTextField* clipOffsetField() const { return m_ClipOffsetText; }
    VEZIInspectorStepper* clipStartStepper() const { return m_ClipStartTimeTextStepper; }
    VEZIInspectorStepper* clipLengthStepper() const { return m_ClipLengthTextStepper; }
    VEZIInspectorStepper* clipOffsetStepper() const { return m_ClipOffsetTextStepper; }
    DVDTimecodeTextField* streamLengthField() const { return m_StreamLengthText; }
    QLabel* streamNumberText() const { return m_StreamNumberText; }
    QLabel* streamBitrateText() const { return m_StreamBitrateText; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    // Rows the subclass adds to the form.
    virtual void addRows(QWidget* view, QFormLayout* form) = 0;
    DVDOID clipTrack() const;
    DVDOID clipAsset() const;
    void showTime(DVDTimecodeTextField* field, VEZIInspectorStepper* stepper, uint64_t time);

    DVDOID m_streamID = 0;
    DVDTimecodeTextField* m_StreamLengthText = nullptr;
    QLabel* m_StreamBitrateText = nullptr;
    DVDTimecodeTextField* m_ClipStartTimeText = nullptr;
    VEZIInspectorStepper* m_ClipStartTimeTextStepper = nullptr;
    DVDTimecodeTextField* m_ClipLengthText = nullptr;
    VEZIInspectorStepper* m_ClipLengthTextStepper = nullptr;
    DVDTimecodeTextField* m_ClipOffsetText = nullptr;
    VEZIInspectorStepper* m_ClipOffsetTextStepper = nullptr;
    QLabel* m_StreamNumberText = nullptr;
    bool m_refreshing = false;

private:
    uint64_t timeFromSender(QObject* sender, DVDTimecodeTextField* field, VEZIInspectorStepper* stepper) const;
    void handleStreamChanged(const Platform::Notification& note);
    void handleTrackChanged(const Platform::Notification& note);
    void handleExtendedPropertyChanges(const Platform::Notification& note);

    VEZIInspectorPaneObservations m_streamObservations;
};

class VEZIInspectorVideoClipViewModule : public VEZIInspectorClipViewModule {
public:
    static constexpr int32_t kSubCategoryID = 24;
    static constexpr int kSliderSteps = 1000;
    ~VEZIInspectorVideoClipViewModule() override;
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void setStepIncrement() override;
    void refreshStreamNumber() override;
    void refreshClipBitrate() override;
    void refreshAssetStartTimestamp();
    void refreshFrameSlider();
    void refreshPreviewImage();
    void setPreviewFrame();
    void startSliderAction() { m_isScrubbing = true; }
    void endSliderAction();

    uint64_t frameSCR() const { return m_FrameSCR; }
    QSlider* frameSlider() const { return m_FrameSlider; }
    QLabel* previewImageView() const { return m_PreviewImageView; }
    DVDTimecodeTextField* assetStartTimestamp() const { return m_AssetStartTimestamp; }

protected:
    void addRows(QWidget* view, QFormLayout* form) override;
    void viewDidLoad() override;

private:
    void _setFrameSCRAndRefresh();

    QLabel* m_PreviewImageView = nullptr;
    QSlider* m_FrameSlider = nullptr;
    DVDTimecodeTextField* m_AssetStartTimestamp = nullptr;
    uint64_t m_FrameSCR = 0;
    bool m_isScrubbing = false;
    Platform::ObserverToken m_assetToken;
};

class VEZIInspectorAudioClipViewModule : public VEZIInspectorClipViewModule {
public:
    static constexpr int32_t kSubCategoryID = 25;
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;
    void refreshStreamNumber() override;
    void refreshClipBitrate() override;
    void refreshLanguage() override;
    void refreshLockedState() override;
    DVDPopupButton* languagePopUp() const { return m_LanguagePopUp; }

protected:
    void addRows(QWidget* view, QFormLayout* form) override;

private:
    DVDPopupButton* m_LanguagePopUp = nullptr;
};

void VEZIRegisterInspectorClipPaneClasses();
