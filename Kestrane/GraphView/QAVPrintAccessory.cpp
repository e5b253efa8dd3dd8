#include "GraphView/QAVPrintAccessory.h"

#include "Glaze/GlazePrinting.h"
#include "Runtime/Bundle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString kMarginsCachedKey = QStringLiteral("areMarginsCached");
const QString kCachedLeftMarginKey = QStringLiteral("cachedLeftMargin");
const QString kCachedRightMarginKey = QStringLiteral("cachedRightMargin");
const QString kCachedTopMarginKey = QStringLiteral("cachedTopMargin");
const QString kCachedBottomMarginKey = QStringLiteral("cachedBottomMargin");
// The page numbers' band below the content.
constexpr double kPageNumberBandHeight = 10;

QAVPrintAccessory* g_sharedAccessory = nullptr;

void deleteSharedAccessory()
{
    delete g_sharedAccessory;
    g_sharedAccessory = nullptr;
}

QString printAccessoryText(const char* key)
{
    const QString k = QString::fromLatin1(key);
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(k, k, QStringLiteral("GraphView"));
}

} // namespace

// ---- Print info ----

void QAVAdditions::_cacheMargins(Glaze::PrintInfo& info)
{
    info.dictionary.insert(kCachedLeftMarginKey, info.leftMargin);
    info.dictionary.insert(kCachedRightMarginKey, info.rightMargin);
    info.dictionary.insert(kCachedTopMarginKey, info.topMargin);
    info.dictionary.insert(kCachedBottomMarginKey, info.bottomMargin);
    info.dictionary.insert(kMarginsCachedKey, true);
}

void QAVAdditions::_restoreMargins(Glaze::PrintInfo& info)
{
    if (!info.dictionary.value(kMarginsCachedKey).toBool())
        return;
    for (const auto& [key, margin] : {std::pair{&kCachedLeftMarginKey, &info.leftMargin},
                                      std::pair{&kCachedRightMarginKey, &info.rightMargin},
                                      std::pair{&kCachedTopMarginKey, &info.topMargin},
                                      std::pair{&kCachedBottomMarginKey, &info.bottomMargin}})
        if (info.dictionary.contains(*key))
            *margin = info.dictionary.value(*key).toDouble();
}

bool QAVAdditions::setPaginationMode(Glaze::PrintInfo& info, int mode)
{
    if (mode == QAVPrintAccessory::kFitOnOnePageTag) {
        _restoreMargins(info);
        info.horizontalAutomatic = info.verticalAutomatic = false;
    } else if (mode == QAVPrintAccessory::kFullSizeTag) {
        // Choosing full size again must not cache the small margins over the user's own.
        if (info.dictionary.value(QAVPaginationModeKey).toInt() != QAVPrintAccessory::kFullSizeTag)
            _cacheMargins(info);
        info.horizontalAutomatic = info.verticalAutomatic = true;
        const QRectF r = info.imageablePageBounds.intersected(QRectF(QPointF(0, 0), info.paperSize));
        info.leftMargin = r.x();
        info.rightMargin = info.paperSize.width() - (r.x() + r.width());
        info.topMargin = info.paperSize.height() - (r.y() + r.height());
        info.bottomMargin = std::max(r.y(), kPageNumberBandHeight);
    } else {
        return false;
    }
    info.dictionary.insert(QAVPaginationModeKey, mode);
    return true;
}

// ---- Matrices ----

void QAVAdditions::selectCellsWithTagMask(QButtonGroup& matrix, uint32_t mask)
{
    for (QAbstractButton* cell : matrix.buttons())
        cell->setChecked((mask & (1u << (uint32_t(matrix.id(cell)) & 31u))) != 0);
}

uint32_t QAVAdditions::tagMask(const QButtonGroup& matrix)
{
    uint32_t mask = 0xFFFFFFFFu;
    for (QAbstractButton* cell : matrix.buttons())
        if (!cell->isChecked())
            mask &= ~(1u << (uint32_t(matrix.id(cell)) & 31u));
    return mask;
}

// ---- Accessory ----

QAVPrintAccessory& QAVPrintAccessory::sharedInstance()
{
    if (!g_sharedAccessory) {
        g_sharedAccessory = new QAVPrintAccessory;
        qAddPostRoutine(deleteSharedAccessory);
    }
    return *g_sharedAccessory;
}

QAVPrintAccessory::QAVPrintAccessory()
{
    _accessoryView = new QWidget;
    _accessoryView->setObjectName(QStringLiteral("QAVPrintAccessory"));
    _accessoryView->setWindowTitle(printAccessoryText("PrintAccessoryTitle"));
    auto* layout = new QVBoxLayout(_accessoryView);

    auto* pagination = new QGroupBox(printAccessoryText("PrintPaginationTitle"), _accessoryView);
    auto* paginationLayout = new QVBoxLayout(pagination);
    _paginationModeMatrix = new QButtonGroup(_accessoryView);
    _paginationModeMatrix->setExclusive(true);
    for (const auto& [tag, key] : {std::pair{kFitOnOnePageTag, "PrintFitOnOnePage"}, std::pair{kFullSizeTag, "PrintFullSize"}}) {
        auto* cell = new QRadioButton(printAccessoryText(key), pagination);
        cell->setObjectName(QString::fromLatin1(key));
        _paginationModeMatrix->addButton(cell, tag);
        paginationLayout->addWidget(cell);
    }
    layout->addWidget(pagination);

    auto* options = new QGroupBox(printAccessoryText("PrintOptionsTitle"), _accessoryView);
    auto* optionsLayout = new QVBoxLayout(options);
    _optionsMatrix = new QButtonGroup(_accessoryView);
    _optionsMatrix->setExclusive(false);
    auto* pageNumbers = new QCheckBox(printAccessoryText("PrintPageNumbers"), options);
    pageNumbers->setObjectName(QStringLiteral("PrintPageNumbers"));
    _optionsMatrix->addButton(pageNumbers, kPageNumbersTag);
    optionsLayout->addWidget(pageNumbers);
    layout->addWidget(options);
    layout->addStretch(1);

    QObject::connect(_paginationModeMatrix, &QButtonGroup::idClicked, _accessoryView, [this](int tag) { changePaginationMode(tag); });
    QObject::connect(_optionsMatrix, &QButtonGroup::idClicked, _accessoryView, [this](int) { changeOptions(); });
}

QAVPrintAccessory::QAVPrintAccessory(std::shared_ptr<Glaze::PrintInfo> info) : QAVPrintAccessory()
{
    setPrintInfo(std::move(info));
}

QAVPrintAccessory::~QAVPrintAccessory()
{
    delete _accessoryView;
}

void QAVPrintAccessory::setPrintInfo(std::shared_ptr<Glaze::PrintInfo> info)
{
    _printInfo = std::move(info);
    if (_printInfo) {
        updatePaginationModeMatrixFromPrintInfo();
        updatePrintingOptionsMatrixFromPrintInfo();
    }
}

void QAVPrintAccessory::changePaginationMode(int tag)
{
    if (_printInfo)
        QAVAdditions::setPaginationMode(*_printInfo, tag);
}

void QAVPrintAccessory::changeOptions()
{
    if (_printInfo)
        _printInfo->dictionary.insert(QAVPrintOptionsKey, qulonglong(QAVAdditions::tagMask(*_optionsMatrix)));
}

void QAVPrintAccessory::updatePaginationModeMatrixFromPrintInfo()
{
    if (!_printInfo)
        return;
    const int mode = _printInfo->horizontalAutomatic ? kFullSizeTag : kFitOnOnePageTag;
    QAVAdditions::setPaginationMode(*_printInfo, mode);
    if (QAbstractButton* cell = _paginationModeMatrix->button(mode))
        cell->setChecked(true);
}

void QAVPrintAccessory::updatePrintingOptionsMatrixFromPrintInfo()
{
    if (!_printInfo)
        return;
    const QVariant stored = _printInfo->dictionary.value(QAVPrintOptionsKey);
    QAVAdditions::selectCellsWithTagMask(*_optionsMatrix, stored.isValid() ? uint32_t(stored.toULongLong()) : 1u);
}
