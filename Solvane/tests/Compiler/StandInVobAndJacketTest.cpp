// The stand-in still VOBs and the jacket pictures, checked with independent tools: the two still
// resources made at build time hold exactly the blocks and frames the tables state (ffprobe counts
// one picture, ffmpeg decodes it silently, libdvdread walks one navigation pack of VOB 1, cell 1);
// the build copies them per domain and describes the manager's one in its tables; the jacket
// picture becomes three one-picture program streams of the TV system's sizes, and a stopped or
// missing jacket leaves nothing behind.
#include "CompilerTestSupport.h"

#include "../ToolRunner.h"
#include "Compiler/CAddressTables.h"
#include "Compiler/CVmgi.h"
#include "Compiler/DummyVob.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <sstream>

using namespace CompilerTest;

namespace {

struct Nav {
    uint32_t block = 0, ea = 0, s = 0, e = 0, vob = 0, cell = 0;
};

// libdvdread's navigation packs of a VOB ("nav" lines of the walk tool) and the pack count.
bool walk(const QString& vob, std::vector<Nav>& navs, uint32_t& packs, std::string& text)
{
#ifdef SOLVANE_VOBU_WALK_CHECK
    if (DiscTest::RunTool({SOLVANE_VOBU_WALK_CHECK, vob.toStdString()}, &text, true) != 0)
        return false;
    std::istringstream in(text);
    std::string word, key;
    while (in >> word) {
        if (word == "nav") {
            Nav n;
            uint32_t lbn = 0;
            in >> n.block >> key >> lbn >> key >> n.ea >> key >> n.s >> key >> n.e >> key >> n.vob >> key >> n.cell;
            navs.push_back(n);
        } else if (word == "packs") {
            in >> packs;
        }
    }
    return true;
#else
    (void)vob;
    (void)navs;
    (void)packs;
    (void)text;
    return false;
#endif
}

std::string probe(const QString& path, const char* entries)
{
    std::string out;
    DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-count_frames", "-show_entries", entries,
                       "-of", "csv=p=0", path.toStdString()},
                      &out);
    // csv output may end in an empty field and a line end.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ','))
        out.pop_back();
    return out;
}

// ffmpeg decodes the file without printing anything.
bool decodesSilently(const QString& path)
{
    std::string out;
    return DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", path.toStdString(), "-f", "null", "-"}, &out, true) ==
               0 &&
           out.empty();
}

bool haveFFmpeg()
{
    return !DiscTest::FindTool("ffmpeg").empty() && !DiscTest::FindTool("ffprobe").empty();
}

class StandInVob : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath(QStringLiteral("Disc"));
        ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/VIDEO_TS")));
    }

    QTemporaryDir dir;
    QString target;
};

// The two still resources: TV system, blocks, frames shown, 90 kHz ticks a frame, picture size.
struct StillResourceRow {
    bool ntsc;
    uint32_t blocks, frames, ticksPerFrame;
    const char* size;
};
constexpr StillResourceRow kStillResourceRows[] = {{true, 57, 14, 3003, "720,480"}, {false, 77, 15, 3600, "720,576"}};

} // namespace

// Each resource is one VOBU of VOB 1, cell 1 with exactly the stated blocks, showing its picture for
// the stated frames.
TEST(StillResource, OneVOBUOfTheStatedBlocksAndFrames)
{
    for (const StillResourceRow& r : kStillResourceRows) {
        SCOPED_TRACE(r.ntsc ? "NTSC" : "PAL");
        const QString resource = DummyVob::ResourcePath(r.ntsc);
        ASSERT_TRUE(QFileInfo::exists(resource)) << resource.toStdString();
        EXPECT_EQ(QFileInfo(resource).size(), qint64(r.blocks) * 2048);
#ifdef SOLVANE_VOBU_WALK_CHECK
        std::vector<Nav> navs;
        uint32_t packs = 0;
        std::string text;
        ASSERT_TRUE(walk(resource, navs, packs, text)) << text;
        ASSERT_EQ(navs.size(), 1u) << text;
        EXPECT_EQ(packs, r.blocks) << text;
        EXPECT_EQ(navs[0].block, 0u);
        EXPECT_EQ(navs[0].ea, r.blocks - 1) << text;
        EXPECT_EQ(navs[0].vob, 1u);
        EXPECT_EQ(navs[0].cell, 1u);
        EXPECT_EQ(navs[0].e - navs[0].s, r.frames * r.ticksPerFrame) << text;
#endif
    }
}

// ffprobe finds one picture of the TV system's size in each resource, and ffmpeg decodes it silently.
TEST(StillResource, FFmpegReadsOnePictureOfTheTVSystemsSize)
{
    if (!haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    for (const StillResourceRow& r : kStillResourceRows) {
        SCOPED_TRACE(r.ntsc ? "NTSC" : "PAL");
        const QString resource = DummyVob::ResourcePath(r.ntsc);
        ASSERT_TRUE(QFileInfo::exists(resource)) << resource.toStdString();
        EXPECT_EQ(probe(resource, "stream=codec_name,width,height,nb_read_frames"),
                  std::string("mpeg2video,") + r.size + ",1");
        EXPECT_TRUE(decodesSilently(resource));
    }
}

// The build copies the resource of its TV system as the VOB of the domain, logging the name.
TEST_F(StandInVob, CopiedPerDomainWithTheWritingMessage)
{
    struct Row {
        bool ntsc;
        unsigned long titleSet;
        uint32_t domain;
        const char* name;
    };
    const Row rows[] = {{true, 2, 1, "VTS_03_0.VOB"}, {true, 0, 2, "VTS_01_1.VOB"}, {false, 4, 0, "VIDEO_TS.VOB"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        log->clear();
        DVDCompileProjectInMemory project;
        project.ntsc = r.ntsc;
        CCompileController controller(&project, target, nullptr, 0, 0);
        const QString videoTS = controller.VideoTSPath();
        EXPECT_EQ(controller.GenerateDummyVOB(videoTS, r.titleSet, r.domain), 0u);
        QFile written(QDir(videoTS).filePath(QLatin1String(r.name)));
        QFile resource(DummyVob::ResourcePath(r.ntsc));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll() == resource.readAll());
        EXPECT_TRUE(log->texts().contains(messageText(CCompileController::COMP_WRITING_N_LOG_MSG,
                                                      QString::fromLatin1(r.name))))
            << log->texts().join(QLatin1Char('|')).toStdString();
    }
    // A folder that cannot take the file is a failure, not a VOB the tables point past.
    DVDCompileProjectInMemory project;
    CCompileController controller(&project, target, nullptr, 0, 0);
    EXPECT_EQ(controller.GenerateDummyVOB(dir.filePath(QStringLiteral("missing/folder")), 0, 1),
              CCompileController::COMP_FILE_ERR);
}

// The manager's stand-in menu VOB: one subpicture stream, one VOBU at sector 0, one cell of VOB 1
// over all its blocks, and the VOB's length in the manager.
TEST_F(StandInVob, ManagerMenuVideoIsDescribedInTheTables)
{
    for (const bool ntsc : {true, false}) {
        SCOPED_TRACE(ntsc ? "NTSC" : "PAL");
        DVDCompileProjectInMemory project;
        project.ntsc = ntsc;
        CCompileController controller(&project, target, nullptr, 0, 0);
        CVmgi vmgi;
        ASSERT_EQ(controller.GenerateDummyVMGMVideo(vmgi), 0u);
        const uint32_t blocks = ntsc ? 57 : 77;
        EXPECT_EQ(QFileInfo(controller.VideoTSPath() + QStringLiteral("/VIDEO_TS.VOB")).size(), qint64(blocks) * 2048);
        EXPECT_EQ(IfoBytes::Get16(vmgi.mVmgiMat.mMat + CVmgiMat::kVMGMNumSubpictures), 1);
        EXPECT_EQ(vmgi.mVmgmVobuAdmap.GetVobuSA(0), 0u);
        ASSERT_EQ(vmgi.mVmgmCAdt.GetNumEntries(), 1);
        EXPECT_EQ(vmgi.mVmgmCAdt.GetNumVobIDs(), 1);
        EXPECT_EQ(vmgi.mVmgmCAdt.EntryVobID(0), 1);
        EXPECT_EQ(vmgi.mVmgmCAdt.EntryCellID(0), 1);
        EXPECT_EQ(vmgi.GetVOBBlockLength(), blocks);
    }
}

namespace {

// A project with a jacket picture: colour bars, so that each size shows something.
void addJacket(DVDCompileProjectInMemory& project)
{
    QImage picture(640, 480, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i)
        painter.fillRect(i * 80, 0, 80, 480, bars[i]);
    painter.end();
    project.jacketPicture = project.add({});
    project.pictures[project.jacketPicture] = picture;
}

class StopAfterFirstMessage : public CCompileController {
public:
    using CCompileController::CCompileController;
    uint32_t SendMessageString(uint32_t code, const Platform::FormatArgList* args, eCompilerTypeMessage type) override
    {
        if (code == stopAt)
            SignalStop();
        return CCompileController::SendMessageString(code, args, type);
    }
    uint32_t stopAt = 0;
};

} // namespace

// Three sizes of the TV system, each one MPEG-2 picture of its size in a program stream; the
// intermediate still is gone and the folder messages come in order.
TEST_F(StandInVob, JacketPicturesInTheThreeSizesOfTheTVSystem)
{
    if (!haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    struct Row {
        bool ntsc;
        const char* names[3];
        const char* sizes[3];
    };
    const Row rows[] = {{true, {"J00___5S.MP2", "J00___5M.MP2", "J00___5L.MP2"}, {"96,64", "176,112", "720,480"}},
                        {false, {"J00___6S.MP2", "J00___6M.MP2", "J00___6L.MP2"}, {"96,80", "176,144", "720,576"}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ntsc ? "NTSC" : "PAL");
        log->clear();
        DVDCompileProjectInMemory project;
        project.ntsc = r.ntsc;
        addJacket(project);
        const QString jackets = target + QStringLiteral("/JACKET_P");
        // A file of an earlier build goes with the old folder.
        ASSERT_TRUE(QDir().mkpath(jackets));
        QFile stale(jackets + QStringLiteral("/OLD.MP2"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();

        CCompileController controller(&project, target, nullptr, 0, 0);
        ASSERT_EQ(controller.CreateJacketPictures(), 0u) << log->texts().join(QLatin1Char('|')).toStdString();
        QStringList expected;
        for (const char* name : r.names)
            expected << QString::fromLatin1(name);
        QStringList present = QDir(jackets).entryList(QDir::Files);
        present.sort();
        expected.sort();
        EXPECT_EQ(present, expected);
        for (int i = 0; i < 3; ++i) {
            const QString file = jackets + QLatin1Char('/') + QString::fromLatin1(r.names[i]);
            EXPECT_EQ(probe(file, "stream=codec_name,width,height,nb_read_frames"),
                      std::string("mpeg2video,") + r.sizes[i] + ",1")
                << r.names[i];
            EXPECT_TRUE(decodesSilently(file)) << r.names[i];
        }
        const QStringList texts = log->texts();
        const uint32_t order[] = {CCompileController::COMP_JACKET_FOLDER, CCompileController::COMP_JACKET_SMALL,
                                  CCompileController::COMP_JACKET_MEDIUM, CCompileController::COMP_JACKET_LARGE};
        qsizetype at = -1;
        for (const uint32_t code : order) {
            const qsizetype next = texts.indexOf(messageText(code));
            EXPECT_GT(next, at) << std::hex << code;
            at = next;
        }
    }
}

// Without a jacket picture an existing folder stays and nothing is logged; a stop while the medium
// size is made ends the step without an error, without the large size and without a partial file.
TEST_F(StandInVob, NoJacketAndAStoppedJacket)
{
    const QString jackets = target + QStringLiteral("/JACKET_P");
    ASSERT_TRUE(QDir().mkpath(jackets));
    QFile kept(jackets + QStringLiteral("/KEEP"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    {
        DVDCompileProjectInMemory project;
        CCompileController controller(&project, target, nullptr, 0, 0);
        EXPECT_EQ(controller.CreateJacketPictures(), 0u);
        EXPECT_TRUE(QFileInfo::exists(kept.fileName()));
        EXPECT_FALSE(log->texts().contains(messageText(CCompileController::COMP_JACKET_FOLDER)));
    }
    if (!haveFFmpeg())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    DVDCompileProjectInMemory project;
    addJacket(project);
    StopAfterFirstMessage controller(&project, target, nullptr, 0, 0);
    controller.stopAt = CCompileController::COMP_JACKET_MEDIUM;
    EXPECT_EQ(controller.CreateJacketPictures(), 0u);
    EXPECT_EQ(QDir(jackets).entryList(QDir::Files), QStringList{QStringLiteral("J00___5S.MP2")});
    EXPECT_FALSE(log->texts().contains(messageText(CCompileController::COMP_JACKET_LARGE)));
}

// A picture the project cannot give is the still error, and no file is left for it.
TEST_F(StandInVob, AJacketWithoutAPictureIsTheStillError)
{
    DVDCompileProjectInMemory project;
    project.jacketPicture = project.add({});
    CCompileController controller(&project, target, nullptr, 0, 0);
    EXPECT_EQ(controller.CreateJacketPictures(), CCompileController::COMP_MENU_STILL_ERR);
    EXPECT_TRUE(QDir(target + QStringLiteral("/JACKET_P")).entryList(QDir::Files).isEmpty());
}

// A link at "JACKET_P" (put there while the build ran by someone who may write the target folder)
// goes as a link: the folder it leads to keeps what is in it, and the pictures get a folder of
// their own.
TEST_F(StandInVob, ALinkAtTheJacketFolderGoesNotWhatItLeadsTo)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString kept = elsewhere.filePath(QStringLiteral("thesis.txt"));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own");
    }
    const QString jackets = target + QStringLiteral("/JACKET_P");
    ASSERT_TRUE(QFile::link(elsewhere.path(), jackets));
    DVDCompileProjectInMemory project;
    project.jacketPicture = project.add({});
    CCompileController controller(&project, target, nullptr, 0, 0);
    EXPECT_EQ(controller.CreateJacketPictures(), CCompileController::COMP_MENU_STILL_ERR);
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo(jackets).isSymLink());
    EXPECT_TRUE(QFileInfo(jackets).isDir());
}
