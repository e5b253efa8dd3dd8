// The preference-pane protocol of the preferences window. A pane builds its view once, when the
// window first shows it, and then loads the stored values into its own copy (initializeFromDefaults);
// the window calls willBeDisplayed each time it shows the pane. Controls change only the pane's copy
// and call didChange, which marks the pane changed so the window offers to apply it; applying calls
// saveChanges, which writes the copy into the user defaults. Closing the window without applying
// calls cancelChanges and the values are loaded afresh the next time the window opens.
//
//   class MyPane : public VEZIPreferencesPane {
//       QWidget* makeView() override;              // controls call didChange()
//       void initializeFromDefaults() override;    // base first, then the stored values
//       void saveChanges() override;               // stores, then the base
//   };
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

class QBoxLayout;
class QButtonGroup;

class VEZIPreferencesPane {
public:
    VEZIPreferencesPane() = default;
    virtual ~VEZIPreferencesPane();
    VEZIPreferencesPane(const VEZIPreferencesPane&) = delete;
    VEZIPreferencesPane& operator=(const VEZIPreferencesPane&) = delete;

    // The toolbar's label of the pane, and a name that stays the same across releases.
    virtual QString label() const = 0;
    virtual QString identifier() const = 0;

    // The view, built (then awakeFromNib and initializeFromDefaults) on first use.
    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // ---- Protocol ----
    // Loads the stored values; the base clears the changed mark.
    virtual void initializeFromDefaults();
    virtual void willBeDisplayed() {}
    // Stores the pane's values; the base clears the changed mark.
    virtual void saveChanges();
    // The window closed without applying; the base clears the changed mark.
    virtual void cancelChanges();
    void didChange();
    bool hasChanges() const { return m_changed; }

    // Told when the pane is marked changed (the window enables its Apply button).
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

    // A matrix of radio cells (title, tag) added to layout; cell objects are named name + tag.
    static QButtonGroup* radioMatrix(QWidget* parent, QBoxLayout* layout, const QString& name,
                                     const QList<std::pair<QString, int>>& cells);
    // Checks the cell with the tag, when there is one.
    static void selectCellWithTag(QButtonGroup* matrix, int tag);

protected:
    virtual QWidget* makeView() = 0;
    // After the view is built, before the values are loaded.
    virtual void awakeFromNib() {}

private:
    QPointer<QWidget> m_view;
    bool m_changed = false;
    std::function<void()> m_changeHandler;
};
