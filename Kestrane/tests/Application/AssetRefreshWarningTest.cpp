// A project opened again after one of its movies changed on disk: once it is open the author is told
// that media were read again, and "Show Log" brings the log up (the encode start with "forceShow",
// which the log module answers by coming forward). A project whose media are as they were opens
// without a word.
#include "ShellTestSupport.h"
#include "../MovieTestSupport.h"
#include "InfoPanes/ColorPaneTestSupport.h"

#include "DataObjects/VEZIProject.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using ColorPaneTest::drainTurn;

QString errorText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("ErrorMessages"));
}

class AssetRefreshWarning : public ShellFixture {};

TEST_F(AssetRefreshWarning, AChangedMovieIsAnnouncedOnceTheProjectIsOpenAndShowLogBringsUpTheLog)
{
    const QString title = errorText("AssetRefreshTitle");
    ASSERT_NE(title, QStringLiteral("AssetRefreshTitle")) << "the alert's texts are in the strings table";
    ASSERT_NE(errorText("AssetLengthChangedOnProjectLoad"), QStringLiteral("AssetLengthChangedOnProjectLoad"));

    controller().newDocument();
    VEZIProjectDocument* document = controller().currentDocument();
    ASSERT_NE(document, nullptr);
    drainTurn();
    const QString movie = path(QStringLiteral("movie.m2v"));
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*document->project(), movie, 30));
    const QString bundle = path(QStringLiteral("Changed.qavproj"));
    ASSERT_TRUE(document->saveToFile(bundle, document->fileType(), VEZIProjectDocument::kSaveAsOperation));

    int shown = 0;
    bool forced = false;
    const void* shownFor = nullptr;
    Platform::ObserverGroup observers(this);
    observers.add(QStringLiteral("VEZIEncodeWillBeginNotification"), nullptr, [&](const Platform::Notification& note) {
        ++shown;
        forced = note.userInfo.value(QStringLiteral("forceShow")).toBool();
        shownFor = note.object;
    });

    struct Case {
        const char* what;
        int framesNow;   // the movie rewritten with this many frames before the project is opened; 0: as it was
        int answer;      // the button chosen when asked
        bool asked;
        bool logShown;
    } cases[] = {{"unchanged", 0, 1, false, false},
                 {"changed, OK", 45, 0, true, false},
                 {"changed, Show Log", 60, 1, true, true}};
    qint64 stamp = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(controller().closeAllQAVDocuments()) << c.what;
        drainTurn();
        if (c.framesNow) {
            ASSERT_TRUE(MovieTestSupport::makeMPEG2(movie, c.framesNow)) << c.what;
            // Another time than the saved one, however fast the file was written again.
            QFile file(movie);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << c.what;
            stamp += 100;
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(stamp), QFileDevice::FileModificationTime));
        }
        panels->alerts.clear();
        panels->answers = {c.answer};
        shown = 0;
        forced = false;
        document = controller().openDocumentWithContentsOfFile(bundle, true);
        ASSERT_NE(document, nullptr) << c.what;
        for (int i = 0; i < 20; ++i)
            drainTurn();
        int asked = 0;
        for (const VEZIAlert& alert : panels->alerts)
            if (alert.title == title) {
                ++asked;
                EXPECT_EQ(alert.message, errorText("AssetLengthChangedOnProjectLoad")) << c.what;
                EXPECT_EQ(alert.buttons, QStringList({errorText("AssetRefreshOKButton"), errorText("AssetRefreshShowLogButton")}))
                    << c.what;
            }
        EXPECT_EQ(asked, c.asked ? 1 : 0) << c.what;
        EXPECT_EQ(shown, c.logShown ? 1 : 0) << c.what;
        if (c.logShown) {
            EXPECT_TRUE(forced) << c.what;
            EXPECT_EQ(shownFor, static_cast<const void*>(static_cast<const DVDProject*>(document->project()))) << c.what;
        }
        EXPECT_FALSE(document->project()->showAssetRefreshWarningAfterLoading()) << c.what;
    }
}

} // namespace
