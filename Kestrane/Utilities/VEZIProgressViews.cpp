#include "Utilities/VEZIProgressViews.h"
#include "DataObjects/DVDMessage.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIInfoPaneUtilities.h"
#include "VEZIProjectDocument.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kLabelDelayMs = 100;

QString assetBin(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("AssetBin"));
}

} // namespace

double discCapacityBytes(uint32_t mediaCode)
{
    static constexpr double kCapacity[] = {1.46e9, 2.66e9, 2.6e9, 3.95e9, 4.7e9, 8.54e9, 4.5e9, 9e9, 1.5e10, 3e10};
    return mediaCode < std::size(kCapacity) ? kCapacity[mediaCode] : 0.0;
}

// ---- ProgressIndicatorCell ----

ProgressIndicatorCell::ProgressIndicatorCell(const QString& title) : m_CellTitle(title)
{
    resetProgressbar();
}

ProgressIndicatorCell::ProgressIndicatorCell(const ProgressIndicatorCell& other)
    : m_CellTitle(other.m_CellTitle)
    , m_CellObject(other.m_CellObject)
    , m_min(other.m_min)
    , m_max(other.m_max)
    , m_value(other.m_value)
    , m_enabled(other.m_enabled)
    , m_state(other.m_state)
{
    if (other.m_ProgressBar) {
        resetProgressbar();
        m_ProgressBar->setGeometry(other.m_ProgressBar->geometry());
        setDoubleValue(m_value);
    }
}

ProgressIndicatorCell::~ProgressIndicatorCell()
{
    _removeProgressBar();
}

void ProgressIndicatorCell::resetProgressbar()
{
    _removeProgressBar();
    m_ProgressBar = new QProgressBar;
    m_ProgressBar->setTextVisible(false);
    m_ProgressBar->setGeometry(0, 0, 100, 100);
    m_ProgressBar->setRange(0, 1000);
    m_ProgressBar->setValue(0);
}

void ProgressIndicatorCell::_removeProgressBar()
{
    if (QProgressBar* bar = m_ProgressBar.data()) {
        m_ProgressBar.clear();
        bar->hide();
        bar->setParent(nullptr);
        delete bar;
    }
}

void ProgressIndicatorCell::setProgressBarControlView(QWidget* view)
{
    if (!view) {
        _removeProgressBar();
        return;
    }
    if (m_ProgressBar && m_ProgressBar->parentWidget() != view)
        m_ProgressBar->setParent(view);
}

void ProgressIndicatorCell::setMinValue(double v)
{
    m_min = v;
    setDoubleValue(m_value);
}

double ProgressIndicatorCell::minValue() const
{
    return m_min;
}

void ProgressIndicatorCell::setMaxValue(double v)
{
    m_max = v;
    setDoubleValue(m_value);
}

double ProgressIndicatorCell::maxValue() const
{
    return m_max;
}

void ProgressIndicatorCell::setDoubleValue(double v)
{
    m_value = v;
    if (m_ProgressBar) {
        const double span = m_max - m_min;
        const double f = span > 0 ? std::clamp((v - m_min) / span, 0.0, 1.0) : 0.0;
        m_ProgressBar->setValue(int(f * 1000 + 0.5));
    }
}

QString ProgressIndicatorCell::stringValue() const
{
    if (m_value == m_max)
        return QString("");
    return QString::number(m_value);
}

void ProgressIndicatorCell::setObjectValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return;
    if (value.typeId() == QMetaType::QImage) {
        m_image = value.value<QImage>();
        return;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (ok)
        setDoubleValue(v);
}

bool ProgressIndicatorCell::showsProgressForm(DVDAsset& asset, int encodingMode, bool backEncodingAllowed,
                                              std::optional<double>* encodingPercent)
{
    const bool mustEncode = asset.ofTypeThatMustBeEncoded();
    const bool ready = asset.isReadyForUse();
    if (!asset.isValid() || !asset.isAcceptableDVDAssetError() || !(!mustEncode || ready || asset.getAssetIsEncoded()))
        return false;
    if (encodingMode != VEZIUserPreferences::kEncodeInTheBackground || !backEncodingAllowed)
        return !mustEncode && asset.ofTypeThatMustBeParsed() && !ready;
    if (!mustEncode)
        return !ready;
    const uint32_t percent = asset.getPercentEncoded();
    if (asset.getAssetIsEncoded() || percent > 99)
        return false;
    if (encodingPercent)
        *encodingPercent = double(percent);
    return true;
}

void ProgressIndicatorCell::drawInteriorWithFrame(QPainter& painter, const QRect& frame, QWidget* view,
                                                  VEZIProject& project)
{
    auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(m_CellObject));
    std::optional<double> percent;
    bool progressForm = false;
    if (asset) {
        auto* movie = dynamic_cast<DVDVimoVideoAsset*>(asset);
        progressForm = showsProgressForm(*asset, VEZIUserPreferences().getEncodingMode(),
                                         movie ? movie->backEncodingAllowed() : true, &percent);
    }
    if (progressForm) {
        if (!m_ProgressBar)
            resetProgressbar();
        setDoubleValue(percent ? *percent : m_value);
        painter.save();
        QFont font = painter.font();
        font.setPointSizeF(std::max(1.0, font.pointSizeF() - 1)); // the list font
        painter.setFont(font);
        const int titleWidth = painter.fontMetrics().horizontalAdvance(m_CellTitle);
        painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter, m_CellTitle);
        painter.restore();
        const QRect bar(frame.x() + titleWidth, frame.y(), std::max(0, frame.width() - titleWidth),
                        std::max(0, frame.height() - 2));
        setProgressBarControlView(view);
        m_ProgressBar->setGeometry(bar);
        m_ProgressBar->show();
        return;
    }
    setProgressBarControlView(nullptr);
    if (!m_image.isNull()) {
        const QSize size = m_image.size().scaled(frame.size(), Qt::KeepAspectRatio);
        const QRect target(QPoint(frame.x() + (frame.width() - size.width()) / 2,
                                  frame.y() + (frame.height() - size.height()) / 2), size);
        painter.drawImage(target, m_image);
    }
}

// ---- ProgressTableColumn ----

ProgressTableColumn::ProgressTableColumn(const QString& identifier) : m_identifier(identifier) {}

ProgressTableColumn::~ProgressTableColumn()
{
    if (m_Project)
        MethodsFromInterfaceLayer(*m_Project)
            .removeDVDClassObserver(m_observers, eMESSAGE_CHILD_DELETED, eDVDAssetFolder_CLASSID);
}

ProgressIndicatorCell* ProgressTableColumn::dataCellForObject(VEZIProject& project, DVDOID oid)
{
    MethodsFromInterfaceLayer ui(project);
    auto* asset = dynamic_cast<DVDAsset*>(ui.getDataObject(oid));
    if (!asset || !(asset->ofTypeThatMustBeEncoded() || asset->ofTypeThatMustBeParsed())) {
        m_unkept = std::make_shared<ProgressIndicatorCell>();
        m_unkept->setCellObject(asset ? oid : 0);
        return m_unkept.get();
    }
    if (!m_Project) {
        m_Project = &project;
        ui.addDVDClassObserver(
            m_observers,
            [this](const Platform::Notification& note) {
                if (DVDMessageHelper::countValuesInNotification(note) >= 2 &&
                    DVDMessageHelper::getValueType(1, note) == eDATATYPE_UINT64)
                    _removeProgressCellRec(DVDOID(DVDMessageHelper::getUInt64Value(1, note)));
            },
            eMESSAGE_CHILD_DELETED, eDVDAssetFolder_CLASSID);
    }
    const bool mustEncode = asset->ofTypeThatMustBeEncoded();
    std::shared_ptr<ProgressIndicatorCell> cell = m_ObjectMap.value(oid);
    if (cell && mustEncode && VEZIUserPreferences().encodesWhenBuilt()) {
        _removeProgressCellRec(oid);
        cell.reset();
    }
    if (!asset->isValid()) {
        if (!cell) {
            m_unkept = std::make_shared<ProgressIndicatorCell>();
            m_unkept->setCellObject(oid);
            cell = m_unkept;
        }
        cell->setEnabled(true);
        return cell.get();
    }
    if (!cell) {
        cell = std::make_shared<ProgressIndicatorCell>(assetBin(mustEncode ? QStringLiteral("E:") : QStringLiteral("P:")));
        cell->setCellObject(oid);
        cell->setState(mustEncode ? 0 : 1);
        cell->setEnabled(false);
        if (mustEncode ? asset->getAssetIsEncoded() : asset->isReadyForUse())
            cell->setDoubleValue(cell->maxValue());
        m_ObjectMap.insert(oid, cell);
    }
    if (!cell->getProgressbar() && mustEncode)
        cell->resetProgressbar();
    return cell.get();
}

ProgressIndicatorCell* ProgressTableColumn::dataCellForRow(VEZIProject& project, int row)
{
    if (row == -1)
        return &m_dataCell;
    return dataCellForObject(project, m_itemAtRow ? m_itemAtRow(row) : 0);
}

void ProgressTableColumn::_removeProgressCellRec(DVDOID oid)
{
    if (!isValidOID(oid))
        return;
    if (m_Project) {
        MethodsFromInterfaceLayer ui(*m_Project);
        if (ui.getClassID(oid) == eDVDAssetFolder_CLASSID) {
            for (uint32_t i = 0; i < ui.getNumChildren(oid); ++i)
                _removeProgressCellRec(ui.getNthChildID(oid, i));
            return;
        }
    }
    if (std::shared_ptr<ProgressIndicatorCell> cell = m_ObjectMap.take(oid))
        cell->setProgressBarControlView(nullptr);
}

// ---- MeterView ----

MeterView::MeterView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(minSize());
}

void MeterView::setDoubleValue(double v)
{
    _value = v;
    update();
}

double MeterView::fillWidth(double width) const
{
    if (std::abs(_maxValue - _minValue) <= 0 || _maxValue == 0)
        return 0;
    const double inner = std::max(0.0, width - 4);
    return std::clamp(inner * _value / _maxValue, 0.0, inner);
}

void MeterView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(palette().color(QPalette::Base));
    p.drawRect(frame);
    const double fill = fillWidth(width());
    if (fill > 0)
        p.fillRect(QRectF(2, 1, fill, height() - 2), palette().color(QPalette::Highlight));
}

// ---- DiscMeterToolbarItemView ----

DiscMeterToolbarItemView::DiscMeterToolbarItemView(QWidget* parent)
    : QWidget(parent), _meterView(new MeterView(this)), m_labelField(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    layout->addWidget(_meterView);
    m_labelField->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_labelField);
    setMinimumSize(MeterView::minSize());
}

DiscMeterToolbarItemView::~DiscMeterToolbarItemView()
{
    stopObserving();
}

void DiscMeterToolbarItemView::stopObserving()
{
    m_observers.clear();
}

void DiscMeterToolbarItemView::setDocument(VEZIProjectDocument* document)
{
    if (document == _document)
        return;
    stopObserving();
    _document = document;
    _setMeterValues();
    if (_document && _document->project()) {
        DVDDiskInterface disc(*_document->project());
        disc.addDVDObserver(
            m_observers, [this](const Platform::Notification&) { _discChanged(); }, eMESSAGE_PROPERTY_CHANGED,
            disc.getDiskID());
    }
    _expensivelyUpdateLabel();
}

void DiscMeterToolbarItemView::setToolbar(QToolBar* toolbar, const QString& itemIdentifier)
{
    _toolbar = toolbar;
    _itemIdentifier = itemIdentifier;
    scheduleLabelUpdate();
}

void DiscMeterToolbarItemView::setShowsUsed(bool used)
{
    _isShowingUsed = used;
    _expensivelyUpdateLabel();
}

double DiscMeterToolbarItemView::_discCapacityBytes() const
{
    if (!_document || !_document->project())
        return 0;
    return discCapacityBytes(DVDDiskInterface(*_document->project()).getDiskMedia());
}

double DiscMeterToolbarItemView::_discUsedBytes() const
{
    if (!_document || !_document->project())
        return 0;
    DVDDiskInterface disc(*_document->project());
    return double(disc.getPropertySize(disc.getDiskID()));
}

void DiscMeterToolbarItemView::_setMeterValues()
{
    _meterView->setMinValue(0);
    _meterView->setMaxValue(_discCapacityBytes());
    _meterView->setDoubleValue(_discUsedBytes());
}

void DiscMeterToolbarItemView::_discChanged()
{
    _setMeterValues();
    scheduleLabelUpdate();
}

void DiscMeterToolbarItemView::scheduleLabelUpdate()
{
    // A burst of changes costs one update.
    if (m_labelScheduled)
        return;
    m_labelScheduled = true;
    QTimer::singleShot(kLabelDelayMs, this, [this] {
        m_labelScheduled = false;
        _expensivelyUpdateLabel();
    });
}

void DiscMeterToolbarItemView::_expensivelyUpdateLabel()
{
    const double max = _meterView->maxValue();
    if (max == 0) {
        m_label = QStringLiteral("?");
    } else {
        const double used = _meterView->doubleValue();
        const double shown = _isShowingUsed ? used : std::max(0.0, max - used);
        m_label = VEZIInspectorUtilities::formatSize(uint64_t(shown));
    }
    m_labelField->setText(m_label);
    setToolTip(m_label);
    if (_toolbar) {
        for (QAction* action : _toolbar->actions())
            if (action->objectName() == _itemIdentifier)
                action->setText(m_label);
        _toolbar->update();
    }
}
