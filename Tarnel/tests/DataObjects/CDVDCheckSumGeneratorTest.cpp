#include "DataObjects/CDVDCheckSumGenerator.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Menus/MenuTestSupport.h"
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
        // Fields from the low nibble up: emphasis 1, pattern, background, emphasis 2 colour, then the
        // contrasts alike; folded as pattern, emphasis 1, emphasis 2, background.
        {"colour word", [](auto& g) { g.GenerateColorInfoCS(0x21436587u); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"menu highlight word", [](auto& g) { g.GenerateColorInfoCS(0x40F83133u); }, {3, 3, 3, 1, 15, 8, 4, 0}},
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

namespace {
// A real disc with real menus, and the real track of the fixture above with its first marker.
struct MenuChecksumFixture : TrackChecksumFixture {
    MenuChecksumFixture() : disc(*project) {}
    DVDMenu* newMenu()
    {
        return dynamic_cast<DVDMenu*>(project->getObjectByID(ui.sendAddChild(disk->getDVDMenuArray()->getID())));
    }
    uint64_t menuChecksum(const DVDMenu* menu, uint8_t language = 0)
    {
        return CDVDCheckSumGenerator(project.get()).GenerateMenuCheckSum(menu->getID(), language);
    }
    void settle()
    {
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }
    // Each change in a turn of its own, so that one undo takes it back.
    void change(const std::function<void()>& work)
    {
        work();
        Platform::EndOfTurnQueue::instance().drain();
    }
    void undoChange()
    {
        Platform::EndOfTurnQueue::instance().drain();
        undo->undo();
        Platform::EndOfTurnQueue::instance().drain();
    }

    DVDDiskInterface disc;
    ScopedDefaults defaults{{{QStringLiteral("DefaultMenuAutoAssignNavigation"), false},
                             {QStringLiteral("TransitionDefaultType"), QVariant()},
                             {QStringLiteral("TransitionDefaultDuration"), QVariant()}}};
};

struct Change {
    const char* what;
    std::function<void()> apply;
    bool folded; // whether the fingerprint must change
};

// Applies each change to a settled project: a folded one changes the value, any other leaves it;
// undoing it brings the first value back.
void expectFolds(MenuChecksumFixture& f, const std::function<uint64_t()>& checksum, const std::vector<Change>& changes)
{
    f.settle();
    const uint64_t before = checksum();
    EXPECT_EQ(checksum(), before);
    for (const Change& c : changes) {
        f.change(c.apply);
        if (c.folded)
            EXPECT_NE(checksum(), before) << c.what;
        else
            EXPECT_EQ(checksum(), before) << c.what;
        f.undoChange();
        EXPECT_EQ(checksum(), before) << c.what << " undone";
    }
}
} // namespace

TEST(CDVDCheckSumGenerator, RenderedMenuFoldsWhatTheMenuLooksLike)
{
    MenuChecksumFixture f;
    f.disk->setNTSC(true);
    DVDMenu* menu = f.newMenu();
    ASSERT_TRUE(menu);
    const DVDOID firstID = menu->newButtonWithIndex(-1);
    auto* first = dynamic_cast<DVDButton*>(f.project->getObjectByID(firstID));
    ASSERT_TRUE(first);
    first->setRect(QRectF(100, 100, 120, 40));
    ASSERT_TRUE(first->setTextWithString(QStringLiteral("Play"), 0));
    f.settle();
    const uint64_t withText = f.menuChecksum(menu);
    EXPECT_NE(withText, CDVDCheckSumGenerator::kObjectStartValue);

    // A button that draws nothing counts, but nothing of it folds.
    const DVDOID blankID = menu->newButtonWithIndex(-1);
    auto* blank = dynamic_cast<DVDButton*>(f.project->getObjectByID(blankID));
    ASSERT_TRUE(blank);
    ASSERT_FALSE(blank->isRendered());
    f.settle();
    EXPECT_NE(f.menuChecksum(menu), withText);

    const auto checksum = [&] { return f.menuChecksum(menu); };
    expectFolds(f, checksum,
                {
                    {"background colour", [&] { menu->setBackgroundColor(VEZIColor{0.5, 0.25, 0.125, 1}); }, true},
                    {"shadow opacity", [&] { menu->setShadowValue("ShadowOpacity", 0.9f); }, true},
                    {"shadow colour", [&] { menu->setShadowColorWithValue(VEZIColor{1, 0, 0, 1}); }, true},
                    {"motion duration", [&] { menu->setMotionDurationWithTime(2 * 27027000ull); }, true},
                    {"aspect ratio", [&] { menu->setDisplayMode(1); }, true},
                    {"drawn button's rectangle", [&] { first->setRect(QRectF(104, 100, 120, 40)); }, true},
                    {"drawn button's text", [&] { first->setTextWithString(QStringLiteral("Play all"), 0); }, true},
                    {"drawn button's rotation", [&] { first->setRotationWithValue(0.25f); }, true},
                    {"drawn button's invisibility", [&] { first->setInvisibleWithFlag(true); }, true},
                    {"drawn button's shadow", [&] { first->setHasShadowWithValue(true); }, true},
                    {"blank button gets a text", [&] { blank->setTextWithString(QStringLiteral("Extras"), 0); }, true},
                    {"blank button's rectangle", [&] { blank->setRect(QRectF(300, 300, 100, 40)); }, false},
                    {"menu name", [&] { f.ui.setPropertyName(menu->getID(), QStringLiteral("Main")); }, false},
                    {"menu timeout", [&] { menu->setTimeoutValue(9); }, false},
                    {"drawn button's auto action", [&] { first->setAutoActionWithFlag(true); }, false},
                });

    // Each language folds its own texts.
    ASSERT_TRUE(isValidOID(f.disc.newLanguage(f.disc.getNumDiskLanguages())));
    f.settle();
    const uint64_t firstLanguage = f.menuChecksum(menu, 0);
    const uint64_t secondLanguage = f.menuChecksum(menu, 1);
    f.change([&] { first->setTextWithString(QStringLiteral("Lecture"), 1); });
    EXPECT_NE(f.menuChecksum(menu, 1), secondLanguage);
    EXPECT_EQ(f.menuChecksum(menu, 0), firstLanguage);
}

TEST(CDVDCheckSumGenerator, MarkerButtonsFoldTheirHighlightNeighboursAndTargetsByPlace)
{
    MenuChecksumFixture f;
    ASSERT_TRUE(f.track);
    DVDMenu* menuA = f.newMenu();
    DVDMenu* menuB = f.newMenu();
    ASSERT_TRUE(menuA && menuB);
    DVDMarker* marker = f.track->markerAtIndex(0);
    ASSERT_TRUE(marker);
    ASSERT_TRUE(marker->isCell());
    f.settle();
    const uint64_t plain = f.checksum();

    // Buttons fold only while the marker shows them.
    DVDButton* first = marker->newButtonWithIndex(-1);
    DVDButton* second = marker->newButtonWithIndex(-1);
    ASSERT_TRUE(first && second);
    first->setRect(QRectF(50, 50, 100, 30));
    second->setRect(QRectF(50, 150, 100, 30));
    f.settle();
    EXPECT_EQ(f.checksum(), plain);
    marker->setButtonHighlightWithValue(true);
    f.settle();
    ASSERT_TRUE(marker->isButtonHighlight());
    EXPECT_NE(f.checksum(), plain);

    auto* highlight = marker->getHighlightInfo();
    ASSERT_TRUE(highlight);
    const auto checksum = [&] { return f.checksum(); };
    expectFolds(f, checksum,
                {
                    {"highlight colour of set 2",
                     [&] { highlight->setHighlightColorIndexWithColorSet(5, kPartEmphasis1, 9); }, true},
                    {"highlight contrast of set 0",
                     [&] { highlight->setHighlightContrastIndexWithColorSet(0, kPartBackground, 7); }, true},
                    {"number-pad buttons", [&] { marker->setNumPadEnabledButtonsWithNumButtons(2); }, true},
                    {"button offset", [&] { marker->setButtonOffset(3); }, true},
                    {"button bounds", [&] { second->setRect(QRectF(50, 160, 100, 30)); }, true},
                    {"down neighbour", [&] { first->setDown(second); }, true},
                    {"auto action", [&] { second->setAutoActionWithFlag(true); }, true},
                    {"button group", [&] { second->setGroup(2); }, true},
                    {"target", [&] { first->setTarget(menuB); }, true},
                    {"button name", [&] { f.ui.setPropertyName(first->getID(), QStringLiteral("Go")); }, false},
                });

    // A target folds as where it is: another menu at the same place gives the same value.
    f.change([&] { first->setTarget(menuB); });
    const uint64_t towardsSecondPlace = f.checksum();
    f.change([&] { first->setTarget(menuA); });
    const uint64_t towardsFirstPlace = f.checksum();
    EXPECT_NE(towardsFirstPlace, towardsSecondPlace);
    const DVDOID menus = f.disk->getDVDMenuArray()->getID();
    f.change([&] { ASSERT_TRUE(f.ui.sendMoveChild(menus, 0, 1)); });
    ASSERT_EQ(f.disc.getDiskMenuIndex(menuA->getID()), 1u);
    EXPECT_EQ(f.checksum(), towardsSecondPlace);
}

TEST(CDVDCheckSumGenerator, SubtitleClipsFoldTheirProperties)
{
    ClipFixture f;
    auto* clip = dynamic_cast<DVDSubtitleClip*>(f.clip(f.newClip(f.subtitles(), 0, 0, 27000000)));
    ASSERT_TRUE(clip);
    DVDSubtitleInfo* info = clip->getSubtitleProp();
    ASSERT_TRUE(info);
    info->setSubPropString(QStringLiteral("Hello"));
    Platform::EndOfTurnQueue::instance().drain();
    const auto checksum = [&] {
        CDVDCheckSumGenerator g(f.project.get());
        g.GenerateGenericCS();
        g.GenerateClipCS(clip->getID());
        return g.value();
    };
    const BColorInfo colours = 0x40F87177u;
    const Change changes[] = {
        {"text", [&] { info->setSubPropString(QStringLiteral("Hullo")); }, true},
        {"fade in", [&] { info->setSubPropFadeIn(7); }, true},
        {"fade out", [&] { info->setSubPropFadeOut(5); }, true},
        {"text offset", [&] { info->setSubPropTextOffset(QPointF(72, 48)); }, true},
        {"forced display", [&] { info->setSubPropForcedDisplay(true); }, true},
        {"antialiasing", [&] { info->setSubPropIsAntialias(!info->getSubPropIsAntialias()); }, true},
        {"vertical alignment",
         [&] {
             info->setSubPropVertTextAlignment(info->getSubPropVertTextAlignment() == DVDSubtitleInfo::kTop
                                                   ? DVDSubtitleInfo::kBottom
                                                   : DVDSubtitleInfo::kTop);
         },
         true},
        {"colours", [&] { info->setSubPropColorInfo(&colours); }, true},
        {"bitmap file", [&] { info->setSubPropBitmapFileName(f.dir.filePath(QStringLiteral("sub.bmp"))); }, true},
        {"clip name", [&] { MethodsFromInterfaceLayer(*f.project).setPropertyName(clip->getID(), QStringLiteral("Renamed")); }, false},
    };
    // Each change against the value just before it.
    for (const Change& c : changes) {
        const uint64_t before = checksum();
        EXPECT_EQ(checksum(), before) << c.what;
        c.apply();
        Platform::EndOfTurnQueue::instance().drain();
        if (c.folded)
            EXPECT_NE(checksum(), before) << c.what;
        else
            EXPECT_EQ(checksum(), before) << c.what;
    }
}

TEST(CDVDCheckSumGenerator, SavedAndReopenedProjectKeepsItsChecksums)
{
    QTemporaryDir dir;
    QString bundle;
    uint64_t menuBefore = 0;
    uint64_t trackBefore = 0;
    {
        MenuChecksumFixture f;
        ASSERT_TRUE(f.track);
        DVDMenu* menu = f.newMenu();
        ASSERT_TRUE(menu);
        auto* button = dynamic_cast<DVDButton*>(f.project->getObjectByID(menu->newButtonWithIndex(-1)));
        ASSERT_TRUE(button);
        button->setRect(QRectF(80, 90, 140, 40));
        button->setTextWithString(QStringLiteral("Play"), 0);
        menu->setShadowValue("ShadowAngle", 0.4f);
        menu->setBackgroundColor(VEZIColor{0.2, 0.4, 0.6, 1});
        DVDMarker* marker = f.track->markerAtIndex(0);
        marker->setButtonHighlightWithValue(true);
        DVDButton* markerButton = marker->newButtonWithIndex(-1);
        ASSERT_TRUE(markerButton);
        markerButton->setRect(QRectF(10, 20, 60, 30));
        markerButton->setTarget(menu);
        f.settle();
        menuBefore = f.menuChecksum(menu);
        trackBefore = f.checksum();

        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(dir.filePath("Checksums")));
        bundle = store.getPath();
    }
    MenuChecksumFixture again;
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    DVDProjectStore store(*again.project);
    ASSERT_TRUE(store.loadProjectData(bundle, *data));
    again.disk = again.project->getDisk();
    auto* menus = dynamic_cast<DVDMenuArray*>(again.disk->getDVDMenuArray());
    ASSERT_TRUE(menus && menus->getChildMenu(0));
    auto* track = dynamic_cast<DVDTrack*>(again.disk->getDVDTrackArray()->getChildObj(0));
    ASSERT_TRUE(track);
    CDVDCheckSumGenerator g(again.project.get());
    EXPECT_EQ(g.GenerateMenuCheckSum(menus->getChildMenu(0)->getID(), 0), menuBefore);
    EXPECT_EQ(g.GenerateTrackCheckSum(track->getID()), trackBefore);
}

TEST(CDVDCheckSumGenerator, ClipTransitionFoldsTheAspectRatioOfItsTrack)
{
    TrackChecksumFixture f;
    ASSERT_TRUE(f.track);
    // Slides (clips of still pictures) carry transitions of their own.
    auto still = StandInAsset::make(f.project.get(), f.project->getMainAssetArray(), f.dir.filePath("still.bmp"),
                                    DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    ASSERT_TRUE(still);
    static_cast<TarnelobjectArray*>(f.project->getMainAssetArray())->addCreatedChild(still);
    auto* clip = dynamic_cast<DVDVideoClip*>(f.addClip(still->getID(), 0, 270270000));
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->setSlideTransitionMode(DVDVideoClip::kOwnTransition));
    const uint32_t at = clip->findChildByName(QStringLiteral("Transition"));
    ASSERT_NE(at, Tarnelobject::kNotFound);
    auto* transition = dynamic_cast<DVDTransition*>(clip->getChildObj(at));
    ASSERT_TRUE(transition && transition->isActive());

    CDVDCheckSumGenerator g(f.project.get());
    const uint64_t before = g.GenerateTransitionCheckSum(transition->getID(), 0);
    EXPECT_NE(before, CDVDCheckSumGenerator::kObjectStartValue);
    const int32_t aspect = f.track->getAspectRatio();
    ASSERT_TRUE(f.track->setAspectRatio(aspect == 0 ? 1 : 0));
    ASSERT_NE(f.track->getAspectRatio(), aspect);
    EXPECT_NE(g.GenerateTransitionCheckSum(transition->getID(), 0), before);
}
