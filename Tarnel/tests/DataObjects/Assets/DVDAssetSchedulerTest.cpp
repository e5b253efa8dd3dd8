// The background parse: ffmpeg-made MPEG-2 streams in a project's asset folder parsed by the
// scheduler's worker in priority order, a priority raised while it works, pauses around list
// changes, stopping, and what a failed parse does to its asset. These tests run threads: run them
// repeatedly (--gtest_repeat) under the sanitizers.
#include "../../M2V/M2VTestSupport.h"
#include "../../support/ScopedApplication.h"
#include "../DiscTestSupport.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class SchedulerLogLines : public OZRAppTextReporter {
public:
    void errorDialog(const QString&) override {}
    void errorDialog(const QString&, const QString&) override {}
    void logString(const QString& text, int32_t, int32_t) override { lines << text; }
    void showError(const QString&, const QString&) override {}
    int32_t openMissingAssetDialog(DVDOID, const QList<DVDOID>&) override { return 0; }
    QStringList lines;
};

// One stream made once per run; each test copies it under new names.
const std::filesystem::path& templateStream()
{
    static M2VTest::TempDir dir;
    static const std::filesystem::path path = [] {
        const auto p = dir.path / "template.m2v";
        M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 24 "
                     "-c:v mpeg2video -g 12 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 '" +
                     p.string() + "'");
        return p;
    }();
    return path;
}

struct SchedulerFixture : DiscFixture {
    SchedulerFixture()
    {
        top = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
        main = top ? dynamic_cast<DVDAssetArray*>(top->getMainAssetArray()) : nullptr;
        scheduler = top ? top->getAssetScheduler() : nullptr;
        OZR::start();
        OZR::theContext()->setTextReporter(log);
    }
    ~SchedulerFixture()
    {
        if (scheduler)
            scheduler->stopAssetProcessing();
        OZR::stop();
    }
    // A copy of the template stream imported into the project-assets folder.
    DVDMPEGVideoAsset* import(const QString& name)
    {
        const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / name.toStdString();
        std::filesystem::copy_file(templateStream(), path, std::filesystem::copy_options::overwrite_existing);
        return importFile(QString::fromStdString(path.string()));
    }
    DVDMPEGVideoAsset* importFile(const QString& path)
    {
        auto asset = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(DVDAsset::createAsset(project.get(), main, path));
        if (!asset)
            return nullptr;
        main->addCreatedChild(asset);
        return asset.get();
    }
    // An asset of class Asset over a new file of 4096 bytes, put into the project-assets folder as an
    // MPEG-2 video (null when it cannot be made).
    template <class Asset>
    std::shared_ptr<Asset> addMade(const QString& name, char byte)
    {
        QFile file(dir.path() + "/" + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, byte)) != 4096)
            return nullptr;
        file.close();
        auto made = std::make_shared<Asset>();
        if (!made->init(project.get(), QString(), main, true, QFileInfo(file.fileName()).canonicalFilePath(), "MPEG-2",
                        DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2))
            return nullptr;
        main->addCreatedChild(made);
        return made;
    }
    // Records each finished parse (state 2) and every stage, in the worker's order. With a gate, the
    // worker waits after its first stage until the gate opens.
    void observe(std::shared_future<void> gate = {})
    {
        scheduler->setStageObserver([this, gate](DVDAsset& asset, int32_t) {
            size_t count;
            {
                std::lock_guard lock(mutex);
                stages.push_back(&asset);
                if (asset.getParsingState() == DVDAsset::ePARSESTATE_PARSED)
                    parsed.push_back(&asset);
                count = stages.size();
            }
            if (count == 1 && gate.valid())
                gate.wait();
        });
    }
    std::vector<DVDAsset*> parsedSoFar()
    {
        std::lock_guard lock(mutex);
        return parsed;
    }
    std::vector<DVDAsset*> stagesSoFar()
    {
        std::lock_guard lock(mutex);
        return stages;
    }
    // Runs the main thread's event loop until the condition holds (false after the time-out).
    template <class Condition>
    bool waitFor(Condition condition, std::chrono::milliseconds timeout = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    ScopedApplication app;
    QTemporaryDir dir;
    DVDAssetArray* top = nullptr;
    DVDAssetArray* main = nullptr;
    DVDAssetScheduler* scheduler = nullptr;
    std::shared_ptr<SchedulerLogLines> log = std::make_shared<SchedulerLogLines>();
    std::mutex mutex;
    std::vector<DVDAsset*> stages;
    std::vector<DVDAsset*> parsed;
};

#define REQUIRE_FFMPEG()                                                                                   \
    if (!M2VTest::haveFFmpeg())                                                                            \
    GTEST_SKIP() << "ffmpeg missing"

} // namespace

TEST(DVDAssetScheduler, ParsesInPriorityOrderStableAmongEquals)
{
    REQUIRE_FFMPEG();
    SchedulerFixture f;
    ASSERT_TRUE(f.scheduler);
    std::vector<DVDAsset*> assets;
    for (int i = 0; i < 20; ++i) {
        DVDAsset* a = f.import(QStringLiteral("clip%1.m2v").arg(i));
        ASSERT_TRUE(a) << i;
        ASSERT_EQ(a->getParsingLevel(), DVDAsset::ePARSELEVEL_FIRST);
        assets.push_back(a);
    }
    // Listed in import order (all of the default priority); then mixed priorities.
    ASSERT_EQ(f.scheduler->list(), assets);
    for (size_t i = 0; i < assets.size(); ++i)
        assets[i]->setParsingPriority(int32_t(1 + (i * 7) % 3));
    f.main->updateSchedulerPriority();
    std::vector<DVDAsset*> expected = assets;
    std::stable_sort(expected.begin(), expected.end(),
                     [](DVDAsset* a, DVDAsset* b) { return a->getParsingPriority() < b->getParsingPriority(); });
    f.observe();
    f.top->startAssetProcessing();
    ASSERT_TRUE(f.waitFor([&] { return f.parsedSoFar().size() == assets.size(); }));
    EXPECT_EQ(f.parsedSoFar(), expected);

    for (DVDAsset* a : assets)
        EXPECT_EQ(a->getParsingLevel(), DVDAsset::ePARSELEVEL_NONE);
}

TEST(DVDAssetScheduler, RaisedPriorityIsPickedNext)
{
    REQUIRE_FFMPEG();
    SchedulerFixture f;
    std::vector<DVDAsset*> assets;
    for (int i = 0; i < 6; ++i)
        assets.push_back(f.import(QStringLiteral("clip%1.m2v").arg(i)));
    // The worker is held after its first stage, however fast the parse, so that the raise comes
    // between two stages and the next stage is the scheduler's pick alone.
    std::promise<void> open;
    f.observe(open.get_future().share());
    f.top->startAssetProcessing();
    ASSERT_TRUE(f.waitFor([&] { return !f.stagesSoFar().empty(); }));
    const size_t mark = f.stagesSoFar().size();
    ASSERT_EQ(mark, 1u);
    DVDAsset* last = assets.back();
    ASSERT_NE(f.stagesSoFar().front(), last);
    ASSERT_NE(last->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    // Raising to 0 tells the scheduler itself (no updateSchedulerPriority needed); that pauses the
    // worker, so the gate opens from another thread once the new priority is set.
    std::thread opener([&] {
        while (last->getParsingPriority() != 0)
            std::this_thread::yield();
        open.set_value();
    });
    last->setParsingPriority(0);
    opener.join();
    ASSERT_TRUE(f.waitFor([&] { return f.stagesSoFar().size() > mark; }));
    EXPECT_EQ(f.stagesSoFar()[mark], last);
    ASSERT_TRUE(f.waitFor([&] { return f.parsedSoFar().size() == assets.size(); }));
    // Its parse ran to the end before any other asset's went on.
    const auto stages = f.stagesSoFar();
    const auto lastStage = std::find(stages.rbegin(), stages.rend(), last).base() - 1 - stages.begin();
    for (auto i = ptrdiff_t(mark); i <= lastStage; ++i)
        EXPECT_EQ(stages[size_t(i)], last) << i;
}

TEST(DVDAssetScheduler, PauseHoldsTheWorkerWhileTheListChanges)
{
    REQUIRE_FFMPEG();
    SchedulerFixture f;
    std::vector<DVDAsset*> assets;
    for (int i = 0; i < 4; ++i)
        assets.push_back(f.import(QStringLiteral("clip%1.m2v").arg(i)));
    f.observe();
    f.top->startAssetProcessing();
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(f.scheduler->pauseAssetProcessing());
        EXPECT_TRUE(f.scheduler->isPaused());
        const size_t stages = f.stagesSoFar().size();
        // List changes while paused: one asset in, the first one out of the folder.
        assets.push_back(f.import(QStringLiteral("late%1.m2v").arg(round)));
        if (round == 1)
            f.main->removeChild(assets.front());
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(f.stagesSoFar().size(), stages) << "a stage ran while paused";
        f.scheduler->resumeAssetProcessing();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(f.scheduler->isListed(assets.front()));
    ASSERT_TRUE(f.waitFor([&] {
        return std::all_of(assets.begin() + 1, assets.end(),
                           [](DVDAsset* a) { return a->getParsingState() == DVDAsset::ePARSESTATE_PARSED; });
    }));
}

// A resume made while another thread's pause holds the scheduler (that pause waits for a worker that
// cannot rest yet) still counts: the worker goes on once every pause is resumed, instead of staying
// paused for good with a synchronous parse waiting on it.
TEST(DVDAssetScheduler, AResumeWhileAnotherPauseWaitsIsNotLost)
{
    REQUIRE_FFMPEG();
    SchedulerFixture f;
    std::vector<DVDAsset*> assets;
    for (int i = 0; i < 3; ++i)
        assets.push_back(f.import(QStringLiteral("clip%1.m2v").arg(i)));
    std::promise<void> open;
    f.observe(open.get_future().share());
    f.top->startAssetProcessing();
    ASSERT_TRUE(f.waitFor([&] { return !f.stagesSoFar().empty(); }));
    // The worker is held after its first stage: each pause waits for it to rest, then gives up.
    EXPECT_FALSE(f.scheduler->pauseAssetProcessing());
    std::thread other([&] {
        f.scheduler->pauseAssetProcessing();
        f.scheduler->resumeAssetProcessing();
    });
    std::this_thread::sleep_for(50ms);
    f.scheduler->resumeAssetProcessing();
    other.join();
    open.set_value();
    ASSERT_TRUE(f.waitFor([&] {
        return std::all_of(assets.begin(), assets.end(),
                           [](DVDAsset* a) { return a->getParsingState() == DVDAsset::ePARSESTATE_PARSED; });
    })) << "the worker stayed paused";
}

TEST(DVDAssetScheduler, StopEndsTheWorkerAndStartGoesOn)
{
    REQUIRE_FFMPEG();
    SchedulerFixture f;
    std::vector<DVDAsset*> assets;
    for (int i = 0; i < 5; ++i)
        assets.push_back(f.import(QStringLiteral("clip%1.m2v").arg(i)));
    f.observe();
    f.top->startAssetProcessing();
    EXPECT_TRUE(f.scheduler->isProcessing());
    ASSERT_TRUE(f.waitFor([&] { return !f.stagesSoFar().empty(); }));
    EXPECT_TRUE(f.scheduler->stopAssetProcessing());
    EXPECT_FALSE(f.scheduler->isProcessing());
    EXPECT_EQ(f.scheduler->getCurrentAsset(), nullptr);
    const size_t stages = f.stagesSoFar().size();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(f.stagesSoFar().size(), stages);
    // A stop twice is harmless; a new start carries on where the parse stopped.
    EXPECT_TRUE(f.scheduler->stopAssetProcessing());
    f.top->startAssetProcessing();
    ASSERT_TRUE(f.waitFor([&] { return f.parsedSoFar().size() == assets.size(); }));
}

namespace {
// A stream whose stages fail the way a parser fails on a corrupt stream (the MPEG parser itself
// reads past garbage: an ffmpeg stream with its pictures overwritten parses "successfully").
class CorruptStreamAsset : public DVDAsset {
protected:
    int32_t parseCurrentLevel() override { return int32_t(0x80001006); }
};
// The same of a kind that a drop waits for.
class CorruptStreamToWaitFor : public CorruptStreamAsset {
public:
    bool ofTypeThatMustBeParsed() override { return true; }
    uint64_t getAssetSize() override { return 4096; }
};
} // namespace

// A drop on a track waits on the main thread for the asset's parse. A stage that fails in the worker
// ends that wait with its status, although the worker then waits for the main thread to take the
// asset over; the main thread does so once it is back in its event loop.
TEST(DVDAssetScheduler, ASynchronousParseEndsWhenTheWorkersStageFails)
{
    SchedulerFixture f;
    auto made = f.addMade<CorruptStreamToWaitFor>("corrupt.m2v", '\x5a');
    ASSERT_TRUE(made);
    DVDAsset* asset = made.get();
    made.reset();
    const DVDOID id = asset->getID();

    // Only a release for a hang, so that a failing run ends: the wait then answers "cancelled".
    std::atomic<bool> returned{false};
    std::thread release([&] {
        for (int i = 0; i < 600 && !returned.load(); ++i)
            std::this_thread::sleep_for(100ms);
        if (!returned.load())
            asset->cancelCalledInProgress();
    });
    const int32_t status = asset->doSynchronousParse();
    returned = true;
    release.join();
    EXPECT_EQ(status, int32_t(0x80001006));
    EXPECT_TRUE(f.waitFor([&] { return f.project->getObjectByID(id) == nullptr; }));
}

TEST(DVDAssetScheduler, FailedParseRemovesOnlyThroughUndoAndKeepsUnreadableFiles)
{
    REQUIRE_FFMPEG();
    SchedulerFixture f;
    auto made = f.addMade<CorruptStreamAsset>("corrupt.m2v", '\x5a');
    ASSERT_TRUE(made);
    DVDAsset* corrupt = made.get();
    made.reset();
    const DVDOID corruptID = corrupt->getID();
    // A good stream whose file goes away before it is parsed.
    DVDAsset* gone = f.import("gone.m2v");
    ASSERT_TRUE(gone);
    const DVDOID goneID = gone->getID();
    QFile::remove(gone->getAssetFileName());

    f.observe();
    f.top->startAssetProcessing();
    // Both handled, and the worker idle with nothing left to pick (its last stage report may come
    // after the main thread has handled the failures).
    ASSERT_TRUE(f.waitFor([&] {
        return f.project->getObjectByID(corruptID) == nullptr && !f.project->getObjectByID(goneID)->isValid() &&
               f.scheduler->isPaused();
    }));
    // The missing file's asset stays, marked invalid, and is not picked again.
    EXPECT_EQ(f.project->getObjectByID(goneID), gone);
    EXPECT_NE(f.main->findChildByOID(goneID), Tarnelobject::kNotFound);
    const size_t stages = f.stagesSoFar().size();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(f.stagesSoFar().size(), stages);
    // The removal names the file in the project log and is one undoable step.
    ASSERT_FALSE(f.log->lines.isEmpty());
    EXPECT_TRUE(f.log->lines.back().contains("corrupt.m2v")) << f.log->lines.back().toStdString();

    // The file comes back: once the asset is found valid again, the parse it still needed runs (a
    // build that asks for it would otherwise wait for a parse nothing runs).
    std::filesystem::copy_file(templateStream(), gone->getAssetFileName().toStdString());
    gone->checkValidity();
    ASSERT_TRUE(gone->isValid());
    f.main->updateSchedulerPriority();
    EXPECT_TRUE(f.waitFor([&] { return gone->getParsingState() == DVDAsset::ePARSESTATE_PARSED; }))
        << "state " << gone->getParsingState() << ", level " << gone->getParsingLevel();

    f.scheduler->stopAssetProcessing();
    f.undoLastTurn();
    EXPECT_NE(f.project->getObjectByID(corruptID), nullptr);
}

TEST(DVDAssetScheduler, FileAccessFailuresAreToldFromContentFailures)
{
    SchedulerFixture f;
    const QString path = f.dir.path() + "/x.m2v";
    // Without a file every failure counts as one of access.
    struct Probe : DVDAsset {};
    auto probe = std::make_shared<Probe>();
    probe->init(f.project.get(), "x", f.main, true, path, "x", 1, 2);
    DVDAsset* a = probe.get();
    EXPECT_TRUE(DVDAssetScheduler::isFileAccessFailure(*a, int32_t(0x80001106)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();
    EXPECT_FALSE(DVDAssetScheduler::isFileAccessFailure(*a, int32_t(0x80001106)));
    EXPECT_TRUE(DVDAssetScheduler::isFileAccessFailure(*a, kAssetFileOpenFailed));
    EXPECT_TRUE(DVDAssetScheduler::isFileAccessFailure(*a, kAssetFileReadFailed));
    // Unreadable (unless the tests run as root, which reads anything).
    if (::geteuid() != 0) {
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        EXPECT_TRUE(DVDAssetScheduler::isFileAccessFailure(*a, int32_t(0x80001106)));
    }
}

namespace {
// A parse that reads its asset's file name over and over until it is asked to pause, noting
// whether the name ever went missing under it, and whether it was still there when the parse was
// asked to end.
class ParseReadingItsName : public DVDAsset {
public:
    std::atomic<bool> entered{false};
    std::atomic<bool> lostItsName{false};
    std::atomic<bool> hadItsNameAtTheEnd{false};

protected:
    int32_t parseCurrentLevel() override
    {
        entered = true;
        while (!getPauseCondition()) {
            if (getAssetFileName().isEmpty())
                lostItsName = true;
            std::this_thread::yield();
        }
        hadItsNameAtTheEnd = !getAssetFileName().isEmpty();
        return kAssetParseRunEnded;
    }
};
} // namespace

// Closing a project or deleting its disc while an asset is being parsed ends the parse before the
// asset's properties go: the worker read a file name that was being freed.
TEST(DVDAssetScheduler, TakingTheDiscApartEndsTheParseFirst)
{
    for (const bool closeTheProject : {false, true}) {
        SCOPED_TRACE(closeTheProject ? "the project closed" : "the disc deleted");
        SchedulerFixture f;
        auto made = f.addMade<ParseReadingItsName>("reading.m2v", '\0');
        ASSERT_TRUE(made);
        const std::weak_ptr<ParseReadingItsName> asset = made;
        f.top->startAssetProcessing();
        ASSERT_TRUE(f.waitFor([&] { return made->entered.load(); }));
        f.scheduler = nullptr; // goes with the disc
        if (closeTheProject)
            f.project.reset();
        else
            f.project->getDVDDisk()->deleteRecursive();
        EXPECT_TRUE(made->hadItsNameAtTheEnd.load());
        EXPECT_FALSE(made->lostItsName.load());
        made.reset();
        EXPECT_TRUE(asset.expired());
    }
}

TEST(DVDAssetScheduler, OpeningAProjectParsesItsAssetsInTheBackground)
{
    REQUIRE_FFMPEG();
    ScopedApplication app;
    QTemporaryDir dir;
    QString bundle;
    std::vector<QString> files;
    {
        SchedulerFixture f;
        auto store = std::make_unique<DVDProjectStore>(*f.project);
        for (const char* name : {"a.m2v", "b.m2v", "c.m2v"}) {
            const QString path = dir.filePath(name);
            ASSERT_TRUE(QFile::copy(QString::fromStdString(templateStream().string()), path));
            DVDAsset* a = f.importFile(QFileInfo(path).canonicalFilePath());
            ASSERT_TRUE(a);
            files.push_back(a->getAssetFileName());
        }
        ASSERT_TRUE(store->saveProjectData(dir.filePath("Show")));
        bundle = store->getPath();
        store.reset();
        f.scheduler->stopAssetProcessing();
        f.scheduler = nullptr; // goes with the disc
        f.project->getDVDDisk()->deleteRecursive();
    }
    ASSERT_FALSE(bundle.isEmpty());
    // No parse information anywhere: every stream must be parsed again.
    for (const QString& file : files) {
        QFile::remove(file + ".par");
        QFile::remove(QFileInfo(file).path() + "/" + QFileInfo(file).completeBaseName() + ".par");
    }
    // Reopened with the files where the project expects them.
    DiscFixture again;
    auto store = std::make_unique<DVDProjectStore>(*again.project);
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    ASSERT_TRUE(store->loadProjectData(bundle, *data));
    auto* top = dynamic_cast<DVDAssetArray*>(again.project->getDVDAssetArray());
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->getAssetScheduler()->isProcessing());
    // Progress through the adapter, with the main thread's event loop running meanwhile.
    DVDAssetInterface ui(*again.project);
    const std::vector<DVDOID> ids = DVDAssetFolderInterface(*again.project)
                                        .getListOffAssetsInOrBelowDirectory("/", top->getMainAssetArray()->getID());
    ASSERT_EQ(ids.size(), 3u);
    const auto end = std::chrono::steady_clock::now() + 60s;
    int turns = 0;
    while (std::any_of(ids.begin(), ids.end(), [&](DVDOID id) {
        return ui.getAssetParsingStatus(id) != DVDAsset::ePARSESTATE_PARSED;
    })) {
        ASSERT_LT(std::chrono::steady_clock::now(), end);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ++turns;
    }
    EXPECT_GT(turns, 0);
    for (DVDOID id : ids)
        EXPECT_EQ(ui.getAssetParsingProgress(id), 100u);
    top->getAssetScheduler()->stopAssetProcessing();
    store.reset();
}

// Imports each case's file, made of first's bytes and then its second's, lets the background parse
// run and answers the log once every one of them has been removed (empty when one was not imported).
struct JoinedStream {
    const char* file;
    const char* second;
    const char* says;
};
static QString removedJoinedStreams(SchedulerFixture& f, const char* first, const std::vector<JoinedStream>& cases)
{
    const std::string folder = f.dir.path().toStdString();
    std::vector<DVDOID> ids;
    for (const JoinedStream& c : cases) {
        {
            std::ofstream out(folder + "/" + c.file, std::ios::binary | std::ios::trunc);
            for (const char* part : {first, c.second}) {
                const std::vector<uint8_t> bytes = M2VTest::readFile(folder + "/" + part);
                out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            }
        }
        DVDAsset* asset = f.importFile(QString::fromStdString(folder + "/" + c.file));
        if (!asset) // the first picture's header is one the disc takes
            return QString();
        ids.push_back(asset->getID());
    }
    f.top->startAssetProcessing();
    if (!f.waitFor([&] {
            return std::all_of(ids.begin(), ids.end(), [&](DVDOID id) { return !f.project->getObjectByID(id); });
        }))
        return QString();
    return f.log->lines.join('\n');
}

// A stream whose later sequence header changes the picture (its size, its aspect ratio or its colour
// sampling) cannot stand under one title's attributes: its background parse fails, the asset is
// removed, and the log says what changed and where, beside the removal.
TEST(DVDAssetScheduler, AStreamThatChangesItsPictureMidwayIsRemovedWithTheChange)
{
    REQUIRE_FFMPEG();
    SchedulerFixture f;
    const std::string folder = f.dir.path().toStdString();
    const auto encode = [&](const std::string& name, const std::string& size, const std::string& aspect,
                            const std::string& pixels) {
        return M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=" + size +
                            ":rate=30000/1001 -frames:v 24 -pix_fmt " + pixels +
                            " -c:v mpeg2video -g 12 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -aspect " + aspect +
                            " '" + folder + "/" + name + "'") == 0;
    };
    ASSERT_TRUE(encode("wide.m2v", "720x480", "4:3", "yuv420p"));
    ASSERT_TRUE(encode("narrow.m2v", "352x480", "4:3", "yuv420p"));
    ASSERT_TRUE(encode("16x9.m2v", "720x480", "16:9", "yuv420p"));
    ASSERT_TRUE(encode("422.m2v", "720x480", "4:3", "yuv422p"));
    const std::vector<JoinedStream> cases = {
        {"size.m2v", "narrow.m2v", "changes its picture from 720 × 480 to 352 × 480 after 24 pictures (at 0.80 s)"},
        {"aspect.m2v", "16x9.m2v", "changes its picture from 4:3 to 16:9 after 24 pictures"},
        {"sampling.m2v", "422.m2v", "changes its picture from 4:2:0 to 4:2:2 sampling after 24 pictures"},
    };
    const QString log = removedJoinedStreams(f, "wide.m2v", cases);
    ASSERT_FALSE(log.isEmpty());
    for (const JoinedStream& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(log.contains(QString::fromUtf8("\"%1\" %2").arg(c.file, QString::fromUtf8(c.says))))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("The file \"%1/%2\" could not be read")
                                     .arg(QFileInfo(f.dir.path()).canonicalFilePath(), c.file)))
            << log.toStdString();
    }
}

// An HD DVD project holds the same: 4:2:2 MPEG-2 of a size it takes is refused at import, and a stream
// whose later sequence header changes its size or sampling fails its parse naming the change.
TEST(DVDAssetScheduler, AnHDProjectRefusesStudioSamplingAndAStreamThatChangesItsPictureMidway)
{
    REQUIRE_FFMPEG();
    SchedulerFixture f;
    if (f.disk->getDVDStandardVersion() != 2)
        ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    const std::string folder = f.dir.path().toStdString();
    const auto encode = [&](const std::string& name, const std::string& size, const std::string& rate,
                            const std::string& pixels) {
        return M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=" + size + ":rate=" + rate +
                            " -frames:v 12 -pix_fmt " + pixels +
                            " -c:v mpeg2video -g 12 -bf 2 -b:v 12M -maxrate 15M -bufsize 1835k -aspect 16:9 '" +
                            folder + "/" + name + "'") == 0;
    };
    ASSERT_TRUE(encode("full.m2v", "1920x1080", "30000/1001", "yuv420p"));
    ASSERT_TRUE(encode("small.m2v", "1440x1080", "30000/1001", "yuv420p"));
    ASSERT_TRUE(encode("studio.m2v", "1920x1080", "30000/1001", "yuv422p"));
    EXPECT_EQ(f.importFile(QString::fromStdString(folder + "/studio.m2v")), nullptr);
    ASSERT_NE(f.importFile(QString::fromStdString(folder + "/full.m2v")), nullptr) << "the form an HD DVD takes";

    const std::vector<JoinedStream> cases = {
        {"size.m2v", "small.m2v", "changes its picture from 1920 × 1080 to 1440 × 1080 after 12 pictures"},
        {"sampling.m2v", "studio.m2v", "changes its picture from 4:2:0 to 4:2:2 sampling after 12 pictures"},
    };
    const QString log = removedJoinedStreams(f, "full.m2v", cases);
    ASSERT_FALSE(log.isEmpty());
    for (const JoinedStream& c : cases)
        EXPECT_TRUE(log.contains(QString::fromUtf8("\"%1\" %2").arg(c.file, QString::fromUtf8(c.says))))
            << c.file << "\n" << log.toStdString();
}
