#include "UDFBuilder/Formatter/CFormatterRecord.h"

#include "UDFBridge/UDFBuilder.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <algorithm>
#include <cstring>

CFormatterRecord::CFormatterRecord(CUDFDVDFormatter* formatter) : mFormatter(formatter) {}

void CFormatterRecord::ClearStatus()
{
    mStatus = kStatusCreated;
    mStatusText.clear();
}

bool CFormatterRecord::IsBlueLaserMedia(uint32_t media)
{
    return media == FourCC("15_G") || media == FourCC("30_G") || media == FourCC("4.5G") || media == FourCC("9.4G");
}

void CFormatterRecord::SetDiscSize(uint32_t size)
{
    SetDiscSizePhase1(size);
    SetDiscSizePhase2();
}

void CFormatterRecord::SetDiscSizePhase1(uint32_t size)
{
    if (mStatus == kStatusFailed)
        return;
    bool blue = IsBlueLaserMedia(mDiscMedia);
    if (size == FourCC("12CM")) {
        mDiscSize = 'B';
        mCapacity = blue ? 7324192 : 2294912;
        mLayer0Max = mLayer1Max = blue ? 7324192 : 2084960;
    } else if (size == FourCC("8CM ")) {
        mDiscSize = 'A';
        mCapacity = blue ? 2294912 : 712890;
        mLayer0Max = mLayer1Max = blue ? 2294912 : 649414;
    }
}

void CFormatterRecord::SetDiscSizePhase2()
{
    if (mStatus == kStatusFailed || !mFormatter)
        return;
    int type = mFormatter->GetCurrentDeviceType();
    if (type == 252 || type == 253 || type == 254)
        return;
    if (type == 251) {
        if (mTapeFormat != kTapeFormatNone)
            return;
        type = 4;
    }
    if (type == 6) {
        mCapacity = std::min<uint32_t>(mCapacity, 1269531);
        mLayer0Max = mCapacity;
        mLayer1Max = 0;
    } else if (type == 4) {
        uint32_t free = mFormatter->GetFreeSectors();
        CFormatterDevice* device = mFormatter->GetDevice();
        if (device && device->IsDVDRecordableDoubleLayerMedia()) {
            mCapacity = mLayer0Max = mLayer1Max = free / 2;
        } else {
            mCapacity = mLayer0Max = free;
            mLayer1Max = 0;
        }
    }
}

void CFormatterRecord::SetDiscSide(uint32_t count, uint32_t number)
{
    if (count == FourCC("ONE "))
        mSideCount = 1;
    else if (count == FourCC("TWO "))
        mSideCount = 2;
    if (number == FourCC("A   "))
        mSideNumber = 0;
    else if (number == FourCC("B   "))
        mSideNumber = 1;
}

void CFormatterRecord::PassCopyManagement()
{
    if (mUDFBuilder)
        mUDFBuilder->GetParameter().SetCopyrightManagementInformation(mCGMS, mCopyrighted ? 1 : 0, mCSS ? 1 : 0);
}

void CFormatterRecord::SetCGMS(uint32_t code)
{
    if (code == FourCC("PERM"))
        mCGMS = 0;
    else if (code == FourCC("ONE "))
        mCGMS = 2;
    else if (code == FourCC("PROH"))
        mCGMS = 3;
    PassCopyManagement();
}

void CFormatterRecord::SetCSSPhase1(uint32_t code)
{
    if (code == kCodeOff)
        mCSS = false;
    else if (code == kCodeOn)
        mCSS = true;
    PassCopyManagement();
}

void CFormatterRecord::SetCSSPhase2()
{
    CFormatterDevice* device = mFormatter ? mFormatter->GetDevice() : nullptr;
    bool supported = device && device->SupportsCSS();
    if (!supported && mTapeFormat == kTapeFormatNone)
        mCSS = false;
    PassCopyManagement();
}

void CFormatterRecord::SetCSS(uint32_t code)
{
    SetCSSPhase1(code);
    SetCSSPhase2();
}

void CFormatterRecord::SetDiscName(const std::string& name)
{
    static const char kAllowed[] = "!#$%&'()-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`{}~";
    std::string id;
    for (char c : name.substr(0, 32)) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c == ' ')
            c = '_';
        if (c != 0 && std::strchr(kAllowed, c))
            id += c;
    }
    mDiscName = id.empty() ? std::string("DVD") : id;
}

void CFormatterRecord::SetLayerBreak(bool twoLayerMaster, bool recorderLayerSwitch, uint32_t sector,
                                     const std::vector<uint32_t>& switchBitSectors,
                                     const std::vector<uint32_t>& switchBitOffsets)
{
    mTwoLayerMaster = twoLayerMaster;
    mRecorderLayerSwitch = recorderLayerSwitch;
    mLayerSwitchSector = sector;
    mSwitchBitSectors = switchBitSectors;
    mSwitchBitOffsets = switchBitOffsets;
}
