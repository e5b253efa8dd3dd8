// The disc's "Disc/Volume" pane: layout for replication (layer type, dual-layer break, track path,
// seamless break, sides and side, physical size, and for HD DVD projects the laser type), and the
// disc media code that follows from size, layers and laser. Edits go through the disc adapter, one
// undo step each; the pane refreshes from the disc's change messages.
//
// Showing the pane never changes the disc: a one-sided disc shows side A with the side choice
// disabled, whatever side it stores; choosing one side stores side A with it.
#pragma once

#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class DVDPopupButton;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QLabel;

class VEZIInspectorProjectViewReplicationModule : public VEZIInspectorSubCategoryViewModule {
public:
    static constexpr int32_t kSubCategoryID = 2;

    // (physical size, layer type, laser type) -> media code, searched from the first row.
    struct MediaTypeConversion {
        uint32_t physicalSize, layerType, laserType, mediaCode;
    };
    static const std::array<MediaTypeConversion, 8> _sMediaTypeConversions;
    // The media code of the first matching row; none without one.
    static std::optional<uint32_t> mediaCodeFor(uint32_t physicalSize, uint32_t layerType, uint32_t laserType);

    int32_t getSubCategoryID() const override { return kSubCategoryID; }
    QString getLabel() const override;
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;

    // ---- Actions (tags of the chosen cells) ----
    void setDVDLayout(int tag);
    void setLayerOption(int tag);
    void setDiscSide(int tag);
    void setNumberOfSides(int tag);
    void setReplicaDiscSize(int tag);
    void setTrackPathDirection(int tag);
    void setDiscLaserType(int tag);
    void setSeamless(bool on);

    int32_t laserType() const { return m_LaserType; }
    void setLaserType(int32_t laser);
    void resetDiscMediaType();
    void extractLaserType();

    // ---- Controls (for tests and the window) ----
    QButtonGroup* laserMatrix() const { return m_LaserMatrix; }
    QButtonGroup* layerOptionsMatrix() const { return m_LayerOptionsMatrix; }
    QButtonGroup* trackPathDirectionMatrix() const { return m_TrackPathDirectionMatrix; }
    QButtonGroup* numberSidesMatrix() const { return m_NumberSidesMatrix; }
    QButtonGroup* discSideMatrix() const { return m_DiscSideMatrix; }
    QButtonGroup* replicaDiscSizeMatrix() const { return m_ReplicaDiscSizeMatrix; }
    QCheckBox* seamlessCheckbox() const { return mSeamlessCheckbox; }
    DVDPopupButton* dualLayerBreakpointPopUp() const { return m_DualLayerBreakpointPopUp; }
    QLabel* discSizeText() const { return m_DiscSizeInBytesTextField; }
    QWidget* laserRow() const { return m_laserRow; }

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    bool _runSeamlessWarningAlertPanel();
    void _adjustControlsForStandardVersion();
    void refreshNumberSides();
    void refreshDiscSide();
    void refreshReplicaDiscSize();
    void refreshTrackPathDirection();
    void refreshLayerOptions();
    void refreshDiscMediaType();
    void refreshSeamless();
    void refreshLaserType();
    bool canEdit() const;
    // Runs change inside one named undo step.
    void edit(const std::function<void()>& change);

    QButtonGroup* m_LaserMatrix = nullptr;
    QButtonGroup* m_LayerOptionsMatrix = nullptr;
    DVDPopupButton* m_DualLayerBreakpointPopUp = nullptr;
    QButtonGroup* m_TrackPathDirectionMatrix = nullptr;
    QButtonGroup* m_NumberSidesMatrix = nullptr;
    QButtonGroup* m_DiscSideMatrix = nullptr;
    QButtonGroup* m_ReplicaDiscSizeMatrix = nullptr;
    QCheckBox* mSeamlessCheckbox = nullptr;
    QLabel* m_DiscMediaText = nullptr;
    QLabel* m_DiscSizeInBytesTextField = nullptr;
    QWidget* m_laserRow = nullptr;
    QFormLayout* m_laserForm = nullptr;
    QWidget* m_SDControlsView = nullptr;
    int32_t m_LaserType = 0;
    bool m_refreshing = false;
};
