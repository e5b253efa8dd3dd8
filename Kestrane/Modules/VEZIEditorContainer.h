// The editor containers of older workspace configurations. No container lives on: applying a
// configuration to one builds its editors, hands them to the container's supermodule (registered
// with the workspace) and removes the container, so the editors take its place.
#pragma once

#include "Modules/QAVModule.h"

class VEZIEditorContainer : public QAVModule {
public:
    explicit VEZIEditorContainer(const QString& className = QStringLiteral("VEZIEditorContainer"));
    ~VEZIEditorContainer() override;
    QString moduleClassName() const override { return m_className; }
    void setTag(int) override {}
    void applyConfigurationDictionary(const QVariantMap& dictionary) override;

private:
    QString m_className;
};

// The stored names of the containers.
const QStringList& VEZIEditorContainerClassNames();
