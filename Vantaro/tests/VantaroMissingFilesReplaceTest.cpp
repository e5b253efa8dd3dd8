// The missing-files window replacing a movie's asset by its encoded stream, through the window system's
// own events (xdotool): the author selects a track whose movie went away, answers the missing-files alert
// with Relink, double-clicks the movie's row, presses Replace and confirms. The replace request travels
// through the project (the dispatcher's tracer sees it go from the asset folder to itself), the track
// then uses the encoded stream's asset and the movie's asset is gone.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

QString missingFilesText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("missingFiles"));
}

// The missing-assets alert answered with Relink; every other alert as the fixture's panels answer it.
class RelinkPanels : public ProgramTestPanels {
public:
    int runAlert(const VEZIAlert& alert) override
    {
        const int relink = int(alert.buttons.indexOf(missingFilesText(QStringLiteral("RelinkKey"))));
        if (relink < 0)
            return ProgramTestPanels::runAlert(alert);
        alerts.push_back(alert);
        return relink;
    }
};

struct Sent {
    int32_t type;
    DVDOID source, target;
};

class RequestTracer : public DVDMessageTracer {
public:
    void willSendMessage(DVDMessageDispatcher*, DVDMessage* m) override
    {
        if (m->getMessageType() == eMESSAGE_REPLACE_ASSET_WITH_ENCODED_FILE ||
            m->getMessageType() == eMESSAGE_REPLACE_ASSET_WITH_FILE)
            sent.push_back({m->getMessageType(), m->getMessageSource(), m->getMessageTarget()});
    }
    std::vector<Sent> sent;
};

bool shownAndExposed(QWidget* w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

bool xdotoolClick(QWidget* w, QPoint local, int clicks = 1)
{
    const QPoint at = w->mapToGlobal(local);
    return programXdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "sleep", "0.1",
                           "click", "--repeat", QString::number(clicks), "--delay", "120", "1"});
}

class ProgramMissingFilesReplace : public ProgramWindowFixture {
protected:
    ProgramMissingFilesReplace() { panels = std::make_shared<RelinkPanels>(); }
    bool needsXdotool() const override { return true; }
    void TearDown() override
    {
        DVDMessageDispatcher::setMessageTracer(nullptr);
        ProgramWindowFixture::TearDown();
    }

    // The user's steps in the missing-files window, each taken once the window shows what it needs;
    // every step is taken from a turn of the event loop while the window's own loop runs.
    void driveMissingFilesWindow()
    {
        QTimer::singleShot(50, &driver, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (step == 0 && dialog && dialog->objectName() == QLatin1String("missingFiles") && shownAndExposed(dialog)) {
                auto* table = dialog->findChild<QTableWidget*>();
                if (table && table->rowCount() == 1 && table->item(0, 0)) {
                    shownRows = table->rowCount();
                    const QRect row = table->visualItemRect(table->item(0, 0));
                    EXPECT_TRUE(xdotoolClick(table->viewport(), row.center(), 2));
                    step = 1;
                }
            } else if (step == 1 && dialog && dialog->objectName() == QLatin1String("missingFiles")) {
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == missingFilesText(QStringLiteral("ReplaceEncodedButton")) && button->isEnabled()) {
                        EXPECT_TRUE(xdotoolClick(button, button->rect().center()));
                        step = 2;
                    }
            } else if (step == 2 && box && shownAndExposed(box)) {
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                if (ok) {
                    EXPECT_TRUE(xdotoolClick(ok, ok->rect().center()));
                    step = kDone;
                }
            }
            if (step < kDone)
                driveMissingFilesWindow();
        });
    }

    static constexpr int kDone = 3;
    QObject driver; // the steps' timers end with the test
    int step = 0;
    int shownRows = 0;
};

} // namespace

TEST_F(ProgramMissingFilesReplace, ReplacingAMissingMovieByItsEncodedStreamGoesThroughTheProject)
{
    VEZIProject& project = *document->project();
    const QString movie = home.filePath(QStringLiteral("phone.mp4"));
    ASSERT_TRUE(writePhoneMovie(movie, 2));
    const DVDOID id = importFile(movie);
    auto* video = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(project).getDataObject(id));
    ASSERT_NE(video, nullptr);
    const DVDOID track = populateFirstTrack(id);
    ASSERT_TRUE(isValidOID(track));
    DVDAssetFolderInterface folders(project);
    const DVDOID folder = folders.getMainAssetFolderID();
    ASSERT_EQ(video->getParent()->getID(), folder);

    // The movie was encoded for the disc; then the movie went away and the program noticed.
    const QString encoded = home.filePath(QStringLiteral("phone.m2v"));
    ASSERT_TRUE(writeMovie(encoded, 30, false));
    video->setAssetEncodedPath(encoded);
    ASSERT_TRUE(QFile::remove(movie));
    video->checkValidity();
    MethodsFromInterfaceLayer(project).recheckValidity_Rec(track, false);
    ASSERT_FALSE(video->isValid());
    programRunUntilIdle();

    auto tracer = std::make_shared<RequestTracer>();
    DVDMessageDispatcher::setMessageTracer(tracer);
    driveMissingFilesWindow();
    ASSERT_NO_FATAL_FAILURE(clickInOutline(track, false));
    ASSERT_TRUE(programAwait("the missing-files window is done", [&] {
        return step == kDone && !QApplication::activeModalWidget();
    }));
    programRunUntilIdle();
    DVDMessageDispatcher::setMessageTracer(nullptr);

    EXPECT_EQ(panels->alerts.size(), 1u) << "the missing-assets alert";
    EXPECT_EQ(shownRows, 1);
    ASSERT_EQ(tracer->sent.size(), 1u);
    EXPECT_EQ(tracer->sent[0].type, eMESSAGE_REPLACE_ASSET_WITH_ENCODED_FILE);
    EXPECT_EQ(tracer->sent[0].source, folder);
    EXPECT_EQ(tracer->sent[0].target, folder);

    // The track follows the replacement; the movie's asset left the project.
    MethodsFromInterfaceLayer ui(project);
    EXPECT_EQ(project.getObjectByID(id), nullptr);
    DVDOID replacement = 0;
    ASSERT_TRUE(folders.findAssetInMainFolder(QFileInfo(encoded).canonicalFilePath(), &replacement, nullptr, 1));
    EXPECT_TRUE(ui.getAllSourcesOfConnectionsWithTarget(id).empty());
    EXPECT_FALSE(ui.getAllSourcesOfConnectionsWithTarget(replacement).empty());
    document->setDocumentEdited(false);
}
