// libdvdread reads a written VIDEO_TS.IFO and a title set's IFO back: the management tables, the
// title search pointers, the parental table, the title-set attributes, the text data header and the
// cell and VOBU address tables must carry the values written.
#include "Compiler/CCellManager.h"
#include "Compiler/CVmgi.h"
#include "Compiler/CVobuTable.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "IfoTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

std::shared_ptr<DVDAudioSpec> ac3Stereo()
{
    _AudioAttributes a;
    a.type = 7;
    a.channels = 2;
    a.sampleRate = 48000;
    a.bitsPerSample = 16;
    return DVDAudioSpec::initWithAttributes(a);
}

QByteArray writeFile(const QString& path, CDVDClass& table)
{
    const QByteArray name = path.toUtf8();
    {
        CStdFile out(name.constData(), CStdFile::kModeCreateTruncate);
        EXPECT_EQ(table.WriteTo(out), 0u) << name.constData();
    }
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A title set's IFO around the tables built so far: the MAT, the part-of-title table and the four
// address tables (no program chains: those tables are written empty).
class TitleSetFile : public CDVDClass {
public:
    uint32_t PreCompile() override
    {
        mMat.PreCompile();
        for (CDVDClass* table : members())
            if (table)
                table->PreCompile();
        uint32_t last = 0;
        const std::vector<uint32_t> pointers = LayOutMembers(1, members(), &last);
        const uint32_t offsets[] = {CVtsiMat::kPttSrpt, CVtsiMat::kPgcit, CVtsiMat::kVTSMPgciUT, CVtsiMat::kTmapt,
                                    CVtsiMat::kVTSMCAdt, CVtsiMat::kVTSMVobuAdmap, CVtsiMat::kCAdt,
                                    CVtsiMat::kVobuAdmap};
        for (size_t i = 0; i < pointers.size(); ++i)
            mMat.SetField32(offsets[i], pointers[i]);
        const uint32_t ifo = last + 1;
        mMat.SetField32(CVtsiMat::kLastSectorOfIFO, ifo - 1);
        mMat.SetField32(CVtsiMat::kVTSMVobs, ifo);
        mMat.SetField32(CVtsiMat::kVTSVobs, ifo + mMenuSectors);
        mMat.SetField32(CVtsiMat::kLastSectorOfVTS, mMenuSectors + 2 * ifo + mTitleSectors - 1);
        mIfoSectors = ifo;
        return 0;
    }
    uint32_t Size() override { return mIfoSectors * kSectorSize; }
    uint32_t WriteTo(CStdFile& file) override
    {
        if (const uint32_t result = mMat.WriteTo(file))
            return result;
        return WriteMembers(file, members());
    }
    // Sectors of IFO, BUP and VOBs: where the next title set starts.
    uint32_t VTSSize() const { return 2 * mIfoSectors + mMenuSectors + mTitleSectors; }

    CVtsiMat mMat;
    CPTTSrpt mPtt;
    CVtsmCAdt mMenuCAdt;
    CVtsmVobuAdmap mMenuAdmap;
    CVtsCAdt mCAdt;
    CVtsVobuAdmap mAdmap;
    uint32_t mMenuSectors = 57;
    uint32_t mTitleSectors = 0;
    uint32_t mIfoSectors = 0;

private:
    std::vector<CDVDClass*> members()
    {
        return {&mPtt, nullptr, nullptr, nullptr, &mMenuCAdt, &mMenuAdmap, &mCAdt, &mAdmap};
    }
};

} // namespace

TEST(VmgiReadBack, IndependentReaderSeesTheWrittenTables)
{
#ifndef SOLVANE_IFO_READ_CHECK
    GTEST_SKIP() << "libdvdread is not installed";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("VIDEO_TS")));
    const QString videoTS = dir.path() + QStringLiteral("/VIDEO_TS/");

    // Title set 1: two titles of 3 and 2 chapters over one title VOB of four cells, one of them an
    // angle block of two interleaved angles.
    TitleSetFile vts;
    const DVDTrackSpec track(720, 480, 0, 30000.0 / 1001.0, 36, {ac3Stereo()}, std::make_shared<MPEG2SDCodecSpec>());
    const uint16_t english = 0x656E;
    vts.mMat.SetVTSAudioVideoAttributes(&track, false, false, &english, 1);
    vts.mMat.SetVTSSubTitleTrackLanguage(0, 0x6672);
    vts.mPtt.SetTTuSRPs(2);
    vts.mPtt.SetPttSRPs(0, 0, 3);
    vts.mPtt.SetPttSRPs(1, 1, 2);
    const uint32_t starts[] = {0}, lasts[] = {56}, ids[] = {1};
    vts.mMenuCAdt.SetCellMap(starts, lasts, ids, 1);
    vts.mMenuCAdt.SetNumVobIDs(1);
    vts.mMenuAdmap.SetVobuMap(starts, 1);
    CVobuTable table(kTimeCode2997);
    const struct {
        uint32_t block;
        uint64_t scr;
        uint16_t vob, cell, program;
    } vobus[] = {{0, 0, 1, 1, 1},       {100, 13513500, 1, 1, 1}, {200, 27027000, 1, 2, 2},
                 {300, 40540500, 2, 3, 3}, {400, 40540500, 3, 3, 3}, {500, 54054000, 2, 3, 3},
                 {600, 54054000, 3, 3, 3}, {700, 67567500, 4, 4, 4}};
    for (const auto& v : vobus)
        table.AppendVobu(v.block, v.scr, v.vob, v.cell, v.program);
    table.SetTotalBlocks(800);
    table.SetEndSCR(81081000);
    CCellManager cells(table);
    ASSERT_EQ(cells.FillCellAddressTable(vts.mCAdt), 0u);
    vts.mAdmap.mNumVobus = table.GetNumVobus();
    ASSERT_EQ(vts.mAdmap.AllocSpace(), 0u);
    for (uint32_t i = 0; i < table.GetNumVobus(); ++i)
        vts.mAdmap.SetVobuSA(i, table.GetVobuStartBlock(i));
    vts.mTitleSectors = table.GetTotalBlocks();
    vts.PreCompile();

    // The video manager: two title sets (the second without a track), parental level 3, English text
    // data, the placeholder menu.
    CVmgi vmgi;
    vmgi.mVmgiMat.SetRMA(0xBF);
    vmgi.mVmgiMat.SetProviderID("VANTARO_FIXTURE");
    // A first-play program of one command (jump to title 1) behind the table.
    vmgi.mVmgiMat.mFirstPlayPGC.mCmdt.SetNumPre(1);
    vmgi.mVmgiMat.mFirstPlayPGC.mCmdt.mPre[0] = {0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    vmgi.SetNumVTSs(2);
    vmgi.mPtlMait.SetNumVTSTitles(2);
    vmgi.mPtlMait.SetPTL(3, false);
    vmgi.mVtsAtrt.CopyFromVTS(0, &vts.mMat);
    CVtsiMat placeholder;
    vmgi.mVtsAtrt.CopyFromVTS(1, &placeholder);
    CTxtDtMg& text = vmgi.mTxtDtMg;
    text.SetNumLUs(1);
    text.SetLUCode(0, 'e', 'n');
    text.SetCharSet(0, 1);
    text.LanguageUnit(0)->DiscUnit().AddTextUnit(1, 0x30, "FIXTURE");
    text.LanguageUnit(0)->SetNumTitles(3);
    text.LanguageUnit(0)->TitleUnit(0)->AddTextUnit(2, 0x30, "Feature");
    const suint32 zero = suint32::From(0), last = suint32::From(56);
    vmgi.mVmgmCAdt.SetCellMap(&zero, &last, nullptr, 1);
    vmgi.mVmgmCAdt.SetNumVobIDs(1);
    vmgi.mVmgmVobuAdmap.SetVobuMap(&zero, 1);
    vmgi.SetVOBBlockLength(57);
    vmgi.mTTSrpt.SetNumSRPs(3);
    vmgi.mTTSrpt.AllocSRPs();
    // The layout first settles the manager's size; the title sets follow it on the volume.
    vmgi.PreCompile();
    const uint32_t vts1 = vmgi.VMGSize(), vts2 = vts1 + vts.VTSSize();
    const uint16_t ptl = CPtlMait::GetIDFld(3, false);
    vmgi.mTTSrpt.SetSRP(0, 1, 1, vts1, 3, 2, ptl, false, 0, false, true);
    vmgi.mTTSrpt.SetSRP(1, 1, 2, vts1, 2, 1, ptl, false, 3, false, false);
    vmgi.mTTSrpt.SetSRP(2, 2, 1, vts2, 1, 1, 0, false, 0, true, true);
    ASSERT_EQ(vmgi.PreCompile(), 0u);

    const QByteArray ifo = writeFile(videoTS + QStringLiteral("VIDEO_TS.IFO"), vmgi);
    const QByteArray bup = writeFile(videoTS + QStringLiteral("VIDEO_TS.BUP"), vmgi);
    ASSERT_EQ(uint32_t(ifo.size()), vmgi.Size());
    EXPECT_EQ(ifo, bup);
    writeFile(videoTS + QStringLiteral("VTS_01_0.IFO"), vts);
    writeFile(videoTS + QStringLiteral("VTS_01_0.BUP"), vts);

    QProcess reader;
    reader.start(QStringLiteral(SOLVANE_IFO_READ_CHECK), {dir.path(), QStringLiteral("vts")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QString output = QString::fromUtf8(reader.readAllStandardOutput());
    ASSERT_EQ(reader.exitCode(), 0) << output.toStdString() << reader.readAllStandardError().toStdString();
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const uint32_t ifoSectors = vmgi.Size() / 2048;
    const QStringList expected = {
        QStringLiteral("vmg_id DVDVIDEO-VMG"),
        QStringLiteral("vmg_last_sector %1").arg(57 + 2 * ifoSectors - 1),
        QStringLiteral("vmgi_last_sector %1").arg(ifoSectors - 1),
        QStringLiteral("category 00400000"),
        QStringLiteral("volumes 1 1 side 1"),
        QStringLiteral("title_sets 2"),
        QStringLiteral("provider VANTARO_FIXTURE"),
        QStringLiteral("vmgi_last_byte %1 first_play 1024").arg(1023 + vmgi.mVmgiMat.mFirstPlayPGC.Size()),
        QStringLiteral("first_play_commands 1 0 0 3002000000010000"),
        QStringLiteral("vmgm_vobs %1").arg(ifoSectors),
        // MAT, TT_SRPT, no menu PGCI units, PTL_MAIT, VTS_ATRT, TXTDT_MG, C_ADT, VOBU_ADMAP.
        QStringLiteral("pointers 1 0 2 3 4 5 6"),
        QStringLiteral("vmgm_audio 0 subp 1"),
        QStringLiteral("titles 3 43"),
        QStringLiteral("title 0 type 14 angles 2 chapters 3 ptl fc00 vts 1 ttn 1 start %1").arg(vts1),
        QStringLiteral("title 1 type 3c angles 1 chapters 2 ptl fc00 vts 1 ttn 2 start %1").arg(vts1),
        QStringLiteral("title 2 type 17 angles 1 chapters 1 ptl 0000 vts 2 ttn 1 start %1").arg(vts2),
        QStringLiteral("ptl 1 2 63"),
        QStringLiteral("ptl_country US 16"),
        QStringLiteral("atrt 2 1567"),
        QStringLiteral("atrt_vts 0 offset 16 last 775 cat 00000000"),
        QStringLiteral("atrt_video 0 mpeg 1 format 0 aspect 0 df 3 size 0"),
        QStringLiteral("atrt_audio 0 streams 1 format 0 langtype 1 quant 3 freq 0 channels 1 lang en"),
        QStringLiteral("atrt_subp 0 streams 1"),
        QStringLiteral("atrt_vts 1 offset 792 last 775 cat 00000000"),
        QStringLiteral("atrt_audio 1 streams 0 format 0 langtype 0 quant 0 freq 0 channels 0 lang --"),
        QStringLiteral("txtdt VNTR_DATA 1 %1").arg(20 + 8 + 208 + 16 + 8 + 8 - 1),
        QStringLiteral("vmgm_c_adt 1 19 1"),
        QStringLiteral("vmgm_c_adt_cell 0 1 1 0 56"),
        QStringLiteral("vmgm_admap 7 1"),
        QStringLiteral("vmgm_admap_vobu 0 0"),
        QStringLiteral("vts_id DVDVIDEO-VTS"),
        QStringLiteral("vobs %1 %2").arg(vts.mIfoSectors).arg(vts.mIfoSectors + 57),
        QStringLiteral("vts_audio 1 format 0 langtype 1 quant 3 freq 0 channels 1 lang en"),
        QStringLiteral("ptt 2 35"),
        QStringLiteral("ptt_unit 0 offset 16 chapters 3 1.1 1.2 1.3"),
        QStringLiteral("ptt_unit 1 offset 28 chapters 2 2.1 2.2"),
        QStringLiteral("vtsm_c_adt 1 19 1"),
        QStringLiteral("vtsm_c_adt_cell 0 1 1 0 56"),
        QStringLiteral("vtsm_admap 7 1"),
        QStringLiteral("vts_c_adt 4 91 7"),
        QStringLiteral("vts_c_adt_cell 0 1 1 0 199"),
        QStringLiteral("vts_c_adt_cell 1 1 2 200 299"),
        QStringLiteral("vts_c_adt_cell 2 2 3 300 399"),
        QStringLiteral("vts_c_adt_cell 3 2 3 500 599"),
        QStringLiteral("vts_c_adt_cell 4 3 3 400 499"),
        QStringLiteral("vts_c_adt_cell 5 3 3 600 699"),
        QStringLiteral("vts_c_adt_cell 6 4 4 700 799"),
        QStringLiteral("vts_admap 35 8"),
        QStringLiteral("vts_admap_vobu 7 700"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n--- read back:\n" << output.toStdString();
    // Every parental level's mask, in every column.
    for (int column = 0; column <= 2; ++column)
        EXPECT_TRUE(lines.contains(QStringLiteral("ptl_column %1 0100 0200 0400 0800 1000 2000 4000 8000").arg(column)) ||
                    lines.contains(QStringLiteral("ptl_column %1 8000 4000 2000 1000 0800 0400 0200 0100").arg(column)))
            << output.toStdString();
#endif
}
