#include "Modules/VEZIEditorContainer.h"

#include "Runtime/MainThread.h"
#include "VEZIProjectWorkspaceModule.h"

const QStringList& VEZIEditorContainerClassNames()
{
    static const QStringList names{QStringLiteral("VEZIEditorContainer"), QStringLiteral("VEZISlideShowContainer"),
                                   QStringLiteral("VEZIMenuEditorContainer"), QStringLiteral("VEZITimelineContainer"),
                                   QStringLiteral("VEZIScriptEditorContainer")};
    return names;
}

VEZIEditorContainer::VEZIEditorContainer(const QString& className) : QAVModule(QString()), m_className(className) {}

VEZIEditorContainer::~VEZIEditorContainer()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
}

void VEZIEditorContainer::applyConfigurationDictionary(const QVariantMap& dictionary)
{
    QAVModule::applyConfigurationDictionary(dictionary);
    NorvModule* super = supermodule();
    if (!super)
        return;
    VEZIProjectWorkspaceModule* workspace = workspaceModule();
    const QList<NorvModule*> editors = submodules();
    for (NorvModule* editor : editors) {
        super->addSubmodule(editor);
        if (workspace)
            workspace->registerModule(editor);
    }
    removeFromSupermodule();
    // The configuration pass that made it is still running on it.
    Platform::EndOfTurnQueue::instance().perform([this] { delete this; }, 0, this, QStringLiteral("dissolve"));
}
