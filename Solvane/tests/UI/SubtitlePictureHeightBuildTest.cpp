// Picture-list subtitles of every height through the import a subtitle row's Import Subtitle File…
// runs and the build of the Build command's compiler entry: a picture 1 or 2 lines tall is refused at
// import with its line and file, as other bad lines are; the pictures taken build, and a subtitle the
// build cannot make fails it with the line that names the subtitle, its stream, its time and its file.
#include "../Compiler/OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>

using namespace CompilerTest;

namespace {

class SubtitlePictureHeightBuild : public MediaBuildFixture {
protected:
    // A picture of that size: a white bar on a transparent ground.
    void picture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(QRect(2, 0, width - 4, height), Qt::white);
        EXPECT_TRUE(image.save(media.filePath(name))) << name.toStdString();
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(media.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // An NTSC project with one 3-second track "Feature".
    DVDOID makeTrack(DiscFixture& f)
    {
        DVDProject& p = *f.project;
        DVDDiskInterface(p).setNTSC(1);
        endTurn();
        const DVDOID video = importVideo(p, media, QStringLiteral("testsrc"), QStringLiteral("720x480"),
                                         QStringLiteral("30000/1001"), QStringLiteral("90"), QStringLiteral("15"));
        return newMovieTrack(p, QStringLiteral("Feature"), video);
    }
    uint32_t build(DiscFixture& f)
    {
        log->clear();
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        EXPECT_TRUE(compiler);
        if (!compiler)
            return ~0u;
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), target.path(), true, false,
                                 nullptr);
        return checkedBuild(*compiler);
    }

    QTemporaryDir media;
    QTemporaryDir target;
    QWidget window;
};

} // namespace

TEST_F(SubtitlePictureHeightBuild, PicturesOneOrTwoLinesTallAreRefusedAtImportAndTheRestBuild)
{
    DiscFixture f;
    const DVDOID track = makeTrack(f);
    ASSERT_FALSE(HasFatalFailure());
    for (int height : {1, 2, 3, 4, 40})
        picture(QStringLiteral("h%1.png").arg(height), 100, height);
    // No display area: the pictures sit at the frame's top, where the build passes over two lines.
    const QString list = write(QStringLiteral("heights.son"),
                               "0001 00:00:00:10 00:00:00:20 h1.png\n"
                               "0002 00:00:00:25 00:00:01:05 h2.png\n"
                               "0003 00:00:01:10 00:00:01:20 h3.png\n"
                               "0004 00:00:01:25 00:00:02:05 h4.png\n"
                               "0005 00:00:02:10 00:00:02:20 h40.png\n");
    DVDStreamInterface streams(*f.project);
    const DVDOID stream = DVDTrackInterface(*f.project).getTrackSubtitleStreamID(track, 0);
    CSubTitleImporter importer(f.project.get(), 0);
    const int32_t status = importer.ImportFromFile(list, stream);
    endTurn();
    const QString messages = importer.messages().join(u'\n');
    EXPECT_EQ(status, STIMPORT_SOME_SUBTITLES_FOUND) << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("heights.son, line 1: line skipped: picture \"h1.png\" is 1 line tall")))
        << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("heights.son, line 2: line skipped: picture \"h2.png\" is 2 lines tall")))
        << messages.toStdString();
    EXPECT_FALSE(messages.contains(QStringLiteral("line 3"))) << messages.toStdString();
    ASSERT_EQ(streams.getNumStreamClips(stream), 3u);

    // What was taken builds, a picture of three lines at the frame's top included.
    EXPECT_EQ(build(f), 0u) << buildLog().toStdString();

    // A picture chosen for a subtitle afterwards (as its inspector does) is not looked at by the
    // import: the build that cannot make it fails naming the subtitle, its stream, time and file.
    const DVDOID first = DVDClipInterface(*f.project).getClipSubtitlePropID(streams.getStreamClipID(stream, 0));
    DVDSubtitlePropInterface(*f.project).setSubPropBitmapFileName(first, media.filePath(QStringLiteral("h2.png")));
    endTurn();
    EXPECT_NE(build(f), 0u) << buildLog().toStdString();
    const QString expected = QStringLiteral("The subtitle of \"Feature\" in subtitle stream 1 at 0:00:01.334 (the picture \"%1\") "
                                            "could not be made into a subpicture: at the top of the frame its first "
                                            "two lines are left out, and the picture has no more")
                                 .arg(media.filePath(QStringLiteral("h2.png")));
    EXPECT_TRUE(buildLog().contains(expected)) << buildLog().toStdString();
}
