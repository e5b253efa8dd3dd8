#include "Preferences/VEZIPreferencesPane.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QRadioButton>

VEZIPreferencesPane::~VEZIPreferencesPane()
{
    delete m_view.data();
}

QWidget* VEZIPreferencesPane::view()
{
    if (!m_view) {
        m_view = makeView();
        awakeFromNib();
        initializeFromDefaults();
    }
    return m_view;
}

void VEZIPreferencesPane::initializeFromDefaults()
{
    m_changed = false;
}

void VEZIPreferencesPane::saveChanges()
{
    m_changed = false;
}

void VEZIPreferencesPane::cancelChanges()
{
    m_changed = false;
}

void VEZIPreferencesPane::didChange()
{
    m_changed = true;
    if (m_changeHandler)
        m_changeHandler();
}

QButtonGroup* VEZIPreferencesPane::radioMatrix(QWidget* parent, QBoxLayout* layout, const QString& name,
                                               const QList<std::pair<QString, int>>& cells)
{
    auto* matrix = new QButtonGroup(parent);
    for (const auto& [title, tag] : cells) {
        auto* cell = new QRadioButton(title, parent);
        cell->setObjectName(name + QString::number(tag));
        matrix->addButton(cell, tag);
        layout->addWidget(cell);
    }
    return matrix;
}

void VEZIPreferencesPane::selectCellWithTag(QButtonGroup* matrix, int tag)
{
    if (QAbstractButton* cell = matrix ? matrix->button(tag) : nullptr)
        cell->setChecked(true);
}
