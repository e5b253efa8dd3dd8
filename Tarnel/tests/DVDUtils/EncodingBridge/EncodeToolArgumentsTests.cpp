// Hostile and careless arguments to the encoding tools and the encode path: an output that names the
// input (under any spelling) is refused and the input stays as it was, and every rate and size outside
// what a disc's MPEG-2 video and subpictures may have is refused with a line naming the value, and an
// output that is no regular file is never written.
#include "EncodingFixtures.h"

#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>

using namespace EncodingFixtures;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString errors;
};

ToolRun runTool(const char* tool, const QStringList& arguments)
{
    QProcess process;
    process.start(QString::fromLocal8Bit(tool), arguments);
    ToolRun result;
    if (!process.waitForFinished(300000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QByteArray digest(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

class EncodeToolArguments : public FixtureSuite<EncodeToolArguments> {
public:
    static bool makeFixtures()
    {
        return ffmpeg(lavfi("testsrc=s=352x240:r=30000/1001:d=0.5") + QStringList{"-c:v", "mpeg4", path("in.mov")}) &&
               ffmpeg(lavfi("testsrc=s=352x240:r=30000/1001") +
                      QStringList{"-frames:v", "150", "-c:v", "mpeg2video", "-b:v", "2M", "-aspect", "4:3",
                                  "-f", "mpeg2video", path("in.m2v")}) &&
               QImage(64, 32, QImage::Format_RGB32).save(path("title.png"));
    }
};

} // namespace

TEST_F(EncodeToolArguments, AnOutputThatIsTheInputIsRefusedAndTheInputKept)
{
    const QString movie = path("in.mov");
    const QByteArray before = digest(movie);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(QFile::link(movie, path("link.mov")));
    // The same file under its name, another spelling, a link, and as the parse-info record.
    const QString spelt = QDir(QDir(path(".")).filePath("sub/..")).filePath("in.mov");
    ASSERT_TRUE(QDir().mkpath(path("sub")));
    const QStringList calls[] = {
        {movie, movie},
        {movie, spelt},
        {movie, path("link.mov")},
        {"--par", movie, movie, path("out.m2v")},
    };
    for (const QStringList& arguments : calls) {
        const ToolRun r = runTool(M2V_ENCODE_TOOL, arguments);
        EXPECT_EQ(r.exitCode, 2) << arguments.join(' ').toStdString() << ": " << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains("is the input")) << r.errors.toStdString();
        EXPECT_EQ(digest(movie), before) << arguments.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("out.m2v")));

    // The encode path itself (as the encoder server takes it) makes nothing of such a request.
    EncodingParams params = StandardMovieEncodingParams(true);
    params.width = 352;
    params.height = 240;
    COutputFileWrapper wrapper(movie, spelt, QString(), &params);
    EXPECT_FALSE(wrapper.isValid());
    EXPECT_EQ(digest(movie), before);

    // A picture tool the same: the picture stays.
    const QByteArray picture = digest(path("title.png"));
    for (const QStringList& arguments : {QStringList{"iframe", path("title.png"), path("title.png")},
                                         QStringList{"spu", "--vob", path("title.png"), path("title.png"), path("o")}}) {
        const ToolRun r = runTool(STILL_ENCODE_TOOL, arguments);
        EXPECT_EQ(r.exitCode, 2) << r.errors.toStdString();
        EXPECT_EQ(digest(path("title.png")), picture);
    }
}

// An output that is no regular file (a FIFO, a folder, a link to one or to nothing) is refused with
// the reason and stays what it was; the encode path's own file maker removes a link as a name only.
TEST_F(EncodeToolArguments, AnOutputThatIsNoRegularFileIsRefusedAndKept)
{
    const QString fifo = path("pipe.m2v"), folder = path("folder.m2v");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(fifo, path("to-pipe.m2v")));
    ASSERT_TRUE(QFile::link(path("nothing-here"), path("to-nothing.m2v")));
    struct Case {
        const char* output;
        const char* why;
    };
    for (const Case& c : {Case{"pipe.m2v", "not a regular file"}, Case{"folder.m2v", "is a folder"},
                          Case{"to-pipe.m2v", "not a regular file"}, Case{"to-nothing.m2v", "leads nowhere"}}) {
        SCOPED_TRACE(c.output);
        const ToolRun encode = runTool(M2V_ENCODE_TOOL, {"-q", path("in.mov"), path(c.output)});
        EXPECT_EQ(encode.exitCode, 2) << encode.errors.toStdString();
        EXPECT_TRUE(encode.errors.contains(c.why)) << encode.errors.toStdString();
        const ToolRun still = runTool(STILL_ENCODE_TOOL, {"iframe", path("title.png"), path(c.output)});
        EXPECT_EQ(still.exitCode, 2) << still.errors.toStdString();
        EXPECT_TRUE(still.errors.contains(c.why)) << still.errors.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path("nothing-here")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());

    EXPECT_EQ(DeleteOldCreateNewFile(fifo, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG), -50);
    EXPECT_EQ(DeleteOldCreateNewFile(folder, EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG), -50);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A link to a regular file goes as a name: the file it leads to keeps its bytes.
    const QByteArray picture = digest(path("title.png"));
    ASSERT_TRUE(QFile::link(path("title.png"), path("to-title.m2v")));
    EXPECT_EQ(DeleteOldCreateNewFile(path("to-title.m2v"), EncodingBridge::kCreatorZIDO, EncodingBridge::kTypeMPEG), 0);
    EXPECT_FALSE(QFileInfo(path("to-title.m2v")).isSymLink());
    EXPECT_EQ(digest(path("title.png")), picture);
}

TEST_F(EncodeToolArguments, RatesAndSizesOutsideTheStandardAreRefusedNamingTheValue)
{
    const struct {
        QStringList arguments;
        const char* named;
    } cases[] = {
        {{"-b", "2147483647"}, "2147483647"},
        {{"-b", "99999999999"}, "99999999999"},
        {{"-b", "-5"}, "-5"},
        {{"-b", "6M"}, "6M"},
        {{"--vbr", "-b", "6000000", "-B", "4000000"}, "4000000"},
        {{"--vbr", "-B", "40000000"}, "40000000"},
        {{"-s", "0x0"}, "0"},
        {{"-s", "100000x100000"}, "100000"},
        {{"-s", "640x480"}, "640x480"},
        {{"-s", "1920x1080"}, "6000000"}, // a high-definition frame needs a high-definition rate
    };
    for (const auto& c : cases) {
        const ToolRun r = runTool(M2V_ENCODE_TOOL, c.arguments + QStringList{path("in.mov"), path("refused.m2v")});
        EXPECT_EQ(r.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.errors.contains(QLatin1String(c.named))) << c.arguments.join(' ').toStdString() << ": "
                                                                << r.errors.toStdString();
        EXPECT_FALSE(QFile::exists(path("refused.m2v")));
    }
    // The limits themselves are taken, and the stream says so.
    const ToolRun good = runTool(M2V_ENCODE_TOOL, {"-q", "-s", "352x240", "-b", "9800000", path("in.mov"), path("good.m2v")});
    ASSERT_EQ(good.exitCode, 0) << good.errors.toStdString();
    const QJsonObject stream = probe(path("good.m2v")).value("streams").toArray().first().toObject();
    EXPECT_EQ(stream.value("codec_name").toString(), "mpeg2video");
    EXPECT_EQ(stream.value("width").toInt(), 352);
    EXPECT_EQ(stream.value("height").toInt(), 240);

    // The encode path gives the same reason, and refuses the encode.
    EncodingParams params = StandardMovieEncodingParams(true);
    params.bitRate = -5;
    EXPECT_TRUE(EncodingParamsProblem(params).contains("-5"));
    params = StandardMovieEncodingParams(false);
    EXPECT_TRUE(EncodingParamsProblem(params).isEmpty());
    params.height = 480 * 1000;
    EXPECT_TRUE(EncodingParamsProblem(params).contains("720x480000"));

    // A subpicture's area starts inside the frame.
    for (const QStringList& place : {QStringList{"-x", "100000"}, QStringList{"-y", "100000"},
                                     QStringList{"-x", "720"}, QStringList{"-y", "480"}}) {
        const ToolRun r = runTool(STILL_ENCODE_TOOL, QStringList{"spu"} + place + QStringList{path("title.png"), path("area")});
        EXPECT_EQ(r.exitCode, 2) << place.join(' ').toStdString();
        EXPECT_TRUE(r.errors.contains(place[1])) << r.errors.toStdString();
        EXPECT_FALSE(QFile::exists(path("area")));
    }
    QImage white(16, 4, QImage::Format_ARGB32);
    white.fill(Qt::white);
    const RGBImageInfo info = RGBImageViewOf(white);
    for (const auto& [height, x, y, refused] : {std::tuple{480u, 704u, 476u, false}, std::tuple{480u, 720u, 0u, true},
                                                std::tuple{480u, 0u, 480u, true}, std::tuple{576u, 0u, 574u, false},
                                                std::tuple{576u, 0u, 575u, true}}) {
        CSubPicRLEncoder encoder(height);
        ASSERT_EQ(encoder.ImportImage(info, false), 0);
        EXPECT_EQ(encoder.DoEncode(0, x, y) != 0, refused) << height << " " << x << "," << y;
    }
}

// Options are read as options and operands as operands: a value an option does not take, an option
// the tool does not know or one without its value is refused naming it; "--" ends the options, so an
// output may begin with a dash; every picture of an MPEG-2 source is encoded; and an output that cannot
// be written (here: larger than the process may write) fails the tool with the reason.
TEST_F(EncodeToolArguments, OptionsOperandsAllPicturesAndAFailedWrite)
{
    const struct {
        QStringList arguments;
        const char* named;
    } refused[] = {
        {{"--field", "sideways", path("in.mov"), path("refused.m2v")}, "\"sideways\" is not top, bottom or detect"},
        {{"--frobnicate", path("in.mov"), path("refused.m2v")}, "unknown option --frobnicate"},
        {{path("in.mov"), path("refused.m2v"), "--par"}, "--par needs a value"},
        {{path("in.mov"), path("refused.m2v"), path("third.m2v")}, "not 3 names"},
    };
    for (const auto& c : refused) {
        const ToolRun r = runTool(M2V_ENCODE_TOOL, c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.errors.contains(QLatin1String(c.named))) << r.errors.toStdString();
        EXPECT_FALSE(QFile::exists(path("refused.m2v")));
    }

    // After "--" a name beginning with a dash is the output; the .m2v source keeps all 150 pictures.
    QProcess dashed;
    dashed.setWorkingDirectory(path(""));
    dashed.start(QString::fromLocal8Bit(M2V_ENCODE_TOOL), {"-q", "-s", "352x240", "--", "in.m2v", "-all.m2v"});
    ASSERT_TRUE(dashed.waitForFinished(300000));
    ASSERT_EQ(dashed.exitCode(), 0) << dashed.readAllStandardError().toStdString();
    const QJsonObject stream = probe(path("-all.m2v")).value("streams").toArray().first().toObject();
    EXPECT_EQ(stream.value("nb_read_packets").toString(), "150");

    // A file that may grow to 64 KB only: the write fails, and the tool says so instead of "complete".
    QProcess limited;
    limited.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    limited.start(QString::fromLocal8Bit(M2V_ENCODE_TOOL), {"-q", "-s", "352x240", path("in.m2v"), path("full.m2v")});
    ASSERT_TRUE(limited.waitForFinished(300000));
    const QString errors = QString::fromLocal8Bit(limited.readAllStandardError());
    EXPECT_EQ(limited.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(limited.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("encoding %1 failed").arg(path("full.m2v")))) << errors.toStdString();
    EXPECT_FALSE(QString::fromLocal8Bit(limited.readAllStandardOutput()).contains("complete"));
}
