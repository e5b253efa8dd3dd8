#include "InfoPanes/VEZIInfoPaneProjectViewReplicationModule.h"
#include "Utilities/VEZITableTexts.h"
#include "InfoPanes/VEZIInfoPanePropertyNumbers.h"

#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Runtime/Bundle.h"
#include "VEZIShellPanels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int32_t kMediaNamesChoiceList = 68;

// A row of radio buttons whose ids are the cells' tags.
QButtonGroup* radioRow(QWidget* parent, QFormLayout* form, const QString& label, const QList<std::pair<QString, int>>& cells,
                       const QString& name, QWidget** rowOut = nullptr)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(row);
    group->setObjectName(name);
    for (const auto& [title, tag] : cells) {
        auto* button = new QRadioButton(title, row);
        button->setObjectName(name + QString::number(tag));
        group->addButton(button, tag);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    form->addRow(label, row);
    if (rowOut)
        *rowOut = row;
    return group;
}

void selectTag(QButtonGroup* group, int tag)
{
    if (QAbstractButton* b = group->button(tag))
        b->setChecked(true);
}

void setGroupEnabled(QButtonGroup* group, bool enabled)
{
    for (QAbstractButton* b : group->buttons())
        b->setEnabled(enabled);
}

} // namespace

const std::array<VEZIInspectorProjectViewReplicationModule::MediaTypeConversion, 8>
    VEZIInspectorProjectViewReplicationModule::_sMediaTypeConversions{{
        {0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 0, 4}, {1, 1, 0, 5}, {0, 0, 1, 6}, {0, 1, 1, 7}, {1, 0, 1, 8}, {1, 1, 1, 9},
    }};

std::optional<uint32_t> VEZIInspectorProjectViewReplicationModule::mediaCodeFor(uint32_t physicalSize, uint32_t layerType,
                                                                               uint32_t laserType)
{
    for (const MediaTypeConversion& row : _sMediaTypeConversions)
        if (row.physicalSize == physicalSize && row.layerType == layerType && row.laserType == laserType)
            return row.mediaCode;
    return std::nullopt;
}

QString VEZIInspectorProjectViewReplicationModule::getLabel() const
{
    return infoPaneText("Disc/Volume");
}

QWidget* VEZIInspectorProjectViewReplicationModule::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorProjectViewReplicationModule"));
    auto* outer = new QVBoxLayout(view);
    auto* laserForm = new QFormLayout;
    m_laserForm = laserForm;
    outer->addLayout(laserForm);
    m_LaserMatrix = radioRow(view, laserForm, infoPaneText("LaserLabel"), {{infoPaneText("DVDMediaLaser"), 0}, {infoPaneText("HDDVDMediaLaser"), 1}},
                             QStringLiteral("Laser"), &m_laserRow);
    m_SDControlsView = new QWidget(view);
    m_SDControlsView->setObjectName(QStringLiteral("SDControls"));
    outer->addWidget(m_SDControlsView);
    auto* form = new QFormLayout(m_SDControlsView);
    form->setContentsMargins(0, 0, 0, 0);
    m_LayerOptionsMatrix = radioRow(m_SDControlsView, form, infoPaneText("LayerLabel"),
                                    {{infoPaneText("SingleLayer"), 0}, {infoPaneText("DualLayer"), 1}}, QStringLiteral("Layer"));
    m_DualLayerBreakpointPopUp = new DVDPopupButton(m_SDControlsView);
    m_DualLayerBreakpointPopUp->setObjectName(QStringLiteral("DualLayerBreak"));
    form->addRow(infoPaneText("LayerBreakLabel"), m_DualLayerBreakpointPopUp);
    m_TrackPathDirectionMatrix = radioRow(m_SDControlsView, form, infoPaneText("TrackPathLabel"),
                                          {{infoPaneText("OppositeTrackPath"), 0}, {infoPaneText("ParallelTrackPath"), 1}},
                                          QStringLiteral("TrackPath"));
    mSeamlessCheckbox = new QCheckBox(infoPaneText("SeamlessLayerBreak"), m_SDControlsView);
    mSeamlessCheckbox->setObjectName(QStringLiteral("Seamless"));
    form->addRow(QString(), mSeamlessCheckbox);
    m_NumberSidesMatrix = radioRow(m_SDControlsView, form, infoPaneText("SidesLabel"), {{infoPaneText("OneSide"), 1}, {infoPaneText("TwoSides"), 2}},
                                   QStringLiteral("Sides"));
    m_DiscSideMatrix = radioRow(m_SDControlsView, form, infoPaneText("SideLabel"), {{infoPaneText("SideA"), 0}, {infoPaneText("SideB"), 1}},
                                QStringLiteral("Side"));
    m_ReplicaDiscSizeMatrix = radioRow(m_SDControlsView, form, infoPaneText("DiscSizeLabel"),
                                       {{infoPaneText("EightCentimetres"), 0}, {infoPaneText("TwelveCentimetres"), 1}},
                                       QStringLiteral("DiscSize"));
    m_DiscMediaText = new QLabel(infoPaneText("DiscMediaLabel"), m_SDControlsView);
    m_DiscSizeInBytesTextField = new QLabel(m_SDControlsView);
    m_DiscSizeInBytesTextField->setObjectName(QStringLiteral("DiscMedia"));
    form->addRow(m_DiscMediaText, m_DiscSizeInBytesTextField);
    outer->addStretch(1);

    // Clicks write; selecting a cell from the model (refreshing) does not.
    QObject::connect(m_LaserMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setDiscLaserType(tag); });
    QObject::connect(m_LayerOptionsMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setLayerOption(tag); });
    QObject::connect(m_TrackPathDirectionMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setTrackPathDirection(tag); });
    QObject::connect(m_NumberSidesMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setNumberOfSides(tag); });
    QObject::connect(m_DiscSideMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setDiscSide(tag); });
    QObject::connect(m_ReplicaDiscSizeMatrix, &QButtonGroup::idClicked, view, [this](int tag) { setReplicaDiscSize(tag); });
    QObject::connect(mSeamlessCheckbox, &QCheckBox::clicked, view, [this](bool on) { setSeamless(on); });
    return view;
}

void VEZIInspectorProjectViewReplicationModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (!oid() || !project())
        return;
    m_DualLayerBreakpointPopUp->setParentID(oid(), kDualLayerBreakProperty, project());
    _adjustControlsForStandardVersion();
    refreshAllControls();
}

void VEZIInspectorProjectViewReplicationModule::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid() && project() && m_DualLayerBreakpointPopUp)
        m_DualLayerBreakpointPopUp->setParentID(newOID, kDualLayerBreakProperty, project());
    if (isViewLoaded())
        _adjustControlsForStandardVersion();
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

bool VEZIInspectorProjectViewReplicationModule::canEdit() const
{
    return oid() && project() && !m_refreshing;
}

void VEZIInspectorProjectViewReplicationModule::edit(const std::function<void()>& change)
{
    const DVDUndoFrameScope frame(project()->getUndoManager(), getLabel());
    change();
}

void VEZIInspectorProjectViewReplicationModule::setDVDLayout(int tag)
{
    if (canEdit())
        edit([&] { DVDDiskInterface(*project()).setDiskDVDLayout(uint32_t(tag)); });
}

void VEZIInspectorProjectViewReplicationModule::setLayerOption(int tag)
{
    if (!canEdit())
        return;
    edit([&] {
        DVDDiskInterface(*project()).setDiskLayerType(uint32_t(tag));
        resetDiscMediaType();
    });
}

void VEZIInspectorProjectViewReplicationModule::setDiscSide(int tag)
{
    if (canEdit())
        edit([&] { DVDDiskInterface(*project()).setDiskSide(uint32_t(tag)); });
}

void VEZIInspectorProjectViewReplicationModule::setNumberOfSides(int tag)
{
    if (!canEdit())
        return;
    edit([&] {
        DVDDiskInterface disc(*project());
        disc.setNumberOfDiskSides(uint32_t(uint16_t(tag)));
        // A one-sided disc is side A: stored with the choice, never by showing the pane.
        if (uint16_t(tag) == 1 && disc.getDiskSide() != 0)
            disc.setDiskSide(0);
    });
}

void VEZIInspectorProjectViewReplicationModule::setReplicaDiscSize(int tag)
{
    if (!canEdit())
        return;
    edit([&] {
        DVDDiskInterface(*project()).setDiscPhysicalSize(uint32_t(tag));
        resetDiscMediaType();
    });
}

void VEZIInspectorProjectViewReplicationModule::setTrackPathDirection(int tag)
{
    if (canEdit())
        edit([&] { DVDDiskInterface(*project()).setTrackPathDirection(uint32_t(tag)); });
}

void VEZIInspectorProjectViewReplicationModule::setDiscLaserType(int tag)
{
    if (canEdit())
        setLaserType(tag);
}

void VEZIInspectorProjectViewReplicationModule::setLaserType(int32_t laser)
{
    m_LaserType = laser;
    if (canEdit())
        edit([&] { resetDiscMediaType(); });
}

void VEZIInspectorProjectViewReplicationModule::setSeamless(bool on)
{
    if (!canEdit())
        return;
    if (on && !_runSeamlessWarningAlertPanel()) {
        mSeamlessCheckbox->setChecked(false);
        return;
    }
    edit([&] { DVDDiskInterface(*project()).setDiskSeamlessLayerBreak(on ? 1 : 0); });
}

bool VEZIInspectorProjectViewReplicationModule::_runSeamlessWarningAlertPanel()
{
    const VEZIAlert alert{infoPaneText("SeamlessLayerBreakWarningTitle"), infoPaneText("SeamlessLayerBreakWarningText"),
                          {infoPaneText("OKKey"), infoPaneText("CancelKey")}};
    return VEZIShellPanels::shared().runAlert(alert) == 0;
}

void VEZIInspectorProjectViewReplicationModule::resetDiscMediaType()
{
    if (!project())
        return;
    DVDDiskInterface disc(*project());
    const std::optional<uint32_t> code =
        mediaCodeFor(disc.getDiscPhysicalSize(), disc.getDiskLayerType() ? 1 : 0, uint32_t(m_LaserType));
    if (code && *code != disc.getDiskMedia())
        disc.setDiskMedia(*code);
}

void VEZIInspectorProjectViewReplicationModule::extractLaserType()
{
    if (!project())
        return;
    const uint32_t media = DVDDiskInterface(*project()).getDiskMedia();
    for (const MediaTypeConversion& row : _sMediaTypeConversions)
        if (row.mediaCode == media) {
            m_LaserType = int32_t(row.laserType);
            return;
        }
}

void VEZIInspectorProjectViewReplicationModule::_adjustControlsForStandardVersion()
{
    if (!project() || !m_laserRow)
        return;
    // DVD-Video discs have no laser choice; the rows below move up into its place.
    const bool hd = DVDDiskInterface(*project()).getDVDStandardVersion() != 1;
    m_laserForm->setRowVisible(m_laserRow, hd);
    m_DiscMediaText->setVisible(hd);
}

void VEZIInspectorProjectViewReplicationModule::refreshAllControls()
{
    if (!oid() || !project() || !isViewLoaded())
        return;
    refreshNumberSides();
    refreshDiscSide();
    refreshReplicaDiscSize();
    refreshTrackPathDirection();
    refreshDiscMediaType();
    refreshSeamless();
    refreshLaserType();
}

void VEZIInspectorProjectViewReplicationModule::refreshNumberSides()
{
    const bool oneSide = DVDDiskInterface(*project()).getNumberOfDiskSides() == 1;
    selectTag(m_NumberSidesMatrix, oneSide ? 1 : 2);
    setGroupEnabled(m_DiscSideMatrix, !oneSide);
    refreshDiscSide();
}

void VEZIInspectorProjectViewReplicationModule::refreshDiscSide()
{
    DVDDiskInterface disc(*project());
    // One side shows side A whatever is stored; showing changes nothing.
    selectTag(m_DiscSideMatrix, disc.getNumberOfDiskSides() == 1 ? 0 : int(disc.getDiskSide()));
}

void VEZIInspectorProjectViewReplicationModule::refreshReplicaDiscSize()
{
    selectTag(m_ReplicaDiscSizeMatrix, int(DVDDiskInterface(*project()).getDiscPhysicalSize()));
}

void VEZIInspectorProjectViewReplicationModule::refreshTrackPathDirection()
{
    selectTag(m_TrackPathDirectionMatrix, int(DVDDiskInterface(*project()).getTrackPathDirection()));
    refreshLayerOptions();
}

void VEZIInspectorProjectViewReplicationModule::refreshLayerOptions()
{
    DVDDiskInterface disc(*project());
    const bool dual = disc.getDiskLayerType() != 0;
    selectTag(m_LayerOptionsMatrix, dual ? 1 : 0);
    m_DualLayerBreakpointPopUp->setEnabled(dual);
    setGroupEnabled(m_TrackPathDirectionMatrix, dual);
    mSeamlessCheckbox->setEnabled(dual && disc.getTrackPathDirection() == 0);
}

void VEZIInspectorProjectViewReplicationModule::refreshDiscMediaType()
{
    const uint32_t media = DVDDiskInterface(*project()).getDiskMedia();
    QString name;
    if (const std::shared_ptr<DVDChoiceList> list = project()->getChoiceList(kMediaNamesChoiceList))
        name = list->getItemName(media);
    m_DiscSizeInBytesTextField->setText(name);
}

void VEZIInspectorProjectViewReplicationModule::refreshSeamless()
{
    mSeamlessCheckbox->setChecked(DVDDiskInterface(*project()).getDiskSeamlessLayerBreak());
}

void VEZIInspectorProjectViewReplicationModule::refreshLaserType()
{
    extractLaserType();
    selectTag(m_LaserMatrix, m_LaserType);
}

void VEZIInspectorProjectViewReplicationModule::handleOIDChanged(const Platform::Notification& note)
{
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    if (!oid() || !project() || !isViewLoaded())
        return;
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case 242:
        refreshDiscMediaType();
        refreshLaserType();
        break;
    case 243: refreshDiscSide(); break;
    case 246: refreshReplicaDiscSize(); break;
    case 373: refreshLayerOptions(); break;
    case 379: refreshSeamless(); break;
    case 468: refreshTrackPathDirection(); break;
    case 473: refreshNumberSides(); break;
    case 554: _adjustControlsForStandardVersion(); break;
    default: break;
    }
}
