// A build cancelled while it encodes a movie, through the window system (xdotool's click on the sheet's
// Cancel): what the movie's encode keeps for the next build is what README and the window say.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIBuildCommands.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Log/VEZIProjectLogModule.h"
#include "UDFBridge/UI/ModalProgressSheet.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/UserDefaults.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>


namespace {

// What the project log's Build and Encode transcripts show.
QString transcript(VEZIProjectWorkspaceModule* workspace, bool encode)
{
    auto* log = dynamic_cast<VEZIProjectLogModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectLogModule")));
    QTextEdit* view = !log ? nullptr : encode ? log->encodeTextView() : log->buildTextView();
    return view ? view->toPlainText() : QString();
}
QString buildLog(VEZIProjectWorkspaceModule* workspace) { return transcript(workspace, false); }
QString encodeLog(VEZIProjectWorkspaceModule* workspace) { return transcript(workspace, true); }

// Whether the log holds the line an encode writes when a stop reaches it (what it kept, or that it kept
// nothing), read from the encoder log's own texts; other lines that speak of a stop (a stalled
// server's) are not it.
bool holdsStoppedEncodeLine(const QString& log)
{
    const Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    for (const char* key : {"EncodingStoppedKept", "EncodingStoppedNothingKept"}) {
        const QString marked = Platform::stringWithFormat(
            bundle.localizedString(QString::fromLatin1(key), QStringLiteral(""), QStringLiteral("EncoderLog")),
            QStringLiteral("939393"), 919191);
        QString pattern = QRegularExpression::escape(marked);
        pattern.replace(QStringLiteral("939393"), QStringLiteral("[^\"]*")).replace(QStringLiteral("919191"), QStringLiteral("\\d+"));
        if (QRegularExpression(pattern).match(log).hasMatch())
            return true;
    }
    return false;
}

class ProgramCancelledEncode : public ProgramWindowFixture {
protected:
    bool needsXdotool() const override { return true; }
    bool startsEncoderServers() const override { return true; }
    void TearDown() override
    {
        ProgramWindowFixture::TearDown();
        // The two-pass choice is no later test's.
        Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("EncodingPassVBR"));
    }

    // One Disc > Build… of the project into a new folder. With cancelAt, the sheet's Cancel is clicked
    // once the sheet shows the encode past that share. The shares of the build's bar while it encoded,
    // and the log's lines of the build.
    struct Build {
        std::vector<double> encoding;
        bool cancelled = false;
        bool clicked = false; // Cancel was clicked while the sheet showed the encode
        QString log;
        QString alert; // the build's closing alert
    };
    void build(Build& run, double cancelAt = -1)
    {
        const QString target = home.filePath(QStringLiteral("Build%1").arg(++m_builds));
        ASSERT_TRUE(QDir().mkpath(target));
        panels->chosenFiles = {target};
        panels->alerts.clear();
        const qsizetype logBefore = buildLog(workspace).size();
        QPointer<ModalProgressSheet> sheet;
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!sheet)
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* s = dynamic_cast<ModalProgressSheet*>(w); s && s->isVisible())
                        sheet = s;
            if (!sheet || !sheet->isVisible() || !sheet->textOfField_1().startsWith(QStringLiteral("Encoding")))
                return;
            const double percent = sheet->percentText().toDouble();
            if (run.encoding.empty() || run.encoding.back() != percent)
                run.encoding.push_back(percent);
            if (cancelAt < 0 || clicked || percent < cancelAt)
                return;
            clicked = true;
            QPushButton* cancel = sheet->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            const QPoint at = cancel->mapToGlobal(cancel->rect().center());
            programXdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        });
        watch.start(20);
        VEZIBuildCommands(*document).build();
        ASSERT_TRUE(programWaitFor([&] { return !panels->alerts.empty(); }, 300000));
        watch.stop();
        run.alert = panels->alerts.back().message;
        run.cancelled = run.alert == OZRTextReporter::mapErrCodeToNSString(0x41030008);
        run.log = buildLog(workspace).mid(logBefore);
        run.clicked = clicked;
    }
    // A movie the build encodes (a phone's H.264 clip, 15 s by default), in the disc's first track; with
    // cutAt, the file cut at that share of its bytes before it is imported.
    DVDVimoVideoAsset* phoneMovie(const QString& name = QStringLiteral("phone.mp4"), double cutAt = 1, int seconds = 15)
    {
        VEZIProject& project = *document->project();
        const QString movie = home.filePath(name);
        writePhoneMovie(movie, seconds);
        if (cutAt < 1) {
            QFile file(movie);
            EXPECT_TRUE(file.resize(qint64(file.size() * cutAt)));
        }
        DVDOID id = 0, unused = 0;
        DVDAssetFolderInterface(project).newAssetInMainFolder(movie, &id, &unused, 0, 0, false);
        auto* video = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(project).getDataObject(id));
        if (!video)
            return nullptr;
        video->doParse();
        EXPECT_TRUE(programAwait("the movie is parsed", [&] { return video->isReadyForUse(); }, 60000));
        programRunUntilIdle();
        populateFirstTrack(id);
        return video;
    }
    // The first build, its Cancel clicked once the encode is past cancelAt, and the encoder's answer to
    // the stop in the Encode transcript. Skipped when the encode ended first (its line holds `ended`),
    // on a machine that encodes the movie faster than the click comes: nothing to judge. A movie cut
    // short (`cutShort`) can also reach its cut first: its encode is then refused and the build fails
    // for that, not for the Cancel, whichever of the two the encoder logs last.
    void cancelFirstBuild(Build& first, double cancelAt, const QString& ended, bool cutShort = false)
    {
        ASSERT_NO_FATAL_FAILURE(build(first, cancelAt));
        ASSERT_TRUE(programWaitFor([&] {
            const QString log = encodeLog(workspace);
            return holdsStoppedEncodeLine(log) || log.contains(ended);
        })) << encodeLog(workspace).toStdString();
        if (!first.clicked || !holdsStoppedEncodeLine(encodeLog(workspace)))
            GTEST_SKIP() << "the encode ended before the Cancel reached it: nothing to judge";
        if (cutShort && !first.cancelled)
            GTEST_SKIP() << "the encode reached the cut before the Cancel reached it: nothing to judge";
        ASSERT_TRUE(first.cancelled) << first.log.toStdString();
    }
    // A build's alert, its log and the Encode transcript: what says why a build failed (an encoder's
    // error, a server that went away, an encode not taken), for a failure's message.
    std::string story(const Build& run) const
    {
        return ("alert: " + run.alert + "\nbuild log:\n" + run.log + "\nencode log:\n" + encodeLog(workspace)).toStdString();
    }
    static std::string shares(const Build& run)
    {
        std::string all;
        for (double p : run.encoding)
            all += std::to_string(p) + ' ';
        return all;
    }
    int m_builds = 0;
};

// Cancel clicked while the build encodes the movie in one pass: the log says how much is kept and that
// the next build continues it, the stream keeps its complete groups of pictures, and the next build
// finishes it.
TEST_F(ProgramCancelledEncode, AOnePassEncodeCancelledWithItsBuildIsContinuedByTheNext)
{
    DVDVimoVideoAsset* video = phoneMovie();
    ASSERT_NE(video, nullptr);
    Build first;
    cancelFirstBuild(first, 10, QStringLiteral("completed."));
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_TRUE(encodeLog(workspace).contains(QStringLiteral("of it kept: the next build continues it from there.")))
        << encodeLog(workspace).toStdString();
    EXPECT_GT(QFileInfo(video->getAssetEncodedPath()).size(), 0) << "the stream keeps what was encoded";
    EXPECT_GT(video->getPercentEncoded(), 0u);
    Build second;
    ASSERT_NO_FATAL_FAILURE(build(second));
    EXPECT_FALSE(second.cancelled) << story(second);
    EXPECT_TRUE(video->getAssetIsEncoded()) << story(second);
}

// A Matroska movie cut short (its header's length kept) whose encode is cancelled before the cut: the
// next build continues the encode from the frames kept, finds the frames past the cut missing and
// fails, the log naming the file and the frames of the part it encoded (those before it are not
// counted again).
TEST_F(ProgramCancelledEncode, AContinuedEncodeOfAMovieCutShortAfterItsFirstPartFails)
{
    // 30 s (900 frames), so that the cut's 18 s last longer than a click takes to reach the encode.
    DVDVimoVideoAsset* video = phoneMovie(QStringLiteral("phone cut.mkv"), 0.6, 30);
    ASSERT_NE(video, nullptr);
    Build first;
    cancelFirstBuild(first, 5, QStringLiteral("could be decoded"), true);
    if (HasFatalFailure() || IsSkipped())
        return;
    const uint32_t kept = video->getPercentEncoded();
    // On a loaded machine the stop can reach the encoder only after it has run to the cut: its stream
    // then holds pictures made up for the frames missing, and it keeps nothing (its stream removed; a
    // one-pass encode stopped before the cut keeps its stream, whatever share of it is whole).
    if (kept == 0 && !QFileInfo::exists(video->getAssetEncodedPath()))
        GTEST_SKIP() << "the encode reached the cut before the Cancel reached it: nothing to continue";
    // The track ends at the cut (its frames there are those the file holds): whatever was kept, the
    // part continued runs to it and the frames after it are missing.
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, 100u);
    const qsizetype encodeBefore = encodeLog(workspace).size();

    Build second;
    ASSERT_NO_FATAL_FAILURE(build(second));
    EXPECT_FALSE(second.cancelled) << second.log.toStdString();
    EXPECT_FALSE(video->getAssetIsEncoded());
    // "continued its encode from <time>, and of the <declared> frames its file holds from there only
    // <decoded>": the part's frames declared, those before it left out.
    const QString format = Platform::Bundle::named(QStringLiteral("Tarnel"))
                               .localizedString(QStringLiteral("SourceFramesMissingFrom"), QStringLiteral(""),
                                                QStringLiteral("EncoderLog"));
    const QString logs = second.log + encodeLog(workspace).mid(encodeBefore);
    const QString marked = Platform::stringWithFormat(format, QStringLiteral("939393"), 919191, 929292,
                                                      QStringLiteral("949494"));
    QString pattern = QRegularExpression::escape(marked);
    pattern.replace(QStringLiteral("939393"), QStringLiteral("[^\"]*/phone cut\\.mkv"))
        .replace(QStringLiteral("919191"), QStringLiteral("(\\d+)"))
        .replace(QStringLiteral("929292"), QStringLiteral("(\\d+)"))
        .replace(QStringLiteral("949494"), QStringLiteral("0:00:(\\d\\d\\.\\d\\d\\d)"));
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(logs);
    ASSERT_TRUE(m.hasMatch()) << logs.toStdString();
    // In the line's order: where, the frames declared, those decoded.
    const double from = m.captured(1).toDouble();
    const int declared = m.captured(2).toInt(), decoded = m.captured(3).toInt();
    EXPECT_LT(declared, 900) << "the frames before the part continued are not the part's";
    EXPECT_GT(declared, 900 - 900 * 6 / 10);
    EXPECT_NEAR(declared + from * 30000 / 1001, 900, 1) << "the part's frames are those from its start";
    EXPECT_LT(decoded, declared * 8 / 10) << logs.toStdString();
}

// The same with two passes: nothing can be kept, which the log says, the asset's share goes back to
// nothing, and the next build encodes the movie from the start.
TEST_F(ProgramCancelledEncode, ATwoPassEncodeCancelledWithItsBuildStartsOverAndTheLogSaysSo)
{
    VEZIUserPreferences().setEncodingPassVBR(2);
    DVDVimoVideoAsset* video = phoneMovie();
    ASSERT_NE(video, nullptr);
    Build first;
    cancelFirstBuild(first, 10, QStringLiteral("completed."));
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_TRUE(encodeLog(workspace).contains(QStringLiteral("nothing of it could be kept"))) << encodeLog(workspace).toStdString();
    EXPECT_TRUE(encodeLog(workspace).contains(QStringLiteral("the next build encodes it from the start.")))
        << encodeLog(workspace).toStdString();
    EXPECT_EQ(video->getPercentEncoded(), 0u) << "nothing kept shows as nothing encoded";
    Build second;
    ASSERT_NO_FATAL_FAILURE(build(second));
    EXPECT_FALSE(second.cancelled) << story(second);
    EXPECT_TRUE(video->getAssetIsEncoded()) << story(second);
}

} // namespace
