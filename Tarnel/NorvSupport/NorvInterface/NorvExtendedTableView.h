// The table view of the interface: a Glaze table view with Return/Enter, Delete, Cut, Copy, Paste
// and a new-row command handed to the data source (as recorded when the data source was set; the
// system beep otherwise), keyboard deletion, ending an edit without moving to the next cell, column
// layouts, context menus that select the clicked row, a callback for clicks on the selected row,
// fonts and a minimum row height. The class keeps the application's table font in the user
// defaults ("NorvTableFont", "NorvTableFontSize").
#pragma once

#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvExtendedViewSupport.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"

#include <QFont>
#include <QPointer>

class NorvExtendedTableView;
class QClipboard;
class QMenu;

inline const QString NorvTableFontDidChangeNotification = QStringLiteral("NorvTableFontDidChangeNotification");
inline const QString NorvTableFontDefaultsKey = QStringLiteral("NorvTableFont");
inline const QString NorvTableFontSizeDefaultsKey = QStringLiteral("NorvTableFontSize");

class NorvTableViewDataSource {
public:
    virtual ~NorvTableViewDataSource() = default;
};
class NorvTableReturnKeyHandler {
public:
    virtual ~NorvTableReturnKeyHandler() = default;
    virtual void tableViewHandleReturnKey(NorvExtendedTableView* view, QKeyEvent* event, bool changeFocus) = 0;
};
class NorvTableRowDeleter {
public:
    virtual ~NorvTableRowDeleter() = default;
    virtual void tableViewDeleteRows(NorvExtendedTableView* view, const QList<int>& rows) = 0;
};
class NorvTablePasteboardWriter {
public:
    virtual ~NorvTablePasteboardWriter() = default;
    virtual bool tableViewPlaceRowsOntoPasteboard(NorvExtendedTableView* view, const QList<int>& rows,
                                                  QClipboard* pasteboard) = 0;
};
class NorvTablePasteboardReader {
public:
    virtual ~NorvTablePasteboardReader() = default;
    virtual bool tableViewCreateRowsFromPasteboard(NorvExtendedTableView* view, QClipboard* pasteboard) = 0;
};

class NorvTableViewDelegate {
public:
    virtual ~NorvTableViewDelegate() = default;
    virtual QMenu* tableViewMenuForTableColumn(NorvExtendedTableView*, int /*column*/, int /*row*/) { return nullptr; }
    virtual bool tableViewWillReturnMenu(NorvExtendedTableView*, QMenu*, int /*column*/, int /*row*/) { return true; }
    // A click on the row that is already the selected row.
    virtual void tableViewRowWasClicked(NorvExtendedTableView*, int /*row*/) {}
};

class NorvExtendedTableView : public Glaze::TableView, public NorvActionResponderWidget {
public:
    explicit NorvExtendedTableView(QWidget* parent = nullptr);
    ~NorvExtendedTableView() override;

    bool doesEndAllEditingWhenCellEndsEditing() const { return m_endAllEditingWhenCellEnds; }
    void setEndAllEditingWhenCellEndsEditing(bool on) { m_endAllEditingWhenCellEnds = on; }
    bool allowsItemDeletionByKeystroke() const { return m_allowKeyboardDeletion; }
    void setAllowsItemDeletionByKeystroke(bool on) { m_allowKeyboardDeletion = on; }
    bool drawsKeyIndication() const { return m_drawsKeyIndication; }
    void setDrawsKeyIndication(bool on) { m_drawsKeyIndication = on; }
    bool clearsSelectionWhenResigningKey() const { return m_clearSelWhenResigningKey; }
    void setClearsSelectionWhenResigningKey(bool on) { m_clearSelWhenResigningKey = on; }
    bool autoresizesAllColumnsToFit() const { return m_autoresizesAllColumns; }
    void setAutoresizesAllColumnsToFit(bool on) { m_autoresizesAllColumns = on; }
    bool allowsColumnResizing() const { return m_allowsColumnResizing; }
    void setAllowsColumnResizing(bool on) { m_allowsColumnResizing = on; }

    void setDataSource(NorvTableViewDataSource* dataSource);
    NorvTableViewDataSource* dataSource() const { return m_dataSource; }
    void setTableDelegate(NorvTableViewDelegate* delegate) { m_delegate = delegate; }
    void setMenu(QMenu* menu) { m_menu = menu; }
    bool dataSourceCanHandleReturnKey() const { return m_dataSourceCanHandleReturnKey; }
    bool dataSourceCanDelete() const { return m_dataSourceCanDelete; }
    bool dataSourceCanCut() const { return m_dataSourceCanCut; }
    bool dataSourceCanCopy() const { return m_dataSourceCanCopy; }
    bool dataSourceCanPaste() const { return m_dataSourceCanPaste; }

    // The selected rows, in the selection's order.
    QList<int> selectedRows() const;
    void createNewRow();
    void deleteRows(); // "delete:"
    void copy();
    void cut();
    void paste();
    bool validateMenuItem(QAction* item) const;
    // Menu commands through the window's responder chain.
    bool respondsToWidgetAction(const QString& action) const override { return NorvIsViewEditAction(action); }
    bool validateWidgetAction(QAction* item) override { return validateMenuItem(item); }
    void performWidgetAction(const QString& action) override;
    QMenu* menuForEvent(QContextMenuEvent* event);
    Qt::DropActions draggingSourceOperationMask() const { return Qt::CopyAction | Qt::LinkAction | Qt::MoveAction; }

    QVariantList configurationArray() const;
    void setConfigurationFromArray(const QVariantList& configuration);

    void setFont(const QFont& font);
    void setMinRowHeight(float height);
    float minRowHeight() const { return m_minRowHeight; }

    // ---- The application's table font ----
    // The font of "NorvTableFont" at "NorvTableFontSize" (11 points when no size), else the 11-point
    // system font; kept after the first request.
    static QFont defaultTableFont();
    // Stores the font in the defaults and posts NorvTableFontDidChangeNotification (also when it is
    // the same font); a different font drops the cached variants.
    static void setDefaultTableFont(const QFont& font);
    static QFont boldTableFont();
    static QFont italicTableFont();
    static QFont boldItalicTableFont();
    // What the font notification names as its object (the class).
    static const void* tableViewClass();
    // Forgets the kept fonts (the next request reads the defaults again).
    static void resetTableFonts();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void handleReturn(QKeyEvent* event, bool changeFocus);

    bool m_endAllEditingWhenCellEnds = false;
    bool m_allowKeyboardDeletion = false;
    bool m_drawsKeyIndication = false;
    bool m_clearSelWhenResigningKey = false;
    bool m_dataSourceCanHandleReturnKey = false;
    bool m_dataSourceCanDelete = false;
    bool m_dataSourceCanCut = false;
    bool m_dataSourceCanCopy = false;
    bool m_dataSourceCanPaste = false;
    bool m_autoresizesAllColumns = false;
    bool m_allowsColumnResizing = true;
    uint32_t m_editingMsgDisableCount = 0;
    float m_minRowHeight = 0;
    NorvTableViewDataSource* m_dataSource = nullptr;
    NorvTableViewDelegate* m_delegate = nullptr;
    QPointer<QMenu> m_menu;
};
