// The HD build's jacket pictures: three one-picture program streams of the TV system's sizes in
// "JACKET_P", each multiplexed by its own run of the HD engine, read by ffprobe and decoded by ffmpeg;
// the temporary still goes, and a project without a jacket picture makes no folder.
#include "../Compiler/CompilerTestSupport.h"

#include "../ToolRunner.h"
#include "Compiler/JacketPictures.h"
#include "HDCompiler/CHDCompileController.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace CompilerTest;

namespace {

std::string hdJacketProbe(const QString& path)
{
    std::string out;
    DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-count_frames", "-show_entries",
                       "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path.toStdString()},
                      &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ','))
        out.pop_back();
    return out;
}

} // namespace

TEST_F(LogFixture, HDJacketPicturesInTheThreeSizesOfTheTVSystem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Disc"));
    {
        DVDCompileProjectInMemory project;
        CHDCompileController controller(&project, target, nullptr, 0);
        EXPECT_EQ(controller.CreateJacketPictures(), 0u);
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/JACKET_P")));
    }
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QImage picture(640, 480, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i)
        painter.fillRect(i * 80, 0, 80, 480, bars[i]);
    painter.end();
    struct Row {
        bool ntsc;
        const char* names[3];
        const char* sizes[3];
    };
    const Row rows[] = {{true, {"J00___5L.MP2", "J00___5M.MP2", "J00___5S.MP2"}, {"720,480", "176,112", "96,64"}},
                        {false, {"J00___6L.MP2", "J00___6M.MP2", "J00___6S.MP2"}, {"720,576", "176,144", "96,80"}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ntsc ? "NTSC" : "PAL");
        log->clear();
        DVDCompileProjectInMemory project;
        project.ntsc = r.ntsc;
        project.jacketPicture = project.add({});
        project.pictures[project.jacketPicture] = picture;
        CHDCompileController controller(&project, target, nullptr, 0);
        ASSERT_EQ(controller.CreateJacketPictures(), 0u) << log->texts().join(QLatin1Char('|')).toStdString();
        const QDir jackets(target + QStringLiteral("/JACKET_P"));
        EXPECT_EQ(jackets.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                  (QStringList{QString::fromLatin1(r.names[0]), QString::fromLatin1(r.names[1]),
                               QString::fromLatin1(r.names[2])}))
            << "no TEMP.VBS, nor the folder its parse made";
        for (int i = 0; i < 3; ++i) {
            const QString file = jackets.filePath(QString::fromLatin1(r.names[i]));
            EXPECT_EQ(hdJacketProbe(file), std::string("mpeg2video,") + r.sizes[i] + ",1") << r.names[i];
            std::string errors;
            EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", file.toStdString(), "-f", "null", "-"},
                                        &errors, true),
                      0);
            EXPECT_EQ(errors, "") << r.names[i];
        }
        EXPECT_TRUE(log->texts().contains(messageText(JacketPictures::COMP_JACKET_LARGE)));
    }
}
