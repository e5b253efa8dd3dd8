// Palettes, colour infos and highlight sets: the factory colours as the objects receive them, the
// words' command bytes, the studio-range conversion (checked against ffmpeg's own), the clamped and
// unclamped index paths, and who the buttons under a highlight info belong to.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../PlistutilSupport.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "MenuTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const DVDPalette kFactoryPalette = {0xE60000, 0x000000, 0x0000E6, 0xE6E6E6, 0xE6B9DB, 0xB6DDE1, 0xB8E6BD, 0xE6E600,
                                    0xE600DA, 0xE67C00, 0x8E00E6, 0x00E684, 0x000080, 0x9B67A7, 0x92AC69, 0x7A2539};

// An owner with the colour objects a menu (or a marker) holds, all made from a fresh defaults file.
struct ColorFixture : DiscFixture {
    ColorFixture()
    {
        owner = StandInMarker::make(project.get(), disk);
        disk->createAndAddChildProperty(owner);
        palette = DVDColorPalette::createColorPalette(project.get(), QStringLiteral("ColorPalette"), owner.get());
        owner->createAndAddChildProperty(palette);
        normal = DVDColorInfo::createColorInfo(project.get(), QStringLiteral("MenuColorInfo"), owner.get());
        owner->createAndAddChildProperty(normal);
        highlight = DVDHighlightInfo::createHighlightInfo(project.get(), QStringLiteral("MarkerHighlightInfo"), owner.get());
        owner->createAndAddChildProperty(highlight);
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
    }
    QTemporaryDir dir;
    Platform::UserDefaults store{dir.filePath("Defaults.plist")};
    VEZIUserPreferences preferences{store};
    std::shared_ptr<StandInMarker> owner;
    std::shared_ptr<DVDColorPalette> palette;
    std::shared_ptr<DVDColorInfo> normal;
    std::shared_ptr<DVDHighlightInfo> highlight;
};

} // namespace

TEST(DVDColorRecords, FactoryColoursReachTheObjectsAsTheirWords)
{
    ColorFixture f;
    DVDColorDefaults::fillMenuPalette(*f.palette, f.preferences);
    DVDPalette read{};
    f.palette->get(&read);
    EXPECT_EQ(read, kFactoryPalette);

    struct Case {
        const char* what;
        std::function<void()> fill;
        std::vector<BColorInfo> words; // normal, or highlight types 0-5
    };
    const Case cases[] = {
        {"menu normal", [&] { DVDColorDefaults::fillMenuNormalColorInfo(*f.normal, f.preferences); }, {0x00002310}},
        {"subtitle normal", [&] { DVDColorDefaults::fillSubtitleNormalColorInfo(*f.normal, f.preferences); }, {0xA0FF1331}},
        {"menu highlight",
         [&] { DVDColorDefaults::fillMenuHighlightInfo(*f.highlight, f.preferences); },
         {0x40F83133, 0x40F87177, 0x40F87177, 0x40F85155, 0x40F85155, 0x40F80100}},
        // Marker buttons swap types 0 and 2.
        {"marker highlight",
         [&] { DVDColorDefaults::fillMarkerHighlightInfo(*f.highlight, f.preferences); },
         {0x40F87177, 0x40F87177, 0x40F83133, 0x40F85155, 0x40F85155, 0x40F80100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fill();
        if (c.words.size() == 1) {
            EXPECT_EQ(f.normal->get(), c.words[0]);
            continue;
        }
        for (int32_t type = 0; type < 6; ++type) {
            BColorInfo word = 0;
            f.highlight->getHighlightColorInfoWithColorSet(type, &word);
            EXPECT_EQ(word, c.words[size_t(type)]) << "type " << type;
        }
    }
    // A user's own colour beats the factory one.
    uint32_t mine[16];
    std::copy(kFactoryPalette.begin(), kFactoryPalette.end(), mine);
    mine[7] = 0x123456;
    f.preferences.setMenuDefaultColorPalette(mine);
    DVDColorDefaults::fillMenuPalette(*f.palette, f.preferences);
    EXPECT_EQ(f.palette->getColorAtIndex(7), 0x123456u);
}

TEST(DVDColorRecords, WordFieldsAndSubpictureCommandBytes)
{
    // 0x40F83133: pattern 3/15, emphasis 1 3/8, emphasis 2 3/4, background 1/0.
    const BColorInfo w = 0x40F83133;
    EXPECT_EQ(DVDColorInfoGet(w, DVDColorInfoField::PatternColor), 3u);
    EXPECT_EQ(DVDColorInfoGet(w, DVDColorInfoField::PatternContrast), 15u);
    EXPECT_EQ(DVDColorInfoGet(w, DVDColorInfoField::Emphasis1Contrast), 8u);
    EXPECT_EQ(DVDColorInfoGet(w, DVDColorInfoField::Emphasis2Contrast), 4u);
    EXPECT_EQ(DVDColorInfoGet(w, DVDColorInfoField::BackgroundColor), 1u);
    EXPECT_EQ(DVDColorInfoGet(w, DVDColorInfoField::BackgroundContrast), 0u);
    // Bytes 0 and 1 are the colour command, 2 and 3 the contrast command, in stream order.
    EXPECT_EQ(DVDColorCommandBytes(w), (std::array<uint8_t, 2>{0x33, 0x31}));
    EXPECT_EQ(DVDContrastCommandBytes(w), (std::array<uint8_t, 2>{0xF8, 0x40}));
    const uint8_t bytes[4] = {0x10, 0x23, 0x00, 0x00};
    EXPECT_EQ(DVDColorInfoFromBytes(bytes), 0x00002310u);
    EXPECT_EQ(DVDColorInfoSet(0xFFFFFFFF, DVDColorInfoField::Emphasis2Color, 0x12), 0xFFFF2FFFu);
}

TEST(DVDColorRecords, StudioRangeConversionMatchesFfmpeg)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    // The factory palette as sixteen RGB pixels, converted by swscale's BT.601 limited-range matrix.
    QTemporaryDir dir;
    QByteArray rgb;
    for (uint32_t c : kFactoryPalette)
        rgb.append(char(c >> 16)).append(char(c >> 8)).append(char(c));
    QFile in(dir.filePath("palette.rgb"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(rgb);
    in.close();
    const QString out = dir.filePath("palette.yuv");
    ASSERT_TRUE(EncodingFixtures::run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt",
                                                 "rgb24", "-s", "16x1", "-i", in.fileName(), "-vf",
                                                 "scale=out_color_matrix=bt601:out_range=tv:flags=accurate_rnd+full_chroma_int",
                                                 "-pix_fmt", "yuv444p", "-f", "rawvideo", "-y", out}));
    QFile yuv(out);
    ASSERT_TRUE(yuv.open(QIODevice::ReadOnly));
    const QByteArray planes = yuv.readAll();
    ASSERT_EQ(planes.size(), 48);
    for (int i = 0; i < 16; ++i) {
        const DVDYCrCb ours = DVDPaletteEntryToYCrCb(kFactoryPalette[size_t(i)]);
        const int y = uint8_t(planes[i]), cb = uint8_t(planes[16 + i]), cr = uint8_t(planes[32 + i]);
        EXPECT_NEAR(ours.y, y, 1) << "entry " << i;
        EXPECT_NEAR(ours.cb, cb, 1) << "entry " << i;
        EXPECT_NEAR(ours.cr, cr, 1) << "entry " << i;
    }
    // The ends of the range stay inside it.
    EXPECT_EQ(DVDPaletteEntryToYCrCb(0x000000), (DVDYCrCb{16, 128, 128}));
    EXPECT_EQ(DVDPaletteEntryToYCrCb(0xFFFFFF).y, 235);
}

TEST(DVDColorRecords, IndexesOutsideTheRange)
{
    ColorFixture f;
    DVDColorDefaults::fillMenuPalette(*f.palette, f.preferences);
    // The direct operations clamp to entry 15.
    EXPECT_EQ(f.palette->getColorAtIndex(20), 0x7A2539u);
    f.palette->setColorAtIndex(20, 0xABCDEF);
    EXPECT_EQ(f.palette->getColorWithIndex(15), 0xABCDEFu);
    // The interface layer does not: index 16 names no property.
    EXPECT_EQ(f.palette->getColorWithIndex(16), 0u);
    f.palette->setColorWithIndex(16, 0x111111);
    EXPECT_EQ(f.palette->getColorAtIndex(15), 0xABCDEFu);

    // Types 1 and 9 are both set 0's action info; parts outside 0-3 read 0 and write nothing.
    EXPECT_EQ(f.highlight->getColorInfoWithColorSet(1), f.highlight->getColorSet(0)->getActionInfo());
    EXPECT_EQ(f.highlight->getColorInfoWithColorSet(9), f.highlight->getColorSet(0)->getActionInfo());
    EXPECT_EQ(f.highlight->getColorInfoWithColorSet(-1), f.highlight->getColorSet(0)->getActionInfo());
    EXPECT_EQ(f.highlight->getColorInfoWithColorSet(4), f.highlight->getColorSet(2)->getSelectionInfo());
    EXPECT_EQ(f.highlight->getColorSet(3), nullptr);
    f.highlight->setHighlightColorIndexWithColorSet(2, kPartEmphasis2, 9);
    f.highlight->setHighlightContrastIndexWithColorSet(2, kPartBackground, 7);
    f.highlight->setHighlightColorIndexWithColorSet(2, 4, 5);
    EXPECT_EQ(f.highlight->getHighlightColorIndexWithColorSet(2, kPartEmphasis2), 9);
    EXPECT_EQ(f.highlight->getHighlightContrastIndexWithColorSet(2, kPartBackground), 7);
    EXPECT_EQ(f.highlight->getHighlightColorIndexWithColorSet(2, 4), 0);
    EXPECT_EQ(f.highlight->getColorSet(1)->getSelectionInfo()->get(), 0x07009000u);

    // Every nibble is written; a set number outside 0-2 leaves the record alone.
    BColorInfo word = 0x40F83133;
    f.highlight->setHighlightColorInfoWithColorSet(5, &word);
    word = 0xFFFFFFFF;
    f.highlight->getHighlightColorInfoWithColorSet(5, &word);
    EXPECT_EQ(word, 0x40F83133u);
    BColorSet set{0x1234, 0x5678};
    f.highlight->getHighlightColorSetWithColorSetNum(3, &set);
    EXPECT_EQ(set.selection, 0x1234u);
    EXPECT_EQ(set.action, 0x5678u);
    f.highlight->getHighlightColorSetWithColorSetNum(2, &set);
    EXPECT_EQ(set.selection, 0u);
    EXPECT_EQ(set.action, 0x40F83133u);

    // Null records are refused without reading or writing.
    f.palette->get(nullptr);
    f.palette->set(nullptr);
    f.highlight->getHighlightColorInfoWithColorSet(0, nullptr);
    f.highlight->setHighlightColorInfoWithColorSet(0, nullptr);
}

TEST(DVDColorRecords, EachFieldChangeIsUndoable)
{
    ColorFixture f;
    // Each field is its own undoable change.
    f.highlight->setHighlightContrastIndexWithColorSet(0, kPartPattern, 15);
    Platform::EndOfTurnQueue::instance().drain();
    f.highlight->setHighlightContrastIndexWithColorSet(0, kPartPattern, 3);
    EXPECT_EQ(f.highlight->getHighlightContrastIndexWithColorSet(0, kPartPattern), 3);
    f.undoLastTurn();
    EXPECT_EQ(f.highlight->getHighlightContrastIndexWithColorSet(0, kPartPattern), 15);
}

TEST(DVDButtonParent, OwnersAnswerForTheirButtonsAndOthersDoNot)
{
    ColorFixture f;
    // A marker's highlight info forwards to the marker, which offers the empty layer list.
    const DVDButtonParentP* parent = DVDGetButtonParent(f.highlight.get());
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->buttonParentObject(), f.owner.get());
    EXPECT_TRUE(parent->isTrack());
    EXPECT_FALSE(parent->isMenu());
    EXPECT_EQ(parent->getActualAsset(), 0u);
    EXPECT_FALSE(parent->isAssetPhotoshopAsset());
    ASSERT_TRUE(parent->getActualPictureLayerCL());
    EXPECT_EQ(parent->getActualPictureLayerCL()->getNumItems(), 0u);

    // Outside a menu or marker the answer is none.
    auto loose = DVDHighlightInfo::createHighlightInfo(f.project.get(), QStringLiteral("Loose"), f.disk);
    f.disk->createAndAddChildProperty(loose);
    EXPECT_EQ(DVDGetButtonParent(loose.get()), nullptr);
    EXPECT_EQ(DVDGetButtonParent(f.disk), nullptr);

    // A menu whose background is a layered picture; without a background it is not.
    ClipFixture c;
    auto menu = StandInMenu::make(c.project.get(), c.disk);
    c.disk->createAndAddChildProperty(menu);
    auto info = DVDHighlightInfo::createHighlightInfo(c.project.get(), QStringLiteral("MenuHighlightInfo"), menu.get());
    menu->createAndAddChildProperty(info);
    const DVDButtonParentP* menuParent = DVDGetButtonParent(info.get());
    ASSERT_TRUE(menuParent);
    EXPECT_TRUE(menuParent->isMenu());
    EXPECT_FALSE(menuParent->isAssetPhotoshopAsset());
    menu->background = c.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_PSD, 0)->getID();
    EXPECT_TRUE(menuParent->isAssetPhotoshopAsset());
    menu->background = c.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0)->getID();
    EXPECT_FALSE(menuParent->isAssetPhotoshopAsset());
}

namespace {
// The six words of a highlight info, types 0-5.
std::vector<BColorInfo> wordsOf(const DVDHighlightInfo& info)
{
    std::vector<BColorInfo> words;
    for (int32_t type = 0; type < 6; ++type) {
        BColorInfo word = 0xFFFFFFFFu;
        info.getHighlightColorInfoWithColorSet(type, &word);
        words.push_back(word);
    }
    return words;
}

// A highlight info that records class version 0, as archives written before its colour sets were
// archived do.
class VersionZeroHighlightInfo : public DVDHighlightInfo {
public:
    int32_t archiveClassVersion() const override { return 0; }
};
} // namespace

TEST(DVDColorRecords, HighlightInfoArchivesAndSavesOnItsOwn)
{
    ColorFixture f;
    DVDRegisterModelArchiveClasses();
    DVDRegisterColorArchiveClasses();
    // Six different words, every nibble used, in the marker's highlight info and in one that
    // belongs to no owner (a plain archive holds the root's parent too).
    const std::vector<BColorInfo> words = {0x40F83133, 0x40F87177, 0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0xC3D2E1F0};
    auto alone = DVDHighlightInfo::createHighlightInfo(f.project.get(), QStringLiteral("MarkerHighlightInfo"), nullptr);
    ASSERT_TRUE(alone);
    for (int32_t type = 0; type < 6; ++type) {
        f.highlight->setHighlightColorInfoWithColorSet(type, &words[size_t(type)]);
        alone->setHighlightColorInfoWithColorSet(type, &words[size_t(type)]);
    }
    ASSERT_EQ(wordsOf(*f.highlight), words);
    ASSERT_EQ(wordsOf(*alone), words);

    // The sequential archive of the highlight info alone reads back as a new object with its three
    // sets and the same six words.
    const QByteArray data = DVDArchiver::archivedDataWithRootObject(alone.get(), false);
    ASSERT_FALSE(data.isEmpty());
    auto copy = std::dynamic_pointer_cast<DVDHighlightInfo>(DVDUnarchiver::unarchiveObjectWithData(data, f.project.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->getID(), alone->getID());
    for (uint32_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(copy->getColorSet(n)) << n;
        EXPECT_TRUE(copy->getColorSet(n)->getSelectionInfo() && copy->getColorSet(n)->getActionInfo()) << n;
    }
    EXPECT_EQ(wordsOf(*copy), words);
    copy->deleteRecursive();

    // Written as class version 0, a highlight info reads back without colour sets.
    auto old = std::make_shared<VersionZeroHighlightInfo>();
    ASSERT_TRUE(old->init(f.project.get(), QStringLiteral("MarkerHighlightInfo"), nullptr));
    const QByteArray oldData = DVDArchiver::archivedDataWithRootObject(old.get(), false);
    auto oldCopy = std::dynamic_pointer_cast<DVDHighlightInfo>(DVDUnarchiver::unarchiveObjectWithData(oldData, f.project.get()));
    ASSERT_TRUE(oldCopy);
    for (uint32_t n = 0; n < 4; ++n)
        EXPECT_EQ(oldCopy->getColorSet(n), nullptr) << n;
    oldCopy->deleteRecursive();
    old->deleteRecursive();
    alone->deleteRecursive();

    // Saved to a binary property list, as a project file holds it: plistutil reads every field of
    // every set under its persistent name, and the saved form loads into a fresh highlight info.
    const QVariantMap saved = throughPlistutil(f.highlight->saveToDictionary());
    EXPECT_EQ(saved.value("Class").toString(), "HighlightInfo");
    const QVariantMap sets = saved.value("Sub").toMap();
    ASSERT_EQ(sets.size(), 3);
    const char* const fields[] = {"Emphasis1Color", "PatternColor", "BackgroundColor", "Emphasis2Color",
                                  "Emphasis1Contrast", "PatternContrast", "BackgroundContrast", "Emphasis2Contrast"};
    for (int32_t type = 0; type < 6; ++type) {
        const QVariantMap info = sets.value(QStringLiteral("ColorSet%1").arg(type / 2))
                                     .toMap()
                                     .value("Sub")
                                     .toMap()
                                     .value(type % 2 ? "ActionColorInfo" : "SelectionColorInfo")
                                     .toMap()
                                     .value("Properties")
                                     .toMap();
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(info.value(fields[i]).toUInt(), (words[size_t(type)] >> (4 * i)) & 0xFu)
                << "type " << type << " " << fields[i];
    }
    auto loaded = DVDHighlightInfo::createHighlightInfo(f.project.get(), QStringLiteral("MarkerHighlightInfo"), f.owner.get());
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->loadFromDictionary(saved));
    EXPECT_EQ(wordsOf(*loaded), words);
}
