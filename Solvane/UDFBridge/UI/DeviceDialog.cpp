#include "UDFBridge/UI/DeviceDialog.h"

#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

// ---- DeviceDialog ----

DeviceDialog::DeviceDialog(std::vector<CFormatterDevice*>* list) : mDeviceList(list) {}

CFormatterDevice* DeviceDialog::doDeviceDialog(std::vector<CFormatterDevice*>& list, bool& imageFileSelected,
                                               bool& doSimulation, bool& doLosslessLinking, int& tapeFormat)
{
    DeviceDialog dialog(&list);
    DeviceListDelegate delegate(&dialog);
    dialog.setDeviceListDelegate(&delegate);
    imageFileSelected = doSimulation = doLosslessLinking = false;
    tapeFormat = kTapeFormatNone;
    int row = delegate.doModalDialog(imageFileSelected, doSimulation, doLosslessLinking, tapeFormat);
    dialog.showCalled(nullptr);
    if (row < 0 && !imageFileSelected)
        return nullptr;
    if (imageFileSelected)
        return tapeFormat != kTapeFormatNone ? dialog.getImageTapeDevice() : dialog.getImageFileDevice();
    return dialog.getDeviceAt(row);
}

CFormatterDevice* DeviceDialog::getImageFileDevice(std::vector<CFormatterDevice*>& list)
{
    DeviceDialog dialog(&list);
    return dialog.getImageFileDevice();
}

std::vector<CFormatterDevice*> DeviceDialog::rows() const
{
    std::vector<CFormatterDevice*> out;
    if (!mDeviceList)
        return out;
    for (CFormatterDevice* device : *mDeviceList) {
        EFormatterDeviceType type = device->GetDeviceType();
        if (type != kDeviceTypeTapeFiles && type != kDeviceTypeImageFile)
            out.push_back(device);
    }
    return out;
}

int DeviceDialog::getDeviceListSize() const { return int(rows().size()); }

CFormatterDevice* DeviceDialog::getDeviceAt(int row) const
{
    std::vector<CFormatterDevice*> list = rows();
    return row >= 0 && row < int(list.size()) ? list[size_t(row)] : nullptr;
}

CFormatterDevice* DeviceDialog::firstOfType(EFormatterDeviceType type) const
{
    if (mDeviceList)
        for (CFormatterDevice* device : *mDeviceList)
            if (device->GetDeviceType() == type)
                return device;
    return nullptr;
}

CFormatterDevice* DeviceDialog::getImageFileDevice() const { return firstOfType(kDeviceTypeImageFile); }

CFormatterDevice* DeviceDialog::getImageTapeDevice() const { return firstOfType(kDeviceTypeTapeFiles); }

DeviceCharacteristics DeviceDialog::getDeviceCharacteristics(int row) const
{
    DeviceCharacteristics c;
    if (CFormatterDevice* device = getDeviceAt(row)) {
        c.simulation = device->CanDoSimulationMode();
        c.losslessLinking = device->CanDoLosslessLinking();
        c.specialOnly = device->SupportsOnlySpecialFormatting();
        c.cmf = device->SupportsCMF();
        c.ddp = device->SupportsDDP();
    }
    return c;
}

DeviceCharacteristics DeviceDialog::getImageFileDeviceCharacteristics()
{
    DeviceCharacteristics c;
    c.cmf = true;
    c.ddp = true;
    return c;
}

void DeviceDialog::showCalled(QTableWidget* table)
{
    mDeviceTable = table;
    if (!table)
        return;
    std::vector<CFormatterDevice*> list = rows();
    table->clearContents();
    table->setRowCount(int(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        table->setItem(int(i), 0, new QTableWidgetItem(QString::fromStdString(list[i]->GetDescription())));
}

// ---- DeviceListDelegate ----

DeviceListDelegate::DeviceListDelegate(DeviceDialog* dialog) : mDaddy(dialog)
{
    setObjectName(QStringLiteral("DeviceList"));
    setWindowTitle(tr("Destination"));
    mDeviceTableview = new QTableWidget(0, 1, this);
    mDeviceTableview->setObjectName(QStringLiteral("mDeviceTableview"));
    mDeviceTableview->horizontalHeader()->setStretchLastSection(true);
    mDeviceTableview->horizontalHeader()->hide();
    mDeviceTableview->verticalHeader()->hide();
    mDeviceTableview->setSelectionBehavior(QAbstractItemView::SelectRows);
    mDeviceTableview->setSelectionMode(QAbstractItemView::SingleSelection);
    mDeviceTableview->setEditTriggers(QAbstractItemView::NoEditTriggers);

    mSaveAsImage = new QRadioButton(tr("Save as disc image"), this);
    mSaveAsImage->setObjectName(QStringLiteral("mSaveAsImage"));
    mWriteToDevice = new QRadioButton(tr("Write to the selected device"), this);
    mWriteToDevice->setObjectName(QStringLiteral("mWriteToDevice"));
    mSaveAs = new QButtonGroup(this);
    mSaveAs->addButton(mSaveAsImage, kSaveAsImage);
    mSaveAs->addButton(mWriteToDevice, kWriteToDevice);
    mWriteToDevice->setChecked(true);

    mDVDRSimulation = new QCheckBox(tr("Simulation"), this);
    mDVDRSimulation->setObjectName(QStringLiteral("mDVDRSimulation"));
    mLosslessLinking = new QCheckBox(tr("Lossless linking"), this);
    mLosslessLinking->setObjectName(QStringLiteral("mLosslessLinking"));
    mSpecialFormattingOn = new QCheckBox(tr("Tape format"), this);
    mSpecialFormattingOn->setObjectName(QStringLiteral("mSpecialFormattingOn"));
    mDDP = new QRadioButton(tr("DDP"), this);
    mDDP->setObjectName(QStringLiteral("mDDP"));
    mCMF = new QRadioButton(tr("CMF"), this);
    mCMF->setObjectName(QStringLiteral("mCMF"));
    mDLTFormat = new QButtonGroup(this);
    mDLTFormat->addButton(mDDP, 0);
    mDLTFormat->addButton(mCMF, 1);
    mDDP->setChecked(true);

    mOKButton = new QPushButton(tr("OK"), this);
    mOKButton->setObjectName(QStringLiteral("mOKButton"));
    mOKButton->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("mCancelButton"));

    auto* formats = new QHBoxLayout;
    formats->addWidget(mSpecialFormattingOn);
    formats->addWidget(mDDP);
    formats->addWidget(mCMF);
    formats->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(mOKButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mWriteToDevice);
    layout->addWidget(mDeviceTableview);
    layout->addWidget(mSaveAsImage);
    layout->addWidget(mDVDRSimulation);
    layout->addWidget(mLosslessLinking);
    layout->addLayout(formats);
    layout->addLayout(buttons);
    setMinimumSize(420, 320);

    connect(mDeviceTableview, &QTableWidget::itemSelectionChanged, this, [this] { selectionDidChange(); });
    connect(mSaveAs, &QButtonGroup::idClicked, this, [this](int) { deviceOrImageSelected(); });
    connect(mOKButton, &QPushButton::clicked, this, [this] { okDialog(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelDialog(); });
}

void DeviceListDelegate::show()
{
    mDaddy->showCalled(mDeviceTableview);
    updateButtons();
}

void DeviceListDelegate::updateButtons()
{
    const int row = mDeviceTableview->currentRow();
    const bool rowSelected = row >= 0 && !mDeviceTableview->selectedItems().isEmpty();
    const bool toDevice = mSaveAs->checkedId() == kWriteToDevice;
    if (toDevice && !rowSelected) {
        mDVDRSimulation->setEnabled(false);
        mLosslessLinking->setEnabled(false);
        mSpecialFormattingOn->setEnabled(false);
        mDDP->setEnabled(false);
        mCMF->setEnabled(false);
        mOKButton->setEnabled(false);
        return;
    }
    DeviceCharacteristics c;
    if (toDevice) {
        mWriteToDevice->setChecked(true);
        c = mDaddy->getDeviceCharacteristics(row);
    } else {
        c = DeviceDialog::getImageFileDeviceCharacteristics();
    }
    mDVDRSimulation->setEnabled(c.simulation);
    if (!c.simulation)
        mDVDRSimulation->setChecked(false);
    mLosslessLinking->setEnabled(c.losslessLinking);
    if (!c.losslessLinking)
        mLosslessLinking->setChecked(false);
    mSpecialFormattingOn->setEnabled(c.cmf || c.ddp);
    if (c.specialOnly) {
        mSpecialFormattingOn->setEnabled(false);
        mSpecialFormattingOn->setChecked(true);
    } else {
        mSpecialFormattingOn->setChecked(false);
    }
    if (!c.cmf)
        mDDP->setChecked(true);
    if (!c.ddp)
        mCMF->setChecked(true);
    mDDP->setEnabled(c.ddp);
    mCMF->setEnabled(c.cmf);
    mOKButton->setEnabled(true);
}

void DeviceListDelegate::selectionDidChange()
{
    if (mDeviceTableview->currentRow() >= 0 && !mDeviceTableview->selectedItems().isEmpty())
        mWriteToDevice->setChecked(true);
    updateButtons();
}

void DeviceListDelegate::deviceOrImageSelected() { updateButtons(); }

void DeviceListDelegate::okDialog()
{
    mPanelReturnValue = 1;
    mPanelIsUp = false;
    accept();
}

void DeviceListDelegate::cancelDialog()
{
    mPanelReturnValue = 0;
    mPanelIsUp = false;
    reject();
}

int DeviceListDelegate::doModalDialog(bool& imageSelected, bool& doSimulation, bool& doLosslessLinking,
                                      int& tapeFormat)
{
    show();
    setWindowModality(Qt::ApplicationModal);
    mPanelIsUp = true;
    mPanelReturnValue = 0;
    exec();
    mPanelIsUp = false;
    if (mPanelReturnValue != 1)
        return -1;
    imageSelected = mSaveAs->checkedId() == kSaveAsImage;
    doSimulation = mDVDRSimulation->isChecked();
    doLosslessLinking = mLosslessLinking->isChecked();
    tapeFormat = DeviceDialog::kTapeFormatNone;
    if (mSpecialFormattingOn->isChecked())
        tapeFormat = mDLTFormat->checkedId() == 0 ? DeviceDialog::kTapeFormatDDP : DeviceDialog::kTapeFormatCMF;
    const int row = mDeviceTableview->currentRow();
    return mDeviceTableview->selectedItems().isEmpty() ? -1 : row;
}
