#include "HDCompiler/CHDVtsi.h"

#include "Compiler/CCellManager.h"
#include "Compiler/InformationFileWriter.h"
#include "Compiler/TitleSetTimeMaps.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <QDir>

#include <cmath>
#include <new>

std::vector<CDVDClass*> CHDVtsi::Tables()
{
    return {&mPTTSrpt, &mVtsPgcit, &mVtsmPgciUT, &mVtsTmapt, &mVtsmCAdt, &mVtsmVobuAdmap, &mVtsCAdt, &mVtsVobuAdmap};
}

QString CHDVtsi::IfoName(uint32_t titleSetNumber)
{
    return QString::asprintf(kIfoNameFormat, int(titleSetNumber));
}

QString CHDVtsi::BupName(uint32_t titleSetNumber)
{
    return QString::asprintf(kBupNameFormat, int(titleSetNumber));
}

uint32_t CHDVtsi::WriteFiles(const QString& directory, uint32_t titleSetNumber)
{
    const QDir dir(directory);
    return InformationFile::WriteWithBackup(dir.filePath(IfoName(titleSetNumber)),
                                            dir.filePath(BupName(titleSetNumber)), *this);
}

uint32_t CHDVtsi::SetupVobuAdmap(const CHDVobuTable& vobuTable)
{
    return TitleSetTimeMaps::SetupVobuAdmap(mVtsVobuAdmap, vobuTable);
}

void CHDVtsi::FillSeamBits(uint8_t cellIndex, std::vector<unsigned long long>& bits, unsigned long long base)
{
    FillTitleSetSeamBits(mVtsPgcit, mVtsiMat.Field32(CHDVtsiMat::kPgcit), CHDPgcit::kSrpSize,
                         HD_PGC_GI::kCellPlayback, CHDHD_C_PBIT::kRecordSize, BupDistanceBits(), cellIndex, bits, base);
}

void CHDVtsi::GetSeamBit(uint8_t cellIndex, unsigned long long& ifoBit, unsigned long long& bupBit)
{
    TitleSetSeamBit(mVtsPgcit, mVtsiMat.Field32(CHDVtsiMat::kPgcit), CHDPgcit::kSrpSize, HD_PGC_GI::kCellPlayback,
                    CHDHD_C_PBIT::kRecordSize, BupDistanceBits(), cellIndex, ifoBit, bupBit);
}

uint32_t CHDVtsi::GenerateVobuTable(CHDVobuTable& table)
{
    return TitleSetTimeMaps::GenerateVobuTable(mVtsVobuAdmap, mVtsTmapt, table);
}

// ---- Time maps ----

ETimeCodeFormat CHDVtsi::HDTimeCodeFormatForRate(double frameRate)
{
    const auto near = [frameRate](double rate) { return std::fabs(frameRate - rate) < 1e-9; };
    if (near(24.0))
        return kTimeCode24;
    if (near(25.0))
        return kTimeCode25;
    if (near(50.0))
        return kTimeCode50;
    if (near(60000.0 / 1001.0) || near(60.0))
        return kTimeCode60;
    return kTimeCode30;
}

uint32_t CHDVtsi::SetupPlaylistTMap(const DVDCompileProject* client, CCellManager& cells, unsigned long vtsIndex,
                                   const CHDDVDMapper* mapper, ETimeCodeFormat hdFormat,
                                   const CHDVobuTable* vobuTable)
{
    return TitleSetTimeMaps::SetupPlaylistTMap(mVtsTmapt, client, cells, vtsIndex, mapper, hdFormat, vobuTable, true);
}

void CHDVtsi::GetPlaylistDuration(const DVDCompileProject* client, const CHDDVDMapper* mapper, CCellManager& cells,
                                  unsigned long vtsIndex, uint16_t playlist, CTimeCode* duration,
                                  const CHDVobuTable* vobuTable)
{
    TitleSetTimeMaps::PlaylistDuration(client, mapper, cells, vtsIndex, playlist, duration, vobuTable);
}

uint32_t CHDVtsi::GetTmapVobuEntry(const DVDCompileProject* client, const CHDDVDMapper* mapper, CCellManager& cells,
                                   unsigned long vtsIndex, const CTimeCode* entryTime,
                                   const CHDVobuTable* vobuTable, uint16_t playlist, unsigned long& vobuIndex,
                                   unsigned long& cellIndex)
{
    return TitleSetTimeMaps::TmapVobuEntry(client, mapper, cells, vtsIndex, entryTime, vobuTable, playlist, vobuIndex,
                                           cellIndex);
}
