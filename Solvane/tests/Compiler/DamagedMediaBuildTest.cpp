// Damaged media in a build: a video stream with 200 KB of garbage in one of its pictures and AC-3 sound
// with frames that lack their sync word or carry wrong checksums build as they are (ffmpeg's decoder
// stumbles on the disc there), and the build log warns of each place, naming the asset and the time.
// The same media whole give no warning.
#include "CompilerTestSupport.h"
#include "ToolProcess.h"

#include "Runtime/Bundle.h"

#include <QFile>

#include <random>

using namespace CompilerTest;

namespace {

class DamagedMediaBuild : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!hasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
    }

    QString file(const char* name) const { return media.filePath(QLatin1String(name)); }

    // 6 s of NTSC MPEG-2 video in closed groups and 6 s of 448 kbit/s AC-3 (1,792-byte frames of 32 ms).
    void makeMedia()
    {
        int exit = -1;
        const QString video = runToolMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001", "-frames:v", "180",
             "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-b:v",
             "3M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", "-f", "mpeg2video", file("whole.m2v")},
            &exit);
        ASSERT_EQ(exit, 0) << video.toStdString();
        const QString sound = runToolMerged(QStringLiteral("ffmpeg"),
                                            {"-v", "error", "-y", "-f", "lavfi", "-i",
                                             "sine=frequency=440:sample_rate=48000:duration=6.006", "-ac", "2", "-c:a",
                                             "ac3", "-b:a", "448k", file("whole.ac3")},
                                            &exit);
        ASSERT_EQ(exit, 0) << sound.toStdString();
    }

    // The video with 200 KB of bytes that hold no start code inside the first slice of the fifth
    // group's I picture; the sound with frame 40 (1.280 s) without its sync word, frames 90 and 91
    // (2.880 s) with a byte changed, and eleven frames from frame 120 (3.840 s) without their sync words.
    void damageMedia()
    {
        QByteArray video = readFile(file("whole.m2v"));
        int groups = 0;
        qsizetype at = -1;
        for (qsizetype i = 0; i + 3 < video.size(); ++i)
            if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1 && uchar(video[i + 3]) == 0xB8 && ++groups == 5) {
                at = video.indexOf(QByteArray::fromHex("00000101"), i) + 20;
                break;
            }
        ASSERT_GT(at, 0);
        std::mt19937 random(229);
        QByteArray garbage(200000, '\0');
        for (char& b : garbage)
            b = char(1 + random() % 255);
        video.insert(at, garbage);
        writeFile(file("damaged.m2v"), video);

        QByteArray sound = readFile(file("whole.ac3"));
        ASSERT_GT(sound.size(), 100 * 1792);
        sound[40 * 1792] = 0x0C;
        sound[90 * 1792 + 700] = char(sound[90 * 1792 + 700] ^ 0x20);
        sound[91 * 1792 + 1600] = char(sound[91 * 1792 + 1600] ^ 0x01);
        // Eleven more places, every other frame from frame 120: more than the log names one by one.
        for (int frame = 120; frame <= 140; frame += 2)
            sound[frame * 1792 + 1] = 0x78;
        writeFile(file("damaged.ac3"), sound);
    }

    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Builds a track of the two files; the build's end code.
    uint32_t build(const QString& video, const QString& sound, const QString& target)
    {
        DVDCompileProjectInMemory project;
        const DVDOID track = addTrack(project, 1, 1, 27027000ull * 6);
        attachMovieFiles(project, track, video, sound);
        project.addTitleSet({track});
        CCompileController controller(&project, target, nullptr, 0, 1);
        return runBuild(controller);
    }

    static QString text(const char* key)
    {
        return Platform::Bundle::named(QStringLiteral("Solvane"))
            .localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("CompilerNonLegacyErrors"));
    }

    // The log lines that say some media is damaged.
    QStringList damageLines() const
    {
        QStringList lines;
        for (const QString& line : log->texts())
            if (line.contains(QLatin1String(" is damaged ")))
                lines << line;
        return lines;
    }

    // When ffprobe shows the fifth group's I picture, from the first picture shown: "h:mm:ss.mmm".
    static QString fifthGroupTime(const QString& video)
    {
        int exit = -1;
        const QString frames = runToolMerged(QStringLiteral("ffprobe"),
                                             {"-v", "error", "-show_frames", "-show_entries",
                                              "frame=best_effort_timestamp_time,pict_type", "-of", "csv=p=0", video},
                                             &exit);
        std::vector<double> times;
        double first = -1;
        for (const QString& line : frames.split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char(','));
            if (cells.size() < 2)
                continue;
            const double time = cells[0].toDouble();
            if (first < 0)
                first = time;
            if (cells[1] == QLatin1String("I"))
                times.push_back(time);
        }
        if (times.size() < 5)
            return {};
        const auto ms = qint64((times[4] - first) * 1000 + 1e-6);
        return QString::asprintf("%lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    }

    // What ffmpeg's decoder says about the title VOB.
    static QString decodeComplaints(const QString& target)
    {
        int exit = -1;
        return runToolMerged(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-err_detect", "crccheck", "-i", target + "/VIDEO_TS/VTS_01_1.VOB", "-f",
                              "null", "-"},
                             &exit)
            .trimmed();
    }

    QTemporaryDir media, targets;
};

} // namespace

TEST_F(DamagedMediaBuild, TheLogNamesEachDamagedAssetAndWhere)
{
    makeMedia();
    ASSERT_FALSE(HasFatalFailure());
    damageMedia();
    ASSERT_FALSE(HasFatalFailure());

    // Whole media: a clean disc and no warning.
    const QString clean = targets.filePath(QStringLiteral("clean"));
    ASSERT_EQ(build(file("whole.m2v"), file("whole.ac3"), clean), 0u) << buildLog().toStdString();
    EXPECT_TRUE(damageLines().isEmpty()) << damageLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(decodeComplaints(clean).isEmpty()) << decodeComplaints(clean).toStdString();

    // Damaged media: the build goes through, the disc holds the damage, the log says where.
    log->clear();
    const QString damaged = targets.filePath(QStringLiteral("damaged"));
    ASSERT_EQ(build(file("damaged.m2v"), file("damaged.ac3"), damaged), 0u) << buildLog().toStdString();
    EXPECT_FALSE(decodeComplaints(damaged).isEmpty());
    QStringList expected{
        Platform::stringWithFormat(text("Video_Damaged_At"), QStringLiteral("damaged.m2v"), fifthGroupTime(file("whole.m2v")),
                                   QStringLiteral("1")),
        Platform::stringWithFormat(text("Audio_Damaged_At"), QStringLiteral("damaged.ac3"), QStringLiteral("0:00:01.280"),
                                   QStringLiteral("1")),
        Platform::stringWithFormat(text("Audio_Damaged_At"), QStringLiteral("damaged.ac3"), QStringLiteral("0:00:02.880"),
                                   QStringLiteral("2")),
    };
    // Frames 120, 122, … are 64 ms apart: the log names eight of the eleven, then the three left.
    for (int frame = 120; frame <= 134; frame += 2)
        expected << Platform::stringWithFormat(text("Audio_Damaged_At"), QStringLiteral("damaged.ac3"),
                                               QString::asprintf("0:00:%02d.%03d", frame * 32 / 1000, frame * 32 % 1000),
                                               QStringLiteral("1"));
    expected << Platform::stringWithFormat(text("Media_Damaged_Elsewhere"), QStringLiteral("damaged.ac3"),
                                           QStringLiteral("3"));
    EXPECT_EQ(damageLines(), expected) << buildLog().toStdString();
}
