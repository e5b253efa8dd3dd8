// The modal dialog in which the author picks the destination: a recorder or tape drive of the
// formatter's device list, or a disc image (a disc-image file, or tape-image files when a tape
// format is chosen), with the simulation, lossless-linking and tape-format options the choice allows.
#pragma once

#include "Burning/Devices/CDevice.h"

#include <QDialog>
#include <vector>

class CFormatterDevice;
class DeviceListDelegate;
class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

struct DeviceCharacteristics {
    bool simulation = false;
    bool losslessLinking = false;
    bool specialOnly = false;
    bool cmf = false;
    bool ddp = false;
};

class DeviceDialog {
public:
    // Tape formats the dialog answers.
    static constexpr int kTapeFormatNone = 0;
    static constexpr int kTapeFormatDDP = 1;
    static constexpr int kTapeFormatCMF = 2;

    // Runs the dialog; the chosen device (owned by the list), or null when cancelled.
    static CFormatterDevice* doDeviceDialog(std::vector<CFormatterDevice*>& list, bool& imageFileSelected,
                                            bool& doSimulation, bool& doLosslessLinking, int& tapeFormat);
    // The list's disc-image-file device, without showing anything.
    static CFormatterDevice* getImageFileDevice(std::vector<CFormatterDevice*>& list);

    explicit DeviceDialog(std::vector<CFormatterDevice*>* list);
    void setDeviceListDelegate(DeviceListDelegate* delegate) { mDelegate = delegate; }

    // Table rows: the devices that are neither tape-image files nor a disc-image file.
    int getDeviceListSize() const;
    CFormatterDevice* getDeviceAt(int row) const;
    CFormatterDevice* getImageFileDevice() const;
    CFormatterDevice* getImageTapeDevice() const;
    DeviceCharacteristics getDeviceCharacteristics(int row) const;
    static DeviceCharacteristics getImageFileDeviceCharacteristics();
    // Fills the table (the dialog becomes its data source); null detaches it.
    void showCalled(QTableWidget* table);

private:
    CFormatterDevice* firstOfType(EFormatterDeviceType type) const;
    std::vector<CFormatterDevice*> rows() const;

    QTableWidget* mDeviceTable = nullptr;
    std::vector<CFormatterDevice*>* mDeviceList;
    DeviceListDelegate* mDelegate = nullptr;
};

class DeviceListDelegate : public QDialog {
public:
    static constexpr int kSaveAsImage = 0;
    static constexpr int kWriteToDevice = 1;

    explicit DeviceListDelegate(DeviceDialog* dialog);

    void show();
    void updateButtons();
    void selectionDidChange();
    void deviceOrImageSelected();
    void okDialog();
    void cancelDialog();
    // Runs the window; the selected row (-1 when cancelled) and the options.
    int doModalDialog(bool& imageSelected, bool& doSimulation, bool& doLosslessLinking, int& tapeFormat);

    // The controls, named as in the window (tests find them by object name too).
    QTableWidget* deviceTable() const { return mDeviceTableview; }
    QCheckBox* simulationBox() const { return mDVDRSimulation; }
    QCheckBox* losslessLinkingBox() const { return mLosslessLinking; }
    QCheckBox* specialFormattingBox() const { return mSpecialFormattingOn; }
    QRadioButton* ddpCell() const { return mDDP; }
    QRadioButton* cmfCell() const { return mCMF; }
    QRadioButton* saveAsImageCell() const { return mSaveAsImage; }
    QRadioButton* writeToDeviceCell() const { return mWriteToDevice; }
    QPushButton* okButton() const { return mOKButton; }

private:
    DeviceDialog* mDaddy;
    QTableWidget* mDeviceTableview;
    QButtonGroup* mDLTFormat;
    QRadioButton* mDDP;
    QRadioButton* mCMF;
    QCheckBox* mDVDRSimulation;
    QCheckBox* mLosslessLinking;
    QCheckBox* mSpecialFormattingOn;
    QButtonGroup* mSaveAs;
    QRadioButton* mSaveAsImage;
    QRadioButton* mWriteToDevice;
    QPushButton* mOKButton;
    bool mPanelIsUp = false;
    int mPanelReturnValue = 0;
};
