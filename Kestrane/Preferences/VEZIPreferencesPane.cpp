#include "Preferences/VEZIPreferencesPane.h"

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
