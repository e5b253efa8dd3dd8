// The build's progress sheet in the program's window while a slideshow's transitions render: the bar
// and its text follow the rendering of each transition (the sheet's own bar changes its value several
// times while it names one transition), and the window's event loop keeps turning meanwhile. Return,
// typed on the sheet through the window system (xdotool), cancels nothing; Escape cancels the build.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIBuildCommands.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "SlideShow/DVDSlide.h"
#include "UDFBridge/UI/ModalProgressSheet.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QStandardPaths>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>

#include <map>
#include <set>

namespace {

class ProgramBuildProgress : public ProgramWindowFixture {
protected:
    // A slideshow of three pictures, each of the first two dissolving into the next for two seconds.
    DVDOID dissolvingSlideshow()
    {
        VEZIProject& project = *document->project();
        DVDTrackInterface tracks(project);
        EXPECT_TRUE(DVDDiskInterface(project).deleteTrack(tracks.getDiskTrackID(0))); // the empty track
        const DVDOID slideshow = DVDDiskInterface(project).newTrack(~0u, true);
        tracks.createEmptyStreamsForTrack(slideshow);
        DVDClipInterface clips(project);
        uint64_t at = 0;
        std::vector<DVDOID> slides;
        for (int i = 0; i < 3; ++i) {
            const QString file = home.filePath(QStringLiteral("slide%1.png").arg(i + 1));
            QImage image(720, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 110, 170, 190));
            QPainter(&image).fillRect(QRect(100 + 150 * i, 100, 150, 150), Qt::white);
            EXPECT_TRUE(image.save(file));
            DVDOID asset = 0, unused = 0;
            DVDAssetFolderInterface(project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
            const DVDOID clip = tracks.newSlideshowClip(slideshow, asset, at);
            EXPECT_TRUE(isValidOID(clip));
            slides.push_back(clip);
            at = clips.getClipEndTime(clip);
        }
        const uint64_t second = DVDDiskInterface(project).getDVDTimePerSecond();
        DVDSlide::setDurations(3 * second, slides, slideshow, &project);
        programRunLoop(50);
        DVDTransitionInterface transitions(project);
        for (size_t k = 0; k + 1 < slides.size(); ++k) {
            clips.setSlideTransitionMode(slides[k], DVDTransition::kModeStill);
            programRunLoop(50);
            transitions.setTransitionTypeKey(clips.getSlideTransitionID(slides[k]), QStringLiteral("Dissolve"), false);
            programRunLoop(50);
            transitions.setTransitionDuration(clips.getSlideTransitionID(slides[k]), 2 * second);
            programRunLoop(50);
        }
        DVDDiskInterface(project).setDiskStartupAction(slideshow);
        programRunLoop();
        return slideshow;
    }
};

} // namespace

TEST_F(ProgramBuildProgress, TheSheetsBarFollowsEachTransitionAsItRenders)
{
    ASSERT_TRUE(isValidOID(dissolvingSlideshow()));
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_TRUE(QDir().mkpath(target));
    panels->chosenFiles = {target};
    panels->alerts.clear();

    // What the sheet's own widgets show at each change of its bar, and the turns of the event loop
    // while it names a transition.
    QPointer<ModalProgressSheet> sheet;
    std::map<QString, std::set<int>> valuesUnder;
    std::map<QString, int> turnsUnder;
    std::map<QString, std::set<QByteArray>> paintedUnder; // the bar's pixels on the screen
    QElapsedTimer sinceGrab;
    sinceGrab.start();
    const auto label = [&]() -> QString {
        QLabel* field = sheet ? sheet->findChild<QLabel*>() : nullptr;
        return field ? field->text() : QString();
    };
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sheet) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = dynamic_cast<ModalProgressSheet*>(w); s && s->isVisible())
                    sheet = s;
            if (!sheet && window)
                for (ModalProgressSheet* s : window->findChildren<ModalProgressSheet*>())
                    if (s->isVisible())
                        sheet = s;
            if (QProgressBar* bar = sheet ? sheet->findChild<QProgressBar*>() : nullptr)
                QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
                    const QString text = label();
                    if (text.contains(QStringLiteral("Transition")))
                        valuesUnder[text].insert(value);
                });
        }
        if (const QString text = label(); text.contains(QStringLiteral("Transition"))) {
            ++turnsUnder[text];
            QProgressBar* bar = sheet->findChild<QProgressBar*>();
            if (bar && bar->isVisible() && sinceGrab.elapsed() >= 100) {
                sinceGrab.restart();
                const QImage shown = bar->screen()->grabWindow(0, bar->mapToGlobal(QPoint()).x(), bar->mapToGlobal(QPoint()).y(),
                                                               bar->width(), bar->height()).toImage();
                paintedUnder[text].insert(QByteArray(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes()));
            }
        }
    });
    watch.start();
    VEZIBuildCommands(*document).build();
    ASSERT_TRUE(programWaitFor([&] { return !panels->alerts.empty(); }, 300000));
    watch.stop();
    ASSERT_EQ(panels->alerts.back().message, OZRTextReporter::mapErrCodeToNSString(0x41030007)) << "the build succeeded";
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));

    QString seen;
    for (const auto& [text, turns] : turnsUnder)
        seen += QStringLiteral("\"%1\": %2 turns, %3 bar values, %4 pictures of the bar\n")
                    .arg(text)
                    .arg(turns)
                    .arg(valuesUnder[text].size())
                    .arg(paintedUnder[text].size());
    ASSERT_EQ(turnsUnder.size(), 2u) << "the sheet named both transitions:\n" << seen.toStdString();
    for (const auto& [text, turns] : turnsUnder) {
        SCOPED_TRACE(text.toStdString());
        // Sixty frames each: the bar moves with them (not only at the sheet's idle tick, twice a second),
        // and the screen shows it moving.
        EXPECT_GT(valuesUnder[text].size(), 20u) << seen.toStdString();
        EXPECT_GT(paintedUnder[text].size(), 3u) << seen.toStdString();
        EXPECT_GT(turns, 10) << "the window's event loop turns while the transition renders\n" << seen.toStdString();
    }
    std::printf("[ progress ] %s", qPrintable(seen));
}

TEST_F(ProgramBuildProgress, ReturnOnTheSheetCancelsNothingAndEscapeCancelsTheBuild)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(isValidOID(dissolvingSlideshow()));
    const QString target = home.filePath(QStringLiteral("Build"));
    ASSERT_TRUE(QDir().mkpath(target));
    panels->chosenFiles = {target};
    panels->alerts.clear();
    const auto run = [](const QStringList& arguments) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        xdotool.waitForFinished(10000);
        return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
    };

    // The build runs the sheet in a loop of its own: the keys go from a timer, each once the sheet has
    // the X server's focus. Return as soon as it has; Escape once a transition renders, which a build
    // cancelled by the Return would never have reached.
    QPointer<ModalProgressSheet> sheet;
    QString returnedAt, escapedAt;
    QTimer keys;
    keys.setInterval(20);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (!sheet)
            for (ModalProgressSheet* s : window->findChildren<ModalProgressSheet*>())
                if (s->isVisible())
                    sheet = s;
        if (!sheet || !sheet->isVisible() || !escapedAt.isEmpty() ||
            run({"getwindowfocus", "-f"}).toULongLong() != qulonglong(sheet->winId()))
            return;
        if (returnedAt.isEmpty()) {
            returnedAt = sheet->textOfField_1();
            run({"key", "Return"});
        } else if (sheet->textOfField_1().contains(QStringLiteral("Transition"))) {
            escapedAt = sheet->textOfField_1();
            run({"key", "Escape"});
        }
    });
    keys.start();
    VEZIBuildCommands(*document).build();
    ASSERT_TRUE(programWaitFor([&] { return !panels->alerts.empty(); }, 300000));
    keys.stop();
    ASSERT_FALSE(returnedAt.isEmpty()) << "the sheet never had the keyboard";
    EXPECT_FALSE(escapedAt.isEmpty()) << "the build ended before its transitions, after the Return at \""
                                      << returnedAt.toStdString() << "\"";
    EXPECT_NE(panels->alerts.back().message, OZRTextReporter::mapErrCodeToNSString(0x41030007))
        << "Escape at \"" << escapedAt.toStdString() << "\" did not cancel the build";
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    std::printf("[ keys ] Return at \"%s\", Escape at \"%s\": \"%s\"\n", qPrintable(returnedAt), qPrintable(escapedAt),
                qPrintable(panels->alerts.back().message));
}
