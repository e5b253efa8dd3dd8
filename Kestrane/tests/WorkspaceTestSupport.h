// Small editor classes and a workspace fixture for the workspace, tab and editor tests: a project
// document with a disc (two languages), the module class table of the test editors and a
// workspace whose quad split holds four tab modules.
#pragma once

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "Modules/QAVEditorModule.h"
#include "QuadSplit/QAVQuadSplitModule.h"
#include "Runtime/MainThread.h"
#include "ShellTestSupport.h"
#include "Tabs/QAVTabModule.h"
#include "Tabs/QAVTabView.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QLabel>

// An editor of one object with a label as its editor view.
class TestEditor : public QAVEditorModule {
public:
    explicit TestEditor(QString cls) : m_class(std::move(cls))
    {
        setEditorView(new QLabel(m_class));
        setLabel(m_class);
    }
    QString moduleClassName() const override { return m_class; }
    QString name() const override { return m_class; }

private:
    QString m_class;
};

// A plain module with a view and an action of its own.
class TestPane : public QAVModule {
public:
    explicit TestPane(QString cls = QStringLiteral("TestPane")) : QAVModule(QString()), m_class(std::move(cls))
    {
        setView(new QLabel(m_class));
        setLabel(m_class);
        registerAction(QStringLiteral("testAction:"), [this](QObject*) { ++performed; });
    }
    QString moduleClassName() const override { return m_class; }
    QStringList localModuleActions() const override { return {QStringLiteral("testAction:")}; }
    int performed = 0;

private:
    QString m_class;
};

inline QVariantMap tabsDictionary(const QVariantList& submodules = {})
{
    QVariantMap d{{"Class", "QAVTabModule"}};
    if (!submodules.isEmpty())
        d.insert("Submodules", submodules);
    return d;
}

// A workspace of four tab modules (bottom left, bottom right, top left, top right).
inline QVariantMap fourTabWorkspace(const QVariantList& topLeftTabs = {})
{
    return {{"Class", "VEZIProjectWorkspaceModule"},
            {"Submodules",
             QVariantList{QVariantMap{{"Class", "QAVQuadSplitModule"},
                                      {"Submodules", QVariantList{tabsDictionary(), tabsDictionary(),
                                                                  tabsDictionary(topLeftTabs), tabsDictionary()}}}}}};
}

class WorkspaceFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        VEZIRegisterShellModuleClasses();
        QAVModule::registerModuleClass("LanguageEditor", [] { return new TestEditor("LanguageEditor"); },
                                       {{eDVDLanguage_CLASSID}, true});
        QAVModule::registerModuleClass("SlideEditor", [] { return new TestEditor("SlideEditor"); },
                                       {{eDVDSlideShow_CLASSID}, false});
        QAVModule::registerModuleClass("LogPane", [] { return new TestPane("LogPane"); });
        VEZIProjectWorkspaceModule::setModuleClassDictionary(QVariantMap{
            {"LanguageEditor", QVariantMap{{"Tag", 101}, {"Quadrant", "TopLeftQuadrant"}}},
            {"SlideEditor", QVariantMap{{"Tag", 102}, {"Quadrant", "TopRightQuadrant"}}},
            {"LogPane", QVariantMap{{"Tag", 103}}},
        });
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        DVDDiskInterface disc(*document->project());
        language1 = disc.getDiskLanguageID(0);
        language2 = disc.newLanguage(~0u);
        ASSERT_TRUE(isValidOID(language1) && isValidOID(language2) && language1 != language2);
    }
    void TearDown() override
    {
        workspace.reset();
        Platform::EndOfTurnQueue::instance().drain();
        VEZIProjectWorkspaceModule::setModuleClassDictionary(std::nullopt);
        VEZIProjectWorkspaceModule::setToolbarDictionary(std::nullopt);
        ShellFixture::TearDown();
    }
    void makeWorkspace(const QVariantMap& configuration)
    {
        workspace = VEZIProjectWorkspaceModule::makeForDocument(configuration, *document);
        Platform::EndOfTurnQueue::instance().drain();
    }
    QAVTabModule* quadrantTabs(int q) const
    {
        return dynamic_cast<QAVTabModule*>(workspace->quadSplitModule()->submoduleInQuadrant(q));
    }
    template <class T = QAVModule>
    T* module(const QString& cls) const
    {
        return dynamic_cast<T*>(workspace->moduleWithClass(cls));
    }

    VEZIProjectDocument* document = nullptr;
    std::unique_ptr<VEZIProjectWorkspaceModule> workspace;
    DVDOID language1 = 0, language2 = 0;
};
