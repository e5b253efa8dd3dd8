// Widescreen from the first launch on, in the running program: the first-launch dialog's 16:9 choice
// (clicked) makes the new project's track 16:9; a 16:9 phone movie at 30 fps imported through File >
// Import… is a 16:9 video; its "Encoder Settings…" sheet, opened from the bin, says what the movie is
// and that its 30 fps are converted to 29.97, and a letterbox choice made with the keyboard and OK
// (clicked) reaches the asset and the track that holds it.
#include "ProgramTestLoop.h"
#include "ProgramWindowFixture.h"

#include <QDialog> // before the bin's header, whose progress window holds one

#include "Application/VEZIAppDelegate.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Preferences/VEZIEncodingPrefsAsset.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class ProgramMovieShape : public ProgramWindowFixture {
protected:
    int firstLaunchPictureShape() const override { return 1; }
};

} // namespace

TEST_F(ProgramMovieShape, AWidescreenFirstLaunchAndAMoviesEncoderSettings)
{
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    DVDTrackInterface tracks(project);
    disc.setNTSC(1);
    programRunUntilIdle();
    EXPECT_EQ(VEZIUserPreferences().getDefaultDisplayModeForStandardVersion(1), 2) << "16:9 was clicked at first launch";
    ASSERT_GE(disc.getNumDiskTracks(), 1u);
    const DVDOID track = tracks.getDiskTrackID(0);
    EXPECT_EQ(tracks.getTrackAspectRatio(track), 1) << "the new project's track is 16:9 letterbox";

    // The phone's movie, imported as the author does.
    const QString movie = home.filePath(QStringLiteral("phone.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=30",
                                            "-frames:v", "30", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                            "yuv420p", movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    panels->chosenFiles = {movie};
    bin->importAsset();
    DVDOID video = 0;
    ASSERT_TRUE(programWaitFor([&] {
        for (DVDOID oid : bin->lastImportedObjects())
            if (dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(project).getDataObject(oid)))
                video = oid;
        return isValidOID(video);
    }));
    auto* asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(project).getDataObject(video));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getVideoAspectRatio(), 3) << "a 16:9 movie is a 16:9 video";
    tracks.PopulateTrackWithVideoAsset(track, video, true, false);
    programRunUntilIdle();
    EXPECT_EQ(tracks.getTrackAspectRatio(track), 1);

    // "Encoder Settings…" of the bin's selected movie: the sheet, read and answered as the author does.
    bin->selectOIDs({video});
    programRunUntilIdle();
    QString source, target, letterbox;
    bool answered = false;
    // Looked for while the sheet's own loop runs, and answered once it is up.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* sheet = dynamic_cast<VEZIEncodingPrefsAsset*>(QApplication::activeModalWidget());
        if (!sheet || !sheet->isVisible())
            return;
        answer.stop();
        answered = true;
        source = sheet->sourceLabel()->text();
        target = sheet->targetLabel()->text();
        sheet->grab().save(programTestOutputFolder() + QStringLiteral("/encoder-settings.png"));
        QComboBox* aspect = sheet->aspectRatioPopUp();
        letterbox = aspect->itemText(1);
        aspect->setFocus();
        QTest::keyClick(aspect, Qt::Key_Down);
        auto* buttons = sheet->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            sheet->reject();
    });
    answer.start();
    bin->showEncoderSettings();
    answer.stop();
    programRunUntilIdle();
    ASSERT_TRUE(answered) << "no sheet came up";
    EXPECT_TRUE(source.contains(QStringLiteral("320 × 180")) && source.contains(QStringLiteral("16:9"))) << source.toStdString();
    EXPECT_TRUE(target.contains(QStringLiteral("The movie's 30 fps are converted to 29.97 fps."))) << target.toStdString();
    EXPECT_TRUE(letterbox.contains(QStringLiteral("letterbox"))) << letterbox.toStdString();
    asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(project).getDataObject(video));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->encodingPropertyValue(508), 1) << "4:3 letterbox chosen";
    EXPECT_EQ(asset->getVideoAspectRatio(), 2);
    EXPECT_EQ(tracks.getTrackAspectRatio(track), 0) << "the track follows its movie";
    document->setDocumentEdited(false);
}
