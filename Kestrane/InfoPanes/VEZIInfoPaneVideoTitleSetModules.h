// The panes of a video title set: the header (the set's number as its name, and the size of its
// menu domain) and the "General" tab (the video and audio format that the set's items impose).
// The format texts are the interface's additions to the title set (QAVVideoTitleSetAdditions); each
// is empty when the set has no format for it.
#pragma once

#include "InfoPanes/VEZIInfoPaneHeaderModules.h"
#include "InfoPanes/VEZIInfoPanePaneObservations.h"

class QLabel;
class VEZIProject;

namespace QAVVideoTitleSetAdditions {
// "VTS n": the set's place among the disc's title sets, from 1.
QString displayName(VEZIProject& project, DVDOID vts);
QString displayAspectRatioString(VEZIProject& project, DVDOID vts);
QString resolutionString(VEZIProject& project, DVDOID vts);
QString frameRateString(VEZIProject& project, DVDOID vts);
QString codecString(VEZIProject& project, DVDOID vts);
QString audioFormatString(VEZIProject& project, DVDOID vts);
QString audioSampleRateString(VEZIProject& project, DVDOID vts);
QString audioBitRateString(VEZIProject& project, DVDOID vts);
QString audioSampleSizeString(VEZIProject& project, DVDOID vts);
QString audioChannelsString(VEZIProject& project, DVDOID vts);
} // namespace QAVVideoTitleSetAdditions

class VEZIInspectorVideoTitleSetHeaderModule : public VEZIInspectorNameHeaderModule {
public:
    explicit VEZIInspectorVideoTitleSetHeaderModule(QString nibName) : VEZIInspectorNameHeaderModule(std::move(nibName)) {}
    ~VEZIInspectorVideoTitleSetHeaderModule() override;
    int32_t getSubCategoryID() const override { return 64; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    void refreshNameField();
    QLabel* menuDomainSizeText() const { return _menuDomainSizeText; }

protected:
    void addRows(QFormLayout* form) override;

private:
    void _vtsArrayChanged();

    QLabel* _menuDomainSizeText = nullptr;
    VEZIInspectorPaneObservations m_folderObservations;
};

class QAVVideoTitleSetInspector : public VEZIInspectorSubCategoryViewModule {
public:
    explicit QAVVideoTitleSetInspector(int32_t subCategoryID) : _subCategoryID(subCategoryID) {}
    ~QAVVideoTitleSetInspector() override;
    QString getLabel() const override;
    int32_t getSubCategoryID() const override { return 65; }
    DVDOID videoTitleSet() const { return _videoTitleSet; }
    void setOID(DVDOID oid) override;
    void handleOIDChanged(const Platform::Notification& note) override;
    void refreshAllControls() override;
    // How many times the texts were read again (several format changes in one turn read them once).
    int refreshCount() const { return m_refreshCount; }
    // The shown texts by name ("resolution", "audioChannels", ...).
    QString shownText(const QString& name) const;

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void _scheduleDelayedRefresh();

    QWidget* _titleSetVideoFormat = nullptr;
    QWidget* _titleSetAudioFormat = nullptr;
    DVDOID _videoTitleSet = 0;
    [[maybe_unused]] int32_t _subCategoryID;
    bool _coalescingRefreshUpdate = false;
    int m_refreshCount = 0;
};

void VEZIRegisterInspectorVideoTitleSetPaneClasses();
