// A film whose AAC sound runs on past its pictures, saved in a project whose asset records the whole
// movie's length (its sound's end included: 31 NTSC frames for 1.023 s, where its pictures last 1.000 s),
// as the asset's movie length once was: the reopened project reads the movie again and builds the film's
// 24 pictures at its cadence, its plan and its stream agreeing (no check of the title's layout fails).
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QCoreApplication>
#include <QDir>

using namespace CompilerTest;

namespace {

constexpr uint64_t kNtscFrame = 900900; // 27 MHz

class SavedMovieLengthBuild : public EncodedBuildFixture {};

// The saved data with the length ("Duration", 27 MHz) of the video asset named `name` set to `length`;
// whether it was found.
bool setSavedAssetLength(QVariant& node, const QString& name, uint64_t length)
{
    bool found = false;
    if (node.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = node.toMap();
        if (map.value(QStringLiteral("Class")).toString() == QStringLiteral("VideoAsset")
            && map.value(QStringLiteral("Name")).toString() == name) {
            QVariantMap properties = map.value(QStringLiteral("Properties")).toMap();
            properties.insert(QStringLiteral("Duration"), QString::number(length));
            map.insert(QStringLiteral("Properties"), properties);
            found = true;
        } else {
            for (auto it = map.begin(); it != map.end(); ++it)
                found = setSavedAssetLength(it.value(), name, length) || found;
        }
        node = map;
    } else if (node.typeId() == QMetaType::QVariantList) {
        QVariantList list = node.toList();
        for (QVariant& item : list)
            found = setSavedAssetLength(item, name, length) || found;
        node = list;
    }
    return found;
}

} // namespace

TEST_F(SavedMovieLengthBuild, AReopenedFilmTakesItsVideosLengthNotTheSavedOne)
{
    const QString movie = media.filePath(QStringLiteral("film aac.mkv"));
    const ToolRun made = runMerged(QStringLiteral("ffmpeg"),
                                   {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=24000/1001", "-f",
                                    "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:v", "libx264",
                                    "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", movie});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    QString bundle;
    {
        DiscFixture f;
        DVDDiskInterface(*f.project).setNTSC(1);
        endTurn();
        ASSERT_TRUE(isValidOID(placeMovieOnNewTrack(*f.project, movie).video));
        endTurn();
        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(media.filePath(QStringLiteral("Show"))));
        bundle = store.getPath();
    }
    auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    QVariant saved(*data);
    ASSERT_TRUE(setSavedAssetLength(saved, QStringLiteral("film aac.mkv"), 31 * kNtscFrame));

    DiscFixture reopened;
    ASSERT_TRUE(DVDProjectStore(*reopened.project).loadProjectData(bundle, saved.toMap()));
    endTurn();
    QCoreApplication::processEvents();
    endTurn();
    DVDAssetFolderInterface folders(*reopened.project);
    DVDVimoVideoAsset* film = nullptr;
    for (DVDOID id : folders.getListOffAssetsInOrBelowDirectory(QStringLiteral("/"), folders.getMainAssetFolderID()))
        if (auto* video = dynamic_cast<DVDVimoVideoAsset*>(folders.assetObj(id)))
            film = video;
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->getVideoAttributes()->duration, 30 * kNtscFrame) << "the movie's pictures at the disc's rate";
    int32_t length = 0, scale = 0;
    ASSERT_EQ(film->getMovieDuration(&length, &scale), 0);
    ASSERT_GT(scale, 0);
    EXPECT_NEAR(double(length) / scale, 1.0, 0.002) << "the video's length, not the sound's";

    QTemporaryDir target;
    {
        const FailedChecksOf checks(QStringLiteral("DVDVirtualVideoAsset.cpp"));
        ASSERT_EQ(buildDisc(reopened.project, target.path()), 0u) << buildLog().toStdString();
        EXPECT_EQ(checks.lines(), QStringList()) << "checks failed while the title was laid out";
    }
    const QStringList vobs = QDir(target.filePath(QStringLiteral("VIDEO_TS")))
                                 .entryList({QStringLiteral("VTS_*_1.VOB")}, QDir::Files, QDir::Name);
    ASSERT_EQ(vobs.size(), 1);
    const PictureFlags flags = pictureFlagsOf(target.filePath(QStringLiteral("VIDEO_TS/") + vobs[0]));
    EXPECT_EQ(flags.pictures, 24) << "the film's pictures";
    EXPECT_EQ(flags.repeatFirst, 12) << "every other one repeating a field, as the film's cadence has them";
}
