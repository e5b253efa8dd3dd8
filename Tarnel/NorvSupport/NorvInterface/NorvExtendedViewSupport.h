// What the extended outline and table views share: column layouts as flat arrays, the editing keys
// they hand to their data sources, the edit commands of menus, and a minimum row height.
#pragma once

#include <QStyledItemDelegate>
#include <QVariantList>
#include <functional>

class QAbstractItemModel;
class QAction;
class QHeaderView;
class QKeyEvent;
class QMenu;

// The role under which a model's horizontal header names a column for layouts (a string); without
// it the header's display text names the column.
constexpr int NorvColumnIdentifierRole = Qt::UserRole + 0x4E00;

// The column layout: identifier (string), width (number), per column in the order shown.
QVariantList NorvColumnConfigurationArray(const QHeaderView* header);

struct NorvColumnFitting {
    bool allowsResizing = true;
    bool allowsReordering = true;
    bool autoresizesAllColumns = false; // else only the last column takes the spare width
    int availableWidth = 0;             // the width the columns should fill
};
// Applies a layout: each known identifier takes its width (clamped to the header's limits) and its
// place among the known columns; unknown identifiers are skipped. Spare width is then given to the
// columns.
void NorvSetColumnConfigurationFromArray(QHeaderView* header, const QVariantList& configuration,
                                         const NorvColumnFitting& fitting);

// The editing keys, by the key the user pressed (modifiers other than the keypad's make no key).
enum class NorvEditingKey { None, Return, Enter, Deletion, PageUp, PageDown };
NorvEditingKey NorvEditingKeyOfEvent(const QKeyEvent* event);

// The edit command an action stands for, named after its object name ("delete:", "cut:", "copy:",
// "paste:"); Other for any other action.
enum class NorvEditCommand { Delete, Cut, Copy, Paste, Other };
NorvEditCommand NorvEditCommandOfAction(const QAction* action);
// The commands the views answer in the responder chain: the four above and "createNewItem:".
bool NorvIsViewEditAction(const QString& action);
QAction* NorvMakeEditCommandAction(NorvEditCommand command, QObject* parent);

// A data source's veto over the view's own validation of menu commands.
class NorvLocalUserInterfaceValidator {
public:
    virtual ~NorvLocalUserInterfaceValidator() = default;
    virtual bool validateLocalUserInterfaceItem(QAction* item) = 0;
};
// What a view's data source can do with the edit commands.
struct NorvEditAbilities {
    bool canDelete = false;
    bool canCut = false;
    bool canCopy = false;
    bool canPaste = false;
};
// Whether a menu item is enabled: the validator's veto first, then delete, cut and copy need the
// ability and a selection, paste only the ability; other items are enabled.
bool NorvValidateEditMenuItem(QAction* item, NorvLocalUserInterfaceValidator* validator,
                              const NorvEditAbilities& abilities, bool anySelected);
// Enables a context menu's edit commands as the menu bar would before it pops up.
void NorvEnableEditCommandsOfMenu(QMenu* menu, const std::function<bool(QAction*)>& validate);
// The view's command methods, by responder-chain action.
struct NorvEditCommandHandlers {
    std::function<void()> createNew; // "createNewItem:"
    std::function<void()> remove;    // "delete:"
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
};
void NorvPerformEditAction(const QString& action, const NorvEditCommandHandlers& handlers);

// Rows at least minimumHeight tall.
class NorvRowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setMinimumHeight(int height) { m_minimumHeight = height; }
    int minimumHeight() const { return m_minimumHeight; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_minimumHeight = 0;
};
