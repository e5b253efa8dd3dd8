// Chapter markers from a chaptered movie, from the encoder's marker text, from 'maIn' resources and
// from marker list files.
#include "EncodingFixtures.h"

#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "M2V/EncoderParams.h"
#include "M2V/IndexInfo.h"
#include "Pellador/ResourceFile.h"
#include "Runtime/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>

using namespace EncodingFixtures;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

uint32_t packed(int h, int m, int s, int f)
{
    return uint32_t(h) << 24 | uint32_t(m) << 16 | uint32_t(s) << 8 | uint32_t(f);
}

} // namespace

TEST(MovieMarkers, ChaptersOfAnFfmetadataMovie)
{
    ASSERT_TRUE(haveTools());
    QTemporaryDir dir;
    const QString meta = dir.filePath("chapters.txt");
    ASSERT_TRUE(writeFile(meta, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Intro\n"
                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Akt \xC3\x9C" "ber\n"));
    const QString movie = dir.filePath("chap.mov");
    ASSERT_TRUE(ffmpeg(lavfi(QStringLiteral("testsrc=s=64x48:r=25:d=2")) +
                       QStringList{"-i", meta, "-map_metadata", "1", "-map_chapters", "1", "-c:v", "libx264", movie}));
    const QJsonArray probed = probe(movie).value("chapters").toArray();
    ASSERT_EQ(probed.size(), 2);

    QAVVimoMovie handle = nullptr;
    ASSERT_EQ(QAVVimoNewMovieFromFile(movie, &handle), 0);
    for (const bool ntsc : {false, true}) {
        auto markers = VimoMovieMarkerArray::initWithMovie(handle, ntsc, false);
        ASSERT_TRUE(markers);
        ASSERT_EQ(markers->count(), 2);
        EXPECT_EQ(markers->countChapterMarkers(), 2);
        EXPECT_TRUE(markers->isChapterMarkerAtIndex(1));
        EXPECT_FALSE(markers->isChapterMarkerAtIndex(2));
        EXPECT_EQ(markers->nameOfMarkerAtIndex(0), probed[0].toObject().value("tags").toObject().value("title").toString());
        EXPECT_EQ(markers->nameOfMarkerAtIndex(1), QStringLiteral("Akt Über"));
        EXPECT_EQ(markers->scrtimeOfMarkerAtIndex(0), 0u);
        // One second, rounded down to a whole frame.
        EXPECT_EQ(markers->scrtimeOfMarkerAtIndex(1), ntsc ? 29u * 900900u : 27000000u);
    }
    QAVVimoDisposeMovie(handle);
    EXPECT_EQ(VimoMovieMarkerArray::initWithMovie(nullptr, false, false), nullptr);
}

TEST(MovieMarkers, TextSampleNames)
{
    struct Case {
        QByteArray sample;
        QString name;
    } cases[] = {
        {QByteArray::fromHex("0006") + QByteArray("Intro", 6), QStringLiteral("Intro")}, // trailing NUL
        {QByteArray::fromHex("0006feff00480069"), QStringLiteral("Hi")},
        {QByteArray::fromHex("0006fffe48006900"), QStringLiteral("Hi")},
        {QByteArray::fromHex("0000"), QStringLiteral("kept")},
    };
    for (const Case& c : cases) {
        CMarker marker(600, 0, false);
        marker.SetName(QStringLiteral("kept"));
        marker.SetName(c.sample);
        EXPECT_EQ(marker.GetName(), c.name);
    }
}

TEST(MPEGMarkers, EncoderMarkerTextReadsBack)
{
    using namespace M2V;
    MarkerInfo markers[2];
    markers[0].frame = 30;
    markers[0].name = std::make_shared<const std::string>("Intro");
    markers[1].frame = 50;
    markers[1].name = std::make_shared<const std::string>("Zwei \xC3\xBC");
    EncoderParams pal;
    pal.setFrameRate(kFrameRate25);
    pal.setMarkers(markers, 2);
    const std::string text = construct_kavro_marker_info_string(pal.impl());
    auto array = CMPEGMarkerArray::initWithUserData(text.data(), int64_t(text.size()), 4);
    ASSERT_EQ(array->status(), 0);
    ASSERT_EQ(array->count(), 2);
    EXPECT_EQ(array->markerAtIndex(0)->mOffset, 30);
    EXPECT_EQ(array->scrtimeOfMarkerAtIndex(0), 108000u * 300u); // frame 30 at 25 fps
    EXPECT_EQ(array->markerAtIndex(0)->mTimeCode, packed(0, 0, 1, 5));
    EXPECT_EQ(array->nameOfMarkerAtIndex(1), QStringLiteral("Zwei ü"));

    MarkerInfo pulled[1];
    pulled[0].frame = 4;
    pulled[0].name = std::make_shared<const std::string>("Four");
    EncoderParams pulldown;
    pulldown.setPulldownMode(kFrameRate23_976, 0);
    pulldown.setMarkers(pulled, 1);
    const std::string film = construct_kavro_marker_info_string(pulldown.impl());
    auto filmArray = CMPEGMarkerArray::initWithUserData(film.data(), int64_t(film.size()), 0);
    ASSERT_EQ(filmArray->count(), 1);
    EXPECT_EQ(filmArray->scrtimeOfMarkerAtIndex(0), 15015u * 300u);
}

TEST(MPEGMarkers, UserDataEdgeCases)
{
    struct Case {
        const char* text;
        int16_t status;
        int count;
    } cases[] = {
        {"KAVRO_MARKER_INFO 1.0\n2\n15 45045 5 Intro\n300 900900 0 \n", 0, 1},
        {"no line feed at all", 0, 0},
        {"KAVRO_MARKER_INFO 2.0\n1\n1 2 1 A\n", -1, 0},
        {"KAVRO_MARKER_INFO 1.0\n1\n1 2 3 AB\n", -1, 0},        // name shorter than declared
        {"KAVRO_MARKER_INFO 1.0\n2\nbroken\n1 3003 1 B\n", 0, 1}, // a line without fields is skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto array = CMPEGMarkerArray::initWithUserData(c.text, int64_t(std::strlen(c.text)), 0);
        EXPECT_EQ(array->status(), c.status);
        EXPECT_EQ(array->count(), c.count);
    }
    const char* first = cases[0].text;
    auto array = CMPEGMarkerArray::initWithUserData(first, int64_t(std::strlen(first)), 0);
    EXPECT_EQ(array->markerAtIndex(0)->mOffset, 15);
    EXPECT_EQ(array->scrtimeOfMarkerAtIndex(0), 13513500u);
    EXPECT_EQ(array->nameOfMarkerAtIndex(0), QStringLiteral("Intro"));
    // A field longer than 256 bytes is refused.
    const std::string big = "KAVRO_MARKER_INFO 1.0\n1\n" + std::string(300, '7') + " 1 1 A\n";
    EXPECT_EQ(CMPEGMarkerArray::initWithUserData(big.data(), int64_t(big.size()), 0)->status(), -1);
}

TEST(MPEGMarkers, ImportFileLines)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("markers.txt");
    ASSERT_TRUE(writeFile(list, "00:01:00:00, Act One\r\n\r\n  00:02:00:00\n1:00:00:00 ignored\n\t00:03:00:10 \t,Three  words here\0"));
    auto array = CMPEGMarkerArray::initWithImportFile(list);
    ASSERT_EQ(array->status(), 0);
    EXPECT_TRUE(array->isTapeTimeCode());
    ASSERT_EQ(array->count(), 3);
    EXPECT_EQ(array->markerAtIndex(0)->mTimeCode, packed(0, 1, 0, 0));
    EXPECT_EQ(array->nameOfMarkerAtIndex(0), QStringLiteral("Act One"));
    EXPECT_EQ(array->nameOfMarkerAtIndex(1), QStringLiteral("Chapter 2"));
    EXPECT_EQ(array->nameOfMarkerAtIndex(2), QStringLiteral("Three  words here"));
    EXPECT_EQ(array->scrtimeOfMarkerAtIndex(0, 4), 60u * 27000000u);
    EXPECT_EQ(array->scrtimeOfMarkerAtIndex(0, CMPEGMarkerArray::eTimeCodeFormat_Unknown), 0u);
}

// Every line that is not a marker line is named for the author; a file of which no line is one (another
// format's header, a binary file) is refused with its reason rather than read as a list without markers.
TEST(MPEGMarkers, SkippedLinesAndFilesWithoutMarkerLinesAreNamed)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("mixed.txt");
    ASSERT_TRUE(writeFile(list, "TITLE: Feature\n00:01:00:00 One\n1:00:00:00 ignored\n00:02:00:00 Two\n"));
    auto mixed = CMPEGMarkerArray::initWithImportFile(list);
    EXPECT_EQ(mixed->status(), 0);
    EXPECT_EQ(mixed->count(), 2);
    EXPECT_EQ(mixed->messages(),
              (QStringList{"mixed.txt, line 1: not a marker line (a marker line starts with a time code hh:mm:ss:ff); skipped",
                           "mixed.txt, line 3: not a marker line (a marker line starts with a time code hh:mm:ss:ff); skipped"}));

    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) & 0xFF);
    const struct {
        const char* name;
        QByteArray bytes;
    } refused[] = {{"header.txt", "KAVRO_MARKER_INFO 1.0\n2\n0 900000 5 Intro\n"}, {"binary.chp", binary}};
    for (const auto& c : refused) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(writeFile(path, c.bytes));
        auto array = CMPEGMarkerArray::initWithImportFile(path);
        EXPECT_EQ(array->status(), -1) << c.name;
        EXPECT_FALSE(array->isValid()) << c.name;
        ASSERT_FALSE(array->messages().isEmpty()) << c.name;
        EXPECT_EQ(array->messages().last(), QStringLiteral("%1: no line of the file is a marker line (hh:mm:ss:ff and a "
                                                           "name); no marker was imported")
                                                .arg(c.name));
        EXPECT_LE(array->messages().size(), 52) << c.name;
    }
}

TEST(MPEGMarkers, OverlongImportLineIsRefusedNamingFileAndLine)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("long.txt");
    const QByteArray fits = "00:00:01:00 " + QByteArray(1023 - 12, 'a');
    ASSERT_TRUE(writeFile(list, "00:00:00:00 Start\n" + fits + "\n"));
    EXPECT_EQ(CMPEGMarkerArray::initWithImportFile(list)->count(), 2);

    ASSERT_TRUE(writeFile(list, "00:00:00:00 Start\n" + fits + "a\n00:00:02:00 End\n"));
    QStringList lines;
    const auto previous = Platform::setLogSink([&lines](const QString& text) { lines << text; });
    auto array = CMPEGMarkerArray::initWithImportFile(list);
    Platform::setLogSink(previous);
    EXPECT_EQ(array->status(), -1);
    EXPECT_EQ(array->count(), 0);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(list) && lines[0].contains(QStringLiteral("line 2"))) << lines[0].toStdString();
    EXPECT_EQ(array->messages(), QStringList{"long.txt, line 2: the line is longer than 1023 bytes; no marker was imported"});

    EXPECT_EQ(CMPEGMarkerArray::initWithImportFile(dir.filePath("none.txt"))->status(), -43);
    ASSERT_TRUE(writeFile(list, ""));
    EXPECT_EQ(CMPEGMarkerArray::initWithImportFile(list)->status(), -1);
}

TEST(MPEGMarkers, ImportTimeCodeOutOfRangeIsRefusedWithItsLine)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("range.txt");
    // Each bad field once; the last good value of each field still reads.
    ASSERT_TRUE(writeFile(list, "23:59:59:29 Last\n"));
    EXPECT_EQ(CMPEGMarkerArray::initWithImportFile(list)->count(), 1);
    for (const char* bad : {"99:99:99:99", "00:00:00:45", "00:00:00:30", "00:00:60:00", "00:60:00:00", "24:00:00:00"}) {
        ASSERT_TRUE(writeFile(list, "00:00:00:00 Start\n\n" + QByteArray(bad) + " Bad\n00:00:02:00 End\n"));
        QStringList lines;
        const auto previous = Platform::setLogSink([&lines](const QString& text) { lines << text; });
        auto array = CMPEGMarkerArray::initWithImportFile(list);
        Platform::setLogSink(previous);
        EXPECT_EQ(array->status(), -1) << bad;
        EXPECT_EQ(array->count(), 0) << bad;
        ASSERT_EQ(lines.size(), 1) << bad;
        EXPECT_TRUE(lines[0].contains(QStringLiteral("line 3")) && lines[0].contains(QLatin1String(bad)))
            << lines[0].toStdString();
    }
}

TEST(MPEGMarkers, MarkerResource)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("clip.m2v");
    ASSERT_TRUE(writeFile(file, QByteArray::fromHex("000001b7")));
    QByteArray resource;
    auto word = [&resource](uint32_t value) { resource.append(reinterpret_cast<const char*>(&value), 4); };
    word(0x41465241);
    word(0x10000);
    word(2 * 44 + 10); // a partial record at the end is ignored
    for (int i = 0; i < 2; ++i) {
        const int64_t offset = 100 * (i + 1);
        resource.append(reinterpret_cast<const char*>(&offset), 8);
        word(packed(0, 0, i + 1, 0));
        QByteArray name(32, '\0');
        name[0] = 3;
        name.replace(1, 3, i ? "Two" : "One");
        resource.append(name);
    }
    resource.append(QByteArray(10, 'x'));
    ASSERT_EQ(QAVVimoAddResource(file, 0x6D61496E, resource, 0, 0), 0);
    auto array = CMPEGMarkerArray::initWithPath(file, 4);
    ASSERT_EQ(array->status(), 0);
    ASSERT_EQ(array->count(), 2);
    EXPECT_EQ(array->markerAtIndex(1)->mOffset, 200);
    EXPECT_EQ(array->nameOfMarkerAtIndex(1), QStringLiteral("Two"));
    EXPECT_EQ(array->scrtimeOfMarkerAtIndex(0), 27000000u);

    const QString bare = dir.filePath("bare.m2v");
    ASSERT_TRUE(writeFile(bare, "x"));
    auto none = CMPEGMarkerArray::initWithPath(bare, 4);
    EXPECT_EQ(none->status(), 0);
    EXPECT_FALSE(none->isValid());
    EXPECT_EQ(CMPEGMarkerArray::initWithPath(dir.filePath("missing.m2v"), 4)->status(), -43);
}

TEST(MovieMarkers, TooCloseAndTooMany)
{
    // The result list holds markers offered as compression markers and then made chapters.
    auto chapters = [](CMarkerArray& array, std::initializer_list<int32_t> times) {
        for (const int32_t time : times) {
            auto marker = std::make_unique<CMarker>(600, time, true);
            CMarker* added = marker.get();
            array.AddMarker(std::move(marker));
            added->SetIsCompressionMarker(false);
        }
    };
    CMarkerArray close(nullptr);
    chapters(close, {0, 600, 900, 3000, 6000});
    int index = -1;
    ASSERT_TRUE(close.MarkersAreToClose(&index));
    EXPECT_EQ(index, 2); // half a second after the chapter at 1 s
    close.DeleteToCloseMarkers();
    EXPECT_FALSE(close.MarkersAreToClose(&index));
    EXPECT_EQ(close.GetChapterMarkerCount(), 4);
    EXPECT_TRUE(close.GetMarkerByIndex(2)->IsCompressionMarker());

    CMarkerArray apart(nullptr);
    chapters(apart, {0, 200, 3000}); // the first one is at 0: not compared
    EXPECT_FALSE(apart.MarkersAreToClose(&index));

    CMarkerArray many(nullptr);
    for (int i = 0; i < 120; ++i)
        chapters(many, {i * 1200});
    many.DeleteToManyChapterMarkers();
    EXPECT_EQ(many.GetChapterMarkerCount(), 98);
    EXPECT_FALSE(many.GetMarkerByIndex(97)->IsCompressionMarker());
    EXPECT_TRUE(many.GetMarkerByIndex(98)->IsCompressionMarker());
    EXPECT_EQ(many.FindLastChapterMarkerIndex(), 97);
}

TEST(MPEGMarkers, ArchiveRoundTripAndLayout)
{
    CMPEGMarkerArray::registerArchiveClasses();
    QTemporaryDir dir;
    const QString list = dir.filePath("markers.txt");
    ASSERT_TRUE(writeFile(list, "00:01:00:00 Act One\n00:02:00:05\n00:03:00:10 Dritter Akt \xC3\xBC\n"));
    auto array = CMPEGMarkerArray::initWithImportFile(list);
    ASSERT_EQ(array->count(), 3);
    const QByteArray data = Platform::SequentialArchiver::archivedDataWithRootObject(array.get());
    const auto back = std::dynamic_pointer_cast<CMPEGMarkerArray>(Platform::SequentialUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isValid());
    EXPECT_TRUE(back->isTapeTimeCode());
    EXPECT_EQ(back->inPath(), list);
    EXPECT_EQ(back->timeCodeFormat(), 0); // the format is not kept
    ASSERT_EQ(back->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->markerAtIndex(i)->mOffset, array->markerAtIndex(i)->mOffset);
        EXPECT_EQ(back->markerAtIndex(i)->mTimeCode, array->markerAtIndex(i)->mTimeCode);
        EXPECT_EQ(back->nameOfMarkerAtIndex(i), array->nameOfMarkerAtIndex(i));
    }
    EXPECT_EQ(back->nameOfMarkerAtIndex(2), QStringLiteral("Dritter Akt ü"));

    // The bytes of one marker read from the encoder's text (no path, not tape time), value by value.
    const char text[] = "KAVRO_MARKER_INFO 1.0\n1\n5 3003 1 A\n";
    auto one = CMPEGMarkerArray::initWithUserData(text, int64_t(sizeof text - 1), 0);
    ASSERT_EQ(one->count(), 1);
    const uint32_t tc = one->markerAtIndex(0)->mTimeCode;
    EXPECT_EQ(tc, packed(0, 0, 0, 1)); // DVD time 900900: one frame
    QByteArray expected = QByteArray("VSQA\x01", 5);
    expected += QByteArray::fromHex("40 01 00000000 0010") + "CMPEGMarkerArray" + QByteArray::fromHex("00000002 0000005C");
    expected += QByteArray::fromHex("40 01 00000001 000F") + "CMPEGMarkerList" + QByteArray::fromHex("00000000 00000034");
    expected += QByteArray::fromHex("4C 00000001");
    expected += QByteArray::fromHex("40 01 00000002 000B") + "CMPEGMarker" + QByteArray::fromHex("00000000 00000014");
    expected += QByteArray::fromHex("71 0000000000000005 4C") + QByteArray::fromHex(QByteArray::number(tc, 16).rightJustified(8, '0'));
    expected += QByteArray::fromHex("24 00000001 41");
    expected += QByteArray::fromHex("24 00000000 63 01 63 00");
    EXPECT_EQ(Platform::SequentialArchiver::archivedDataWithRootObject(one.get()).toHex(' ').toStdString(),
              expected.toHex(' ').toStdString());

    // A damaged archive is refused, not read as a partial list.
    EXPECT_ANY_THROW(Platform::SequentialUnarchiver::unarchiveObjectWithData(data.left(data.size() - 3)));
}
