// The destination dialog: which device each choice answers, and which options each selection
// allows, driven through the real window's controls.
#include "UDFBridge/UI/DeviceDialog.h"

#include "UDFBuilder/Formatter/CFormatterDevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct FakeDevice : CFormatterDevice {
    FakeDevice(EFormatterDeviceType t, std::string name) : CFormatterDevice(nullptr, 0), type(t), description(name) {}
    EFormatterDeviceType GetDeviceType() override { return type; }
    std::string GetDescription() override { return description; }
    bool CanDoSimulationMode() override { return simulation; }
    bool CanDoLosslessLinking() override { return lossless; }
    bool SupportsOnlySpecialFormatting() override { return specialOnly; }
    bool SupportsCMF() override { return cmf; }
    bool SupportsDDP() override { return ddp; }
    EFormatterDeviceType type;
    std::string description;
    bool simulation = false, lossless = false, specialOnly = false, cmf = false, ddp = false;
};

struct Devices {
    Devices()
    {
        recorder.simulation = recorder.lossless = true;
        tape.specialOnly = tape.ddp = tape.cmf = true;
        list = {&image, &recorder, &tapeFiles, &tape};
    }
    FakeDevice image{kDeviceTypeImageFile, "disc image"};
    FakeDevice recorder{kDeviceTypeDVDRecorder, "ACME DVD-RW"};
    FakeDevice tapeFiles{kDeviceTypeTapeFiles, "tape images"};
    FakeDevice tape{kDeviceTypeTapeDrive, "ACME DLT"};
    std::vector<CFormatterDevice*> list;
};

DeviceListDelegate* OpenDialog()
{
    return dynamic_cast<DeviceListDelegate*>(QApplication::activeModalWidget());
}

// Runs the dialog; act works on the open window (after it is shown) and ends it.
CFormatterDevice* RunDialog(Devices& devices, const std::function<void(DeviceListDelegate&)>& act, bool& image, bool& sim,
                      bool& lossless, int& tapeFormat)
{
    QTimer::singleShot(50, [&] {
        DeviceListDelegate* d = OpenDialog();
        ASSERT_NE(d, nullptr);
        act(*d);
    });
    return DeviceDialog::doDeviceDialog(devices.list, image, sim, lossless, tapeFormat);
}

TEST(DeviceDialog, ChoiceAnswersTheDevice)
{
    Devices devices;
    const struct {
        const char* name;
        std::function<void(DeviceListDelegate&)> act;
        CFormatterDevice* expected;
        bool image, simulation;
        int tapeFormat;
    } cases[] = {
        {"image with a tape format",
         [](DeviceListDelegate& d) {
             d.saveAsImageCell()->click();
             d.specialFormattingBox()->setChecked(true);
             d.cmfCell()->click();
             d.okButton()->click();
         },
         &devices.tapeFiles, true, false, DeviceDialog::kTapeFormatCMF},
        {"image without a tape format",
         [](DeviceListDelegate& d) {
             d.saveAsImageCell()->click();
             d.okButton()->click();
         },
         &devices.image, true, false, DeviceDialog::kTapeFormatNone},
        {"the recorder with simulation",
         [](DeviceListDelegate& d) {
             d.deviceTable()->selectRow(0);
             d.simulationBox()->setChecked(true);
             d.okButton()->click();
         },
         &devices.recorder, false, true, DeviceDialog::kTapeFormatNone},
        {"the tape drive in DDP",
         [](DeviceListDelegate& d) {
             d.deviceTable()->selectRow(1);
             d.ddpCell()->click();
             d.okButton()->click();
         },
         &devices.tape, false, false, DeviceDialog::kTapeFormatDDP},
        {"cancel", [](DeviceListDelegate& d) { d.findChild<QPushButton*>(QStringLiteral("mCancelButton"))->click(); },
         nullptr, false, false, DeviceDialog::kTapeFormatNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool image = false, sim = false, lossless = false;
        int format = -1;
        EXPECT_EQ(RunDialog(devices, c.act, image, sim, lossless, format), c.expected);
        if (c.expected) {
            EXPECT_EQ(image, c.image);
            EXPECT_EQ(sim, c.simulation);
            EXPECT_EQ(format, c.tapeFormat);
        }
    }
    EXPECT_EQ(DeviceDialog::getImageFileDevice(devices.list), &devices.image);
}

TEST(DeviceDialog, ControlsFollowTheSelection)
{
    Devices devices;
    DeviceDialog dialog(&devices.list);
    DeviceListDelegate d(&dialog);
    dialog.setDeviceListDelegate(&d);
    d.show();
    QDialog& window = d;
    window.QDialog::show();

    ASSERT_EQ(d.deviceTable()->rowCount(), 2) << "image destinations are not rows";
    EXPECT_EQ(d.deviceTable()->item(0, 0)->text(), QStringLiteral("ACME DVD-RW"));
    EXPECT_EQ(d.deviceTable()->item(1, 0)->text(), QStringLiteral("ACME DLT"));
    EXPECT_FALSE(d.okButton()->isEnabled()) << "writing to a device, none selected";
    EXPECT_FALSE(d.simulationBox()->isEnabled());

    d.saveAsImageCell()->click();
    EXPECT_TRUE(d.okButton()->isEnabled());
    EXPECT_FALSE(d.simulationBox()->isEnabled());
    EXPECT_FALSE(d.losslessLinkingBox()->isEnabled());
    EXPECT_TRUE(d.specialFormattingBox()->isEnabled());
    EXPECT_TRUE(d.ddpCell()->isEnabled());
    EXPECT_TRUE(d.cmfCell()->isEnabled());

    d.deviceTable()->selectRow(1);
    EXPECT_TRUE(d.writeToDeviceCell()->isChecked()) << "a selection chooses writing to the device";
    EXPECT_TRUE(d.specialFormattingBox()->isChecked());
    EXPECT_FALSE(d.specialFormattingBox()->isEnabled()) << "special formatting only: on and fixed";

    d.deviceTable()->selectRow(0);
    EXPECT_TRUE(d.simulationBox()->isEnabled());
    EXPECT_TRUE(d.losslessLinkingBox()->isEnabled());
    EXPECT_FALSE(d.specialFormattingBox()->isChecked());
    EXPECT_FALSE(d.specialFormattingBox()->isEnabled());
    EXPECT_FALSE(d.ddpCell()->isEnabled());
    EXPECT_FALSE(d.cmfCell()->isEnabled());

    window.grab().save(QDir::temp().filePath(QStringLiteral("device-dialog.png")), "PNG");
    window.hide();
}

} // namespace
