#include "SimulatorModule/SimulatorInfoDrawer.h"

#include "NorvSupport/NorvInterface/NorvModule.h"
#include "Runtime/Bundle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <functional>

namespace {

QString infoDrawerText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("Simulator"));
}

// A pane of the drawer: lays its label, table and switch box out whenever its size changes.
class InfoDrawerPaneBox : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> tile;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (tile)
            tile();
    }
};

QVariantMap infoDrawerTableGeometry(const QTableView* table)
{
    QVariantList widths;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        widths << table->columnWidth(column);
    return {{QStringLiteral("columnWidths"), widths}};
}

void infoDrawerApplyTableGeometry(QTableView* table, const QVariant& geometry)
{
    const QVariantList widths = geometry.toMap().value(QStringLiteral("columnWidths")).toList();
    for (int column = 0; column < widths.size() && column < table->model()->columnCount(); ++column)
        if (const int width = widths[column].toInt(); width > 0)
            table->setColumnWidth(column, width);
}

} // namespace

// ---- Property table ----

void SimulatorPropertyTableModel::setRows(const QList<QPair<QString, QString>>& rows)
{
    beginResetModel();
    _rows = rows;
    endResetModel();
}

QVariant SimulatorPropertyTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const auto& row = _rows[index.row()];
    return index.column() == 0 ? row.first : row.second;
}

QVariant SimulatorPropertyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? infoDrawerText("InfoDrawerNameColumn") : infoDrawerText("InfoDrawerValueColumn");
}

// ---- Register table ----

SimulatorRegisterTableModel::~SimulatorRegisterTableModel()
{
    _detach();
}

void SimulatorRegisterTableModel::_detach()
{
    for (qsizetype i = 0; i < _rows.size() && i < _tokens.size(); ++i)
        _rows[i]->removeObserver(_tokens[i]);
    _tokens.clear();
}

void SimulatorRegisterTableModel::setRows(const SimulatorRegisterRows& rows)
{
    beginResetModel();
    _detach();
    _rows = rows;
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        const SimulatorRegisterCell* cell = _rows[i].get();
        _tokens << _rows[i]->addObserver([this, cell](const SimulatorRegisterCell&, const QString& key, bool prior) {
            if (prior)
                return;
            for (qsizetype r = 0; r < _rows.size(); ++r) {
                if (_rows[r].get() != cell)
                    continue;
                const int column = key == QLatin1String("displayName") ? 0 : 1;
                emit dataChanged(index(int(r), column), index(int(r), column));
            }
        });
    }
    endResetModel();
}

void SimulatorRegisterTableModel::valuesChanged()
{
    if (!_rows.isEmpty())
        emit dataChanged(index(0, 1), index(int(_rows.size()) - 1, 1));
}

QVariant SimulatorRegisterTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const SimulatorRegisterCell& row = *_rows[index.row()];
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) {
        if (index.column() == 0)
            return row.displayName();
        return _formatter.stringForObjectValue(QVariant(uint32_t(row.value())));
    }
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool SimulatorRegisterTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= _rows.size())
        return false;
    const QString text = value.toString().trimmed();
    if (index.column() == 0) {
        // A general register's cell is renamed in the project; system registers keep their names.
        SimulatorRegisterCell& row = *_rows[index.row()];
        if (!row.canRename() || text.isEmpty() || text == row.displayName())
            return false;
        row.setDisplayName(text);
        emit dataChanged(index, index);
        return true;
    }
    if (index.column() != 1)
        return false;
    if (!_formatter.isPartialStringValid(text))
        return false;
    QVariant number;
    _formatter.getObjectValue(&number, text);
    _rows[index.row()]->setValue(number.toUInt());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags SimulatorRegisterTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && (index.column() == 1 || (index.column() == 0 && index.row() < _rows.size() &&
                                                    _rows[index.row()]->canRename())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant SimulatorRegisterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? infoDrawerText("InfoDrawerRegisterColumn") : infoDrawerText("InfoDrawerValueColumn");
}

RegisterTableView::RegisterTableView(QWidget* parent) : Glaze::TableView(parent)
{
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

void RegisterTableView::setWillResizeColumn(std::function<int(int proposed)> delegate)
{
    _willResizeColumn = std::move(delegate);
    horizontalHeader()->setStretchLastSection(!_willResizeColumn);
    _fitColumns();
}

void RegisterTableView::resizeEvent(QResizeEvent* event)
{
    Glaze::TableView::resizeEvent(event);
    _fitColumns();
}

void RegisterTableView::_fitColumns()
{
    const QAbstractItemModel* data = model();
    if (!_willResizeColumn || !data || data->columnCount() == 0)
        return;
    const int column = _willResizeColumn(data->columnCount() - 1);
    if (column < 0 || column >= data->columnCount())
        return;
    // The chosen column fills what the others leave of the visible width; they keep theirs.
    int others = 0;
    for (int c = 0; c < data->columnCount(); ++c)
        if (c != column)
            others += columnWidth(c);
    setColumnWidth(column, std::max(horizontalHeader()->minimumSectionSize(), viewport()->width() - others));
}

// ---- Drawer ----

SimulatorDrawer::SimulatorDrawer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("infoDrawer"));
    setAutoFillBackground(true);
    _splitView = new QSplitter(Qt::Vertical, this);
    _splitView->setObjectName(QStringLiteral("infoSplitView"));
    _splitView->setChildrenCollapsible(true);

    auto* propertyBox = new InfoDrawerPaneBox(_splitView);
    propertyBox->setObjectName(QStringLiteral("propertyBox"));
    _propertyTableLabel = new QLabel(infoDrawerText("InfoDrawerPropertiesLabel"), propertyBox);
    _propertyTable = new Glaze::TableView(propertyBox);
    _propertyTable->setObjectName(QStringLiteral("propertyTable"));
    _propertyTable->setModel(&_propertyModel);
    _propertyTable->setTextElideMode(Qt::ElideRight);
    _propertyTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _propertyTable->verticalHeader()->hide();
    _propertyTable->horizontalHeader()->setStretchLastSection(true);
    propertyBox->tile = [this] { _tilePropertyPane(); };
    _propertyBox = propertyBox;

    auto* registerBox = new InfoDrawerPaneBox(_splitView);
    registerBox->setObjectName(QStringLiteral("registerBox"));
    _registerTableLabel = new QLabel(infoDrawerText("InfoDrawerRegistersLabel"), registerBox);
    _registerTable = new RegisterTableView(registerBox);
    _registerTable->setObjectName(QStringLiteral("registerTable"));
    _registerTable->setModel(&_registerModel);
    _verticalSwitchBox = _makeSwitchBox(false, &_hexCheckBoxVertical, &_sprmCheckBoxes[0], &_gprmCheckBoxes[0]);
    _horizontalSwitchBox = _makeSwitchBox(true, &_hexCheckBoxHorizontal, &_sprmCheckBoxes[1], &_gprmCheckBoxes[1]);
    _verticalSwitchBox->setParent(registerBox);
    _horizontalSwitchBox->setParent(registerBox);
    _horizontalSwitchBox->hide();
    _currentSwitchBox = _verticalSwitchBox;
    registerBox->tile = [this] { _tileRegisterPane(); };
    _registerBox = registerBox;

    _splitView->addWidget(_propertyBox);
    _splitView->addWidget(_registerBox);
    QObject::connect(_splitView, &QSplitter::splitterMoved, this, [this](int position, int) {
        const bool sideBySide = isSideBySide();
        const int extent = sideBySide ? _splitView->width() : _splitView->height();
        const int snapped = snappedSplitPosition(sideBySide, extent, _splitView->handleWidth(), position);
        if (snapped != position)
            _splitView->setSizes({snapped, std::max(0, extent - snapped - _splitView->handleWidth())});
    });
    _registerController.setSPRMDisplayEnabled(true);
    _registerController.setGPRMDisplayEnabled(true);
    _syncCheckBoxes();
    setEdge(kMaxXEdge);
}

QWidget* SimulatorDrawer::_makeSwitchBox(bool column, QCheckBox** hex, QCheckBox** sprm, QCheckBox** gprm)
{
    auto* box = new QWidget(this);
    box->setObjectName(column ? QStringLiteral("horizontalSwitchBox") : QStringLiteral("verticalSwitchBox"));
    QBoxLayout* layout = column ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    *sprm = new QCheckBox(infoDrawerText("InfoDrawerSystemRegisters"), box);
    *gprm = new QCheckBox(infoDrawerText("InfoDrawerGeneralRegisters"), box);
    *hex = new QCheckBox(infoDrawerText("InfoDrawerHexadecimal"), box);
    (*hex)->setObjectName(QStringLiteral("hexCheckBox"));
    for (QCheckBox* check : {*sprm, *gprm, *hex}) {
        check->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(check);
    }
    layout->addStretch(1);
    QObject::connect(*hex, &QCheckBox::clicked, this, [this](bool on) {
        setDisplayValuesInHex(on);
        if (onDisplaySettingsChanged)
            onDisplaySettingsChanged();
    });
    QObject::connect(*sprm, &QCheckBox::clicked, this, [this](bool on) {
        setSPRMDisplayEnabled(on);
        if (onDisplaySettingsChanged)
            onDisplaySettingsChanged();
    });
    QObject::connect(*gprm, &QCheckBox::clicked, this, [this](bool on) {
        setGPRMDisplayEnabled(on);
        if (onDisplaySettingsChanged)
            onDisplaySettingsChanged();
    });
    box->adjustSize();
    return box;
}

int SimulatorDrawer::edgeForOpening(Qt::KeyboardModifiers modifiers, int windowWidth, int screenVisibleWidth,
                                    int minimumWidth)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return kMinYEdge;
    return windowWidth + minimumWidth <= screenVisibleWidth ? kMaxXEdge : kMinYEdge;
}

QString SimulatorDrawer::edgeName(int edge)
{
    switch (edge) {
    case kMinXEdge:
        return QStringLiteral("NSMinXEdge");
    case kMinYEdge:
        return QStringLiteral("NSMinYEdge");
    case kMaxYEdge:
        return QStringLiteral("NSMaxYEdge");
    default:
        return QStringLiteral("NSMaxXEdge");
    }
}

int SimulatorDrawer::snappedSplitPosition(bool sideBySide, int extent, int dividerThickness, int proposed)
{
    const int farLimit = sideBySide ? 230 : 88;
    const int nearLimit = sideBySide ? 214 : 81;
    if (extent - proposed < farLimit)
        return extent - dividerThickness;
    if (proposed < nearLimit)
        return 0;
    return proposed;
}

bool SimulatorDrawer::isSideBySide() const
{
    return _edge == kMinYEdge || _edge == kMaxYEdge;
}

int SimulatorDrawer::minimumContentSize() const
{
    return isSideBySide() ? kMinimumHorizontalHeight : kMinimumVerticalWidth;
}

QSize SimulatorDrawer::minimumSizeHint() const
{
    const QSize base = isSideBySide() ? QSize(0, kMinimumHorizontalHeight) : QSize(kMinimumVerticalWidth, 0);
    return _minSizeDelegate ? _minSizeDelegate(base) : base;
}

void SimulatorDrawer::setContentSize(int size)
{
    _contentSize = std::max(size, minimumContentSize());
}

void SimulatorDrawer::setEdge(int edge, const QVariantMap& edgeDictionary)
{
    _edge = edge;
    const bool sideBySide = isSideBySide();
    // The panes stand side by side below the window and one above the other at its side; the
    // switch box of that layout goes into the register pane.
    _splitView->setOrientation(sideBySide ? Qt::Horizontal : Qt::Vertical);
    QWidget* wanted = sideBySide ? _horizontalSwitchBox : _verticalSwitchBox;
    if (_currentSwitchBox != wanted) {
        _currentSwitchBox->hide();
        _currentSwitchBox = wanted;
        _currentSwitchBox->show();
    }
    const Qt::Alignment labelAlignment = sideBySide ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignVCenter;
    _propertyTableLabel->setAlignment(labelAlignment);
    _registerTableLabel->setAlignment(labelAlignment);
    const QVariant size = edgeDictionary.value(QStringLiteral("contentSize"));
    _contentSize = size.isValid() ? std::max(int(size.toString().toFloat()), minimumContentSize())
                                  : (sideBySide ? kMinimumHorizontalHeight : kMinimumVerticalWidth);
    // Pane frames: the splitter takes their extents along its direction.
    const std::optional<QRect> propertyFrame =
        NorvRectFromString(edgeDictionary.value(QStringLiteral("propertyBoxFrame")).toString());
    const std::optional<QRect> registerFrame =
        NorvRectFromString(edgeDictionary.value(QStringLiteral("registerBoxFrame")).toString());
    if (propertyFrame && registerFrame) {
        _splitView->setSizes(sideBySide ? QList<int>{propertyFrame->width(), registerFrame->width()}
                                        : QList<int>{propertyFrame->height(), registerFrame->height()});
    }
    if (edgeDictionary.contains(QStringLiteral("propertyTable")))
        infoDrawerApplyTableGeometry(_propertyTable, edgeDictionary.value(QStringLiteral("propertyTable")));
    if (edgeDictionary.contains(QStringLiteral("registerTable")))
        infoDrawerApplyTableGeometry(_registerTable, edgeDictionary.value(QStringLiteral("registerTable")));
    _tilePanes();
}

QVariantMap SimulatorDrawer::edgeDictionary() const
{
    return {{QStringLiteral("contentSize"), QString::number(double(_contentSize))},
            {QStringLiteral("propertyBoxFrame"), NorvStringFromRect(_propertyBox->geometry())},
            {QStringLiteral("registerBoxFrame"), NorvStringFromRect(_registerBox->geometry())},
            {QStringLiteral("propertyTable"), infoDrawerTableGeometry(_propertyTable)},
            {QStringLiteral("registerTable"), infoDrawerTableGeometry(_registerTable)}};
}

void SimulatorDrawer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _tilePanes();
}

void SimulatorDrawer::_tilePanes()
{
    // Side by side the drawer keeps 15 points at both ends, at the side only at its far end.
    const int leading = isSideBySide() ? 15 : 0;
    const int trailing = 15;
    if (isSideBySide())
        _splitView->setGeometry(leading, 0, std::max(0, width() - leading - trailing), height());
    else
        _splitView->setGeometry(4, 0, std::max(0, width() - 4 - trailing), height());
    _tilePropertyPane();
    _tileRegisterPane();
}

void SimulatorDrawer::_tilePropertyPane()
{
    const int w = _propertyBox->width(), h = _propertyBox->height();
    const int labelHeight = _propertyTableLabel->sizeHint().height();
    _propertyTableLabel->setGeometry(0, 0, w, labelHeight);
    _propertyTable->setGeometry(0, labelHeight + 2, w, std::max(0, h - labelHeight - 2));
}

void SimulatorDrawer::_tileRegisterPane()
{
    const int w = _registerBox->width(), h = _registerBox->height();
    const int labelHeight = _registerTableLabel->sizeHint().height();
    _registerTableLabel->setGeometry(0, 0, w, labelHeight);
    const int top = labelHeight + 2;
    const int tableHeight = std::max(0, h - top);
    // The switch box only where the pane has room for it.
    const bool sideBySide = isSideBySide();
    const bool shown = sideBySide ? w > 300 : h > 131;
    _currentSwitchBox->setVisible(shown);
    if (!shown) {
        _registerTable->setGeometry(0, top, w, tableHeight);
        return;
    }
    const QSize box = _currentSwitchBox->sizeHint();
    if (sideBySide) {
        _currentSwitchBox->setGeometry(w - box.width(), top, box.width(), tableHeight);
        _registerTable->setGeometry(0, top, w - box.width(), tableHeight);
    } else {
        _currentSwitchBox->setGeometry(0, h - box.height(), w, box.height());
        _registerTable->setGeometry(0, top, w, std::max(0, tableHeight - box.height()));
    }
}

void SimulatorDrawer::setRegisterRows(const SimulatorRegisterRows& rows)
{
    _allRegisters = rows;
    _rearrangeRegisters();
}

void SimulatorDrawer::_rearrangeRegisters()
{
    _registerModel.setRows(_registerController.arrangeObjects(_allRegisters));
}

void SimulatorDrawer::setSPRMDisplayEnabled(bool enabled)
{
    _registerController.setSPRMDisplayEnabled(enabled);
    _syncCheckBoxes();
    _rearrangeRegisters();
}

void SimulatorDrawer::setGPRMDisplayEnabled(bool enabled)
{
    _registerController.setGPRMDisplayEnabled(enabled);
    _syncCheckBoxes();
    _rearrangeRegisters();
}

void SimulatorDrawer::setDisplayValuesInHex(bool hex)
{
    _registerModel.formatter().setDisplaysHexadecimal(hex);
    _syncCheckBoxes();
    _registerModel.valuesChanged();
}

QCheckBox* SimulatorDrawer::hexCheckBox() const
{
    return _currentSwitchBox == _horizontalSwitchBox ? _hexCheckBoxHorizontal : _hexCheckBoxVertical;
}

void SimulatorDrawer::_syncCheckBoxes()
{
    for (QCheckBox* hex : {_hexCheckBoxVertical, _hexCheckBoxHorizontal})
        hex->setChecked(_registerModel.formatter().displaysHexadecimal());
    for (QCheckBox* sprm : _sprmCheckBoxes)
        sprm->setChecked(_registerController.isSPRMDisplayEnabled());
    for (QCheckBox* gprm : _gprmCheckBoxes)
        gprm->setChecked(_registerController.isGPRMDisplayEnabled());
}
