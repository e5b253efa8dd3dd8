// A movie whose video does not decode cleanly, built through the Build command's compiler entry with
// the encoder servers running: an H.264 .mp4 made by ffmpeg with bytes flipped in the middle of one of
// its pictures builds, and the project log warns of it naming the file, how many frames and the times
// (which hold the damaged picture's time); the same movie with every group's first picture damaged
// fails the build, naming the file, and leaves no disc. The whole movie builds without a word of damage.
// Movies of 2 s whose first pictures decode and whose later ones are missing (the file cut short, or its
// second half overwritten) fail the build naming the file and the frames it lacks; one a fifth of a second
// short of its header's length at its end builds (its last picture held to that length), one a frame
// more short fails.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncoderServersSupport.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/EncoderClient/DVDEncodedRequest.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

#include <QFile>
#include <QRegularExpression>
#include <QWidget>

using namespace CompilerTest;

namespace {

// One video packet of the movie, as ffprobe lists it.
struct Packet {
    double time = 0;
    qint64 position = 0, size = 0;
    bool key = false;
};

class DamagedMovieBuild : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe"})
            if (!hasTool(tool))
                GTEST_SKIP() << tool << " missing";
        if (!encoderServersBuilt())
            GTEST_SKIP() << "the encoder server programs are not beside the test binary";
    }

    // 5 s of 640 × 360 H.264 at 30 frames a second in groups of 5 (150 frames), no sound.
    QString makeMovie(const QString& name)
    {
        const QString path = media.filePath(name);
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=5",
                                        "-c:v", "libx264", "-preset", "ultrafast", "-g", "5", "-keyint_min", "5",
                                        "-pix_fmt", "yuv420p", path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return path;
    }

    // 2 s of 320 × 240 at 29.97 frames a second (60 frames), no sound: H.264 in an .mp4 whose header
    // comes first (a file cut short keeps it) or in a Matroska file, MPEG-4 part 2 in an .avi, H.264 of
    // key frames only in a transport stream (a run of frames taken out damages no other), MPEG-2 of key
    // frames only in a program stream.
    QString makeShortMovie(const QString& name)
    {
        const QString path = media.filePath(name);
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30000/1001:duration=2"};
        const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        if (name.endsWith(QLatin1String(".mp4")))
            args << h264 << "-g" << "15" << "-movflags" << "+faststart";
        else if (name.endsWith(QLatin1String(".mkv")))
            args << h264 << "-g" << "15";
        else if (name.endsWith(QLatin1String(".ts")))
            args << h264 << "-g" << "1";
        else if (name.endsWith(QLatin1String(".m2ts")))
            args << h264 << "-g" << "1" << "-mpegts_m2ts_mode" << "1";
        else if (name.endsWith(QLatin1String(".mpg")))
            args << "-c:v" << "mpeg2video" << "-q:v" << "3" << "-g" << "1" << "-f" << "vob";
        else
            args << "-c:v" << "mpeg4" << "-q:v" << "3" << "-g" << "15";
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), args << path);
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return path;
    }

    static std::vector<Packet> packets(const QString& path)
    {
        const ToolRun listed = runMerged(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                          "packet=pts_time,pos,size,flags", "-of", "csv=p=0", path});
        EXPECT_EQ(listed.exitCode, 0) << listed.output.toStdString();
        std::vector<Packet> out;
        for (const QString& line : listed.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char(','));
            if (f.size() < 4)
                continue;
            out.push_back({f[0].toDouble(), f[2].toLongLong(), f[1].toLongLong(), f[3].startsWith(QLatin1Char('K'))});
        }
        return out;
    }

    // Flips 300 bytes in the middle of the packet's data.
    static void flip(const QString& path, const Packet& packet)
    {
        ASSERT_GT(packet.size, 700) << "a picture too small to damage in its middle";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 at = packet.position + packet.size / 2 - 150;
        ASSERT_TRUE(file.seek(at));
        QByteArray bytes = file.read(300);
        for (char& c : bytes)
            c = char(~uchar(c));
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(bytes), 300);
    }

    // The movie on a track of an NTSC project, built as the Build command does; the build's status.
    uint32_t build(const QString& movie, const QString& target)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface(p).setNTSC(1);
        endTurn();
        placeMovieOnNewTrack(p, movie);
        RunningEncoderServers servers;
        EXPECT_TRUE(servers.started());
        if (!servers.started())
            return ~0u;
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        EXPECT_TRUE(compiler);
        if (!compiler)
            return ~0u;
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), target, true, false, nullptr);
        return checkedBuild(*compiler);
    }

    // The log's damage line of the key for the movie: its frame counts and the times it names
    // (seconds; a run's first and last). Empty counts when there is none.
    struct DamageLine {
        int damaged = -1, seen = -1;
        std::vector<std::pair<double, double>> runs;
    };
    DamageLine damageLine(const char* key, const QString& movie) const
    {
        const QString format = Platform::Bundle::named(QStringLiteral("Tarnel"))
                                   .localizedString(QLatin1String(key), QStringLiteral(""), QStringLiteral("EncoderLog"));
        // The counts formatted as marks of their own, then every place split at.
        QStringList parts = Platform::stringWithFormat(format, movie, 919191, 929292, QStringLiteral("\x01"), 5)
                                .replace(QStringLiteral("919191"), QStringLiteral("\x01"))
                                .replace(QStringLiteral("929292"), QStringLiteral("\x01"))
                                .split(QChar(1));
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        EXPECT_EQ(parts.size(), 4) << format.toStdString();
        if (parts.size() != 4)
            return {};
        const QRegularExpression pattern(QLatin1Char('^') + parts[0] + QStringLiteral("(\\d+)") + parts[1] +
                                         QStringLiteral("(\\d+)") + parts[2] + QStringLiteral("(.+)") + parts[3] +
                                         QLatin1Char('$'));
        static const QRegularExpression time(QStringLiteral("(\\d+):(\\d\\d):(\\d\\d\\.\\d\\d\\d)(?:-(\\d+):(\\d\\d):(\\d\\d\\.\\d\\d\\d))?"));
        DamageLine out;
        for (const QString& text : log->texts()) {
            const QRegularExpressionMatch m = pattern.match(text);
            if (!m.hasMatch())
                continue;
            out.damaged = m.captured(1).toInt();
            out.seen = m.captured(2).toInt();
            for (auto it = time.globalMatch(m.captured(3)); it.hasNext();) {
                const QRegularExpressionMatch t = it.next();
                const double first = t.captured(1).toInt() * 3600 + t.captured(2).toInt() * 60 + t.captured(3).toDouble();
                const double last = t.capturedLength(4) ? t.captured(4).toInt() * 3600 + t.captured(5).toInt() * 60 +
                                                              t.captured(6).toDouble()
                                                        : first;
                out.runs.emplace_back(first, last);
            }
        }
        return out;
    }

    QTemporaryDir media;
    QWidget window;
};

} // namespace

TEST_F(DamagedMovieBuild, DamageIsReportedWithTheFileAndTimesAndTooMuchFailsTheBuild)
{
    enum class Damage { None, OnePicture, EveryGroup };
    for (const Damage damage : {Damage::None, Damage::OnePicture, Damage::EveryGroup}) {
        SCOPED_TRACE(int(damage));
        log->clear();
        const QString movie = makeMovie(QStringLiteral("movie%1.mp4").arg(int(damage)));
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<Packet> list = packets(movie);
        ASSERT_EQ(list.size(), 150u);
        // The picture damaged: a predicted one near the middle (its group's damage ends at the next
        // group, 5 frames on at most).
        Packet hit;
        for (size_t i = 70; i < list.size() && !hit.size; ++i)
            if (!list[i].key)
                hit = list[i];
        if (damage == Damage::OnePicture)
            flip(movie, hit);
        if (damage == Damage::EveryGroup)
            for (const Packet& p : list)
                if (p.key)
                    flip(movie, p);
        ASSERT_FALSE(HasFatalFailure());

        QTemporaryDir target;
        const uint32_t status = build(movie, target.path());
        ASSERT_NE(status, ~0u);
        const DamageLine warned = damageLine("SourceDamaged", movie);
        const DamageLine failed = damageLine("SourceTooDamaged", movie);
        const bool disc = QFileInfo::exists(target.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));
        switch (damage) {
        case Damage::None:
            EXPECT_EQ(status, 0u) << buildLog().toStdString();
            EXPECT_TRUE(disc);
            EXPECT_EQ(warned.damaged, -1) << buildLog().toStdString();
            EXPECT_EQ(failed.damaged, -1) << buildLog().toStdString();
            break;
        case Damage::OnePicture: {
            EXPECT_EQ(status, 0u) << buildLog().toStdString();
            EXPECT_TRUE(disc);
            EXPECT_EQ(failed.damaged, -1) << buildLog().toStdString();
            EXPECT_GE(warned.damaged, 1) << buildLog().toStdString();
            EXPECT_LE(warned.damaged, 5) << buildLog().toStdString();
            EXPECT_EQ(warned.seen, 150) << buildLog().toStdString();
            ASSERT_EQ(warned.runs.size(), 1u) << buildLog().toStdString();
            // The run starts at the damaged picture and lasts until its group ends.
            EXPECT_NEAR(warned.runs[0].first, hit.time, 0.002) << buildLog().toStdString();
            EXPECT_LE(warned.runs[0].second, hit.time + 4.0 / 30 + 0.002) << buildLog().toStdString();
            break;
        }
        case Damage::EveryGroup:
            EXPECT_NE(status, 0u) << buildLog().toStdString();
            EXPECT_FALSE(disc);
            EXPECT_GT(failed.damaged, 150 / 20) << buildLog().toStdString();
            EXPECT_EQ(failed.seen, 150) << buildLog().toStdString();
            EXPECT_FALSE(failed.runs.empty()) << buildLog().toStdString();
            break;
        }
        endTurn();
    }
}

namespace {

// How a movie of 60 frames is spoiled.
enum class Spoil {
    CutAtBytes,   // the file cut at `amount` per cent of its bytes
    CutAtFrame,   // the file cut where the packet of frame `amount` starts (frames from it on missing)
    ZeroedBytes,  // its bytes from `amount` per cent to 90 per cent overwritten with zeros
    DroppedFrames, // the packets of `dropped` frames from frame `amount` on taken out of the file
};

// Why a build fails: the frames its file declares are not all there, a share of those decoded are
// damaged, or the encoder was left without a picture (the failed-file line says its pictures could not
// be decoded).
enum class Refusal { None, FramesMissing, TooDamaged, NotDecoded };

struct SpoiledRow {
    const char* file;
    Spoil spoil;
    int amount;
    Refusal refusal;
    int dropped = 0;
    int pictures = 60; // the title's, where it builds
};

} // namespace

TEST_F(DamagedMovieBuild, FramesMissingFailTheBuildBeyondAFewAtTheEnd)
{
    const SpoiledRow rows[] = {
        // The frames past the cut of an .mp4 are in its sample table: they are missing, not undecodable.
        {"h264_cut_60.mp4", Spoil::CutAtBytes, 60, Refusal::FramesMissing},
        {"h264_zeroed.mp4", Spoil::ZeroedBytes, 55, Refusal::NotDecoded},
        {"mpeg4_cut_60.avi", Spoil::CutAtBytes, 60, Refusal::FramesMissing},
        {"mpeg4_zeroed.avi", Spoil::ZeroedBytes, 55, Refusal::TooDamaged},
        // A fifth of a second at 29.97 is 6 frames: 6 short at the end build, 7 do not.
        {"h264_6_short.mp4", Spoil::CutAtFrame, 54, Refusal::None},
        {"h264_7_short.mp4", Spoil::CutAtFrame, 53, Refusal::FramesMissing},
        // Matroska declares its segment's length; its track ends where its frames do.
        {"h264_cut_60.mkv", Spoil::CutAtBytes, 60, Refusal::FramesMissing},
        {"h264_6_short.mkv", Spoil::CutAtFrame, 54, Refusal::None, 0, 54},
        {"h264_7_short.mkv", Spoil::CutAtFrame, 53, Refusal::FramesMissing},
        // A transport stream's first and last stamps span its frames, those between them missing too.
        {"h264_6_dropped.ts", Spoil::DroppedFrames, 30, Refusal::None, 6},
        {"h264_7_dropped.m2ts", Spoil::DroppedFrames, 30, Refusal::FramesMissing, 7},
        {"mpeg2_zeroed.mpg", Spoil::ZeroedBytes, 40, Refusal::FramesMissing},
    };
    for (const SpoiledRow& row : rows) {
        SCOPED_TRACE(row.file);
        log->clear();
        const QString movie = makeShortMovie(QString::fromLatin1(row.file));
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<Packet> list = packets(movie);
        ASSERT_EQ(list.size(), 60u);
        QFile file(movie);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        switch (row.spoil) {
        case Spoil::CutAtBytes:
            ASSERT_TRUE(file.resize(size * row.amount / 100));
            break;
        case Spoil::CutAtFrame: {
            // Packets in decoding order, which is display order here (no B pictures).
            ASSERT_LT(list[size_t(row.amount) - 1].time, list[size_t(row.amount)].time);
            ASSERT_TRUE(file.resize(list[size_t(row.amount)].position));
            break;
        }
        case Spoil::ZeroedBytes:
            ASSERT_TRUE(file.seek(size * row.amount / 100));
            ASSERT_EQ(file.write(QByteArray(int(size * 90 / 100 - size * row.amount / 100), '\0')),
                      size * 90 / 100 - size * row.amount / 100);
            break;
        case Spoil::DroppedFrames: {
            // The transport packets from the first frame's to the next kept frame's (each frame starts
            // a packet of its own).
            const Packet& from = list[size_t(row.amount)];
            const Packet& to = list[size_t(row.amount + row.dropped)];
            ASSERT_LT(from.position, to.position);
            const QByteArray bytes = file.readAll();
            file.close();
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes.left(from.position) + bytes.mid(to.position)), size - (to.position - from.position));
            break;
        }
        }
        file.close();

        QTemporaryDir target;
        const uint32_t status = build(movie, target.path());
        ASSERT_NE(status, ~0u);
        const QString vob = target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"));
        const QString format = Platform::Bundle::named(QStringLiteral("Tarnel"))
                                   .localizedString(QStringLiteral("SourceFramesMissing"), QStringLiteral(""),
                                                    QStringLiteral("EncoderLog"));
        const QString missingLead = format.left(format.indexOf(QLatin1String("%2"))).replace(QLatin1String("%1$@"), movie);
        const QString text = buildLog();
        if (row.refusal == Refusal::None) {
            EXPECT_EQ(status, 0u) << text.toStdString();
            ASSERT_TRUE(QFileInfo::exists(vob)) << text.toStdString();
            EXPECT_FALSE(text.contains(missingLead)) << text.toStdString();
            // The header's length (or the track's), the frames there are each once and the last one held
            // for those missing.
            EXPECT_EQ(pictureFlagsOf(vob).pictures, row.pictures);
            if (row.spoil == Spoil::CutAtFrame) {
                const Psnr psnr = titlePsnr(target.path(), vob, movie,
                                            QStringLiteral("scale=720:480:flags=bicubic,tpad=stop_mode=clone:stop=%1")
                                                .arg(row.pictures - row.amount));
                EXPECT_EQ(psnr.frames, row.pictures);
                EXPECT_GT(psnr.y, 35) << "the title against the frames the file holds";
            }
        } else {
            EXPECT_NE(status, 0u) << text.toStdString();
            EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"))));
            // The file named, and why.
            const int32_t notDecoded = 30079;
            EXPECT_EQ(text.contains(missingLead), row.refusal == Refusal::FramesMissing) << text.toStdString();
            EXPECT_EQ(damageLine("SourceTooDamaged", movie).damaged > 0, row.refusal == Refusal::TooDamaged)
                << text.toStdString();
            EXPECT_EQ(text.contains(encoderLogLine(QStringLiteral("EncodingFailed"), movie, &notDecoded)),
                      row.refusal == Refusal::NotDecoded)
                << text.toStdString();
            // The frames decoded and those declared: all up to the cut (the .mp4's and .avi's last one
            // too, which the cut leaves partly in the file); those kept of the stream.
            if (row.refusal == Refusal::FramesMissing && row.spoil != Spoil::ZeroedBytes) {
                std::vector<int> decoded{row.spoil == Spoil::DroppedFrames ? 60 - row.dropped : row.amount};
                if (row.spoil == Spoil::CutAtBytes) {
                    decoded.clear();
                    for (const Packet& p : list)
                        if (p.position + p.size <= size * row.amount / 100)
                            decoded.push_back(int(&p - list.data()) + 1);
                    decoded.push_back(decoded.empty() ? 1 : decoded.back() + 1);
                }
                bool named = false;
                for (int n : decoded)
                    named |= text.contains(Platform::stringWithFormat(format, movie, n, 60));
                EXPECT_TRUE(named) << text.toStdString();
            }
        }
        endTurn();
    }
}
