// The print dialog's accessory for the project graph: fit the whole graph on one page or print it
// at full size across pages, and whether pages carry their numbers. The choices live in the print
// info's dictionary ("QAVPaginationMode" 1 or 2, "QAVPrintOptions" with bit 0 for page numbers);
// the project document keeps them in the user defaults between prints. One accessory serves the
// program. Main thread only.
//
//   auto info = std::make_shared<Glaze::PrintInfo>();
//   QAVPrintAccessory& accessory = QAVPrintAccessory::sharedInstance();
//   accessory.setPrintInfo(info);                 // the buttons show what info holds
//   operation.setAccessoryView(accessory.accessoryView());
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QButtonGroup;
class QWidget;
namespace Glaze {
struct PrintInfo;
}

inline const QString QAVPaginationModeKey = QStringLiteral("QAVPaginationMode");
inline const QString QAVPrintOptionsKey = QStringLiteral("QAVPrintOptions");

namespace QAVAdditions {

// ---- Print info ----
// 1: the cached margins come back and both directions fit on one page. 2: the margins are cached,
// both directions paginate automatically and the margins become as small as the printer allows
// (the bottom one keeps the 10-point band of the page numbers on the paper). The mode is then
// stored under "QAVPaginationMode"; other values do nothing (false).
bool setPaginationMode(Glaze::PrintInfo& info, int mode);
void _cacheMargins(Glaze::PrintInfo& info);
void _restoreMargins(Glaze::PrintInfo& info);

// ---- Button groups standing for matrices of cells: a cell's tag is its id ----
// Each cell is on exactly when the mask has the bit of its tag (modulo 32).
void selectCellsWithTagMask(QButtonGroup& matrix, uint32_t mask);
// Every bit set but those of the tags of cells that are off.
uint32_t tagMask(const QButtonGroup& matrix);

} // namespace QAVAdditions

class QAVPrintAccessory {
public:
    static constexpr int kFitOnOnePageTag = 1;
    static constexpr int kFullSizeTag = 2;
    static constexpr int kPageNumbersTag = 0;

    static QAVPrintAccessory& sharedInstance();
    QAVPrintAccessory();
    explicit QAVPrintAccessory(std::shared_ptr<Glaze::PrintInfo> info);
    ~QAVPrintAccessory();
    QAVPrintAccessory(const QAVPrintAccessory&) = delete;
    QAVPrintAccessory& operator=(const QAVPrintAccessory&) = delete;

    // With an info the buttons show its choices (a pagination mode is applied again).
    void setPrintInfo(std::shared_ptr<Glaze::PrintInfo> info);
    std::shared_ptr<Glaze::PrintInfo> printInfo() const { return _printInfo; }
    QWidget* accessoryView() const { return _accessoryView; }
    QButtonGroup* paginationModeMatrix() const { return _paginationModeMatrix; }
    QButtonGroup* optionsMatrix() const { return _optionsMatrix; }

    // The buttons' actions.
    void changePaginationMode(int tag);
    void changeOptions();

    void updatePaginationModeMatrixFromPrintInfo();
    void updatePrintingOptionsMatrixFromPrintInfo();

private:
    QWidget* _accessoryView = nullptr;
    QButtonGroup* _paginationModeMatrix = nullptr;
    QButtonGroup* _optionsMatrix = nullptr;
    std::shared_ptr<Glaze::PrintInfo> _printInfo;
};
