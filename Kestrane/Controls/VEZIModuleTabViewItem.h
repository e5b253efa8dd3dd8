// A tab of a tab view that carries a module: the module's view is the tab's page.
#pragma once

#include "NorvSupport/NorvInterface/NorvModule.h"

#include <QString>
#include <QWidget>

class VEZIModuleTabViewItem {
public:
    VEZIModuleTabViewItem() = default;
    explicit VEZIModuleTabViewItem(NorvModule* module, const QString& label = QString()) : m_label(label)
    {
        setModule(module);
    }
    // The module's view becomes the item's view.
    void setModule(NorvModule* module)
    {
        m_module = module;
        m_view = module ? module->view() : nullptr;
    }
    NorvModule* module() const { return m_module; }
    QWidget* view() const { return m_view; }
    QString label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }

private:
    NorvModule* m_module = nullptr;
    QWidget* m_view = nullptr;
    QString m_label;
};
