// Staged edits of the user defaults: forms write their values here, and nothing reaches the stored
// settings until save() commits them; revert() drops them. Keys without an edit answer the stored
// value, else the initial value a form primed the controller with (not stored by priming).
//
//   auto& staged = VEZIUserDefaultsController::shared();
//   staged.addInitialValues(preferences.dictionaryWithDefaultEncodingKeysForCodec(codec));
//   staged.setValue(6000000, "EncodingBitrate");     // the form shows it; nothing is stored
//   staged.save();                                   // or staged.revert();
#pragma once

#include <QVariant>
#include <QVariantMap>

namespace Platform {
class UserDefaults;
}

class VEZIUserDefaultsController {
public:
    explicit VEZIUserDefaultsController(Platform::UserDefaults& defaults);
    // Over the application's defaults.
    static VEZIUserDefaultsController& shared();

    Platform::UserDefaults& defaults() const { return *m_defaults; }

    QVariant value(const QString& key) const;
    void setValue(const QVariant& value, const QString& key);
    void addInitialValues(const QVariantMap& values);
    QVariantMap initialValues() const { return m_initial; }
    bool hasUnappliedChanges() const { return !m_edits.isEmpty(); }
    QVariantMap unappliedChanges() const { return m_edits; }

    void save();
    void revert();

private:
    Platform::UserDefaults* m_defaults;
    QVariantMap m_initial;
    QVariantMap m_edits;
};
