#include "VEZIProjectBinModule.h"
#include "Controls/ImageAndTextCell.h"
#include "DataObjects/DVDMessage.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/DVDVimoAudioAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDSubtitleAsset.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "DataObjects/DVDVimoHDVVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Dialogs/AssetsInUseDialog.h"
#include "Preferences/VEZIEncodingPrefsAsset.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "ErrorManagement/SkippedLines.h"
#include "DVDUtils/Subtitles/DVDSubTitleImporter.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "QAVDialogManager.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/QAVAdditionsAssets.h"
#include "Utilities/QAVAdditionsModel.h"
#include "Utilities/QAVAdditionsTarnelobject.h"
#include "Utilities/VEZIProgressViews.h"
#include "Utilities/VEZIProjectItem.h"
#include "Utilities/VEZIVideoAudioPair.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QFontMetricsF>
#include <cmath>
#include <QLocale>
#include <QStyle>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>

namespace {

constexpr int32_t kMsgChildChanged = 207;
constexpr int kBinReloadOrder = 10000;
constexpr int kProgressMenuTag = 8;
constexpr int kShownByDefault = 7;
const QString kAssetBinTable = QStringLiteral("AssetBin");

QString strings(const QString& table, const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, table);
}

QStringList& applicationDirectories()
{
    static QStringList directories;
    return directories;
}

bool isMovieFileAsset(const Tarnelobject* object)
{
    return dynamic_cast<const DVDVimoVideoAsset*>(object) || dynamic_cast<const DVDVimoAudioAsset*>(object);
}

int compareValues(const QVariant& a, const QVariant& b, bool numeric)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid() ? 0 : (a.isValid() ? 1 : -1);
    if (numeric || a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        if (!numeric)
            return QString::compare(a.toString(), b.toString());
        QCollator collator;
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator.compare(a.toString(), b.toString());
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

// ---- Columns ----

const QList<VEZIBinColumn>& VEZIBinColumnTable()
{
    using A = Qt::Alignment;
    static const QList<VEZIBinColumn> table{
        {QAVNameColumnIdentifier, "NameColumn", "getName", true, true, 60, 180, 1000, A(Qt::AlignLeft), Qt::ElideRight},
        {QAVStatusImageColumnIdentifier, "StatusColumn", "statusSortValue", false, true, 15, 40, 40, A(Qt::AlignLeft),
         Qt::ElideNone, true},
        {QAVAssetIsUsedIdentifier, "InUseColumn", "assetIsUsedValue", false, true, 15, 40, 40, A(Qt::AlignLeft),
         Qt::ElideNone, true},
        {QAVTypeColumnIdentifier, "TypeColumn", "typeString", true, true, 45, 115, 150, A(Qt::AlignLeft), Qt::ElideRight},
        {QAVDurationColumnIdentifier, "DurationColumn", "durationDVDTimecode", false, false, 65, 65, 65,
         A(Qt::AlignCenter)},
        {QAVFileSizeColumnIdentifier, "SizeColumn", "fileSizeValue", false, true, 60, 65, 70, A(Qt::AlignRight)},
        {QAVFrameRateColumnIdentifier, "FrameRateColumn", "frameRateValue", false, true, 50, 50, 65, A(Qt::AlignRight)},
        {QAVTimestampColumnIdentifier, "TimestampColumn", "startDVDTimecode", false, false, 65, 65, 65,
         A(Qt::AlignCenter)},
        {QAVProgressColumnIdentifier, "ProgressColumn", "statusSortValue", false, true, 15, 40, 200, A(Qt::AlignLeft)},
        {QAVAspectRatioColumnIdentifier, "AspectColumn", "aspectString", false, true, 35, 45, 60, A(Qt::AlignCenter)},
        {QAVChannelsColumnIdentifier, "ChannelsColumn", "numberChannelsString", false, true, 15, 50, 50,
         A(Qt::AlignRight)},
        {QAVMarkersColumnIdentifier, "MarkersColumn", "numberChaptersString", false, true, 15, 50, 50,
         A(Qt::AlignRight)},
        {QAVLayersColumnIdentifier, "LayersColumn", "numberLayersValue", false, true, 22, 50, 50, A(Qt::AlignRight)},
        {QAVDimensionsColumnIdentifier, "DimensionsColumn", "frameSizeString", true, true, 60, 75, 75,
         A(Qt::AlignCenter)},
        {QAVBitDepthColumnIdentifier, "BitDepthColumn", "bitDepthString", false, true, 15, 57, 75, A(Qt::AlignRight)},
        {QAVLocationColumnIdentifier, "LocationColumn", "displayPathString", true, true, 60, 200, 2000,
         A(Qt::AlignLeft), Qt::ElideLeft},
    };
    return table;
}

const VEZIBinColumn* VEZIBinColumnWithIdentifier(const QString& identifier)
{
    for (const VEZIBinColumn& c : VEZIBinColumnTable())
        if (c.identifier == identifier)
            return &c;
    return nullptr;
}

QStringList VEZIBinColumnSamples(const QString& identifier)
{
    if (identifier == QAVDurationColumnIdentifier || identifier == QAVTimestampColumnIdentifier)
        return {QStringLiteral("00:00:00:00"), QStringLiteral("00:00:00;00")};
    if (identifier == QAVFileSizeColumnIdentifier)
        return {QAVAdditions::sizeValue((uint64_t(1) << 30) - 1), QAVAdditions::sizeValue(uint64_t(1023) << 30)};
    if (identifier == QAVFrameRateColumnIdentifier)
        return {QLocale().toString(96000), QLocale().toString(59.94, 'f', 2)};
    if (identifier == QAVTypeColumnIdentifier) {
        QStringList names;
        for (int32_t format = DVDAsset::eASSETFORMAT_VIDEO_MPEG1; format <= DVDAsset::eASSETFORMAT_PATCHFILE; ++format)
            names << DVDVideoAsset::formatStringForAssetType(format) << DVDVimoH264VideoAsset::formatStringForAssetType(format)
                  << DVDVimoHDVVideoAsset::formatStringForAssetType(format) << DVDAudioAsset::formatStringForAssetType(format)
                  << DVDPictureAsset::formatStringForAssetType(format)
                  << DVDSubtitleAsset::formatStringForAssetType(format) << DVDPatchAsset::formatStringForAssetType(format);
        names.removeAll(QString());
        names.removeDuplicates();
        return names;
    }
    return {};
}

QStringList VEZIBinDefaultColumnOrder()
{
    return {QAVNameColumnIdentifier,     QAVStatusImageColumnIdentifier, QAVAssetIsUsedIdentifier,
            QAVTypeColumnIdentifier,     QAVDurationColumnIdentifier,    QAVFileSizeColumnIdentifier,
            QAVFrameRateColumnIdentifier};
}

QList<DVDOID> VEZIBinSortItems(const QList<DVDOID>& items, const QString& key, bool ascending, bool numeric,
                               const std::function<QVariant(DVDOID)>& value,
                               const std::function<bool(DVDOID)>& isFolder)
{
    if (key.isEmpty())
        return items;
    struct Entry {
        DVDOID oid;
        QVariant value;
        bool folder;
    };
    std::vector<Entry> entries;
    for (DVDOID oid : items)
        entries.push_back({oid, value(oid), isFolder(oid)});
    const bool keepFoldersTogether = key != QStringLiteral("getName");
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (keepFoldersTogether && a.folder != b.folder)
            return ascending ? a.folder : b.folder;
        const int c = compareValues(a.value, b.value, numeric);
        return ascending ? c < 0 : c > 0;
    });
    QList<DVDOID> sorted;
    for (const Entry& e : entries)
        sorted << e.oid;
    return sorted;
}

// ---- Outline view ----

void VEZIBinOutlineView::mousePressEvent(QMouseEvent* event)
{
    m_buttonDown = event->button() == Qt::LeftButton;
    m_pressClock.start();
    m_pendingEdit = QPersistentModelIndex();
    NorvExtendedOutlineView::mousePressEvent(event);
}

void VEZIBinOutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasDown = m_buttonDown;
    m_buttonDown = false;
    NorvExtendedOutlineView::mouseReleaseEvent(event);
    // A rename asked for while the button was down starts now, when the click was short.
    if (wasDown && m_pendingEdit.isValid() && m_pressClock.elapsed() <= kEditHoldLimitMilliseconds) {
        const QModelIndex index = m_pendingEdit;
        m_pendingEdit = QPersistentModelIndex();
        NorvExtendedOutlineView::edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    }
    m_pendingEdit = QPersistentModelIndex();
}

void VEZIBinOutlineView::startDrag(Qt::DropActions supportedActions)
{
    NorvExtendedOutlineView::startDrag(supportedActions);
    // The drag took the release: the button is up, and a rename asked for now (Return, the menu's
    // Rename) starts at once.
    m_buttonDown = false;
    m_pendingEdit = QPersistentModelIndex();
}

bool VEZIBinOutlineView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Renaming by a click waits for the button to come up; holding it longer than the limit (or
    // holding it still) starts nothing. Only a rename asked for waits: the press that makes another
    // row the current one (CurrentChanged) asks for none, and a click on a row that is not selected
    // only selects it.
    const bool asked = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
    if (asked && m_buttonDown && index.isValid() && (index.flags() & Qt::ItemIsEditable)) {
        if (m_pressClock.elapsed() <= kEditHoldLimitMilliseconds)
            m_pendingEdit = index;
        return false;
    }
    return NorvExtendedOutlineView::edit(index, trigger, event);
}

// ---- Model ----

class VEZIBinModel : public QAbstractItemModel {
public:
    explicit VEZIBinModel(VEZIProjectBinModule& bin) : m_bin(bin) {}

    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    DVDOID oidForIndex(const QModelIndex& index) const { return index.isValid() ? DVDOID(index.internalId()) : 0; }
    QModelIndex indexForOID(DVDOID oid, int column = 0) const
    {
        if (!isValidOID(oid) || !m_bin.m_Project || oid == m_bin._rootAssetOID)
            return {};
        const DVDOID parent = MethodsFromInterfaceLayer(*m_bin.m_Project).getParentID(oid);
        const int row = int(m_bin.childrenOfFolder(parent == m_bin._rootAssetOID ? 0 : parent).indexOf(oid));
        if (row < 0)
            return {};
        return createIndex(row, column, quintptr(oid));
    }
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        const QList<DVDOID> children = m_bin.childrenOfFolder(oidForIndex(parent));
        if (row < 0 || row >= children.size() || column < 0 || column >= columnCount())
            return {};
        return createIndex(row, column, quintptr(children[row]));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid() || !m_bin.m_Project)
            return {};
        const DVDOID parent = MethodsFromInterfaceLayer(*m_bin.m_Project).getParentID(oidForIndex(child));
        return parent == m_bin._rootAssetOID ? QModelIndex() : indexForOID(parent);
    }
    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.isValid() && parent.column() != 0)
            return 0;
        return int(m_bin.childrenOfFolder(oidForIndex(parent)).size());
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return int(m_bin.m_shownColumns.size()); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        const VEZIBinColumn* c = VEZIBinColumnWithIdentifier(m_bin.m_shownColumns[section]);
        if (!c)
            return {};
        if (role == Qt::DisplayRole)
            return strings(kAssetBinTable, c->titleKey);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(c->alignment | Qt::AlignVCenter);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const DVDOID oid = oidForIndex(index);
        if (!isValidOID(oid) || !m_bin.m_Project || index.column() >= columnCount())
            return {};
        const QString& identifier = m_bin.m_shownColumns[index.column()];
        const VEZIBinColumn* c = VEZIBinColumnWithIdentifier(identifier);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            // A background encode shows how far it has come where the asset's status is.
            if (identifier == QAVStatusImageColumnIdentifier && role == Qt::DisplayRole)
                if (const std::optional<uint32_t> percent = m_bin.backgroundEncodePercent(oid))
                    return QStringLiteral("%1%").arg(*percent);
            if (c && c->image)
                return {};
            const QVariant v = m_bin.valueForColumn(oid, identifier);
            return v.typeId() == QMetaType::QImage ? QVariant() : v;
        }
        case Qt::DecorationRole: {
            if (identifier == QAVNameColumnIdentifier)
                return m_bin.iconFor(oid);
            if (identifier == QAVStatusImageColumnIdentifier && m_bin.backgroundEncodePercent(oid))
                return {};
            if (c && c->image) {
                const QVariant v = m_bin.valueForColumn(oid, identifier);
                if (v.typeId() == QMetaType::QImage)
                    return QPixmap::fromImage(v.value<QImage>());
            }
            return {};
        }
        case Qt::TextAlignmentRole:
            return c ? QVariant::fromValue(c->alignment | Qt::AlignVCenter) : QVariant();
        case Qt::ForegroundRole: {
            DVDAsset* asset = m_bin.assetObject(oid);
            if (!asset)
                return {};
            const bool good = identifier == QAVNameColumnIdentifier ? asset->isValid() : asset->isReadyForUse();
            return good ? QVariant() : QVariant(QColor(Qt::red));
        }
        case Qt::ToolTipRole:
            if (identifier == QAVNameColumnIdentifier)
                return m_bin.valueForColumn(oid, QAVLocationColumnIdentifier);
            // A sound's rate and channels say what the disc gets, more than the narrow columns show.
            if (identifier == QAVFrameRateColumnIdentifier || identifier == QAVChannelsColumnIdentifier)
                return m_bin.valueForColumn(oid, identifier);
            return {};
        case NorvItemIdentityRole: return QVariant::fromValue<qulonglong>(oid);
        default: return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.column() != 0)
            return false;
        const bool done = m_bin.commitName(oidForIndex(index), value.toString());
        if (!done)
            emit dataChanged(index, index);
        return done;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        const DVDOID oid = oidForIndex(index);
        if (m_bin.isItemExpandable(oid))
            f |= Qt::ItemIsDropEnabled;
        if (index.column() == 0 && m_bin.m_Project && MethodsFromInterfaceLayer(*m_bin.m_Project).isValid(oid))
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool hasChildren(const QModelIndex& parent) const override
    {
        return !parent.isValid() || (parent.column() == 0 && m_bin.isItemExpandable(oidForIndex(parent)));
    }

    // Drags out of the bin carry project items; drops take the bin's own rows and files.
    QStringList mimeTypes() const override
    {
        return {VEZIDragDropProjectItemsPboardType, QStringLiteral("text/uri-list")};
    }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        // The rows travel in the order the bin shows them, however they were selected (a range
        // selection, the row pressed to start the drag): pictures dropped on a slideshow keep it.
        QModelIndexList rows;
        for (const QModelIndex& index : indexes)
            if (!rows.contains(index.siblingAtColumn(0)))
                rows << index.siblingAtColumn(0);
        if (const NorvExtendedOutlineView* view = m_bin.outlineView()) {
            const QModelIndexList shown = view->rowItems();
            std::stable_sort(rows.begin(), rows.end(), [&shown](const QModelIndex& a, const QModelIndex& b) {
                return uint64_t(shown.indexOf(a)) < uint64_t(shown.indexOf(b)); // rows not shown (-1) last
            });
        }
        QList<DVDOID> objects;
        for (const QModelIndex& index : rows)
            if (const DVDOID oid = oidForIndex(index); isValidOID(oid) && !objects.contains(oid))
                objects << oid;
        auto data = std::make_unique<QMimeData>();
        if (!m_bin.outlineViewWriteItems(objects, *data))
            return nullptr;
        m_bin.m_ownDrag = data.get();
        return data.release();
    }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const override
    {
        return data && m_bin.outlineViewValidateDrop(*data, m_bin.isOwnDrag(data), oidForIndex(parent), row) !=
                           Qt::IgnoreAction;
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override
    {
        if (!canDropMimeData(data, action, row, column, parent))
            return false;
        return m_bin.outlineViewAcceptDrop(*data, m_bin.isOwnDrag(data), oidForIndex(parent), row,
                                           QGuiApplication::keyboardModifiers());
    }

private:
    VEZIProjectBinModule& m_bin;
};

namespace {

// Draws the progress column: a bar while the asset is parsed or encoded, else its status image.
class ProgressDelegate : public QStyledItemDelegate {
public:
    ProgressDelegate(VEZIProjectBinModule& bin, QObject* parent) : QStyledItemDelegate(parent), m_bin(bin) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, QModelIndex());
        VEZIProject* project = m_bin.project();
        const DVDOID oid = DVDOID(index.internalId());
        ProgressTableColumn* column = m_bin.progressColumn();
        if (!project || !column || m_bin.isItemExpandable(oid))
            return;
        auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(oid));
        if (!asset)
            return;
        if (ProgressIndicatorCell* cell = column->dataCellForObject(*project, oid)) {
            cell->setImage(QAVAdditions::progressStatusObject(*asset).value<QImage>());
            cell->drawInteriorWithFrame(*painter, option.rect, const_cast<QWidget*>(option.widget), *project);
        }
    }

private:
    VEZIProjectBinModule& m_bin;
};

} // namespace

// ---- Module ----

VEZIProjectBinModule::VEZIProjectBinModule() : QAVProjectEditorModule(QStringLiteral("VEZIProjectBinModule"))
{
    m_model = std::make_unique<VEZIBinModel>(*this);
    m_progressColumn = std::make_unique<ProgressTableColumn>(QAVProgressColumnIdentifier);
    setLabel(strings(QStringLiteral("AppGeneral"), QStringLiteral("Asset Module Label")));
    TSSetLogDetailLevelForAspect(QStringLiteral("Assets"), 1);
    m_shownColumns = VEZIBinDefaultColumnOrder();
    for (const VEZIBinColumn& c : VEZIBinColumnTable()) {
        m_columnWidths.insert(c.identifier, c.width);
        if (!m_shownColumns.contains(c.identifier))
            m_HiddenColumns << c.identifier;
    }
    const std::pair<const char*, void (VEZIProjectBinModule::*)()> actions[] = {
        {"importAsset:", &VEZIProjectBinModule::importAsset},
        {"newFolder:", &VEZIProjectBinModule::newFolder},
        {"rename:", &VEZIProjectBinModule::rename},
        {"removeAsset:", &VEZIProjectBinModule::removeAsset},
        {"relinkAsset:", &VEZIProjectBinModule::relinkAsset},
        {"refreshAsset:", &VEZIProjectBinModule::refreshAsset},
        {"openAssetWithFinder:", &VEZIProjectBinModule::openAssetWithFinder},
        {"openAssetCustomWithFinder:", &VEZIProjectBinModule::openAssetCustomWithFinder},
        {"showAssetInFinder:", &VEZIProjectBinModule::showAssetInFinder},
        {"showEncoderSettings:", &VEZIProjectBinModule::showEncoderSettings},
    };
    for (const auto& [name, method] : actions)
        registerAction(QString::fromLatin1(name), [this, m = method](QObject*) { (this->*m)(); });
    registerAction(QStringLiteral("hideShowColumn:"),
                   [this](QObject* sender) { hideShowColumn(qobject_cast<QAction*>(sender)); });
    m_observers.add(QStringLiteral("EncodingModeChangedNotification"), nullptr,
                    [this](const Platform::Notification&) { reloadAll(); });
}

VEZIProjectBinModule::~VEZIProjectBinModule()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    observeProject(nullptr, false);
    m_observers.clear();
    if (m_StatusTimer)
        m_StatusTimer->stop();
    delete m_StatusTimer;
    if (m_assetBinOutlineView) {
        m_assetBinOutlineView->setOutlineDelegate(nullptr);
        m_assetBinOutlineView->setDataSource(nullptr);
        m_assetBinOutlineView->setModel(nullptr);
    }
    delete m_HeaderCellMenu;
    delete m_MyTabRodView; // the tab's accessory, unless a tab took it
}

QAbstractItemModel* VEZIProjectBinModule::model() const
{
    return m_model.get();
}

QString VEZIProjectBinModule::localized(const QString& table, const QString& key) const
{
    return strings(table, key);
}

void VEZIProjectBinModule::beep() const
{
    VEZIShellPanels::shared().beep();
}

bool VEZIProjectBinModule::loadView()
{
    auto* container = new QWidget;
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    m_assetBinOutlineView = new VEZIBinOutlineView(container);
    VEZIBinOutlineView* view = m_assetBinOutlineView;
    view->setObjectName(QStringLiteral("AssetBinOutlineView"));
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setOptionClickCausesEditing(true);
    // A value that arrives later (a parse's duration, a sound's rate) widens its column as well, once
    // a turn.
    QObject::connect(m_model.get(), &QAbstractItemModel::dataChanged, view, [this] {
        Platform::EndOfTurnQueue::instance().perform([this] { fitColumns(); }, kBinReloadOrder, this,
                                                     QStringLiteral("fitColumns"));
    });
    view->setEndAllEditingWhenCellEndsEditing(true);
    view->setAllowsItemDeletionByKeystroke(true);
    view->setAllowsEditCancellation(true);
    view->setIconSize(QSize(16, 16));
    // The name column draws its row's icon left of the editable name.
    m_nameCell = new ImageAndTextCell(view);
    m_nameCell->setImageForRow([](const QModelIndex& index) { return index.data(Qt::DecorationRole).value<QPixmap>(); });
    view->setAcceptDrops(true);
    view->setDragEnabled(true);
    view->setModel(m_model.get());
    view->setDataSource(this);
    view->setOutlineDelegate(this);
    layout->addWidget(view);
    m_progressColumn->setItemAtRow([this](int row) {
        return m_assetBinOutlineView ? DVDOID(m_assetBinOutlineView->itemAtRow(row).internalId()) : DVDOID(0);
    });

    QHeaderView* header = view->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QHeaderView::customContextMenuRequested, view, [this](const QPoint& at) {
        m_LastRightClickedColumn = m_assetBinOutlineView->header()->logicalIndexAt(at);
        makeOptionMenu();
        m_HeaderCellMenu->exec(m_assetBinOutlineView->header()->mapToGlobal(at));
    });
    QObject::connect(header, &QHeaderView::sectionClicked, view, [this](int section) {
        if (section < 0 || section >= m_shownColumns.size())
            return;
        const QString identifier = m_shownColumns[section];
        setSortDescriptor(identifier, identifier == m_sortKeyColumn ? !m_sortAscending : true);
    });
    QObject::connect(header, &QHeaderView::sectionResized, view, [this, header](int section, int, int size) {
        // Only a width the user drags is kept: the name's follows the pane, and a section keeps the
        // name's stretch until the columns are laid out again after a change of columns.
        if (section >= 0 && section < m_shownColumns.size() &&
            header->sectionResizeMode(section) == QHeaderView::Interactive)
            m_columnWidths.insert(m_shownColumns[section], size);
    });
    QObject::connect(header, &QHeaderView::sectionMoved, view, [this](int, int, int) {
        // Keep the module's order in step with what the header shows.
        QStringList order;
        QHeaderView* h = m_assetBinOutlineView->header();
        for (int visual = 0; visual < h->count(); ++visual)
            order << m_shownColumns.value(h->logicalIndex(visual));
        Platform::EndOfTurnQueue::instance().perform(
            [this, order] {
                m_shownColumns = order;
                rebuildModelColumns();
            },
            kBinReloadOrder, this, QStringLiteral("columns"));
    });
    QObject::connect(view, &QAbstractItemView::doubleClicked, view,
                     [this](const QModelIndex& index) { doubleClickAction(index); });
    QObject::connect(view, &QTreeView::expanded, view,
                     [this](const QModelIndex& i) { m_expanded.insert(DVDOID(i.internalId())); });
    QObject::connect(view, &QTreeView::collapsed, view,
                     [this](const QModelIndex& i) { m_expanded.remove(DVDOID(i.internalId())); });
    m_observers.add(NorvOutlineViewSelectionDidChangeNotification, view, [this](const Platform::Notification& note) {
        selectionDidChange(note.userInfo.value(QStringLiteral("wasSelectedForContextMenu")).toBool());
    });

    // The tab's accessory: a remove button, enabled while a row is selected.
    m_MyTabRodView = new QWidget;
    auto* rod = new QHBoxLayout(m_MyTabRodView);
    rod->setContentsMargins(0, 0, 0, 0);
    m_TabrodRemoveButton = new QToolButton(m_MyTabRodView);
    m_TabrodRemoveButton->setText(QStringLiteral("−"));
    m_TabrodRemoveButton->setEnabled(false);
    QObject::connect(m_TabrodRemoveButton, &QToolButton::clicked, m_TabrodRemoveButton, [this] { removeAsset(); });
    rod->addWidget(m_TabrodRemoveButton);

    m_HeaderCellMenu = new QMenu(m_assetBinOutlineView);
    for (const VEZIBinColumn& c : VEZIBinColumnTable()) {
        QAction* item = m_HeaderCellMenu->addAction(strings(kAssetBinTable, c.titleKey));
        item->setCheckable(true);
        NorvSetActionName(item, QStringLiteral("hideShowColumn:"));
        QObject::connect(item, &QAction::triggered, m_HeaderCellMenu, [this, item] { hideShowColumn(item); });
    }

    // The rows' context menu (and the empty area's): the bin's commands, each enabled as the
    // command's own check answers when the menu opens.
    m_RowMenu = new QMenu(m_assetBinOutlineView);
    const std::pair<const char*, const char*> rowItems[] = {
        {"ImportMenuItem", "importAsset:"},
        {"NewFolderMenuItem", "newFolder:"},
        {nullptr, nullptr},
        {"RenameMenuItem", "rename:"},
        {"RemoveMenuItem", "removeAsset:"},
        {nullptr, nullptr},
        {"RelinkMenuItem", "relinkAsset:"},
        {"RefreshMenuItem", "refreshAsset:"},
        {nullptr, nullptr},
        {"OpenMenuItem", "openAssetWithFinder:"},
        {"OpenWithMenuItem", "openAssetCustomWithFinder:"},
        {"RevealMenuItem", "showAssetInFinder:"},
        {"EncoderSettingsMenuItem", "showEncoderSettings:"},
    };
    for (const auto& [titleKey, action] : rowItems) {
        if (!titleKey) {
            m_RowMenu->addSeparator();
            continue;
        }
        QAction* item = m_RowMenu->addAction(strings(kAssetBinTable, QString::fromLatin1(titleKey)));
        NorvSetActionName(item, QString::fromLatin1(action));
        QObject::connect(item, &QAction::triggered, m_RowMenu,
                         [this, item] { performAction(NorvActionName(item), item); });
    }
    QObject::connect(m_RowMenu, &QMenu::aboutToShow, m_RowMenu, [this] {
        for (QAction* item : m_RowMenu->actions())
            if (!item->isSeparator())
                item->setEnabled(validateLocalUserInterfaceItem(item));
    });
    m_assetBinOutlineView->setMenu(m_RowMenu);
    setView(container);
    applyColumns();
    makeOptionMenu();
    return true;
}

QWidget* VEZIProjectBinModule::firstKeyView()
{
    if (!isViewLoaded())
        view();
    return m_assetBinOutlineView;
}

QSize VEZIProjectBinModule::viewMinSize()
{
    static QSize size;
    if (size.isEmpty() && m_assetBinOutlineView) {
        const int row = std::max(m_assetBinOutlineView->rowHeight(), 16);
        size = QSize(231, 7 * row + m_assetBinOutlineView->header()->sizeHint().height() + 2);
    }
    return size;
}

void VEZIProjectBinModule::projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document)
{
    QAVProjectEditorModule::projectDocumentDidChange(previous, document);
    if (previous) {
        releasePreviewModule();
        _deleteAllProgressesOfColumn();
        previous->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    }
    observeProject(document ? document->project() : nullptr, true);
    m_Project = document ? document->project() : nullptr;
    m_expanded.clear();
    setNewRoot(m_Project ? DVDAssetFolderInterface(*m_Project).getMainAssetFolderID() : 0);
}

void VEZIProjectBinModule::observeProject(VEZIProject* project, bool on)
{
    m_projectObservers.clear();
    m_observers.remove(QStringLiteral("VEZIConfigurationChangeStartNotification"));
    if (!on || !project)
        return;
    MethodsFromInterfaceLayer ui(*project);
    const auto changed = [this](const Platform::Notification&) {
        _sortedFolderDictionary.clear();
        scheduleReload();
    };
    for (int32_t msg : std::initializer_list<int32_t>{eMESSAGE_CHILD_ADDED, kMsgChildChanged, eMESSAGE_CHILD_MOVED, eMESSAGE_CHILD_DELETED})
        ui.addDVDClassObserver(m_projectObservers, changed, msg, eDVDAssetFolder_CLASSID);
    for (int32_t cls : {60, 26, 25, 24, 23, 6})
        ui.addDVDClassObserver(
            m_projectObservers, [this](const Platform::Notification&) { scheduleReload(); }, eMESSAGE_VALIDITY_CHANGED,
            cls);
    DVDAssetInterface(*project).addObserverForAssetAssignChange(m_projectObservers, [this] { scheduleReload(); });
    m_observers.add(QStringLiteral("VEZIConfigurationChangeStartNotification"), nullptr,
                    [this](const Platform::Notification&) { removeProgressBars(); });
}

void VEZIProjectBinModule::setNewRoot(DVDOID folder)
{
    if (folder == _rootAssetOID && m_model->rowCount(QModelIndex()) >= 0 && folder != 0)
        return;
    _rootAssetOID = folder;
    _sortedFolderDictionary.clear();
    m_model->reset();
}

void VEZIProjectBinModule::scheduleReload()
{
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    Platform::EndOfTurnQueue::instance().perform([this] { reloadAll(); }, kBinReloadOrder, this, QStringLiteral("reload"));
}

void VEZIProjectBinModule::reloadAll()
{
    m_reloadScheduled = false;
    Platform::EndOfTurnQueue::instance().cancel(this, QStringLiteral("reload"));
    if (m_assetBinOutlineView && m_assetBinOutlineView->isEditing())
        return scheduleReload(); // the rename ends first
    resetModelKeepingRows([this] { _sortedFolderDictionary.clear(); }, {});
}

void VEZIProjectBinModule::resetModelKeepingRows(const std::function<void()>& before, const std::function<void()>& after)
{
    // The expanded folders and the selection are kept by object id across the reset.
    const QList<DVDOID> selection = selectedObjects();
    const QSet<DVDOID> expanded = m_expanded;
    const bool was = m_ignoreSelection;
    m_ignoreSelection = true;
    if (before)
        before();
    m_model->reset();
    fitColumns();
    if (after)
        after();
    if (m_assetBinOutlineView) {
        for (DVDOID oid : expanded)
            if (QModelIndex i = indexForOID(oid); i.isValid())
                m_assetBinOutlineView->expand(i);
        selectOIDs(selection, false, false);
    }
    m_expanded = expanded;
    m_ignoreSelection = was;
    if (!was)
        followSelectionAfterReload(selection);
}

void VEZIProjectBinModule::followSelectionAfterReload(const QList<DVDOID>& before)
{
    // The rows' selection changed with the reload (a deleted asset left it, and the view may have
    // selected the row that took its place) while the bin did not listen: the document, and the
    // inspector with it, hears of what the bin selects now, when what it shows was the bin's.
    const QList<DVDOID> now = selectedObjects();
    if (QSet<DVDOID>(now.begin(), now.end()) == QSet<DVDOID>(before.begin(), before.end()))
        return;
    m_hasLastSelection = true;
    _lastSelectedProjectItems = now;
    VEZIProjectDocument* document = projectDocument();
    if (!document || !m_Project || !before.contains(document->lastSelectedItem()))
        return;
    if (now.isEmpty())
        document->selectItems({}, 0);
    else
        postSelectionNotification();
}

DVDAsset* VEZIProjectBinModule::assetObject(DVDOID oid) const
{
    return m_Project && isValidOID(oid) ? dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*m_Project).getDataObject(oid))
                                        : nullptr;
}

bool VEZIProjectBinModule::checkValidity(DVDOID oid) const
{
    return m_Project && isValidOID(oid) && MethodsFromInterfaceLayer(*m_Project).recheckValidity(oid);
}

bool VEZIProjectBinModule::isItemExpandable(DVDOID oid) const
{
    if (!m_Project || !isValidOID(oid))
        return false;
    const Tarnelobject* object = MethodsFromInterfaceLayer(*m_Project).getDataObject(oid);
    return object && object->isArray() && !isMovieFileAsset(object);
}

QList<DVDOID> VEZIProjectBinModule::childrenOfFolder(DVDOID folder)
{
    if (!m_Project || !isValidOID(_rootAssetOID))
        return {};
    const DVDOID shown = folder ? folder : _rootAssetOID;
    if (auto it = _sortedFolderDictionary.constFind(shown); it != _sortedFolderDictionary.cend())
        return *it;
    QList<DVDOID> children;
    if (shown == _rootAssetOID || isItemExpandable(shown)) {
        MethodsFromInterfaceLayer ui(*m_Project);
        for (uint32_t i = 0, n = ui.getNumChildren(shown); i < n; ++i)
            if (const DVDOID child = ui.getNthChildID(shown, i); isValidOID(child))
                children << child;
        if (!m_sortKeyColumn.isEmpty())
            if (const VEZIBinColumn* c = VEZIBinColumnWithIdentifier(m_sortKeyColumn))
                children = VEZIBinSortItems(
                    children, c->sortKey, m_sortAscending, c->numericCompare,
                    [&](DVDOID oid) { return sortValue(oid, c->sortKey); },
                    [&](DVDOID oid) { return isItemExpandable(oid); });
    }
    _sortedFolderDictionary.insert(shown, children);
    return children;
}

QModelIndex VEZIProjectBinModule::indexForOID(DVDOID oid) const
{
    return m_model->indexForOID(oid);
}

QPixmap VEZIProjectBinModule::iconFor(DVDOID oid) const
{
    int index = 0;
    if (isItemExpandable(oid))
        index = 12;
    else if (DVDAsset* asset = assetObject(oid))
        switch (asset->getAssetType()) {
        case 1: index = 14; break;
        case 2: index = 13; break;
        case 3: index = 16; break;
        case 5: index = 15; break;
        default: index = 0;
        }
    const QPixmap image = KestraneTheme::image(KestraneTheme::kOutlineImages, index);
    return image.isNull() ? image : image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QVariant VEZIProjectBinModule::valueForColumn(DVDOID oid, const QString& identifier) const
{
    if (!m_Project)
        return {};
    MethodsFromInterfaceLayer ui(*m_Project);
    if (identifier == QAVNameColumnIdentifier)
        return ui.getPropertyName(oid);
    DVDAsset* asset = assetObject(oid);
    if (!asset || isItemExpandable(oid)) {
        if (identifier == QAVAssetIsUsedIdentifier)
            return QAVAdditions::usageImage(1);
        return QString();
    }
    const_cast<VEZIProjectBinModule*>(this)->watchIfNeeded(oid);
    using namespace QAVAdditions;
    if (identifier == QAVAssetIsUsedIdentifier)
        return assetIsUsed(*m_Project, *asset);
    if (identifier == QAVStatusImageColumnIdentifier) {
        const int status = !asset->isValid() ? 0 : !asset->isReadyForUse() ? 1 : (asset->ofTypeThatMustBeEncoded() && !asset->getAssetIsEncoded()) ? 2 : 3;
        return imageForStatus(status);
    }
    if (identifier == QAVProgressColumnIdentifier)
        return progressStatusObject(*asset);
    if (identifier == QAVTypeColumnIdentifier)
        return typeString(*asset);
    if (identifier == QAVDurationColumnIdentifier)
        return durationDVDTimecode(*asset);
    if (identifier == QAVTimestampColumnIdentifier)
        return startDVDTimecode(*asset);
    if (identifier == QAVFileSizeColumnIdentifier)
        return sizeValue(*asset);
    if (identifier == QAVFrameRateColumnIdentifier) {
        if (const QString sound = sampleRateString(*asset, true); !sound.isEmpty())
            return sound;
        const QVariant rate = frameRateValue(*asset);
        return rate.isValid() ? QVariant(QLocale().toString(rate.toDouble(), 'g', 5)) : QVariant(QString());
    }
    if (identifier == QAVAspectRatioColumnIdentifier)
        return aspectString(*asset);
    if (identifier == QAVChannelsColumnIdentifier)
        return numberChannelsString(*asset);
    if (identifier == QAVMarkersColumnIdentifier)
        return numberChaptersString(*asset);
    if (identifier == QAVLayersColumnIdentifier) {
        const QVariant layers = numberLayersValue(*asset);
        return layers.isValid() ? QVariant(layers.toString()) : QVariant(QString());
    }
    if (identifier == QAVDimensionsColumnIdentifier)
        return frameSizeString(*asset);
    if (identifier == QAVBitDepthColumnIdentifier)
        return bitDepthString(*asset);
    if (identifier == QAVLocationColumnIdentifier)
        return displayPathString(*asset);
    return {};
}

QVariant VEZIProjectBinModule::sortValue(DVDOID oid, const QString& key) const
{
    if (!m_Project)
        return {};
    DVDAsset* asset = assetObject(oid);
    if (key == QStringLiteral("assetIsUsedValue"))
        return asset && !isItemExpandable(oid) ? QVariant(QAVAdditions::assetIsUsedValue(*m_Project, *asset)) : QVariant(1);
    if (key == QStringLiteral("fileSizeValue"))
        return asset && !isItemExpandable(oid) ? QVariant(qulonglong(QAVAdditions::fileSizeValue(*asset))) : QVariant();
    if (key == QStringLiteral("frameRateValue"))
        return asset && !isItemExpandable(oid) ? QAVAdditions::frameRateValue(*asset) : QVariant();
    if (key == QStringLiteral("durationDVDTimecode"))
        return asset && !isItemExpandable(oid) ? QVariant(qulonglong(QAVAdditions::duration(*asset))) : QVariant();
    if (key == QStringLiteral("statusSortValue"))
        return asset && !isItemExpandable(oid) ? QVariant(asset->isReadyForUse() ? 3 : asset->isValid() ? 1 : 0) : QVariant();
    if (key == QStringLiteral("numberLayersValue"))
        return asset && !isItemExpandable(oid) ? QAVAdditions::numberLayersValue(*asset) : QVariant();
    const QVariant v = valueForColumn(oid, key);
    return v.typeId() == QMetaType::QString && v.toString().isEmpty() && key != QAVNameColumnIdentifier ? QVariant() : v;
}

void VEZIProjectBinModule::setSortDescriptor(const QString& identifier, bool ascending)
{
    m_sortKeyColumn = identifier;
    m_sortAscending = ascending;
    if (m_assetBinOutlineView)
        m_assetBinOutlineView->header()->setSortIndicator(int(m_shownColumns.indexOf(identifier)),
                                                          ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    reloadAll();
}

// ---- Selection ----

QList<DVDOID> VEZIProjectBinModule::selectedObjects() const
{
    QList<DVDOID> oids;
    if (!m_assetBinOutlineView)
        return oids;
    for (const QModelIndex& i : m_assetBinOutlineView->selectedItems())
        if (const DVDOID oid = DVDOID(i.internalId()); isValidOID(oid) && !oids.contains(oid))
            oids << oid;
    return oids;
}

DVDOID VEZIProjectBinModule::selectedOID() const
{
    if (!m_assetBinOutlineView)
        return 0;
    const QModelIndex i = m_assetBinOutlineView->selectedItem();
    return i.isValid() ? DVDOID(i.internalId()) : 0;
}

DVDOID VEZIProjectBinModule::selectedFolderOID() const
{
    const DVDOID oid = selectedOID();
    if (!isValidOID(oid) || !m_Project)
        return _rootAssetOID;
    if (isItemExpandable(oid))
        return oid;
    return MethodsFromInterfaceLayer(*m_Project).getParentID(oid);
}

DVDOID VEZIProjectBinModule::previewOID() const
{
    const DVDOID oid = selectedOID();
    return isValidOID(oid) && !isItemExpandable(oid) && checkValidity(oid) ? oid : 0;
}

void VEZIProjectBinModule::selectOIDs(const QList<DVDOID>& oids, bool extend, bool scroll)
{
    if (!m_assetBinOutlineView)
        return;
    QList<int> rows;
    for (DVDOID oid : oids) {
        const QModelIndex i = indexForOID(oid);
        if (!i.isValid())
            continue;
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
            m_assetBinOutlineView->expand(p);
    }
    for (DVDOID oid : oids)
        if (const int row = m_assetBinOutlineView->rowForItem(indexForOID(oid)); row >= 0)
            rows << row;
    if (!rows.isEmpty())
        m_assetBinOutlineView->selectRows(rows, extend, scroll);
}

void VEZIProjectBinModule::selectionDidChange(bool forContextMenu)
{
    if (m_TabrodRemoveButton)
        m_TabrodRemoveButton->setEnabled(isValidOID(selectedOID()));
    if (m_ignoreSelection && !forContextMenu)
        return;
    if (forContextMenu) {
        postSelectionNotification();
        return;
    }
    const QList<DVDOID> now = selectedObjects();
    const QList<DVDOID> before = m_hasLastSelection ? _lastSelectedProjectItems : QList<DVDOID>();
    m_hasLastSelection = true;
    _lastSelectedProjectItems = now;
    // An empty selection, or the same ids as before, tells nobody.
    if (now.isEmpty() || now == before)
        return;
    postSelectionNotification();
}

void VEZIProjectBinModule::postSelectionNotification()
{
    VEZIProjectDocument* document = projectDocument();
    if (!document || !m_Project)
        return;
    const DVDOID oid = selectedOID();
    const DVDOID item = isValidOID(oid) ? oid : DVDDiskInterface(*m_Project).getDiskID();
    document->selectItems({item}, item);
}

// ---- Commands ----

bool VEZIProjectBinModule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = NorvActionName(item);
    m_LastRightClickedColumn = getLastRightClickedColumn();
    const DVDOID oid = selectedOID();
    const bool asset = isValidOID(oid) && !isItemExpandable(oid);
    if (action == QStringLiteral("removeAsset:")) {
        for (DVDOID o : selectedObjects())
            if (m_Project)
                if (const Tarnelobject* object = MethodsFromInterfaceLayer(*m_Project).getDataObject(o);
                    object && !object->areYouReferenced())
                    return true;
        return false;
    }
    if (action == QStringLiteral("rename:") || action == QStringLiteral("hideColumn:") ||
        action == QStringLiteral("showColumn:") || action == QStringLiteral("hideShowColumn:"))
        return true;
    if (action == QStringLiteral("openAssetWithFinder:") || action == QStringLiteral("openAssetCustomWithFinder:") ||
        action == QStringLiteral("showAssetInFinder:"))
        return asset && checkValidity(oid);
    if (action == QStringLiteral("showEncoderSettings:")) {
        DVDAsset* a = assetObject(oid);
        return a && typeid(*a) == typeid(DVDVimoVideoAsset);
    }
    if (action == QStringLiteral("relinkAsset:"))
        return asset && !checkValidity(oid);
    if (action == QStringLiteral("refreshAsset:")) {
        DVDAsset* a = assetObject(oid);
        return asset && a && !dynamic_cast<DVDMPEGVideoAsset*>(a);
    }
    if (action == QStringLiteral("importAsset:"))
        return !m_ImportDialogIsOpen;
    return QAVProjectEditorModule::validateLocalUserInterfaceItem(item);
}

bool VEZIProjectBinModule::commitName(DVDOID oid, const QString& name)
{
    if (!m_Project || !isValidOID(oid) || name.isEmpty())
        return false;
    DVDUndoManager* undo = m_Project->getUndoManager();
    if (undo)
        undo->splitIfNotInFrame();
    const bool renamed = MethodsFromInterfaceLayer(*m_Project).setPropertyName(oid, name);
    if (undo)
        undo->splitIfNotInFrame();
    return renamed;
}

void VEZIProjectBinModule::rename()
{
    const QModelIndex i = m_assetBinOutlineView ? m_assetBinOutlineView->selectedItem() : QModelIndex();
    if (!i.isValid()) {
        beep();
        return;
    }
    m_assetBinOutlineView->scrollTo(i);
    m_assetBinOutlineView->setCurrentIndex(i.siblingAtColumn(0));
    m_assetBinOutlineView->edit(i.siblingAtColumn(0));
}

void VEZIProjectBinModule::newFolder()
{
    if (!m_Project)
        return;
    const DVDOID parent = selectedFolderOID();
    const DVDOID folder = DVDAssetFolderInterface(*m_Project).newAssetFolder(parent, QString());
    if (!isValidOID(folder))
        return beep();
    reloadAll();
    if (parent != _rootAssetOID)
        if (QModelIndex p = indexForOID(parent); p.isValid())
            m_assetBinOutlineView->expand(p);
    selectOIDs({folder});
    rename();
}

void VEZIProjectBinModule::removeAsset()
{
    if (!m_Project || !m_assetBinOutlineView)
        return;
    const QList<DVDOID> oids = selectedObjects();
    if (oids.isEmpty())
        return beep();
    const int row = m_assetBinOutlineView->rowForItem(m_assetBinOutlineView->selectedItem());
    AssetsInUseDialog dialog(*m_Project, oids, true);
    if (dialog.assetIsInUse()) {
        dialog.showAssetLinkWindow();
        reloadAll();
        return;
    }
    reloadAll();
    const int rows = m_assetBinOutlineView->numberOfRows();
    if (rows > 0)
        m_assetBinOutlineView->selectRows({std::min(row, rows - 1)}, false, true);
}

void VEZIProjectBinModule::doubleClickAction(const QModelIndex& index)
{
    const DVDOID oid = index.isValid() ? DVDOID(index.internalId()) : selectedOID();
    if (!isValidOID(oid) || isItemExpandable(oid)) {
        importAsset();
        return;
    }
    if (VEZIPreviewViewer* viewer = acquirePreviewModule()) {
        resetPreviewView(viewer);
        viewer->setStartTimeAfterStepping(0);
    }
    preview();
}

void VEZIProjectBinModule::outlineViewHandleReturnKey(NorvExtendedOutlineView* view, QKeyEvent*, bool)
{
    if (view->isEditing())
        return;
    rename();
}

void VEZIProjectBinModule::outlineViewDeleteItems(NorvExtendedOutlineView*, const QModelIndexList&)
{
    removeAsset();
}

// ---- Import ----

const QStringList& VEZIProjectBinModule::packageExtensions()
{
    static const QStringList extensions = [] {
        QStringList list;
        QFile file(Platform::Bundle::named(QStringLiteral("Kestrane")).pathForResource(QStringLiteral("PackageExtensions"),
                                                                                        QStringLiteral("txt")));
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (const QString e = QString::fromUtf8(line).trimmed().toUpper(); !e.isEmpty() && !e.startsWith(u'#'))
                    list << e;
        if (!list.contains(QAVAdditions::CadmorProjectExtension.toUpper()))
            list << QAVAdditions::CadmorProjectExtension.toUpper();
        return list;
    }();
    return extensions;
}

bool VEZIProjectBinModule::isPackage(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && packageExtensions().contains(info.suffix().toUpper());
}

QStringList VEZIProjectBinModule::importNameFilters()
{
    // What the import reads, as the asset kinds list it.
    const auto patterns = [](const QStringList& extensions) {
        QStringList out;
        for (const QString& extension : extensions)
            out << QStringLiteral("*.") + extension;
        return out.join(u' ');
    };
    const auto filter = [](const QString& key, const QString& patterns) {
        return QStringLiteral("%1 (%2)").arg(strings(kAssetBinTable, key), patterns);
    };
    const QString movies = patterns(DVDAsset::importableMovieFileExtensions());
    const QString sounds = patterns(DVDAsset::importableSoundFileExtensions());
    const QString pictures = patterns(DVDAsset::importablePictureFileExtensions());
    return {filter(QStringLiteral("ImportFilterMedia"), QStringList{movies, sounds, pictures}.join(u' ')),
            filter(QStringLiteral("ImportFilterMovies"), movies), filter(QStringLiteral("ImportFilterSounds"), sounds),
            filter(QStringLiteral("ImportFilterPictures"), pictures),
            strings(kAssetBinTable, QStringLiteral("ImportFilterAll")) + QStringLiteral(" (*)")};
}

void VEZIProjectBinModule::importAsset()
{
    if (!m_Project)
        return;
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kOpen;
    panel.multiple = true;
    panel.allowsFolders = true;
    panel.title = localized(kAssetBinTable, QStringLiteral("ImportAssetTitle"));
    panel.prompt = localized(kAssetBinTable, QStringLiteral("ImportAssetPrompt"));
    panel.nameFilters = importNameFilters();
    // Kept with the program's other user defaults (the home folder abbreviated to a tilde).
    VEZIUserPreferences preferences;
    panel.directory = preferences.getDefaultAssetImportFolder();
    m_ImportDialogIsOpen = true;
    const VEZIFilePanelResult result = VEZIShellPanels::shared().runFilePanel(panel);
    m_ImportDialogIsOpen = false;
    if (result.paths.isEmpty())
        return;
    preferences.setDefaultAssetImportFolder(result.directory);
    m_FindMatchingAudio = false;
    importFiles(result.paths, selectedFolderOID());
    makeKeyAndOrderFront();
}

unsigned VEZIProjectBinModule::importFiles(const QStringList& paths, DVDOID folder)
{
    m_volumePaths.clear();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            m_volumePaths.insert(QDir::cleanPath(volume.rootPath()));
    m_createdObjects.clear();
    m_UserCanceledImport = false;
    m_ImportFilenames = paths;
    m_ImportFolderOID = folder ? folder : _rootAssetOID;
    m_ImportFolderPath.clear();
    m_InvalidFileCount = 0;
    m_importScheduled = true;
    QTimer::singleShot(50, view(), [this] { runScheduledImport(); });
    return 0;
}

void VEZIProjectBinModule::runScheduledImport()
{
    if (!m_importScheduled || m_importRunning)
        return;
    m_importScheduled = false;
    for (const QString& path : m_ImportFilenames) {
        if (m_volumePaths.contains(QDir::cleanPath(path))) {
            _displaySkipVolumeAlert(QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName());
            m_ImportFilenames.clear();
            return;
        }
    }
    m_importRunning = true;
    m_lastImportError.clear();
    m_importFailures.clear();
    ModalProgressController controller(this);
    // The worker only walks the file system; every change of the project comes back here, and
    // the worker waits for it. So the main thread never blocks on the worker while it may still
    // ask: after the progress window (which can return before the worker's last request, e.g.
    // when the work ended within the window's opening pause) it goes on serving those requests
    // until the worker says it is done, and only then joins it.
    std::atomic<bool> workerDone{false};
    QEventLoop waitForWorker;
    std::thread worker([this, &controller, &workerDone, &waitForWorker] {
        _importFilesInSubthread(&controller);
        workerDone = true;
        QMetaObject::invokeMethod(&waitForWorker, &QEventLoop::quit, Qt::QueuedConnection);
    });
    controller.doProgress(localized(kAssetBinTable, QStringLiteral("FileImportProgressTitle")), 0);
    while (!workerDone)
        waitForWorker.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    m_ProgressController = nullptr;
    m_importRunning = false;
    reloadAll();
    if (m_ImportFolderOID != _rootAssetOID)
        if (QModelIndex f = indexForOID(m_ImportFolderOID); f.isValid())
            m_assetBinOutlineView->expand(f);
    // Folders are expanded, the files selected.
    QList<DVDOID> files;
    for (DVDOID oid : m_createdObjects) {
        if (isItemExpandable(oid)) {
            if (QModelIndex i = indexForOID(oid); i.isValid() && m_assetBinOutlineView)
                m_assetBinOutlineView->expand(i);
        } else {
            files << oid;
        }
    }
    selectOIDs(files, false, true);
    m_lastImportFailures = importFailureLines();
    m_importFailures.clear();
    if (m_InvalidFileCount != 0)
        _displayInvalidFilesAlert(m_InvalidFileCount);
    m_lastCreatedObjects = m_createdObjects;
    m_createdObjects.clear();
    m_volumePaths.clear();
    m_ImportFilenames.clear();
}

bool VEZIProjectBinModule::cancelCalledInProgress(ModalProgressController*)
{
    m_UserCanceledImport = true;
    return false;
}

void VEZIProjectBinModule::_importFilesInSubthread(ModalProgressController* controller)
{
    m_ProgressController = controller;
    controller->setMainText(localized(kAssetBinTable, QStringLiteral("FileImportProgressMessage")));
    m_NumFilesToImport = _countDraggedFiles(m_ImportFilenames);
    m_NumFilesImported = 0;
    m_InvalidFileCount = _importFiles(m_ImportFilenames, m_ImportFolderOID, m_ImportFolderPath);
    controller->endProgress();
}

uint32_t VEZIProjectBinModule::_countDraggedFiles(const QStringList& paths)
{
    m_DraggedFilesCount = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir())
            ++m_DraggedFilesCount;
        else if (!isPackage(path))
            _countFilesInFolder(path);
    }
    return m_DraggedFilesCount;
}

void VEZIProjectBinModule::_countFilesInFolder(const QString& path)
{
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString entry = path + u'/' + name;
        if (!QFileInfo(entry).isDir())
            ++m_DraggedFilesCount;
        else if (!isPackage(entry))
            _countFilesInFolder(entry);
    }
}

namespace {
// A file the program keeps beside one of its own files in a folder: "<file>.rsrc" (the file's
// resources) or "PAR/<file>.par" (an encoded stream's parse record). A folder walk passes over
// them, and over a "PAR" folder that holds nothing else, as it passes over hidden files.
bool isSideFileOfSibling(const QFileInfo& info)
{
    const QString suffix = info.suffix().toLower();
    if (info.isFile() && suffix == QLatin1String("rsrc"))
        return QFileInfo::exists(info.dir().filePath(info.completeBaseName()));
    if (info.isFile() && suffix == QLatin1String("par") && info.dir().dirName() == QLatin1String("PAR"))
        return QFileInfo::exists(QDir(info.dir().filePath(QStringLiteral(".."))).filePath(info.completeBaseName()));
    return false;
}

bool isFolderOfSideFiles(const QFileInfo& info)
{
    if (!info.isDir() || info.fileName() != QLatin1String("PAR"))
        return false;
    const QFileInfoList entries = QDir(info.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    return std::all_of(entries.begin(), entries.end(), [](const QFileInfo& entry) { return isSideFileOfSibling(entry); });
}
} // namespace

uint32_t VEZIProjectBinModule::_importFiles(const QStringList& names, DVDOID folder, const QString& base)
{
    uint32_t failures = 0;
    for (const QString& given : names) {
        const QString path = base.isEmpty() ? given : base + u'/' + given;
        const QString name = base.isEmpty() ? QFileInfo(given).fileName() : given;
        ++m_NumFilesImported;
        if (m_ProgressController)
            m_ProgressController->setProgress(float(m_NumFilesImported), float(m_NumFilesToImport));
        if (name.startsWith(u'.'))
            continue;
        if (!base.isEmpty() && (isSideFileOfSibling(QFileInfo(path)) || isFolderOfSideFiles(QFileInfo(path))))
            continue;
        if (QFileInfo(name).suffix().toUpper() == localized(kAssetBinTable, QStringLiteral("ParfileApp")).toUpper()) {
            noteImportFailure(path, localized(kAssetBinTable, QStringLiteral("ImportFailureParfile")));
            ++failures;
            continue;
        }
        if (m_UserCanceledImport)
            continue;
        const QFileInfo info(path);
        if (info.isDir() && info.suffix().toUpper() != QAVAdditions::CadmorProjectExtension.toUpper())
            failures += _importFolder(path, folder);
        else
            failures += _importFile(path, folder);
    }
    return failures;
}

uint32_t VEZIProjectBinModule::_importFolder(const QString& path, DVDOID folder)
{
    if (isPackage(path)) {
        noteImportFailure(path, localized(kAssetBinTable, QStringLiteral("ImportFailurePackage")));
        return 1;
    }
    const QString name = QFileInfo(path).fileName();
    DVDOID made = 0;
    Platform::performOnMainThread(
        [&] {
            if (m_Project)
                made = DVDAssetFolderInterface(*m_Project).newAssetFolder(folder, name);
        },
        true);
    if (!isValidOID(made)) {
        noteImportFailure(path, localized(kAssetBinTable, QStringLiteral("ImportFailureFolder")));
        return 1;
    }
    m_createdObjects << made;
    QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                               QDir::Name);
    return _importFiles(entries, made, path);
}

uint32_t VEZIProjectBinModule::_importFile(const QString& original, DVDOID folder)
{
    QString path = original;
    if (QFileInfo(path).isDir() && QFileInfo(path).suffix().toUpper() == QAVAdditions::CadmorProjectExtension.toUpper())
        if (!QAVAdditions::getVimoreelPathFromCadmorPath(&path)) {
            noteImportFailure(original, localized(kAssetBinTable, QStringLiteral("ImportFailureNoMovie")));
            return 1;
        }
    DVDOID first = 0, second = 0;
    QString error;
    Platform::performOnMainThread(
        [&] {
            if (!m_Project)
                return;
            DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
            DVDAssetFolderInterface folders(*m_Project);
            folders.newAsset(folder, path, &first, &second);
            if (!isValidOID(first)) {
                // The error of the failed creation is recorded where it ran: here.
                if (DVDErrorPtr e = errors.currentError())
                    error = e->message();
                return;
            }
            MethodsFromInterfaceLayer ui(*m_Project);
            const bool secondIsAudio = isValidOID(second) && ui.getClassID(second) == eDVDAudioAsset_CLASSID;
            if (m_FindMatchingAudio && !secondIsAudio && ui.getClassID(first) == eDVDVideoAsset_CLASSID) {
                const QString audio = VEZIVideoAudioPair::findMatchingAudioPathForVideoPath(path, *m_Project);
                if (!audio.isEmpty()) {
                    DVDOID audioID = 0, unused = 0;
                    folders.newAsset(folder, audio, &audioID, &unused);
                    if (isValidOID(audioID))
                        second = audioID;
                }
            }
        },
        true);
    if (!isValidOID(first)) {
        if (!error.isEmpty())
            m_lastImportError = error;
        noteImportFailure(original, subtitleFileReason(path, error.isEmpty() ? localized(kAssetBinTable, QStringLiteral("ImportFailureUnknown")) : error));
        return 1;
    }
    m_createdObjects << first;
    if (isValidOID(second) && second != first)
        m_createdObjects << second;
    return 0;
}

QString VEZIProjectBinModule::subtitleFileReason(const QString& path, const QString& otherwise) const
{
    // Subtitles are no assets: they are imported into a track's subtitle stream.
    if (const QString kind = CSubTitleImporter::ForeignFormatName(path); !kind.isEmpty())
        return localized(kAssetBinTable, QStringLiteral("ImportFailureForeignSubtitles")).arg(kind);
    if (DVDSubTitleImporter::fileTypes().contains(QFileInfo(path).suffix()))
        return localized(kAssetBinTable, QStringLiteral("ImportFailureSubtitles"));
    return otherwise;
}

void VEZIProjectBinModule::noteImportFailure(const QString& path, const QString& reason)
{
    m_importFailures.push_back({path, reason});
}

QStringList VEZIProjectBinModule::importFailureLines() const
{
    // A file is named from the folder of the chosen item it was found in: "Shoot/extra/notes.txt".
    QStringList lines;
    for (const auto& [path, reason] : m_importFailures) {
        const QString clean = QDir::cleanPath(path);
        QString shown = QFileInfo(clean).fileName();
        for (const QString& chosen : m_ImportFilenames) {
            const QString top = QDir::cleanPath(chosen);
            if (clean == top || clean.startsWith(top + u'/')) {
                shown = QDir(QFileInfo(top).absolutePath()).relativeFilePath(clean);
                break;
            }
        }
        lines << QStringLiteral("%1: %2").arg(shown, reason.trimmed());
    }
    return lines;
}

void VEZIProjectBinModule::_displaySkipVolumeAlert(const QString& volume)
{
    VEZIAlert alert;
    alert.title = localized(kAssetBinTable, QStringLiteral("ImportAssetTitle"));
    alert.message = localized(kAssetBinTable, QStringLiteral("NoVolumeImport")).replace(QStringLiteral("%@"), volume);
    alert.buttons = {localized(QStringLiteral("AppGeneral"), QStringLiteral("ErrorOK"))};
    VEZIShellPanels::shared().runAlert(alert);
}

void VEZIProjectBinModule::_displayInvalidFilesAlert(uint32_t count)
{
    VEZIAlert alert;
    alert.title = localized(kAssetBinTable, QStringLiteral("ImportAssetTitle"));
    alert.buttons = {localized(QStringLiteral("AppGeneral"), QStringLiteral("ErrorOK"))};
    if (count == 1) {
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        if (DVDErrorPtr e = errors.currentError())
            alert.message = e->message();
        else
            alert.message = localized(kAssetBinTable, QStringLiteral("IgnoredImportFile")) + u' ' + m_lastImportError;
    } else {
        alert.message = localized(kAssetBinTable, QStringLiteral("IgnoredImportFiles")).replace(QStringLiteral("%d"), QString::number(count));
    }
    // Every file and why, in the alert and in the log, which keeps them after the alert is gone.
    if (!m_lastImportFailures.isEmpty()) {
        if (m_lastImportFailures.size() == 1)
            alert.message = localized(kAssetBinTable, QStringLiteral("IgnoredImportFile")) + u' ' + m_lastImportFailures.first();
        else
            alert.message += QStringLiteral("\n\n") + skippedLinesText(m_lastImportFailures);
        for (const QString& line : m_lastImportFailures)
            DVDDialogManagerInterface::sendLogString(localized(kAssetBinTable, QStringLiteral("ImportFailureLogLine")).arg(line),
                                                     DVDDialogManagerInterface::kImportLog, QAVDialogManager::kWarningText, false);
    }
    m_lastImportError.clear();
    VEZIShellPanels::shared().runAlert(alert);
    DVDErrorContext::currentErrorContext().clear();
}

// ---- Relink, refresh, open ----

void VEZIProjectBinModule::relinkAsset()
{
    DVDAsset* asset = assetObject(selectedOID());
    if (!asset || !m_Project || isItemExpandable(asset->getID()))
        return beep();
    const DVDOID oid = asset->getID();
    const QFileInfo file(asset->getAssetFileName());
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kOpen;
    panel.title = localized(QStringLiteral("missingFiles"), QStringLiteral("relinkStr")).replace(QStringLiteral("%@"), file.fileName());
    panel.prompt = localized(QStringLiteral("AppGeneral"), QStringLiteral("Relink"));
    panel.directory = file.absolutePath();
    panel.suggestedName = file.fileName();
    if (!file.suffix().isEmpty())
        panel.types = {file.suffix()};
    const VEZIFilePanelResult result = VEZIShellPanels::shared().runFilePanel(panel);
    if (result.paths.isEmpty())
        return;
    const QString chosen = result.paths.first();
    MethodsFromInterfaceLayer ui(*m_Project);
    ui.setNSStringProperty(oid, QStringLiteral("File"), chosen);
    if (!checkValidity(oid)) {
        beep();
        return;
    }
    if (DVDAsset* relinked = assetObject(oid))
        relinked->refresh();
    // The others missing from the chosen file's folder.
    QList<DVDOID> missing;
    if (auto* main = DVDAssetFolderInterface(*m_Project).mainAssetFolder()) {
        std::vector<std::shared_ptr<DVDFileReference>> invalid;
        main->getInvalidAssets(&invalid);
        for (const auto& reference : invalid)
            if (reference && dynamic_cast<DVDFileReferenceForAsset*>(reference.get()))
                missing << reference->oid();
    }
    if (!missing.isEmpty())
        relinkMissingAssets(missing, QFileInfo(chosen).absolutePath());
    ui.recheckValidity_Rec(DVDDiskInterface(*m_Project).getDiskID(), true);
    reloadAll();
}

void VEZIProjectBinModule::relinkMissingAssets(const QList<DVDOID>& assets, const QString& folder)
{
    if (!m_Project)
        return;
    int found = 0;
    bool askAgain = true;
    for (DVDOID oid : assets) {
        auto reference = DVDFileReferenceForAsset::fileReferenceForAsset(oid, m_Project);
        if (!reference)
            continue;
        const QString candidate = QDir(folder).filePath(QFileInfo(reference->filename()).fileName());
        if (!QFileInfo(candidate).isFile())
            continue;
        if (++found == 2 && askAgain) {
            VEZIAlert alert;
            alert.title = localized(QStringLiteral("missingFiles"), QStringLiteral("titleStr"));
            alert.message = localized(QStringLiteral("missingFiles"), QStringLiteral("messageStr"));
            alert.buttons = {localized(QStringLiteral("missingFiles"), QStringLiteral("ok")),
                             localized(QStringLiteral("missingFiles"), QStringLiteral("cancel"))};
            if (VEZIShellPanels::shared().runAlert(alert) != 0)
                break;
            askAgain = false;
        }
        reference->setFilename(candidate);
        if (DVDAsset* asset = assetObject(oid))
            asset->refresh();
    }
    reloadAll();
}

void VEZIProjectBinModule::refreshAsset()
{
    const DVDOID oid = selectedOID();
    if (!isValidOID(oid))
        return beep();
    if (isItemExpandable(oid) || checkValidity(oid)) {
        if (Tarnelobject* object = m_Project ? MethodsFromInterfaceLayer(*m_Project).getDataObject(oid) : nullptr)
            object->refresh();
        reloadAll();
    } else {
        relinkAsset();
    }
}

void VEZIProjectBinModule::openAssetWithFinder()
{
    DVDAsset* asset = assetObject(selectedOID());
    if (!asset)
        return beep();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(asset->getAssetFileName())))
        openAssetCustomWithFinder();
}

bool VEZIProjectBinModule::performKeyEquivalent(QKeyEvent* event)
{
    const QString key = strings(QStringLiteral("ShortCutKeys"), QStringLiteral("OpenWithEditorShortCutKey")).toLower();
    // The key's own character, whatever the modifiers made of its text.
    const QString typed = event->key() > 0 && event->key() < 0x10000 ? QString(QChar(event->key())).toLower() : QString();
    if (event->type() == QEvent::KeyPress && (event->modifiers() & Qt::AltModifier) && !key.isEmpty() &&
        typed.startsWith(key) && selectedOID() != 0) {
        openAssetWithFinder();
        return true;
    }
    return QAVPreviewableModule::performKeyEquivalent(event);
}

void VEZIProjectBinModule::setApplicationDirectories(const QStringList& directories)
{
    applicationDirectories() = directories;
}

QStringList VEZIProjectBinModule::commandForDesktopEntry(const QString& desktopFile, const QString& filePath)
{
    // The entry's keys of the "Desktop Entry" group, read as the desktop format has them (QSettings
    // would read its own escapes and quotes into them).
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QHash<QString, QString> keys;
    bool inEntry = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || equals <= 0)
            continue;
        QString value;
        const QString text = line.mid(equals + 1).trimmed();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\\' && i + 1 < text.size()) {
                const QChar c = text[++i];
                value += c == u's' ? QChar(u' ') : c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c;
            } else {
                value += text[i];
            }
        }
        keys.insert(line.left(equals).trimmed(), value);
    }
    if (keys.value(QStringLiteral("Type")) != QStringLiteral("Application") ||
        keys.value(QStringLiteral("Hidden")) == QStringLiteral("true"))
        return {};
    const QString exec = keys.value(QStringLiteral("Exec"));
    // Word splitting with the desktop format's quoting; no shell ever sees the line.
    QStringList words;
    QString word;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c.isSpace()) {
            if (any || !word.isEmpty())
                words << word;
            word.clear();
            any = false;
        } else {
            word += c;
        }
    }
    if (quoted)
        return {}; // an unterminated quote: not a command we can trust
    if (any || !word.isEmpty())
        words << word;
    QStringList command;
    bool placed = false;
    for (const QString& w : words) {
        if (w == QStringLiteral("%f") || w == QStringLiteral("%F")) {
            command << filePath;
            placed = true;
        } else if (w == QStringLiteral("%u") || w == QStringLiteral("%U")) {
            command << QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded);
            placed = true;
        } else if (w.size() == 2 && w.startsWith(u'%')) {
            continue; // the other field codes expand to nothing here
        } else {
            QString plain = w;
            plain.replace(QStringLiteral("%%"), QStringLiteral("%"));
            command << plain;
        }
    }
    if (command.isEmpty())
        return {};
    if (!placed)
        command << filePath;
    return command;
}

void VEZIProjectBinModule::openAssetCustomWithFinder()
{
    DVDAsset* asset = assetObject(selectedOID());
    if (!asset)
        return beep();
    const QString file = asset->getAssetFileName();
    QStringList directories = applicationDirectories();
    if (directories.isEmpty())
        for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
            directories << d;
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kOpen;
    panel.title = localized(kAssetBinTable, QStringLiteral("ChooseApplicationTitle"));
    panel.prompt = localized(QStringLiteral("AppGeneral"), QStringLiteral("Choose"));
    panel.directory = directories.isEmpty() || !QFileInfo(directories.first()).isDir() ? QDir::homePath() : directories.first();
    panel.types = {QStringLiteral("desktop")};
    const VEZIFilePanelResult result = VEZIShellPanels::shared().runFilePanel(panel);
    if (result.paths.isEmpty())
        return;
    const QStringList command = commandForDesktopEntry(result.paths.first(), file);
    if (command.isEmpty() || !QProcess::startDetached(command.first(), command.mid(1)))
        beep();
}

void VEZIProjectBinModule::showAssetInFinder()
{
    DVDAsset* asset = assetObject(selectedOID());
    if (!asset)
        return beep();
    const QString file = asset->getAssetFileName();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().isConnected()
                                   ? QDBusConnection::sessionBus().call(call, QDBus::Block, 3000)
                                   : QDBusMessage();
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath())))
        beep();
}

bool VEZIProjectBinModule::showSettingsPanelForAsset(VEZIProject& project, DVDOID oid)
{
    return VEZIEncodingPrefsAsset::showSettingsPanelForAsset(project, oid);
}

void VEZIProjectBinModule::showEncoderSettings()
{
    const DVDOID oid = selectedOID();
    if (!isValidOID(oid) || !m_Project)
        return beep();
    if (!dynamic_cast<DVDVimoVideoAsset*>(assetObject(oid)))
        return;
    if (showSettingsPanelForAsset(*m_Project, oid)) {
        _unregisterStatusCheckForAsset(oid);
        _registerStatusCheckForAsset(oid);
    }
}

// ---- Columns ----

double VEZIProjectBinModule::columnWidth(const QString& identifier) const
{
    return m_columnWidths.value(identifier, 0);
}

void VEZIProjectBinModule::rebuildModelColumns()
{
    resetModelKeepingRows({}, [this] { applyColumns(); });
}

int VEZIProjectBinModule::neededColumnWidth(int section) const
{
    const VEZIBinColumn* c = section < m_shownColumns.size() ? VEZIBinColumnWithIdentifier(m_shownColumns[section]) : nullptr;
    if (!c || !m_assetBinOutlineView)
        return 0;
    // The heading with its margins and the sort indicator's room, in the header's own font.
    int need = m_assetBinOutlineView->header()->sectionSizeHint(section);
    if (c->image)
        return need;
    // The widest value the column can show, in the table's font with the cell's margins and a
    // space's room to the next column's text, and the values its rows show now.
    const QFontMetricsF metrics(m_assetBinOutlineView->font());
    const int margin =
        2 * (m_assetBinOutlineView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_assetBinOutlineView) + 1) +
        int(std::ceil(metrics.horizontalAdvance(QLatin1Char(' '))));
    const auto room = [&](const QString& text) { return int(std::ceil(metrics.horizontalAdvance(text))) + margin; };
    for (const QString& sample : VEZIBinColumnSamples(c->identifier))
        need = std::max(need, room(sample));
    // Every row's, a folder's children included (the view may not have laid its rows out yet), up to
    // the column's widest: a longer text (a sound's rate with what the disc gets) ends in an ellipsis
    // and shows whole in its tooltip, and leaves the names their room.
    const QAbstractItemModel* model = m_model.get();
    const std::function<void(const QModelIndex&)> rowsOf = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            need = std::max(need, std::min(c->maxWidth, room(model->index(row, section, parent).data().toString())));
            if (const QModelIndex first = model->index(row, 0, parent); model->hasChildren(first))
                rowsOf(first);
        }
    };
    rowsOf(QModelIndex());
    return need;
}

void VEZIProjectBinModule::fitColumns(bool arrange)
{
    if (!m_assetBinOutlineView)
        return;
    QHeaderView* header = m_assetBinOutlineView->header();
    const QSignalBlocker blocker(header);
    if (arrange) {
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(15);
    }
    for (int i = 0; i < m_shownColumns.size(); ++i) {
        const VEZIBinColumn* c = VEZIBinColumnWithIdentifier(m_shownColumns[i]);
        if (!c)
            continue;
        const bool name = c->identifier == QAVNameColumnIdentifier;
        if (arrange) {
            header->moveSection(header->visualIndex(i), i);
            // The name takes the room the other columns leave.
            header->setSectionResizeMode(i, name            ? QHeaderView::Stretch
                                            : c->resizable ? QHeaderView::Interactive
                                                           : QHeaderView::Fixed);
            m_assetBinOutlineView->setItemDelegateForColumn(i, nullptr);
        }
        if (name)
            continue;
        // The width chosen (or the column's own), never less than the heading and the values need.
        const int chosen = int(m_columnWidths.value(c->identifier, c->width));
        header->resizeSection(i, std::max(chosen, neededColumnWidth(i)));
    }
}

void VEZIProjectBinModule::applyColumns()
{
    if (!m_assetBinOutlineView)
        return;
    QHeaderView* header = m_assetBinOutlineView->header();
    const QSignalBlocker blocker(header);
    fitColumns(true);
    const int name = int(m_shownColumns.indexOf(QAVNameColumnIdentifier));
    if (name >= 0 && m_nameCell)
        m_assetBinOutlineView->setItemDelegateForColumn(name, m_nameCell);
    const int progress = int(m_shownColumns.indexOf(QAVProgressColumnIdentifier));
    if (progress >= 0)
        m_assetBinOutlineView->setItemDelegateForColumn(progress, new ProgressDelegate(*this, m_assetBinOutlineView));
    header->setSortIndicator(int(m_shownColumns.indexOf(m_sortKeyColumn)),
                             m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int VEZIProjectBinModule::getLastRightClickedColumn() const
{
    if (!m_assetBinOutlineView)
        return -1;
    QHeaderView* header = m_assetBinOutlineView->header();
    const QPoint at = header->mapFromGlobal(QCursor::pos());
    if (!header->rect().contains(at))
        return -1;
    return header->logicalIndexAt(at);
}

void VEZIProjectBinModule::makeOptionMenu()
{
    if (!m_HeaderCellMenu)
        return;
    const QList<QAction*> items = m_HeaderCellMenu->actions();
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        item->setChecked(true);
        item->setEnabled(true);
        item->setData(QVariantMap{{"tag", i}});
    }
    const auto itemForColumn = [&](const QString& identifier) -> QAction* {
        const VEZIBinColumn* c = VEZIBinColumnWithIdentifier(identifier);
        if (!c)
            return nullptr;
        const QString title = strings(kAssetBinTable, c->titleKey);
        for (QAction* item : items)
            if (item->text() == title)
                return item;
        return nullptr;
    };
    for (const QString& hidden : m_HiddenColumns)
        if (QAction* item = itemForColumn(hidden)) {
            item->setChecked(false);
            item->setData(QVariantMap{{"tag", items.indexOf(item)}, {"column", hidden}});
        }
    for (const QString& shown : m_shownColumns)
        if (QAction* item = itemForColumn(shown))
            item->setData(QVariantMap{{"tag", items.indexOf(item)}, {"column", shown}});
}

void VEZIProjectBinModule::hideShowColumn(QAction* item)
{
    if (!item)
        return;
    // The item's check mark has already flipped when it was triggered from the menu; the column's
    // own state decides.
    const QString column = item->data().toMap().value(QStringLiteral("column")).toString();
    if (m_shownColumns.contains(column))
        hideColumn(item);
    else
        showColumn(item);
}

void VEZIProjectBinModule::hideColumn(QAction* item)
{
    const QString column = item ? item->data().toMap().value(QStringLiteral("column")).toString() : QString();
    if (column.isEmpty() || column == QAVNameColumnIdentifier || !m_shownColumns.contains(column)) {
        makeOptionMenu();
        return;
    }
    if (column == QAVProgressColumnIdentifier)
        _deleteAllProgressesOfColumn();
    m_HiddenColumns << column;
    m_shownColumns.removeAll(column);
    rebuildModelColumns();
    makeOptionMenu();
}

void VEZIProjectBinModule::showColumn(QAction* item)
{
    const QString column = item ? item->data().toMap().value(QStringLiteral("column")).toString() : QString();
    if (column.isEmpty() || m_shownColumns.contains(column)) {
        makeOptionMenu();
        return;
    }
    const int target = m_LastRightClickedColumn >= 0 ? std::min(m_LastRightClickedColumn + 1, int(m_shownColumns.size()))
                                                     : int(m_shownColumns.size());
    m_shownColumns.insert(target, column);
    m_HiddenColumns.removeAll(column);
    rebuildModelColumns();
    if (m_assetBinOutlineView)
        m_assetBinOutlineView->scrollTo(m_model->index(0, target, QModelIndex()));
    makeOptionMenu();
}

void VEZIProjectBinModule::makeDefaultColumnOrder()
{
    QStringList all = m_shownColumns;
    int front = 0;
    for (const QString& identifier : VEZIBinDefaultColumnOrder()) {
        const int at = int(all.indexOf(identifier));
        if (at < 0)
            continue;
        all.move(at, front++);
    }
    for (int i = int(all.size()) - 1; i >= kShownByDefault; --i) {
        m_HiddenColumns << all[i];
        all.removeAt(i);
    }
    m_shownColumns = all;
    rebuildModelColumns();
}

QVariantMap VEZIProjectBinModule::geometryConfigurationDictionary()
{
    QVariantMap dictionary = QAVProjectEditorModule::geometryConfigurationDictionary();
    QVariantMap widths;
    for (const QString& c : m_shownColumns + m_HiddenColumns)
        widths.insert(c, columnWidth(c));
    dictionary.insert(QStringLiteral("ColumnWidths"), widths);
    dictionary.insert(QStringLiteral("ColumnOrder"), m_shownColumns);
    dictionary.insert(QStringLiteral("VisibleColumns"), m_shownColumns);
    return dictionary;
}

void VEZIProjectBinModule::takeGeometryConfigurationFromDictionary(const QVariantMap& dictionary)
{
    QAVProjectEditorModule::takeGeometryConfigurationFromDictionary(dictionary);
    QStringList index = m_shownColumns + m_HiddenColumns;
    const QVariantMap widths = dictionary.value(QStringLiteral("ColumnWidths")).toMap();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        const VEZIBinColumn* c = VEZIBinColumnWithIdentifier(it.key());
        if (!c || !index.contains(it.key()))
            continue;
        const double width = it.value().toDouble();
        if (c->minWidth <= width && c->resizable)
            m_columnWidths.insert(it.key(), width);
    }
    if (dictionary.contains(QStringLiteral("ColumnOrder"))) {
        QStringList order{QAVNameColumnIdentifier};
        index.removeAll(QAVNameColumnIdentifier);
        for (const QVariant& v : dictionary.value(QStringLiteral("ColumnOrder")).toList()) {
            const QString identifier = v.toString();
            if (identifier == QAVNameColumnIdentifier) {
                order.removeAll(QAVNameColumnIdentifier);
                order << QAVNameColumnIdentifier;
            } else if (index.contains(identifier)) {
                order << identifier;
                index.removeAll(identifier);
            }
        }
        m_shownColumns = order;
        m_HiddenColumns = index;
    }
    if (!dictionary.contains(QStringLiteral("VisibleColumns")))
        makeDefaultColumnOrder();
    else
        rebuildModelColumns();
    makeOptionMenu();
}

void VEZIProjectBinModule::removeProgressBars()
{
    if (!m_shownColumns.contains(QAVProgressColumnIdentifier) || !m_HeaderCellMenu)
        return;
    const QList<QAction*> items = m_HeaderCellMenu->actions();
    if (items.size() > kProgressMenuTag)
        hideColumn(items[kProgressMenuTag]);
}

// ---- Status polling ----

void VEZIProjectBinModule::watchIfNeeded(DVDOID oid)
{
    DVDAsset* asset = assetObject(oid);
    if (!asset || m_StatusMap.contains(oid))
        return;
    const bool ready = asset->isReadyForUse();
    if ((asset->ofTypeThatMustBeEncoded() && !asset->getAssetIsEncoded() && ready) ||
        (asset->ofTypeThatMustBeParsed() && !ready))
        _registerStatusCheckForAsset(oid);
}

void VEZIProjectBinModule::_registerStatusCheckForAsset(DVDOID asset)
{
    m_StatusMap.insert(asset);
    if (!m_StatusTimer) {
        m_StatusTimer = new QTimer;
        m_StatusTimer->setInterval(1000);
        QObject::connect(m_StatusTimer, &QTimer::timeout, m_StatusTimer, [this] { _statusTimerFires(); });
    }
    if (!m_StatusTimer->isActive())
        m_StatusTimer->start();
}

void VEZIProjectBinModule::_unregisterStatusCheckForAsset(DVDOID asset)
{
    m_StatusMap.remove(asset);
    if (m_StatusMap.isEmpty() && m_StatusTimer) {
        m_StatusTimer->stop();
        m_StatusTimer->deleteLater();
        m_StatusTimer = nullptr;
    }
    if (QModelIndex i = indexForOID(asset); i.isValid())
        emit m_model->dataChanged(i, i.siblingAtColumn(m_model->columnCount() - 1));
}

std::optional<uint32_t> VEZIProjectBinModule::backgroundEncodePercent(DVDOID oid) const
{
    DVDAsset* asset = assetObject(oid);
    if (!asset || !asset->ofTypeThatMustBeEncoded() || asset->getAssetIsEncoded() || !asset->getIsAssetEncodingInProgress())
        return std::nullopt;
    return std::min<uint32_t>(asset->getPercentEncoded(), 99);
}

void VEZIProjectBinModule::_statusTimerFires()
{
    const QList<DVDOID> watched(m_StatusMap.cbegin(), m_StatusMap.cend()); // a copy: the walk may remove
    for (DVDOID oid : watched) {
        DVDAsset* asset = assetObject(oid);
        if (!asset) {
            _unregisterStatusCheckForAsset(oid);
            continue;
        }
        if ((asset->ofTypeThatMustBeEncoded() && asset->getAssetIsEncoded()) ||
            (asset->ofTypeThatMustBeParsed() && asset->isReadyForUse())) {
            _unregisterStatusCheckForAsset(oid);
            continue;
        }
        if (isVisible() && (asset->getIsAssetEncodingInProgress() || asset->isParsing()))
            if (QModelIndex i = indexForOID(oid); i.isValid())
                emit m_model->dataChanged(i, i.siblingAtColumn(m_model->columnCount() - 1));
    }
}

void VEZIProjectBinModule::_deleteAllProgressesOfColumn()
{
    if (!m_Project || !m_assetBinOutlineView)
        return;
    for (const QModelIndex& i : m_assetBinOutlineView->rowItems()) {
        const DVDOID oid = DVDOID(i.internalId());
        DVDAsset* asset = assetObject(oid);
        if (!asset || !(asset->ofTypeThatMustBeEncoded() || asset->ofTypeThatMustBeParsed()))
            continue;
        if (m_progressColumn->hasCellFor(oid))
            if (ProgressIndicatorCell* cell = m_progressColumn->dataCellForObject(*m_Project, oid))
                cell->setProgressBarControlView(nullptr);
        if (m_StatusMap.contains(oid))
            _unregisterStatusCheckForAsset(oid);
    }
}
