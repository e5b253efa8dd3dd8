// The simulator window's info drawer: a panel at the right of the window or below it holding two
// panes in a splitter, the navigation properties of the object that plays (a two-column table) and
// the player's registers (RegisterTableView: system, general or both, shown in decimal or
// hexadecimal and edited in place; a value typed goes to the engine through the register row). At
// the right the panes are stacked, below the window they stand side by side; each edge keeps its own
// layout (content size, pane frames, column widths) as an edge dictionary of the simulator's
// "infoDrawer" configuration.
//
//   SimulatorDrawer drawer(window);
//   drawer.setRegisterRows(simulation.registers());
//   drawer.setEdge(SimulatorDrawer::edgeForOpening(modifiers, windowWidth, screenWidth,
//                                                  SimulatorDrawer::kMinimumVerticalWidth));
//
// Main thread only.
#pragma once

#include "Glaze/Glaze.h"
#include "Simulator/SimulatorRegisterCell.h"

#include <QAbstractTableModel>
#include <QPair>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QLabel;
class QSplitter;

// The property table's rows: "name" and "value".
class SimulatorPropertyTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(const QList<QPair<QString, QString>>& rows);
    const QList<QPair<QString, QString>>& rows() const { return _rows; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QPair<QString, QString>> _rows;
};

// The register table's rows, as the register filter arranges them: "displayName" and "value"; the
// value shown and read through the hexadecimal formatter, and written to the engine when edited.
// Follows each row's value changes.
class SimulatorRegisterTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~SimulatorRegisterTableModel() override;
    void setRows(const SimulatorRegisterRows& rows);
    const SimulatorRegisterRows& rows() const { return _rows; }
    QAVHexadecimalFormatter& formatter() { return _formatter; }
    // Redraws the values after a change of the formatter.
    void valuesChanged();
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void _detach();
    SimulatorRegisterRows _rows;
    QList<int> _tokens;
    QAVHexadecimalFormatter _formatter;
};

// The register table: as a table view, with editing that accepts only what the formatter allows.
class RegisterTableView : public Glaze::TableView {
public:
    explicit RegisterTableView(QWidget* parent = nullptr);
};

class SimulatorDrawer : public QWidget {
public:
    enum Edge { kMinXEdge = 0, kMinYEdge = 1, kMaxXEdge = 2, kMaxYEdge = 3 };
    // The smallest width of a drawer at the side, and the smallest height of one below the window.
    static constexpr int kMinimumVerticalWidth = 260;
    static constexpr int kMinimumHorizontalHeight = 135;

    explicit SimulatorDrawer(QWidget* parent = nullptr);

    // The edge a drawer opens at: below the window with Control or Option (Alt) held, else at the
    // right when the window and the drawer fit on the screen's visible width, else below.
    static int edgeForOpening(Qt::KeyboardModifiers modifiers, int windowWidth, int screenVisibleWidth, int minimumWidth);
    // "NSMinXEdge", "NSMinYEdge", "NSMaxXEdge", "NSMaxYEdge".
    static QString edgeName(int edge);
    // The divider position a drag ends at: near the far end the second pane collapses, near the
    // start the first (side by side 230 and 214 points, stacked 88 and 81).
    static int snappedSplitPosition(bool sideBySide, int extent, int dividerThickness, int proposed);

    // Lays the panes out for the edge and applies the edge dictionary (each key only when present).
    void setEdge(int edge, const QVariantMap& edgeDictionary = {});
    int edge() const { return _edge; }
    bool isSideBySide() const;
    // The width at the side, the height below.
    int contentSize() const { return _contentSize; }
    void setContentSize(int size);
    int minimumContentSize() const;
    QVariantMap edgeDictionary() const;

    void setPropertyRows(const QList<QPair<QString, QString>>& rows) { _propertyModel.setRows(rows); }
    void setRegisterRows(const SimulatorRegisterRows& rows);
    QAVRegisterArrayController& registerArrayController() { return _registerController; }
    void setSPRMDisplayEnabled(bool enabled);
    void setGPRMDisplayEnabled(bool enabled);
    void setDisplayValuesInHex(bool hex);
    bool displayValuesInHex() const { return _registerModel.formatter().displaysHexadecimal(); }

    QSplitter* splitView() const { return _splitView; }
    QWidget* propertyBox() const { return _propertyBox; }
    QWidget* registerBox() const { return _registerBox; }
    Glaze::TableView* propertyTable() const { return _propertyTable; }
    RegisterTableView* registerTable() const { return _registerTable; }
    SimulatorRegisterTableModel& registerModel() { return _registerModel; }
    QWidget* currentSwitchBox() const { return _currentSwitchBox; }
    QCheckBox* hexCheckBox() const;

    // Told when a switch box's check box changes a display setting.
    std::function<void()> onDisplaySettingsChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _makeSwitchBox(bool column, QCheckBox** hex, QCheckBox** sprm, QCheckBox** gprm);
    void _tilePanes();
    void _tilePropertyPane();
    void _tileRegisterPane();
    void _rearrangeRegisters();
    void _syncCheckBoxes();

    int _edge = kMaxXEdge;
    int _contentSize = kMinimumVerticalWidth;
    QSplitter* _splitView = nullptr;
    QWidget* _propertyBox = nullptr;
    QWidget* _registerBox = nullptr;
    QLabel* _propertyTableLabel = nullptr;
    QLabel* _registerTableLabel = nullptr;
    Glaze::TableView* _propertyTable = nullptr;
    RegisterTableView* _registerTable = nullptr;
    QWidget* _verticalSwitchBox = nullptr;
    QWidget* _horizontalSwitchBox = nullptr;
    QWidget* _currentSwitchBox = nullptr;
    QCheckBox* _hexCheckBoxVertical = nullptr;
    QCheckBox* _hexCheckBoxHorizontal = nullptr;
    QCheckBox* _sprmCheckBoxes[2] = {nullptr, nullptr};
    QCheckBox* _gprmCheckBoxes[2] = {nullptr, nullptr};
    SimulatorPropertyTableModel _propertyModel;
    mutable SimulatorRegisterTableModel _registerModel;
    QAVRegisterArrayController _registerController;
    SimulatorRegisterRows _allRegisters;
};
