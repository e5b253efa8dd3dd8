// The formatter document's layer-break pop-up without a window: submenus per track and HD flag,
// hidden DVD-ROM file positions, choosing and clearing a candidate, the fall-back when a choice no
// longer fits, and whether a parallel-track-path break fits the medium.
#include "UDFBridge/UI/FormatterDocument.h"

#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList layerBreakTitles(const LayerBreakPopUp& popUp)
{
    QStringList out;
    for (const auto& item : popUp.items)
        out << (item.separator ? QStringLiteral("-") : QStringLiteral("%1=%2").arg(item.title).arg(item.tag));
    return out;
}

QStringList layerBreakTitles(const LayerBreakSubmenu& submenu)
{
    QStringList out;
    for (const auto& item : submenu.items)
        out << QStringLiteral("%1=%2").arg(item.title).arg(item.tag);
    return out;
}

// A format-only document with candidates of two tracks, the second with SD and HD entries, and a
// position inside a DVD-ROM file.
void addCandidates(FormatterDocument& doc)
{
    doc.setWithUI(true);
    doc.setDoOnlyFormat(true);
    FormatterDocumentRecord& r = *doc.record();
    r.addLayerbreakEntry(1, QStringLiteral("Movie"), 100, QStringLiteral("Chapter 2"), false, false);
    r.addLayerbreakEntry(1, QStringLiteral("Movie"), 200, QStringLiteral("Chapter 3"), false, false);
    r.addLayerbreakEntry(-1, QStringLiteral("DATA.BIN"), 300, QStringLiteral("Offset 300"), false, false);
    r.addLayerbreakEntry(2, QStringLiteral("Extras"), 400, QStringLiteral("Scene 1"), false, false);
    r.addLayerbreakEntry(2, QStringLiteral("Extras"), 500, QStringLiteral("Scene 2"), false, true);
}

// A build folder whose VIDEO_TS holds the video manager and title set 1 (files of zeros).
QString buildFolderWithTitleSet1(const QTemporaryDir& dir)
{
    const QString videoTS = dir.path() + QStringLiteral("/VIDEO_TS");
    QDir().mkpath(videoTS);
    for (const auto& [name, sectors] : {std::pair{"VIDEO_TS.IFO", 4}, {"VTS_01_0.IFO", 4}, {"VTS_01_1.VOB", 600}}) {
        QFile file(videoTS + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QByteArray(2048 * sectors, '\0'));
    }
    return dir.path();
}

} // namespace

TEST(FormatterLayerBreakMenu, SubmenusFollowTrackAndHDFlagRunsAndHideDVDROMPositionsByDefault)
{
    FormatterDocument doc;
    addCandidates(doc);
    EXPECT_FALSE(doc.showDVDROMFileLayerBreaks());
    doc.displayLayerBreakMenu();
    EXPECT_EQ(layerBreakTitles(doc.layerBreakPopUp()),
              QStringList({"Automatic=-1", "None=0", "Movie=1", "Extras=4", "Extras=5"}));
    ASSERT_EQ(doc.layerBreakSubmenus().size(), 3u);
    EXPECT_EQ(doc.layerBreakSubmenus()[0]->title, QStringLiteral("LayerBreakSubmenu"));
    EXPECT_EQ(layerBreakTitles(*doc.layerBreakSubmenus()[0]), QStringList({"Chapter 2=1", "Chapter 3=2"}));
    EXPECT_EQ(layerBreakTitles(*doc.layerBreakSubmenus()[1]), QStringList({"Scene 1=4"}));
    EXPECT_EQ(layerBreakTitles(*doc.layerBreakSubmenus()[2]), QStringList({"Scene 2=5"}));
    EXPECT_EQ(doc.record()->selectedLayerbreakTag(), -1) << "nothing chosen yet";

    // Shown DVD-ROM positions get their own submenu and a choice title with "/".
    doc.setShowDVDROMFileLayerBreaks(true);
    doc.displayLayerBreakMenu();
    EXPECT_EQ(doc.layerBreakSubmenus().size(), 4u);
    LayerBreakMenuItem* position = doc._findLayerBreakSubmenuItemWithTag(3);
    ASSERT_NE(position, nullptr);
    doc.doSelectLayerBreak(position);
    EXPECT_EQ(doc.layerBreakPopUp().items.front().title, QStringLiteral("DATA.BIN/Offset 300"));
    EXPECT_EQ(doc.record()->selectedLayerbreakTag(), 3);
}

TEST(FormatterLayerBreakMenu, ChoosingShowsTheChoiceOnTopAndTheFixedItemsClearIt)
{
    FormatterDocument doc;
    addCandidates(doc);
    doc.displayLayerBreakMenu();
    doc.doSelectLayerBreak(doc._findLayerBreakSubmenuItemWithTag(2));
    EXPECT_EQ(doc.record()->selectedLayerbreakTag(), 2);
    EXPECT_EQ(layerBreakTitles(doc.layerBreakPopUp()).mid(0, 3), QStringList({"Movie::Chapter 3=-4", "-", "Automatic=-1"}));
    EXPECT_EQ(doc.layerBreakPopUp().selectedIndex, 0);

    // A second choice replaces the first: one shown choice, one check mark.
    doc.doSelectLayerBreak(doc._findLayerBreakSubmenuItemWithTag(4));
    EXPECT_EQ(layerBreakTitles(doc.layerBreakPopUp()).mid(0, 3), QStringList({"Extras::Scene 1=-4", "-", "Automatic=-1"}));
    EXPECT_FALSE(doc._findLayerBreakSubmenuItemWithTag(2)->checked);
    EXPECT_TRUE(doc._findLayerBreakSubmenuItemWithTag(4)->checked);
    EXPECT_EQ(doc.currentLayerbreakChoice(), doc._findLayerBreakSubmenuItemWithTag(4));

    // The shown choice keeps the record's tag; the fixed items clear it.
    doc.doSelectLayerBrkPoint(doc.layerBreakPopUp().items.front());
    EXPECT_EQ(doc.record()->selectedLayerbreakTag(), 4);
    const LayerBreakMenuItem none = doc.layerBreakPopUp().items[size_t(doc.layerBreakPopUp().indexOfItemWithTag(0))];
    doc.doSelectLayerBrkPoint(none);
    EXPECT_EQ(doc.record()->selectedLayerbreakTag(), -1);
    EXPECT_EQ(doc.currentLayerbreakChoice(), nullptr);
    EXPECT_FALSE(doc._findLayerBreakSubmenuItemWithTag(4)->checked);
    EXPECT_EQ(layerBreakTitles(doc.layerBreakPopUp()).front(), QStringLiteral("Automatic=-1"));

    // A record that arrives with a choice shows it when the menu is rebuilt.
    doc.record()->setSelectedLayerbreakTag(5);
    doc.displayLayerBreakMenu();
    EXPECT_EQ(doc.layerBreakPopUp().items.front().title, QStringLiteral("Extras::Scene 2"));
    EXPECT_TRUE(doc._findLayerBreakSubmenuItemWithTag(5)->checked);
}

TEST(FormatterLayerBreakMenu, AChoiceThatNoLongerFitsFallsBackToNoEntry)
{
    FormatterDocument doc;
    addCandidates(doc);
    doc.displayLayerBreakMenu();
    doc.doSelectLayerBreak(doc._findLayerBreakSubmenuItemWithTag(1));
    // A formatter without an image: an opposite-track-path break fits nowhere now.
    doc.prepareInformationNoUI(false, QString());
    ASSERT_NE(doc.formatter(), nullptr);
    doc.updateLayerBreakMenu();
    EXPECT_FALSE(doc._findLayerBreakSubmenuItemWithTag(1)->enabled);
    EXPECT_EQ(doc.record()->selectedLayerbreakTag(), -1);
    EXPECT_EQ(doc.currentLayerbreakChoice(), nullptr);
    EXPECT_EQ(layerBreakTitles(doc.layerBreakPopUp()).front(), QStringLiteral("Automatic=-1"));
}

// A title-set candidate resolves against the volume its own document laid out, never against one that
// another document laid out (and did not format), whether that document is still open or not.
TEST(FormatterLayerBreakMenu, CandidatesResolveOnlyAgainstTheirOwnDocumentsLayout)
{
    QTemporaryDir dir;
    const QString build = buildFolderWithTitleSet1(dir);
    ASSERT_FALSE(build.isEmpty());
    for (const bool otherStillOpen : {true, false}) {
        SCOPED_TRACE(otherStillOpen ? "the other document open" : "the other document closed");
        auto other = std::make_unique<FormatterDocument>();
        other->prepareInformationNoUI(false, build);
        ASSERT_GT(other->record()->discBlockCount(), 600u) << "the other document laid out title set 1";
        if (!otherStillOpen)
            other.reset();

        FormatterDocument doc;
        addCandidates(doc);
        doc.prepareInformationNoUI(false, QString());
        doc.displayLayerBreakMenu();
        EXPECT_FALSE(doc._findLayerBreakSubmenuItemWithTag(1)->enabled) << "nothing laid out here";
        EXPECT_EQ(doc.record()->layerbreakArray()->GetRealSector(0, doc.formatter()->GetVOBLayout().get()), 0u);

        // Its own layout resolves it: the candidate's block counts from VIDEO_TS.IFO's first sector.
        doc.setWithUI(false);
        doc.prepareInformationNoUI(false, build);
        const auto layout = doc.formatter()->GetVOBLayout();
        ASSERT_NE(layout, nullptr);
        ASSERT_GT(layout->table.mVIDEO_TS_IFO_LSN, 0u);
        EXPECT_EQ(doc.record()->layerbreakArray()->GetRealSector(0, layout.get()), 100 + layout->table.mVIDEO_TS_IFO_LSN);
    }
}

TEST(FormatterLayerBreakMenu, BuildAndFormatWithoutAMarkerKeepsOnlyTheFixedItems)
{
    FormatterDocument doc;
    doc.setWithUI(true);
    doc.setDoOnlyFormat(false);
    doc.record()->setSelectedLayerbreakTag(7);
    doc.displayLayerBreakMenu();
    EXPECT_EQ(layerBreakTitles(doc.layerBreakPopUp()), QStringList({"Automatic=-1", "None=0"}));
    EXPECT_EQ(doc.record()->selectedLayerbreakTag(), 7);
}

TEST(FormatterLayerBreakMenu, AParallelTrackPathBreakFitsWhenBothLayersFit)
{
    const uint32_t dvd = FourCC("8_5G"), hd = FourCC("30_G"), cm12 = FourCC("12CM"), cm8 = FourCC("8CM ");
    struct Case {
        uint32_t sector, total, media, size;
        bool fits;
    } cases[] = {
        {2000000, 4000000, dvd, cm12, true},
        {1900000, 4000000, dvd, cm12, false}, // layer 1 would hold 2,100,000 blocks
        {2084960, 4169920, dvd, cm12, true},
        {2084961, 4169920, dvd, cm12, false},
        {649414, 1298828, dvd, cm8, true},
        {649415, 1298828, dvd, cm8, false},
        {7000000, 14000000, hd, cm12, true},
        {2294913, 2294913, hd, cm8, false},
        {1000, 500, dvd, cm12, false}, // past the image's end
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatterDocument::layerBreakFits(c.sector, c.total, c.media, c.size), c.fits)
            << c.sector << " of " << c.total;
    FormatterDocument doc;
    EXPECT_TRUE(doc.isInLayerbreakRange(123456789)) << "no formatter: everything fits";
}
