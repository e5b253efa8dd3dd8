// Doubles for the shell's tests: scripted alerts and panels, and stand-ins for the workspace,
// the shared modules, the importers and the asset import. Install a fixture per test.
#pragma once

#include "DataObjects/OZRContext.h"
#include "QAVDialogManager.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellComponents.h"
#include "VEZIShellPanels.h"

#include <QApplication>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

class ScriptedPanels : public VEZIShellPanels {
public:
    std::vector<VEZIAlert> alerts;
    std::deque<int> answers; // button indices, first asked first; 0 when none is left
    std::deque<QString> savePaths;
    std::deque<QString> openPaths;

    int runAlert(const VEZIAlert& alert) override
    {
        alerts.push_back(alert);
        if (answers.empty())
            return 0;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    QString runSavePanel(const QString& directory, const QString&) override
    {
        lastDirectory = directory;
        return take(savePaths);
    }
    QString runOpenPanel(const QString& directory) override
    {
        lastDirectory = directory;
        return take(openPaths);
    }
    QString lastDirectory;
    int beeps = 0;
    void beep() override { ++beeps; }
    std::vector<VEZIFilePanel> filePanels;
    std::deque<VEZIFilePanelResult> filePanelResults; // cancelled in the asked folder when none is left
    VEZIFilePanelResult runFilePanel(const VEZIFilePanel& panel) override
    {
        filePanels.push_back(panel);
        if (filePanelResults.empty())
            return VEZIFilePanelResult{{}, panel.directory};
        VEZIFilePanelResult r = filePanelResults.front();
        filePanelResults.pop_front();
        return r;
    }

    QStringList titles() const
    {
        QStringList t;
        for (const VEZIAlert& a : alerts)
            t << a.title;
        return t;
    }

private:
    static QString take(std::deque<QString>& q)
    {
        if (q.empty())
            return QString();
        QString s = q.front();
        q.pop_front();
        return s;
    }
};

class RecordingModule : public VEZIConfigurableModule {
public:
    explicit RecordingModule(QString cls) : m_class(std::move(cls)) {}
    QVariantMap configurationDictionary() override
    {
        return {{"Class", m_class}, {"Frame", "{{0, 0}, {100, 100}}"}};
    }
    void applyConfigurationDictionary(const QVariantMap& dict) override { applied << dict; }
    QVariantList applied;

private:
    QString m_class;
};

class RecordingWorkspace : public VEZIWorkspace {
public:
    QVariantMap configurationDictionary() override { return {{"Class", "VEZIProjectWorkspaceModule"}}; }
    void applyConfigurationDictionary(const QVariantMap& dict) override { applied << dict; }
    void setDocumentEdited(bool edited) override { this->edited = edited; }
    void orderFrontIfNeeded() override { ++orderedFront; }
    QVariantList applied;
    bool edited = false;
    int orderedFront = 0;
};

class FakeComponents : public VEZIShellComponents {
public:
    RecordingModule inspector{"VEZIInspectorControllerModule"};
    RecordingModule palette{"VEZIThemePaletteController"};
    RecordingModule simulatorModule{"SimulatorModule"};
    int workspacesMade = 0;
    RecordingWorkspace* lastWorkspace = nullptr;
    uint32_t nimbrelVersion = 2;
    bool assetsSucceed = true;
    QStringList assetPaths;
    std::vector<VEZIWorkspaceTemplateState> savedTemplates;
    VEZIProject* currentProject = nullptr;

    std::unique_ptr<VEZIWorkspace> makeWorkspace(const QVariantMap&, VEZIProjectDocument&) override
    {
        ++workspacesMade;
        auto w = std::make_unique<RecordingWorkspace>();
        lastWorkspace = w.get();
        return w;
    }
    VEZIConfigurableModule* sharedInspector() override { return &inspector; }
    VEZIConfigurableModule* sharedThemePalette() override { return &palette; }
    VEZIConfigurableModule* simulator() override { return &simulatorModule; }
    void setProject(VEZIProject* project) override { currentProject = project; }
    std::unique_ptr<VEZIWorkspaceTemplateState> defaultWorkspaceTemplate(bool) override
    {
        auto t = std::make_unique<VEZIWorkspaceTemplateState>();
        t->configurations = {QVariantMap{{"Class", "VEZIProjectWorkspaceModule"}}};
        return t;
    }
    void saveDefaultWorkspaceTemplate(const VEZIWorkspaceTemplateState& state) override { savedTemplates.push_back(state); }
    uint32_t retrieveNimbrelVersion(VEZIProject&, const QString&) override { return nimbrelVersion; }
    bool newAssetInMainFolder(VEZIProject& project, const QString& path, DVDOID* id1, DVDOID*) override
    {
        if (!assetsSucceed) // the real import, which cannot take the file
            return VEZIShellComponents::newAssetInMainFolder(project, path, id1, nullptr);
        assetPaths << path;
        if (id1)
            *id1 = 42;
        return true;
    }
};

// Scripted panels, fake components and a dialog manager behind the reporting context, removed
// again with every document at the end.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        panels = std::make_shared<ScriptedPanels>();
        components = std::make_shared<FakeComponents>();
        VEZIShellPanels::setShared(panels);
        VEZIShellComponents::setShared(components);
        OZR::start();
        manager = QAVDialogManager::createQAVDialogManager();
        OZR::theContext()->setTextReporter(manager);
        OZR::theContext()->setProgressReporter(manager);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        VEZIDocumentController::sharedDocumentController()._discardAllDocuments();
        OZR::stop();
        manager.reset();
        VEZIShellPanels::setShared(nullptr);
        VEZIShellComponents::setShared(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    VEZIDocumentController& controller() { return VEZIDocumentController::sharedDocumentController(); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedPanels> panels;
    std::shared_ptr<FakeComponents> components;
    std::shared_ptr<QAVDialogManager> manager;
};
