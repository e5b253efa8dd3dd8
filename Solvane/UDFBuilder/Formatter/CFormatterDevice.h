// A destination as the formatter and its window see it: a recorder, a tape drive, a disc-image
// file, or a folder that receives tape-master files. Each wraps an output device (which it owns),
// answers the capability questions, reports the inserted medium through its output job and, for
// files and folders, asks the user where to write (through a destination chooser that the user
// interface installs; without one the choice fails as a panel failure).
#pragma once

#include "Burning/Devices/CDevice.h"
#include "Burning/Devices/COutputDevice.h"
#include "UDFBuilder/Utilities/CAttachable.h"

#include <cstdint>
#include <string>
#include <vector>

class COutputJob;
class CFormatterRecord;

// The panels and alerts of a destination choice.
class CDestinationChooser {
public:
    virtual ~CDestinationChooser() = default;
    // A save panel (title key, proposed name, starting folder): true and the chosen path, or false
    // when the user cancelled. Throws nothing; a failing panel answers false with failed set.
    virtual bool ChooseImageFile(const std::string& title, const std::string& proposedName,
                                 const std::string& folder, std::string& path, bool& failed) = 0;
    // An open panel for one folder: true and the folder, false when cancelled.
    virtual bool ChooseFolder(const std::string& title, const std::string& prompt, const std::string& folder,
                              std::string& path) = 0;
    // An alert with the buttons "Delete" and "Cancel": true for Delete.
    virtual bool ConfirmDelete(const std::string& title, const std::string& message) = 0;
};

class CFormatterDevice : public CAttachable {
public:
    CFormatterDevice(COutputDevice* device, uint32_t busID);
    ~CFormatterDevice() override;

    virtual COutputDevice* GetDevice() { return mDevice; }
    virtual uint32_t GetDeviceID() { return mDevice ? mDevice->GetDeviceReference() : 0; }
    virtual EFormatterDeviceType GetDeviceType() { return mDevice ? mDevice->GetDeviceType() : kDeviceTypeNone; }
    virtual int32_t GetMediaType();
    virtual bool IsRewritableMedia() { return false; }
    virtual bool RewritableMediaHasContent() { return false; }
    virtual bool IsDVDRecordableDoubleLayerMedia() { return false; }
    virtual bool IsDVDRecordableDoubleLayerDevice() { return false; }
    virtual bool IsTovarinShippingDrive() { return false; }
    virtual EFormatterBusType GetBusType() { return mDevice ? mDevice->GetBusType() : kBusUnknown; }
    virtual uint32_t GetBusID() { return mBusID; }
    virtual void SetDebugging(bool) {}
    virtual void SetMinCapacity(uint32_t megabytes) { mMinCapacity = megabytes; }
    virtual bool IsMediaValid() { return true; }
    virtual bool IsSizeValid() { return true; }
    virtual bool SupportsCSS() { return mDevice && mDevice->SupportsCSS(); }
    virtual bool SupportsCGMS() { return mDevice && mDevice->SupportsCGMS(); }
    virtual bool SupportsMacrovision() { return mDevice && mDevice->SupportsMacrovision(); }
    virtual bool Supports2054ByteBlocks() { return mDevice && mDevice->Supports2054ByteBlocks(); }
    virtual bool SupportsDualLayer() { return mDevice && mDevice->SupportsDualLayer(); }
    virtual bool SupportsOnlySpecialFormatting() { return mDevice && mDevice->SupportsOnlySpecialFormatting(); }
    virtual bool CanDoStandardDVD() { return mDevice && mDevice->CanDoStandardDVD(); }
    virtual bool SupportsCMF() { return mDevice && mDevice->SupportsCMF(); }
    virtual bool SupportsDDP() { return mDevice && mDevice->SupportsDDP(); }
    virtual bool SupportsDDP3() { return mDevice && mDevice->SupportsDDP3(); }
    virtual bool SupportsCMF2() { return mDevice && mDevice->SupportsCMF2(); }
    virtual bool IsEjectable() { return true; }
    virtual bool IsTimeCritical() { return false; }
    virtual bool IsNewTovarinDrive() { return mDevice && mDevice->IsNewTovarinDrive(); }
    virtual bool IsOSSupportedDrive() { return mDevice && mDevice->IsOSSupportedDrive(); }
    virtual bool CanDoSimulationMode() { return mDevice && mDevice->CanDoSimulationMode(); }
    virtual bool CanDoLosslessLinking() { return mDevice && mDevice->CanDoLosslessLinking(); }
    virtual std::string GetDescription() { return mDevice ? mDevice->GetDescription() : std::string(); }
    virtual std::string GetShortDescription() { return mDevice ? mDevice->GetShortDescription() : std::string(); }
    // 0 chosen, -27 cancelled, -43 panel failure, -128 folder panel cancelled, -23 no folder.
    virtual int32_t SelectDestination(bool tape, CFormatterRecord* record) { return 0; }
    virtual uint32_t GetBufferSize() { return 0; }
    virtual std::string GetCFURL() { return {}; }
    virtual void SetCFURL(const std::string&) {}

    void SetOutputJob(COutputJob* job) { mOutputJob = job; }
    COutputJob* GetOutputJob() const { return mOutputJob; }
    uint32_t GetMinCapacity() const { return mMinCapacity; }

    // One formatter device per destination (the caller owns them): the file destinations, then the
    // recorders and tape drives. GetFileDeviceList and GetHardwareDeviceList, called in that order,
    // make the same list in two steps; only the second scans for drives.
    static void GetDeviceList(std::vector<CFormatterDevice*>& list);
    static void GetFileDeviceList(std::vector<CFormatterDevice*>& list);
    static void GetHardwareDeviceList(std::vector<CFormatterDevice*>& list);
    static void GetTapeDeviceList(std::vector<CFormatterDevice*>& list);

    // The user interface's panels; none by default.
    static void SetDestinationChooser(CDestinationChooser* chooser);
    static CDestinationChooser* GetDestinationChooser();

protected:
    COutputDevice* mDevice;
    uint32_t mBusID;
    uint32_t mMinCapacity = 0x7FFFFFFF;
    COutputJob* mOutputJob = nullptr;
};

class CFormatterHardDevice : public CFormatterDevice {
public:
    using CFormatterDevice::CFormatterDevice;

    bool IsRewritableMedia() override;
    bool RewritableMediaHasContent() override;
    bool IsDVDRecordableDoubleLayerMedia() override;
    bool IsDVDRecordableDoubleLayerDevice() override { return mDevice && mDevice->IsDVDDoubleLayerRecordableDevice(); }
    bool IsTovarinShippingDrive() override { return mDevice && mDevice->IsTovarinShippingDrive(); }
    bool IsMediaValid() override;
    bool IsSizeValid() override;
    bool IsTimeCritical() override;
    uint32_t GetBufferSize() override { return 1048576; }

private:
    void MediaInformation(unsigned char& code, bool& blank, bool& erasable, bool& twoLayer);
};

class CFormatterFileDevice : public CFormatterDevice {
public:
    using CFormatterDevice::CFormatterDevice;

    EFormatterBusType GetBusType() override { return kBusDisc; }
    bool IsEjectable() override { return false; }
    int32_t SelectDestination(bool tape, CFormatterRecord* record) override;
    std::string GetCFURL() override { return mURL; }
    void SetCFURL(const std::string& path) override { mURL = path; }
    virtual uint32_t NeedSecondsForBytesToWrite(uint64_t bytes) { return uint32_t(bytes / 3000000); }

private:
    int32_t SelectImageFile(const CFormatterRecord* record);
    int32_t SelectMasterFolder(CFormatterRecord* record);

    std::string mURL;
};
