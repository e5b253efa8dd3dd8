#include "HDCompiler/CHDVmgi.h"

#include "Compiler/InformationFileWriter.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/AttributeCodeConverter.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace {

const uint32_t kCHDVmgiPointers[7] = {CHDVmgiMat::kTTSrpt,   CHDVmgiMat::kVMGMPgciUT, CHDVmgiMat::kPtlMait,
                                      CHDVmgiMat::kVTSAtrt,  CHDVmgiMat::kTxtDtMg,    CHDVmgiMat::kVMGMCAdt,
                                      CHDVmgiMat::kVMGMVobuAdmap};
const ManagerFileLayout kCHDVmgiLayout = {CHDVmgiMat::kLastSectorOfVMG, CHDVmgiMat::kLastSectorOfIFO,
                                          CHDVmgiMat::kVMGMEvos, kCHDVmgiPointers};

} // namespace

// ---- HD_VMGI_MAT ----

CHDVmgiMat::CHDVmgiMat()
{
    std::memcpy(mMat, "HVDVD-VMG100", 12);
    IfoBytes::Put16(mMat + kVersion, 0x0010);
    IfoBytes::Put16(mMat + kNumVolumes, 1);
    IfoBytes::Put16(mMat + kVolume, 1);
    mMat[kSide] = 1;
    IfoBytes::Put16(mMat + kVMGMMarker, 1);
    CHDVtsiMat::DefaultVideo(mMat + kVMGMVideo);
    IfoBytes::Put16(mMat + kVMGMNumSubpictures, 1);
    mMat[kFlags] = 0x80;
}

void CHDVmgiMat::SetProviderID(const std::string& text)
{
    std::memset(mMat + kProviderID, 0, kProviderIDLength);
    std::memcpy(mMat + kProviderID, text.data(), std::min<size_t>(text.size(), kProviderIDLength));
}

void CHDVmgiMat::SetVideoAttribute(const DVDResolutionSpec* r)
{
    if (!r)
        return;
    uint8_t* video = mMat + kVMGMVideo;
    const bool hd = r->isHD();
    video[0] = uint8_t((video[0] & 0xE0) | (CDVDSpecConverter::ResolutionSpecToTVSystem(r) & 7) << 2 | (hd ? 3 : 0));
    video[1] = uint8_t((CDVDSpecConverter::ResolutionSpecToProgressiveMode(r) & 3) << 4 | (hd ? 2 : 3) << 2);
    video[2] = uint8_t((video[2] & 0x0F) | (CDVDSpecConverter::ResolutionSpecToHDSourcePictureResForDummyMenu(r) & 0x0F) << 4);
}

void CHDVmgiMat::SetNumAudioTracks(uint8_t n)
{
    TSAssert(n <= 1 && "numAudioTracks<=1");
    IfoBytes::Put16(mMat + kVMGMNumAudio, std::min<uint8_t>(n, 1));
}

void CHDVmgiMat::SetAudioType(uint8_t index, uint8_t codingMode, uint8_t channels, uint32_t sampleRate,
                              uint8_t bitsPerSample)
{
    if (index < CHDVtsiMat::kMaxAudio)
        CHDVtsiMat::AudioType(mMat + kVMGMAudio + CHDVtsiMat::kAudioSize * index, codingMode, channels, sampleRate,
                              bitsPerSample);
}

uint32_t CHDVmgiMat::PreCompile()
{
    mFirstPlayPGC.PreCompile();
    const bool present = HasFirstPlayPGC();
    IfoBytes::Put32(mMat + kFirstPlayPGC, present ? kImageSize : 0);
    IfoBytes::Put32(mMat + kEndAddress, kImageSize + (present ? mFirstPlayPGC.Size() : 0) - 1);
    return 0;
}

uint32_t CHDVmgiMat::Size()
{
    return RoundRlbn(kImageSize + (HasFirstPlayPGC() ? mFirstPlayPGC.Size() : 0));
}

uint32_t CHDVmgiMat::WriteTo(CStdFile& file)
{
    if (const uint32_t result = WriteBytes(file, mMat, kImageSize))
        return result;
    if (IfoBytes::Get32(mMat + kFirstPlayPGC) != 0)
        if (const uint32_t result = mFirstPlayPGC.WriteTo(file))
            return result;
    return WriteFillRlbn(file);
}

uint32_t CHDVmgiMat::ReadFrom(CStdFile& file)
{
    uint64_t start = 0;
    if (file.GetPos(&start) != 0)
        return kFileWriteError;
    if (const uint32_t result = ReadBytes(file, mMat, kImageSize))
        return result;
    const uint32_t firstPlay = IfoBytes::Get32(mMat + kFirstPlayPGC);
    if (firstPlay == 0)
        return 0;
    if (firstPlay < kImageSize || file.Seek(start + firstPlay) != 0)
        return RefuseRead("HD_VMGI_MAT: first-play PGC at byte " + std::to_string(firstPlay) +
                          ", inside the 1158-byte table");
    return mFirstPlayPGC.ReadFrom(file);
}

// ---- The file ----

std::vector<CDVDClass*> CHDVmgi::Tables()
{
    return {&mTTSrpt, &mVmgmPgciUT, &mPtlMait, &mVtsAtrt, &mTxtDtMg, &mVmgmCAdt, &mVmgmVobuAdmap};
}

uint32_t CHDVmgi::SetNumVTSs(uint16_t n)
{
    IfoBytes::Put16(mVmgiMat.mMat + CHDVmgiMat::kNumVTSs, n);
    mVtsAtrt.SetNumVTSs(n);
    return mVtsAtrt.AllocSpace();
}

uint32_t CHDVmgi::PreCompile()
{
    return ManagerFile::PreCompile(mVmgiMat, mVmgiMat.mMat, Tables(), kCHDVmgiLayout, mVOBBlockLength);
}

uint32_t CHDVmgi::Size()
{
    return ManagerFile::Size(mVmgiMat, Tables());
}

uint32_t CHDVmgi::WriteTo(CStdFile& file)
{
    return ManagerFile::WriteTo(file, mVmgiMat, Tables());
}

uint32_t CHDVmgi::ReadFrom(CStdFile& file)
{
    return ManagerFile::ReadFrom(file, mVmgiMat, mVmgiMat.mMat, Tables(), kCHDVmgiLayout);
}

uint32_t CHDVmgi::WriteFiles(const QString& directory)
{
    const QDir dir(directory);
    return InformationFile::WriteWithBackup(dir.filePath(QLatin1String(kIfoName)), dir.filePath(QLatin1String(kBupName)),
                                            *this);
}
