#include "Preferences/VEZIUserDefaultsController.h"

#include "Runtime/UserDefaults.h"

VEZIUserDefaultsController::VEZIUserDefaultsController(Platform::UserDefaults& defaults) : m_defaults(&defaults) {}

VEZIUserDefaultsController& VEZIUserDefaultsController::shared()
{
    static VEZIUserDefaultsController controller(Platform::UserDefaults::standard());
    return controller;
}

QVariant VEZIUserDefaultsController::value(const QString& key) const
{
    if (const auto edit = m_edits.constFind(key); edit != m_edits.cend())
        return *edit;
    const QVariant stored = m_defaults->objectForKey(key);
    return stored.isValid() ? stored : m_initial.value(key);
}

void VEZIUserDefaultsController::setValue(const QVariant& value, const QString& key)
{
    m_edits.insert(key, value);
}

void VEZIUserDefaultsController::addInitialValues(const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_initial.insert(it.key(), it.value());
}

void VEZIUserDefaultsController::save()
{
    const QVariantMap edits = std::exchange(m_edits, {});
    for (auto it = edits.cbegin(); it != edits.cend(); ++it)
        m_defaults->setObject(it.value(), it.key());
}

void VEZIUserDefaultsController::revert()
{
    m_edits.clear();
}
