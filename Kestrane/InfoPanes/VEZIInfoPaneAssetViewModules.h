// The inspector's read-only "General" tabs of assets:
// - audio: format, bit rate, sample rate, sample size, channels, start timecode and duration;
// - picture: format, width, height, layer count and a scaled preview;
// - video: format, bit rate, frame size, frame rate, drop-frame mode, closed GOPs, aspect ratio,
//   begin, end and duration timecodes, and a preview frame chosen with a slider.
// The panes read the asset through the adapters and refresh when its source file changed on disk
// ("OrgFileSize", "OrgFileModDate") or, for video, when its parsing finished.
#pragma once

#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "Runtime/NotificationCenter.h"

#include <QPointer>
#include <cstdint>

class DVDTimecodeTextField;
class QLabel;
class QSlider;

// The pane's label of a format code (the project's list of asset file formats); empty when none.
QString VEZIAssetFormatName(VEZIProject& project, int32_t format);
// The drop-frame text of a timecode format: "Non-Drop" for 0, "Drop" for 1, empty otherwise.
QString VEZIDropFrameText(int32_t timeCodeFormat);
// A number with the locale's thousands separators ("192,000").
QString VEZIGroupedNumber(uint64_t value);

class VEZIInspectorAudioAssetViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 31;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    QString getLabel() const override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    QLabel* formatText() const { return m_FormatText; }
    QLabel* bitrateText() const { return m_BitrateText; }
    QLabel* sampleSizeText() const { return m_SampleSizeText; }
    QLabel* sampleRateText() const { return m_SampleRateText; }
    QLabel* channelsText() const { return m_ChannelsText; }
    DVDTimecodeTextField* startTimecode() const { return m_StartTimecode; }
    DVDTimecodeTextField* durationTimecode() const { return m_DurationTimecode; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    QLabel* m_FormatText = nullptr;
    QLabel* m_BitrateText = nullptr;
    QLabel* m_SampleSizeText = nullptr;
    QLabel* m_SampleRateText = nullptr;
    QLabel* m_ChannelsText = nullptr;
    DVDTimecodeTextField* m_StartTimecode = nullptr;
    DVDTimecodeTextField* m_DurationTimecode = nullptr;
};

class VEZIInspectorGraphicAssetViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 32;
    ~VEZIInspectorGraphicAssetViewModule() override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    QString getLabel() const override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    QLabel* formatText() const { return m_FormatText; }
    QLabel* widthText() const { return m_WidthText; }
    QLabel* heightText() const { return m_HeightText; }
    QLabel* numLayersText() const { return m_NumLayersText; }
    QLabel* previewImageView() const { return m_PreviewImageView; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void refreshPreviewImage();
    QLabel* m_FormatText = nullptr;
    QLabel* m_WidthText = nullptr;
    QLabel* m_HeightText = nullptr;
    QLabel* m_NumLayersText = nullptr;
    QLabel* m_PreviewImageView = nullptr;
};

class VEZIInspectorVideoAssetViewModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 30;
    static constexpr int kSliderSteps = 1000;
    // A frame this close to the end (DVD time) shows the last one.
    static constexpr uint64_t kEndSnap = 1000000;
    ~VEZIInspectorVideoAssetViewModule() override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    QString getLabel() const override;
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    // The first time divided by the second as a fraction; 0 for a zero end.
    static float normalizeSCRTime(uint64_t time, uint64_t end);
    // The frame a slider at fraction of duration stands for, in single precision: the duration
    // itself within kEndSnap of it or beyond.
    static uint64_t previewFrameAt(uint64_t duration, float fraction);
    // The slider's actions.
    void setPreviewFrame();
    void startSliderAction() { m_isScrubbing = true; }
    void endSliderAction();
    uint64_t frameSCR() const { return m_FrameSCR; }
    bool isScrubbing() const { return m_isScrubbing; }

    QLabel* formatText() const { return m_FormatText; }
    QLabel* bitrateText() const { return m_BitrateText; }
    QLabel* widthText() const { return m_WidthText; }
    QLabel* heightText() const { return m_HeightText; }
    QLabel* closedGOPText() const { return m_ClosedGOPText; }
    QLabel* frameRateText() const { return m_FrameRateText; }
    QLabel* dropFrameText() const { return m_DropFrameText; }
    QLabel* aspectRatioText() const { return m_AspectRatioText; }
    DVDTimecodeTextField* beginTimecodeText() const { return m_BeginTimecodeText; }
    DVDTimecodeTextField* endTimecodeText() const { return m_EndTimecodeText; }
    DVDTimecodeTextField* durationText() const { return m_DurationText; }
    QLabel* previewImageView() const { return m_PreviewImageView; }
    QSlider* frameSlider() const { return m_FrameSlider; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void observe(DVDOID oid);
    void resetFrameFromPreference();
    void refreshPreviewImage();
    QLabel* m_FormatText = nullptr;
    QLabel* m_BitrateText = nullptr;
    QLabel* m_WidthText = nullptr;
    QLabel* m_HeightText = nullptr;
    QLabel* m_ClosedGOPText = nullptr;
    QLabel* m_FrameRateText = nullptr;
    QLabel* m_DropFrameText = nullptr;
    QLabel* m_AspectRatioText = nullptr;
    DVDTimecodeTextField* m_BeginTimecodeText = nullptr;
    DVDTimecodeTextField* m_EndTimecodeText = nullptr;
    DVDTimecodeTextField* m_DurationText = nullptr;
    QLabel* m_PreviewImageView = nullptr;
    QSlider* m_FrameSlider = nullptr;
    uint64_t m_FrameSCR = 0;
    bool m_isScrubbing = false;
    bool m_settingSlider = false;
    Platform::ObserverGroup m_assetObservers{this};
};

// Registers the three panes with the inspector.
void VEZIRegisterInspectorAssetPaneClasses();
