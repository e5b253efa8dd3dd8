// Cancel pressed on the build's progress sheet while a slideshow's transitions render: the build
// stops, answers cancelled and says so in its log, and renders nothing after the press. While they
// render, the bar moves through each transition and from one to the next.
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/SlideshowTestSupport.h"

#include "Compiler/CCompileController.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DVDUtils/Thumbnails/QAVTransitionPreviewServices.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "Runtime/MainThread.h"
#include "UDFBridge/UI/ModalProgressDisplay.h"
#include "UDFBridge/UI/ModalProgressSheet.h"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <map>
#include <set>
#include <mutex>

using namespace CompilerTest;

namespace {

constexpr uint32_t kSlideshowCancelled = 0x41030008;  // COMP_BUILD_CANCELLED_LOG_MSG
constexpr uint32_t kSlideshowSucceeded = 0x41030007;  // COMP_BUILD_SUCCESSFUL_LOG_MSG


// Four pictures of two seconds, each of the first three fading into the next for a second.
struct FadingSlides : SlideTrackDisc {
    FadingSlides() : SlideTrackDisc({QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow)})
    {
        DVDProject& p = *f.project;
        DVDClipInterface clips(p);
        for (size_t k = 0; k + 1 < slides.size(); ++k) {
            clips.setSlideTransitionMode(slides[k], DVDTransition::kModeStill);
            endTurn();
            DVDTransitionInterface(p).setTransitionDuration(clips.getSlideTransitionID(slides[k]), second);
            endTurn();
        }
    }
};

// The same four pictures, every slide following the slideshow's own one-second fade (what an author
// gets from the slideshow's settings).
struct FollowingSlides : SlideTrackDisc {
    FollowingSlides() : SlideTrackDisc({QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow)})
    {
        DVDProject& p = *f.project;
        DVDTrackInterface tracks(p);
        tracks.setTrackTransitionMode(track, DVDTransition::kModeStill);
        endTurn();
        DVDTransitionInterface(p).setTransitionDuration(tracks.getTrackTransitionID(track), second);
        endTurn();
        DVDClipInterface clips(p);
        for (size_t k = 0; k + 1 < slides.size(); ++k) {
            clips.setSlideTransitionMode(slides[k], DVDTransition::kModeSameAsParent);
            endTurn();
        }
    }
};

// Whether the export renderer draws the disc's first transition (headless OpenGL is there).
bool rendersTransitions(FadingSlides& disc)
{
    VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
    probe.setOIDWithLanguage(DVDClipInterface(*disc.f.project).getSlideTransitionID(disc.slides[0]),
                             disc.f.project.get(), 0);
    return !probe.exportStillImage(0, 0).isNull();
}

// Every label the build put on its progress display, with where the bar stood when it did.
class ProgressTrace : public ModalProgressDisplay {
public:
    struct Step {
        QString label;
        double fraction;
    };
    void setTextOfField_1(const QString& text) override
    {
        const std::lock_guard lock(mutex);
        steps.push_back({text, whole > 0 ? double(part) / double(whole) : -1.0});
    }
    void setTextOfField_2(const QString&) override {}
    void setProgress(int32_t p, int32_t t) override
    {
        const std::lock_guard lock(mutex);
        part = p;
        whole = t;
    }
    std::mutex mutex;
    std::vector<Step> steps;
    int32_t part = 0, whole = 0;
};

class SlideshowCancel : public ::testing::Test {
protected:
    void SetUp() override
    {
        OZR::start();
        OZR::theContext()->setTextReporter(log);
        if (!hasTool("ffprobe"))
            GTEST_SKIP() << "ffprobe missing";
        QAVTransitionPreviewServices::installShared();
        window.show();
    }
    void TearDown() override
    {
        DVDTransitionPreviewServices::setShared(nullptr);
        OZR::stop();
    }
    QString buildLog() const { return log->texts().join(QLatin1Char('\n')); }

    std::shared_ptr<ActingLog> log = std::make_shared<ActingLog>();
    QWidget window;
};

} // namespace

TEST_F(SlideshowCancel, CancelWhileATransitionRendersStopsTheBuildAndSaysSo)
{
    FadingSlides disc;
    if (!rendersTransitions(disc))
        GTEST_SKIP() << "no headless OpenGL";
    QTemporaryDir target;
    DVDCompilerInterface compiler;
    compiler.setParentWindow(&window);
    compiler.initWithParams(std::make_shared<DVDProjectCompileSource>(disc.f.project), target.path(), true, false,
                            nullptr);

    // Cancel as the second transition's rendering begins, with the sheet naming it.
    const QString second = messageText(CDVDTransitionGenerator::kCompTransitionLogMsg, QStringLiteral("Slides, slide 2"));
    const QString third = messageText(CDVDTransitionGenerator::kCompTransitionLogMsg, QStringLiteral("Slides, slide 3"));
    bool pressed = false;
    QString pressedAt;
    log->onLine = [&](const QString& text) {
        if (pressed || text != second)
            return;
        ASSERT_TRUE(Platform::isMainThread());
        ModalProgressSheet* sheet = compiler.progressSheet();
        ASSERT_NE(sheet, nullptr);
        QPushButton* cancel = sheet->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(cancel->isEnabled());
        pressedAt = sheet->textOfField_1();
        pressed = true;
        cancel->click();
    };
    const uint32_t status = checkedBuild(compiler);
    log->onLine = nullptr;
    ASSERT_TRUE(pressed) << buildLog().toStdString();
    EXPECT_EQ(status, kSlideshowCancelled) << buildLog().toStdString();
    EXPECT_EQ(compiler.getStatus(), 4u);
    const QStringList lines = log->texts();
    EXPECT_TRUE(lines.contains(messageText(kSlideshowCancelled))) << buildLog().toStdString();
    EXPECT_FALSE(lines.contains(messageText(kSlideshowSucceeded))) << buildLog().toStdString();
    // Nothing is rendered after the press, and no disc is left behind.
    EXPECT_FALSE(lines.contains(third)) << buildLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"))));
    std::printf("[ cancel ] pressed at \"%s\"\n", qPrintable(pressedAt));
}

// Cancel at each line of a slideshow build's log, from the first to the last: until the disc is in
// place the build takes it, answers cancelled and starts no rendering or multiplexing after the press
// (a short step under way, a table or a stand-in VOB, may finish first); from then on it is refused
// and the build ends whole.
TEST_F(SlideshowCancel, CancelAtEachLineOfTheLogEndsTheBuildThere)
{
    FadingSlides disc;
    if (!rendersTransitions(disc))
        GTEST_SKIP() << "no headless OpenGL";
    const auto source = std::make_shared<DVDProjectCompileSource>(disc.f.project);
    QStringList moments;
    {
        QTemporaryDir whole;
        DVDCompilerInterface compiler;
        compiler.setParentWindow(&window);
        compiler.initWithParams(source, whole.path(), true, false, nullptr);
        ASSERT_EQ(checkedBuild(compiler), 0u) << buildLog().toStdString();
        for (const QString& line : log->texts())
            if (!moments.contains(line))
                moments << line;
    }
    ASSERT_GE(moments.size(), 10);
    // The lines that begin the build's long work.
    QStringList longWork{messageText(0x41030014u, QStringLiteral("VTS_01_1.VOB"))}; // COMP_MUXING_N_LOG_MSG
    for (int n = 1; n <= 3; ++n)
        longWork << messageText(CDVDTransitionGenerator::kCompTransitionLogMsg, QStringLiteral("Slides, slide %1").arg(n));
    for (const QString& line : longWork)
        ASSERT_TRUE(moments.contains(line)) << line.toStdString() << "\n" << buildLog().toStdString();
    int taken = 0, refused = 0;
    for (const QString& moment : moments) {
        SCOPED_TRACE(moment.toStdString());
        log->clear();
        QTemporaryDir target;
        DVDCompilerInterface compiler;
        compiler.setParentWindow(&window);
        compiler.initWithParams(source, target.path(), true, false, nullptr);
        bool pressed = false, enabled = false;
        qsizetype pressedAfter = 0;
        log->onLine = [&](const QString& text) {
            if (pressed || text != moment || !compiler.progressSheet())
                return;
            pressed = true;
            pressedAfter = log->texts().size();
            QPushButton* cancel = compiler.progressSheet()->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            enabled = cancel->isEnabled() && compiler.controller()->Stoppable();
            compiler.progressSheet()->cancelProgress();
        };
        const uint32_t status = checkedBuild(compiler);
        log->onLine = nullptr;
        if (!pressed)
            continue; // a line of the sheet's start or of the end, before or after the sheet
        const QStringList after = log->texts().mid(pressedAfter);
        if (enabled) {
            ++taken;
            EXPECT_EQ(refused, 0) << "a cancel was taken after one was refused";
            EXPECT_EQ(status, kSlideshowCancelled) << buildLog().toStdString();
            for (const QString& line : longWork)
                EXPECT_FALSE(after.contains(line)) << line.toStdString() << "\n" << buildLog().toStdString();
            EXPECT_TRUE(log->texts().endsWith(messageText(kSlideshowCancelled))) << buildLog().toStdString();
            EXPECT_FALSE(log->texts().contains(messageText(kSlideshowSucceeded))) << buildLog().toStdString();
        } else {
            ++refused;
            EXPECT_EQ(status, 0u) << buildLog().toStdString();
            EXPECT_TRUE(log->texts().endsWith(messageText(kSlideshowSucceeded))) << buildLog().toStdString();
        }
    }
    std::printf("[ cancel ] %lld kinds of log line: the cancel taken at %d, refused at %d\n",
                static_cast<long long>(moments.size()), taken, refused);
    EXPECT_GT(taken, 5);
}

namespace {

// A build of the disc with its progress display traced: each transition's rendering moves the bar
// through its own share, frame by frame, and the next one starts where the last one ended.
void expectTheBarMovesThroughTheTransitions(SlideTrackDisc& disc)
{
    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    ProgressTrace trace;
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        controller.SetProgressSheet(&trace);
        ASSERT_EQ(runThreadBuild(controller), 0u);
    }
    // The transitions in the order they rendered, and the bar's positions under each.
    std::vector<QString> order;
    std::map<QString, std::vector<double>> under;
    double last = 0;
    QString trail;
    for (const ProgressTrace::Step& step : trace.steps) {
        trail += QStringLiteral("%1 %2\n").arg(step.label).arg(step.fraction * 100, 0, 'f', 2);
        EXPECT_GE(step.fraction, last - 1e-9) << "the bar went back at " << step.label.toStdString();
        last = std::max(last, step.fraction);
        if (!step.label.startsWith(QStringLiteral("Rendering Slides, Transition ")))
            continue;
        if (under.find(step.label) == under.end())
            order.push_back(step.label);
        under[step.label].push_back(step.fraction);
    }
    ASSERT_EQ(order.size(), 3u) << trail.toStdString();
    for (size_t k = 0; k < order.size(); ++k) {
        const std::vector<double>& at = under[order[k]];
        SCOPED_TRACE(order[k].toStdString());
        // Frame by frame: more than its start and end, and rising from the one to the other.
        const std::set<double> distinct(at.begin(), at.end());
        EXPECT_GT(distinct.size(), 3u) << trail.toStdString();
        EXPECT_GT(at.back(), at.front()) << trail.toStdString();
        if (k > 0)
            EXPECT_GE(at.front(), under[order[k - 1]].back()) << trail.toStdString();
    }
    EXPECT_GT(under[order.back()].back(), under[order.front()].front()) << trail.toStdString();
}

} // namespace

TEST_F(SlideshowCancel, TheBarMovesThroughEachTransitionAsItRenders)
{
    FadingSlides own;
    if (!rendersTransitions(own))
        GTEST_SKIP() << "no headless OpenGL";
    expectTheBarMovesThroughTheTransitions(own);
    FollowingSlides following;
    expectTheBarMovesThroughTheTransitions(following);
}
