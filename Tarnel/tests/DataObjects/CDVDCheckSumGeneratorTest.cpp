#include "DataObjects/CDVDCheckSumGenerator.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Tracks/ClipTestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// The fold written once more, independently, in Python: value and counter after folding each
// number of a line (numbers in decimal, negative ones as two's complement).
const char* const kReferenceModel = R"(import sys
M = (1 << 64) - 1
for line in sys.stdin:
    v, c = 0, 0
    for tok in line.split():
        x = int(tok) & M
        v = (((v << c) | (v >> (64 - c))) & M if c else v) ^ (~x & M)
        c = (c + 1) % 64
    print(format(v, 'x'), c)
)";

struct Folded {
    uint64_t value;
    uint64_t counter;
};

// Runs the reference model over the lines; one answer per line.
std::vector<Folded> referenceFold(const std::vector<std::vector<int64_t>>& lines)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(kReferenceModel)});
    if (!process.waitForStarted())
        return {};
    QByteArray input;
    for (const auto& line : lines) {
        for (int64_t x : line)
            input += QByteArray::number(qlonglong(x)) + ' ';
        input += '\n';
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    std::vector<Folded> out;
    for (const QByteArray& answer : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = answer.split(' ');
        if (parts.size() == 2)
            out.push_back({parts[0].toULongLong(nullptr, 16), parts[1].toULongLong()});
    }
    return out;
}

Folded fold(const std::vector<int64_t>& values)
{
    CDVDCheckSumGenerator g;
    g.GenerateGenericCS();
    for (int64_t x : values)
        g.AddToCheckSum(uint64_t(x));
    return {g.value(), g.counter()};
}

std::vector<int64_t> bytesOf(const QByteArray& bytes, bool signedBytes)
{
    std::vector<int64_t> out;
    for (char c : bytes)
        out.push_back(signedBytes ? int64_t(static_cast<signed char>(c)) : int64_t(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

TEST(CDVDCheckSumGenerator, FoldAgreesWithTheReferenceModel)
{
    std::vector<std::vector<int64_t>> lines = {
        {'a', 'b', 'c'},
        {0x4001},
        {},
        {-1, 0, 1, INT64_MIN, INT64_MAX, 0x123456789ABCDEF0},
        {int64_t(0xFFFFFFFFFFFFFFE9ull), 0x2F, 0x61},
    };
    // More folds than the counter has values: the rotation wraps at 64.
    std::vector<int64_t> long_;
    for (int i = 0; i < 150; ++i)
        long_.push_back(int64_t(i) * 0x9E3779B97F4A7C15ll);
    lines.push_back(long_);

    const std::vector<Folded> expected = referenceFold(lines);
    ASSERT_EQ(expected.size(), lines.size()) << "python3 must run the reference model";
    for (size_t i = 0; i < lines.size(); ++i) {
        const Folded got = fold(lines[i]);
        EXPECT_EQ(got.value, expected[i].value) << "line " << i;
        EXPECT_EQ(got.counter, expected[i].counter) << "line " << i;
    }
    // The values the rest of the system relies on.
    EXPECT_EQ(fold({'a', 'b', 'c'}).value, 0xFFFFFFFFFFFFFD1Cull);
    EXPECT_EQ(fold({'a', 'b', 'c'}).counter, 3u);
    EXPECT_EQ(fold({0x4001}).value, CDVDCheckSumGenerator::kObjectStartValue);
    EXPECT_EQ(fold({0x4001}).counter, CDVDCheckSumGenerator::kObjectStartCounter);
}

TEST(CDVDCheckSumGenerator, FileRuleFoldsPathBytesThenModificationTime)
{
    EXPECT_EQ(CDVDCheckSumGenerator::generateFilePathCheckSum(QStringLiteral("/a")), 0x3Full);
    EXPECT_EQ(CDVDCheckSumGenerator::generateFilePathCheckSum(QString()), 0u);
    EXPECT_EQ(CDVDCheckSumGenerator::generateFilePathCheckSum(QStringLiteral("")), 0u);

    // An existing file with a non-ASCII name: the path's bytes sign-extended, then the seconds and
    // nanoseconds of its modification time as signed 32-bit numbers.
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("clip\xC3\xA9.m2v"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    std::vector<int64_t> expected = bytesOf(QFile::encodeName(path), true);
    expected.push_back(int64_t(int32_t(st.st_mtim.tv_sec)));
    expected.push_back(int64_t(int32_t(st.st_mtim.tv_nsec)));
    const std::vector<Folded> reference = referenceFold({expected});
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_EQ(CDVDCheckSumGenerator::generateFilePathCheckSum(path), reference[0].value);
}

TEST(CDVDCheckSumGenerator, NumbersAreWidenedAndScaledAsTheirRulesSay)
{
    const auto foldWith = [](const std::function<void(CDVDCheckSumGenerator&)>& add) {
        CDVDCheckSumGenerator g;
        g.GenerateGenericCS();
        add(g);
        return g.value();
    };
    struct Case {
        const char* what;
        std::function<void(CDVDCheckSumGenerator&)> add;
        std::vector<int64_t> folds;
    };
    const Case cases[] = {
        {"0.5 scaled", [](auto& g) { g.AddFloatToCheckSum(0.5f); }, {500}},
        {"0.0005 truncates", [](auto& g) { g.AddFloatToCheckSum(0.0005f); }, {0}},
        {"negative scaled", [](auto& g) { g.AddFloatToCheckSum(-1.25f); }, {-1250}},
        {"point", [](auto& g) { g.GenerateNSPointCS(QPointF(-1.5, 2.7)); }, {-1, 2}},
        {"rect", [](auto& g) { g.GenerateNSRectCS(QRectF(1.9, 2, 30.5, -4.5)); }, {1, 2, 30, -4}},
        {"colour", [](auto& g) { g.GenerateNSColorCS(VEZIColor{0.5, 0.25, 1.0, 1.0}); }, {500, 250, 1000, 1000}},
        {"null colour", [](auto& g) { g.GenerateNSColorCS(std::nullopt); }, {}},
        // Byte 0 = e2 e1, byte 1 = pattern background; contrasts alike in bytes 2 and 3.
        {"colour word", [](auto& g) { g.GenerateColorInfoCS(0x21436587u); }, {4, 1, 2, 3, 8, 5, 6, 7}},
        {"byte string", [](auto& g) { g.AddStringToCheckSum("\xE9z"); }, {-23, 'z'}},
        {"data bytes", [](auto& g) { g.AddNSDataToCheckSum(QByteArray("\xE9z", 2)); }, {0xE9, 'z'}},
        {"empty string", [](auto& g) { g.AddNSStringToCheckSum(QString()); }, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldWith(c.add), fold(c.folds).value) << c.what;
}

TEST(CDVDCheckSumGenerator, ArchivedValuesAreStableAndDistinct)
{
    // The same dictionary built in two key orders gives the same bytes; a changed value does not.
    QVariantMap a{{"Duration", 2}, {"Name", "Wipe"}};
    QVariantMap b;
    b.insert("Name", "Wipe");
    b.insert("Duration", 2);
    EXPECT_EQ(CDVDCheckSumGenerator::archivedData(a), CDVDCheckSumGenerator::archivedData(b));
    b.insert("Duration", 3);
    EXPECT_NE(CDVDCheckSumGenerator::archivedData(a), CDVDCheckSumGenerator::archivedData(b));
    EXPECT_TRUE(CDVDCheckSumGenerator::archivedData(QVariant()).isEmpty());

    const QVariantList values{QVariant::fromValue<qulonglong>(7), 1.5f, true};
    EXPECT_EQ(CDVDCheckSumGenerator::generateGenericCheckSum(values),
              CDVDCheckSumGenerator::generateGenericCheckSum(values));
    EXPECT_EQ(CDVDCheckSumGenerator::generateGenericCheckSum(values),
              fold(bytesOf(CDVDCheckSumGenerator::archivedData(values), false)).value);
    EXPECT_NE(CDVDCheckSumGenerator::generateGenericCheckSum(values),
              CDVDCheckSumGenerator::generateGenericCheckSum({QVariant::fromValue<qulonglong>(8), 1.5f, true}));
}

namespace {
struct TrackChecksumFixture : DiscFixture {
    TrackChecksumFixture() : ui(*project)
    {
        auto* tracks = disk->getDVDTrackArray();
        track = dynamic_cast<DVDTrack*>(project->getObjectByID(ui.sendAddChild(tracks->getID())));
        if (track && track->getVideoFolder()->getNumChildren() == 0)
            track->getVideoFolder()->addCreatedChild(track->getVideoFolder()->createChild(nullptr));
    }
    DVDClip* addClip(DVDOID asset, uint64_t start, uint64_t duration)
    {
        DVDStream* stream = track->getFirstVideoStream();
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, stream->getClipFolder()->getID());
        m->appendUInt64Value(asset);
        m->appendUInt64Value(start);
        m->appendUInt64Value(duration);
        project->getDataDispatcher()->sendMessage(m.get());
        return dynamic_cast<DVDClip*>(project->getObjectPtr(m->getUInt64Value(uint16_t(m->getCountValues() - 1))));
    }
    uint64_t checksum() { return CDVDCheckSumGenerator(project.get()).GenerateTrackCheckSum(track->getID()); }

    MethodsFromInterfaceLayer ui;
    DVDTrack* track = nullptr;
    QTemporaryDir dir;
};

bool touch(const QString& path, const char* when)
{
    return QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QString::fromLatin1(when), path}) == 0;
}
} // namespace

TEST(CDVDCheckSumGenerator, TrackChecksumFollowsItsMediaFiles)
{
    TrackChecksumFixture f;
    ASSERT_TRUE(f.track);
    const QString media = f.dir.filePath(QStringLiteral("movie.m2v"));
    auto asset = StandInAsset::make(f.project.get(), f.project->getMainAssetArray(), media,
                                    DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 270000000);
    ASSERT_TRUE(asset);
    static_cast<TarnelobjectArray*>(f.project->getMainAssetArray())->addCreatedChild(asset);
    ASSERT_TRUE(touch(media, "2020-01-02 03:04:05.123456789"));

    const uint64_t empty = f.checksum();
    EXPECT_NE(empty, CDVDCheckSumGenerator::kObjectStartValue); // the track's own settings fold
    ASSERT_TRUE(f.addClip(asset->getID(), 0, 270000000));
    const uint64_t before = f.checksum();
    EXPECT_NE(before, empty);
    EXPECT_EQ(f.checksum(), before); // the same content, the same value

    // A new modification time, also one that differs only in its nanoseconds.
    ASSERT_TRUE(touch(media, "2020-01-02 03:04:05.123456790"));
    const uint64_t touched = f.checksum();
    EXPECT_NE(touched, before);
    ASSERT_TRUE(touch(media, "2020-01-02 03:04:05.123456789"));
    EXPECT_EQ(f.checksum(), before);

    // Gone: only the path folds.
    ASSERT_TRUE(QFile::remove(media));
    const uint64_t gone = f.checksum();
    EXPECT_NE(gone, before);
    EXPECT_NE(gone, touched);
}

TEST(CDVDCheckSumGenerator, InactiveTransitionKeepsTheStartingValue)
{
    TrackChecksumFixture f;
    ASSERT_TRUE(f.track);
    // A transition whose owner sets no mode: off.
    auto made = DVDTransition::createTransition(f.project.get(), QStringLiteral("Transition"), f.track);
    ASSERT_TRUE(made);
    f.track->createAndAddChildProperty(made);
    DVDTransition* transition = made.get();
    ASSERT_FALSE(transition->isActive());
    CDVDCheckSumGenerator g(f.project.get());
    EXPECT_EQ(g.GenerateTransitionCheckSum(transition->getID(), 0), 0xFFFFFFFFFFFFBFFEull);
    EXPECT_EQ(g.GenerateTransitionCheckSum(0, 0), 0xFFFFFFFFFFFFBFFEull);
    EXPECT_EQ(g.GenerateTrackCheckSum(0), 0xFFFFFFFFFFFFBFFEull);
}
