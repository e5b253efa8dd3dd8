// The outline tab: the project outline and the title-set outline side by side in one split view,
// with a button that adds a title set and one that swaps the two sides. The tab's saved state holds
// "VTSIsLeftView" and "LeftViewPercent".
#pragma once

#include "Modules/QAVModule.h"

#include <QPointer>
#include <QSplitter>
#include <QToolButton>

class QAVProjectOutlineEditor;
class VEZIProjectHierarchyModule;
class QAVVideoTitleSetModule;

class QAVOutlineModule : public QAVModule {
public:
    QAVOutlineModule();
    ~QAVOutlineModule() override;

    QString moduleClassName() const override { return QStringLiteral("QAVOutlineModule"); }
    bool loadView() override;
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;

    VEZIProjectHierarchyModule* hierarchyModule() const { return m_hierarchyModule; }
    QAVVideoTitleSetModule* vtsModule() const { return m_vtsModule; }
    QSplitter* splitView() const { return m_split; }
    QToolButton* addVTSButton() const { return m_addVTSButton; }
    QToolButton* alternateViewsButton() const { return m_alternateViewsButton; }

    QAVProjectOutlineEditor* activeOutlineEditor() const;
    QWidget* firstKeyView() override;
    QWidget* tabAccessoryView() override { return m_tabAccessoryView; }
    QSize viewMinSize();

    float leftViewRatio() const;
    void setLeftViewRatio(float ratio);
    bool isVTSLeftView() const;
    void setVTSAsLeftView(bool left);
    void alternateItemAndVTSViews();
    void updateAddVTSButton();

    QVariantMap contentConfigurationDictionary() override;
    void takeContentConfigurationFromDictionary(const QVariantMap& dictionary) override;
    // The two outlines are the module's own: their saved dictionaries configure them, never replace them.
    void configureSubmodules(const QVariantList& configurations) override;

private:
    bool isSubmoduleShown(QAVProjectOutlineEditor* module) const;
    VEZIProjectHierarchyModule* m_hierarchyModule;
    QAVVideoTitleSetModule* m_vtsModule;
    QPointer<QWidget> m_tabAccessoryView;
    QPointer<QToolButton> m_addVTSButton;
    QPointer<QToolButton> m_alternateViewsButton;
    QPointer<QSplitter> m_split;
    bool m_scheduledDelayedUpdate = false;
};
