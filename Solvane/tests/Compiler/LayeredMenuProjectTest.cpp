// Layered menus of an open project: a disc made through the adapters with a layered menu over a
// layered picture written here answers the layered menu compile's questions from the model (layer
// sets of the menu and its buttons, the picture composited from chosen layers, the picture's file),
// asked from a worker thread while the main thread serves them.
#include "CompilerTestSupport.h"
#include "OpenProjectTestSupport.h"

#include "../../../Platform/tests/Graphics/LayeredPictureWriter.h"
#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"

#include <QFile>
#include <QImage>

using namespace CompilerTest;

namespace {

std::shared_ptr<DVDBitset> Layers(std::initializer_list<uint32_t> bits)
{
    auto set = DVDBitset::createDVDBitset();
    for (const uint32_t bit : bits)
        set->set(bit, true);
    return set;
}

} // namespace

TEST(LayeredMenuProject, AnswersTheLayeredMenuQuestionsFromTheModel)
{
    DiscFixture f;
    QTemporaryDir dir;
    DVDProject& p = *f.project;
    DVDDiskInterface(p).setNTSC(1);
    endTurn();

    // A grey background layer, a blue box (normal) and a red box (selected) for one button.
    using TestFixtures::solid;
    const QRect box(100, 120, 200, 60);
    const std::vector<TestFixtures::TestLayer> layers = {
        {QStringLiteral("Background"), QRect(0, 0, 720, 480), solid(720, 480, qRgb(0x40, 0x40, 0x40))},
        {QStringLiteral("Normal"), box, solid(box.width(), box.height(), qRgb(0, 0, 200))},
        {QStringLiteral("Selected"), box, solid(box.width(), box.height(), qRgb(220, 0, 0))},
    };
    const QString path = dir.filePath(QStringLiteral("layers.psd"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(TestFixtures::writeLayeredPicture(720, 480, layers, solid(720, 480, qRgb(0x40, 0x40, 0x40))));
    }
    DVDOID picture = 0, unused = 0;
    DVDAssetFolderInterface(p).newAssetInMainFolder(path, &picture, &unused, 0, 0, false);
    ASSERT_TRUE(isValidOID(picture));
    if (auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(p).getDataObject(picture)))
        for (int i = 0; i < 4 && parsed->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            parsed->doParse();
    endTurn();

    DVDMenuInterface menus(p);
    DVDButtonInterface buttons(p);
    const DVDOID menu = DVDDiskInterface(p).newMenu(~0u);
    endTurn();
    menus.setLayeredMenu(menu, true);
    menus.setMenuVideoAssetID(menu, picture, 0);
    const DVDOID button = menus.newMenuButton(menu, -1);
    endTurn();
    buttons.setButtonRect(button, QRectF(box));
    menus.setSelectedBackgroundLayers(menu, Layers({0}));
    buttons.setSelectedButtonLayersInNormalMode(button, Layers({1}));
    buttons.setSelectedButtonLayersInSelectedMode(button, Layers({2}));
    buttons.setSelectedButtonLayersInActivatedMode(button, Layers({1, 2}));
    endTurn();

    DVDProjectCompileSource source(f.project);
    onWorker([&] {
        EXPECT_TRUE(source.isLayeredMenu(menu));
        const auto background = source.getSelectedBackgroundLayers(menu);
        ASSERT_TRUE(background);
        EXPECT_TRUE(background->isEqual(Layers({0}).get()));
        const auto normal = source.getSelectedButtonLayersInNormalMode(button);
        const auto selected = source.getSelectedButtonLayersInSelectedMode(button);
        const auto activated = source.getSelectedButtonLayersInActivatedMode(button);
        ASSERT_TRUE(normal && selected && activated);
        EXPECT_TRUE(normal->isEqual(Layers({1}).get()));
        EXPECT_TRUE(selected->isEqual(Layers({2}).get()));
        EXPECT_TRUE(activated->isEqual(Layers({1, 2}).get()));
        EXPECT_EQ(source.getPictureAssetFileName(picture), path);

        // The picture with the chosen layers only: the box in the selected layer's colour over the
        // grey background layer.
        const auto image = source.getLayeredPictureScaleImage(menu, picture, *Layers({0, 2}), 720, 480, 0xFF000000u,
                                                              false, false);
        ASSERT_TRUE(image);
        const QImage shown = DVDThumbnailImages::toQImage(*image);
        ASSERT_EQ(shown.size(), QSize(720, 480));
        const QRgb inside = shown.pixel(box.center());
        EXPECT_GT(qRed(inside), 180);
        EXPECT_LT(qBlue(inside), 60);
        EXPECT_NEAR(qGray(shown.pixel(20, 20)), 0x40, 8);
        // With the normal layer instead, the box is blue.
        const auto normalImage = source.getLayeredPictureScaleImage(menu, picture, *Layers({0, 1}), 720, 480,
                                                                    0xFF000000u, false, false);
        ASSERT_TRUE(normalImage);
        const QRgb blue = DVDThumbnailImages::toQImage(*normalImage).pixel(box.center());
        EXPECT_GT(qBlue(blue), 150);
        EXPECT_LT(qRed(blue), 60);

        // Ids that name no such object answer none.
        EXPECT_FALSE(source.getSelectedButtonLayersInNormalMode(menu));
        EXPECT_FALSE(source.getLayeredPictureScaleImage(menu, 0, *Layers({0}), 720, 480, 0, false, false));
    });
}
