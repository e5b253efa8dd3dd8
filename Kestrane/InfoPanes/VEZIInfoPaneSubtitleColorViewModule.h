// The third tab of the inspector's Subtitle category: the colour mapping of one subtitle clip. The
// clip's normal colour info, the track's palette and overlay encoding, and, while the clip stands
// under a button-highlight marker, that marker's selected and activated colour sets. Always in the
// advanced mapping (the track's simple mapping is switched off when the pane shows a clip). "Apply to
// Stream" copies the clip's colours to every clip of its stream and the marker's highlight colours to
// every button-highlight marker of the track, as one undo step.
#pragma once

#include "InfoPanes/VEZIColorMappingModule.h"
#include "InfoPanes/VEZIInfoPanePaneObservations.h"

class QPushButton;

class VEZIInspectorSubtitleColorViewModule : public VEZIColorMappingModule {
public:
    static constexpr int32_t kSubCategoryID = 28;
    ~VEZIInspectorSubtitleColorViewModule() override;

    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    void setOID(DVDOID oid) override;
    void refreshAllControls() override;

    // ---- Hooks ----
    void getColorInfo(DVDOID oid, BColorInfo* colorInfo) const override;
    void setColorInfo(DVDOID oid, const BColorInfo* colorInfo) override;
    uint64_t getOverlayEncoding() const override;
    void setOverlayEncoding(uint64_t encoding) override;
    bool isSimpleColorMapping() const override;
    void setSimpleColorMapping(bool simple) override;
    void getDefaultNormalColorInfo(BColorInfo* colorInfo) const override;
    void setDefaultNormalColorInfo(const BColorInfo* colorInfo) override;
    void getDefaultHighlightColorInfo(BColorInfo* colorInfo, int32_t colorSetType) const override;
    void setDefaultHighlightColorInfo(const BColorInfo* colorInfo, int32_t colorSetType) override;
    void setColorPaletteDefaults() override;
    void restoreColorPaletteDefaults() override;

    void refreshButtonControls();
    void setHighlightInfoAndShowControls(bool show);
    void refreshLockedState();
    void updateTrackExtSubtitleNormalColors();
    void applyToStream(QObject* sender);
    void handleNormalColorInfoChanged(const Platform::Notification& note) override;

    DVDOID trackOID() const { return m_TrackOID; }
    DVDOID subtitleOID() const { return m_SubtitleOID; }
    DVDOID markerOID() const { return m_MarkerOID; }
    bool isButtonMarker() const { return m_IsButtonMarker; }
    QPushButton* applyButton() const { return m_ApplyButton; }

protected:
    QWidget* makeView() override;

private:
    void handleTrackChanged(const Platform::Notification& note);
    void handleStreamChanged(const Platform::Notification& note);
    void handleMarkerChanged(const Platform::Notification& note);
    void handleTrackChildAddedOrDeleted(const Platform::Notification& note);
    DVDOID subtitleStream() const;
    void clearIDs();

    DVDOID m_TrackOID = 0;
    DVDOID m_SubtitleOID = 0;
    DVDOID m_MarkerOID = 0;
    DVDOID m_SelectedButtonOID = 0;
    bool m_IsButtonMarker = false;
    QPushButton* m_ApplyButton = nullptr;
    QPushButton* m_SaveButton = nullptr;
    QPushButton* m_RestoreButton = nullptr;
    VEZIInspectorPaneObservations m_observations;
};

void VEZIRegisterInspectorSubtitleColorPaneClass();
