// An output device: one destination the author can choose (a recorder, a tape drive, tape images
// written to files, a disc-image file), with its kind, class, bus, description, the destination
// location of file outputs, and the capability questions the formatter asks.
#pragma once

#include "Burning/Devices/CDevice.h"

#include <cstdint>
#include <string>

enum EDeviceType : int32_t { kDeviceKindFile = 1, kDeviceKindRecorder = 2, kDeviceKindTape = 3, kDeviceKindTapeFiles = 4 };

// A four-character code: 'disc', 'unkn', 'fire', 'usb ', 'ata ', 'scsi'.
using EFormatterBusType = uint32_t;
constexpr EFormatterBusType kBusDisc = 0x64697363;    // 'disc'
constexpr EFormatterBusType kBusUnknown = 0x756E6B6E; // 'unkn'

class COutputDevice {
public:
    COutputDevice(EDeviceType kind, EFormatterDeviceType deviceClass, EFormatterBusType bus, uint32_t reference,
                  std::string description);
    virtual ~COutputDevice();
    COutputDevice(const COutputDevice&) = delete;
    COutputDevice& operator=(const COutputDevice&) = delete;

    virtual EFormatterDeviceType GetDeviceType() const { return mClass; }
    virtual std::string GetDescription() const { return mDescription; }
    virtual std::string GetShortDescription() const { return {}; }
    virtual bool IsNewTovarinDrive() const { return false; }
    virtual bool CanDoSimulationMode() const { return false; }
    virtual bool CanDoLosslessLinking() const { return false; }
    virtual bool CanDoStandardDVD() const { return false; }
    virtual bool SupportsOnlySpecialFormatting() const { return false; }
    virtual bool SupportsCMF() const { return false; }
    virtual bool SupportsCMF2() const { return false; }
    virtual bool SupportsDDP() const { return false; }
    virtual bool SupportsDDP3() const { return false; }
    virtual bool SupportsDualLayer() const { return false; }
    virtual bool SupportsCSS() const { return false; }
    virtual bool SupportsCGMS() const { return false; }
    virtual bool SupportsMacrovision() const { return false; }
    virtual bool Supports2054ByteBlocks() const { return false; }
    virtual bool IsDVDDoubleLayerRecordableDevice() const { return false; }
    virtual bool IsTovarinShippingDrive() const { return false; }
    virtual bool IsOSSupportedDrive() const { return false; }

    // The destination of file outputs, a POSIX path (empty until set).
    void SetURL(const std::string& url) { mURL = url; }
    const std::string& GetURL() const { return mURL; }

    EDeviceType GetKind() const { return mKind; }
    EFormatterBusType GetBusType() const { return mBus; }
    uint32_t GetDeviceReference() const { return mReference; }

protected:
    EDeviceType mKind;
    EFormatterDeviceType mClass;
    EFormatterBusType mBus;
    uint32_t mReference;
    std::string mDescription;
    std::string mURL;
};

class CFileOutputDevice : public COutputDevice {
public:
    CFileOutputDevice() : COutputDevice(kDeviceKindFile, kDeviceTypeImageFile, kBusDisc, 0, "output to file") {}
};

class CHardOutputDevice : public COutputDevice {
public:
    using COutputDevice::COutputDevice;
};

class CMMCOutputDevice : public CHardOutputDevice {
public:
    using CHardOutputDevice::CHardOutputDevice;
};

// A recorder of the disc-recording service.
class CPyrelleOutputDevice : public CMMCOutputDevice {
public:
    CPyrelleOutputDevice(EFormatterDeviceType deviceClass, EFormatterBusType bus, uint32_t reference,
                         std::string description, std::string shortDescription)
        : CMMCOutputDevice(kDeviceKindRecorder, deviceClass, bus, reference, std::move(description)),
          mShortDescription(std::move(shortDescription))
    {
    }
    std::string GetShortDescription() const override { return mShortDescription; }
    bool IsNewTovarinDrive() const override { return true; }
    bool CanDoSimulationMode() const override { return true; }
    bool CanDoStandardDVD() const override { return true; }
    bool CanDoLosslessLinking() const override { return true; }
    bool SupportsCSS() const override { return false; }
    bool IsDVDDoubleLayerRecordableDevice() const override { return mDoubleLayer; }
    bool IsTovarinShippingDrive() const override { return mShippingDrive; }
    bool IsOSSupportedDrive() const override { return mOSSupported; }
    void SetFlags(bool doubleLayer, bool shippingDrive, bool osSupported)
    {
        mDoubleLayer = doubleLayer;
        mShippingDrive = shippingDrive;
        mOSSupported = osSupported;
    }

private:
    std::string mShortDescription;
    bool mDoubleLayer = false;
    bool mShippingDrive = false;
    bool mOSSupported = false;
};

class CPyrelleAuthoringDevice : public CPyrelleOutputDevice {
public:
    using CPyrelleOutputDevice::CPyrelleOutputDevice;
    EFormatterDeviceType GetDeviceType() const override { return kDeviceTypeAuthoringRecorder; }
    bool IsNewTovarinDrive() const override { return true; }
    bool SupportsDualLayer() const override { return true; }
    bool SupportsCGMS() const override { return true; }
    bool SupportsCSS() const override { return true; }
    bool SupportsCMF() const override { return true; }
    bool CanDoSimulationMode() const override { return true; }
    bool CanDoStandardDVD() const override { return true; }
};

// A tape destination: owns its tape device.
class CBlockOutputDevice : public COutputDevice {
public:
    CBlockOutputDevice(EDeviceType kind, CDevice* device);
    ~CBlockOutputDevice() override;

    static CBlockOutputDevice* CreateBlockOutputDevice(const std::string& guid, const std::string& vendor,
                                                       const std::string& product, const std::string& revision,
                                                       const std::string& interconnect, int16_t peripheralDeviceType);
    static CBlockOutputDevice* CreateDummyBlockOutputDevice();
    static void DeleteBlockOutputDevice(CBlockOutputDevice* device) { delete device; }
    static void DeleteDummyBlockOutputDevice(CBlockOutputDevice* device) { delete device; }

    std::string GetDescription() const override;
    bool IsNewTovarinDrive() const override { return false; }
    bool CanDoSimulationMode() const override { return mDevice && mDevice->CanDoSimulationMode(); }
    bool SupportsDualLayer() const override { return mDevice && mDevice->SupportsDualLayer(); }
    bool SupportsCSS() const override { return mDevice && mDevice->SupportsCSS(); }
    bool SupportsCGMS() const override { return mDevice && mDevice->SupportsCGMS(); }
    bool SupportsMacrovision() const override { return mDevice && mDevice->SupportsMacrovision(); }
    bool Supports2054ByteBlocks() const override { return mDevice && mDevice->Supports2054ByteBlocks(); }
    bool SupportsOnlySpecialFormatting() const override { return true; }
    bool SupportsCMF() const override { return true; }
    bool SupportsCMF2() const override { return true; }
    bool SupportsDDP() const override { return true; }
    bool SupportsDDP3() const override { return true; }

    CDevice* GetDevice() const { return mDevice; }

private:
    CDevice* mDevice;
};

// The callbacks through which an output job tells the user interface what is happening.
class CWritingActions {
public:
    virtual ~CWritingActions() = default;
    virtual void StartedInsertMedia() = 0;
    virtual void FinishedInsertMedia() = 0;
    virtual void WaitingToBecomeReady() = 0;
    virtual void StartCheckingMedia() = 0;
    virtual int32_t CheckingMedia(unsigned long) = 0;
    virtual int32_t StartRecording() = 0;
    virtual int32_t WhileRecording(double fraction) = 0;
    virtual int32_t FinishRecording() = 0;
};

// What the formatter document offers the writing actions.
class CWritingActionsTarget {
public:
    virtual ~CWritingActionsTarget() = default;
    virtual void startedInsertMedia() = 0;
    virtual void finishedInsertMedia() = 0;
    virtual void startRecordingProgress() = 0;
    virtual void updateRecordingProgress(double fraction) = 0;
    virtual void finishRecordingProgress() = 0;
};

// Forwards to the formatter document; recording is never stopped from the document side.
class CTrueWritingActions : public CWritingActions {
public:
    explicit CTrueWritingActions(CWritingActionsTarget* document) : mDocument(document) {}
    void StartedInsertMedia() override { if (mDocument) mDocument->startedInsertMedia(); }
    void FinishedInsertMedia() override { if (mDocument) mDocument->finishedInsertMedia(); }
    void WaitingToBecomeReady() override {}
    void StartCheckingMedia() override {}
    int32_t CheckingMedia(unsigned long) override { return 0; }
    int32_t StartRecording() override { if (mDocument) mDocument->startRecordingProgress(); return 0; }
    int32_t WhileRecording(double fraction) override { if (mDocument) mDocument->updateRecordingProgress(fraction); return 0; }
    int32_t FinishRecording() override { if (mDocument) mDocument->finishRecordingProgress(); return 0; }

private:
    CWritingActionsTarget* mDocument; // not owned
};
