// The asset-folder adapter: folders, finding by file, and the two long operations of a build
// driven to completion (or cancelled) through the progress callback; then the refresh check,
// which reads the assets through this adapter.
#include "../../M2V/M2VTestSupport.h"
#include "../../support/ScopedApplication.h"
#include "../Assets/AssetTestKinds.h"
#include "../DiscTestSupport.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/DVDBundleMarker.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/VEZIAssetRefreshCheck.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

namespace {

using namespace std::chrono_literals;

struct FolderAdapterFixture : DiscFixture {
    FolderAdapterFixture()
    {
        ClipTestAsset::registerKind();
        top = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
        main = dynamic_cast<DVDAssetArray*>(top->getMainAssetArray());
        root = QFileInfo(dir.path()).canonicalFilePath();
        DVDAssetFolderInterface::encodePollInterval = 1ms;
        DVDAssetFolderInterface::parsePollInterval = 1ms;
    }
    ~FolderAdapterFixture()
    {
        top->getAssetScheduler()->stopAssetProcessing();
        DVDAssetFolderInterface::encodePollInterval = 250ms;
        DVDAssetFolderInterface::parsePollInterval = 100ms;
    }
    DVDAsset* asset(DVDOID id) const { return dynamic_cast<DVDAsset*>(project->getObjectByID(id)); }
    DVDAsset* importClip(const QString& name, const QByteArray& line)
    {
        DVDOID first = 0, second = 0;
        ui.newAsset(main->getID(), writeClip(root + "/" + name, line), &first, &second);
        return asset(first);
    }
    DVDAsset* importStream(const QString& name)
    {
        const QString path = root + "/" + name;
        if (M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 24 "
                         "-c:v mpeg2video -g 12 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 '" +
                         path.toStdString() + "'") != 0)
            return nullptr;
        auto made = DVDAsset::createAsset(project.get(), main, path);
        if (!made)
            return nullptr;
        main->addCreatedChild(made);
        return made.get();
    }
    // A track in the project-assets folder that uses the asset.
    void use(DVDAsset* target)
    {
        auto holder = std::make_shared<LinkHolder>(3);
        holder->init(project.get(), "Track", main, false, false);
        main->addCreatedChild(holder);
        lists.push_back(std::make_shared<AssetTargetList>());
        holders.push_back(holder);
        holder->addConnectionInspPropertyNr(84, target->getID(), lists.back(), 1);
    }

    ScopedApplication app;
    QTemporaryDir dir;
    QString root;
    DVDAssetArray* top = nullptr;
    DVDAssetArray* main = nullptr;
    DVDAssetFolderInterface ui{*project};
    std::vector<std::shared_ptr<AssetTargetList>> lists;
    std::vector<std::shared_ptr<LinkHolder>> holders;
};

struct Calls {
    std::vector<std::pair<int32_t, float>> calls;
    int16_t answer = 0;
    DVDAssetFolderInterface::ProgressCallback callback()
    {
        return [this](int32_t phase, float percent) -> int16_t {
            calls.emplace_back(phase, percent);
            return answer;
        };
    }
};

class FakeActivity : public DVDApplicationActivityP {
public:
    uint64_t addActivityObserver(Handler handler) override
    {
        m_handler = std::move(handler);
        return 1;
    }
    void removeActivityObserver(uint64_t) override { m_handler = nullptr; }
    void activate()
    {
        if (m_handler)
            m_handler(true);
    }

private:
    Handler m_handler;
};

} // namespace

TEST(DVDAssetFolderInterface, FoldersAndFindingByFile)
{
    FolderAdapterFixture f;
    const DVDOID mainID = f.ui.getMainAssetFolderID();
    ASSERT_EQ(mainID, f.main->getID());
    const DVDOID sub = f.ui.newAssetFolder(mainID, "Music");
    ASSERT_NE(sub, 0u);
    EXPECT_TRUE(f.ui.isObjectAFolder(sub));
    EXPECT_EQ(f.ui.newAssetFolderIfNotExists(mainID, "Music"), sub);
    EXPECT_EQ(f.ui.newAssetFolder(12345, "x"), 0u);
    // No name given: the folder takes the default folder name.
    const DVDOID unnamed = f.ui.newAssetFolder(mainID, QString());
    ASSERT_NE(unnamed, 0u);
    EXPECT_TRUE(f.ui.isObjectAFolder(unnamed));
    EXPECT_EQ(f.project->getObjectByID(unnamed)->getName(), QStringLiteral("Untitled Folder"));

    DVDAsset* clip = f.importClip("a.clip", "video 10");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(f.ui.projectHasVideoAsset());
    EXPECT_EQ(f.ui.assetFolderContainsNumAssetsOfType(mainID, DVDAsset::eASSETTYPE_VIDEO), 1u);
    DVDOID first = 9, second = 9;
    EXPECT_TRUE(f.ui.findAssetInMainFolder(clip->getAssetFileName(), &first, &second));
    EXPECT_EQ(first, clip->getID());
    EXPECT_EQ(second, 0u);
    // A path that matches nothing: both ids 0.
    EXPECT_FALSE(f.ui.findAssetInMainFolder(f.root + "/none.clip", &first, &second));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    const auto listed = f.ui.getListOffAssetsInOrBelowDirectory(f.root, mainID);
    EXPECT_EQ(listed, std::vector<DVDOID>{clip->getID()});
    EXPECT_TRUE(f.ui.getListOfAssetsInUse(mainID).empty());
    f.use(clip);
    EXPECT_EQ(f.ui.getListOfAssetsInUse(mainID), std::vector<DVDOID>{clip->getID()});
    EXPECT_TRUE(f.ui.deleteAssetOrFolder(sub));
    EXPECT_EQ(f.project->getObjectByID(sub), nullptr);
}

// The folder's requests travel from the folder to itself through the project, where the dispatcher's
// tracer sees each; what the folder answers in the message is the adapter's answer.
TEST(DVDAssetFolderInterface, FolderRequestsPassTheProject)
{
    struct Sent {
        int32_t type;
        DVDOID source, target;
        bool operator==(const Sent&) const = default;
    };
    struct Tracer : DVDMessageTracer {
        void willSendMessage(DVDMessageDispatcher*, DVDMessage* m) override
        {
            if (m->getMessageType() >= 1400 && m->getMessageType() < 1500)
                sent.push_back({m->getMessageType(), m->getMessageSource(), m->getMessageTarget()});
        }
        std::vector<Sent> sent;
    };
    FolderAdapterFixture f;
    const DVDOID mainID = f.main->getID();
    DVDAsset* clip = f.importClip("a.clip", "video 10");
    ASSERT_TRUE(clip);
    const DVDOID clipID = clip->getID();
    f.use(clip);
    const QString other = writeClip(f.root + "/b.clip", "video 12");

    auto tracer = std::make_shared<Tracer>();
    DVDMessageDispatcher::setMessageTracer(tracer);
    const auto sentOnly = [&](int32_t type) {
        const std::vector<Sent> sent = tracer->sent;
        tracer->sent.clear();
        return sent == std::vector<Sent>{{type, mainID, mainID}};
    };
    EXPECT_EQ(f.ui.getListOfAssetsInUse(mainID), std::vector<DVDOID>{clipID});
    EXPECT_TRUE(sentOnly(1413));
    EXPECT_EQ(f.ui.assetFolderContainsNumAssetsOfType(mainID, DVDAsset::eASSETTYPE_VIDEO), 1u);
    EXPECT_TRUE(sentOnly(1407));
    EXPECT_EQ(f.ui.assetFolderContainsNumAssetsOfType(mainID, DVDAsset::eASSETTYPE_AUDIO), 0u);
    EXPECT_TRUE(sentOnly(1407));
    const DVDOID music = f.ui.newAssetFolderIfNotExists(mainID, "Music");
    EXPECT_NE(music, 0u);
    EXPECT_TRUE(sentOnly(eMESSAGE_ADD_ASSETFOLDER_IF_NOT_EXISTS));
    EXPECT_NE(f.ui.newAssetFolder(mainID, "Other"), 0u);
    EXPECT_TRUE(sentOnly(eMESSAGE_ADD_ASSETFOLDER));
    // No name: nothing is asked.
    EXPECT_EQ(f.ui.newAssetFolderIfNotExists(mainID, QString()), 0u);
    EXPECT_TRUE(tracer->sent.empty());

    // An asset without an encoded file keeps its place.
    EXPECT_EQ(f.ui.replaceAssetWithEncodedFile(mainID, clipID), 0u);
    EXPECT_TRUE(sentOnly(eMESSAGE_REPLACE_ASSET_WITH_ENCODED_FILE));
    EXPECT_EQ(f.asset(clipID), clip);
    // Replaced by another file: the link follows, the old asset leaves.
    const DVDOID replacement = f.ui.replaceAssetWithFile(mainID, clipID, other);
    ASSERT_NE(replacement, 0u);
    DVDMessageDispatcher::setMessageTracer(nullptr);
    ASSERT_FALSE(tracer->sent.empty());
    EXPECT_EQ(tracer->sent.front(), (Sent{eMESSAGE_REPLACE_ASSET_WITH_FILE, mainID, mainID}));
    ASSERT_NE(f.asset(replacement), nullptr);
    EXPECT_EQ(f.asset(replacement)->getAssetFileName(), QFileInfo(other).canonicalFilePath());
    EXPECT_EQ(f.asset(clipID), nullptr);
    EXPECT_EQ(f.project->getDVDConnectionList()->getConnectionsToTarget(replacement).size(), 1u);
    EXPECT_EQ(f.ui.getListOfAssetsInUse(mainID), std::vector<DVDOID>{replacement});
    // An id that names no asset of the folder replaces nothing.
    EXPECT_EQ(f.ui.replaceAssetWithFile(mainID, clipID, other), 0u);
    EXPECT_EQ(f.ui.replaceAssetWithFile(mainID, music, other), 0u);
}

TEST(DVDAssetFolderInterface, EncodingInUseReportsAndCancels)
{
    FolderAdapterFixture f;
    // Nothing to encode: one "done" call at 100 and status 0.
    Calls nothing;
    EXPECT_EQ(f.ui.encodeUsedAssetsWithCallback(nothing.callback(), nullptr), 0);
    ASSERT_EQ(nothing.calls.size(), 1u);
    EXPECT_EQ(nothing.calls[0], std::make_pair(int32_t(1), 100.f));

    // Work no encoder server runs here: the callback's first answer cancels it, unless the encode's
    // failure (the request fails on its own thread) came before the first look, which then ends the
    // wait as that error, naming the file; a cancel never hides an error the wait has seen.
    DVDAsset* clip = f.importClip("v.clip", "video 1000");
    ASSERT_TRUE(clip);
    f.use(clip);
    Calls cancel;
    cancel.answer = 1;
    QString path = "untouched";
    const int32_t status = f.ui.encodeUsedAssetsWithCallback(cancel.callback(), &path);
    ASSERT_FALSE(cancel.calls.empty());
    EXPECT_EQ(cancel.calls.back().first, 1);
    if (status == DVDAssetFolderInterface::kCancelled) {
        ASSERT_EQ(cancel.calls.size(), 2u);
        EXPECT_EQ(cancel.calls[0].first, 0);
        EXPECT_TRUE(path.isEmpty()); // no encoder error: the kept path is empty
    } else {
        EXPECT_NE(status, 0);
        EXPECT_EQ(cancel.calls.size(), 1u) << "an error ends the wait before the callback is asked";
        EXPECT_EQ(path, clip->getAssetFileName());
    }
    // The forced encoding ended (message 1419) after the cancel or the error.
    EXPECT_FALSE(clip->isForcedToEncode());
}

TEST(DVDAssetFolderInterface, ParsingInUseRunsToTheEndOrStopsOnCancel)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    FolderAdapterFixture f;
    std::vector<DVDAsset*> assets;
    for (const char* name : {"one.m2v", "two.m2v", "three.m2v"}) {
        assets.push_back(f.importStream(name));
        ASSERT_TRUE(assets.back()) << name;
        f.use(assets.back());
    }
    // A cancel at the first report: false, and the "done" phase still reported.
    Calls cancel;
    cancel.answer = 1;
    EXPECT_FALSE(f.ui.parseUsedAssets(cancel.callback()));
    ASSERT_GE(cancel.calls.size(), 2u);
    EXPECT_EQ(cancel.calls.front().first, 2);
    EXPECT_EQ(cancel.calls.back().first, 3);

    Calls run;
    EXPECT_TRUE(f.ui.parseUsedAssets(run.callback()));
    ASSERT_FALSE(run.calls.empty());
    EXPECT_EQ(run.calls.back(), std::make_pair(int32_t(3), 100.f));
    for (size_t i = 0; i + 1 < run.calls.size(); ++i) {
        EXPECT_EQ(run.calls[i].first, 2);
        if (i > 0)
            EXPECT_GE(run.calls[i].second, run.calls[i - 1].second);
    }
    for (DVDAsset* a : assets) {
        EXPECT_EQ(f.ui.getAssetParsingStatus(a->getID()), DVDAsset::ePARSESTATE_PARSED);
        EXPECT_EQ(f.ui.getAssetParsingProgress(a->getID()), 100u);
    }
    EXPECT_FALSE(f.ui.checkUsedAssetsForParserError());
}

TEST(VEZIAssetRefreshCheck, ChangedFilesAreToldFromUnchangedOnes)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.path() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QFileInfo(file).canonicalFilePath();
    };
    uint64_t size = 0;
    uint32_t date = 0;
    const QString same = write("same", "1234");
    ASSERT_TRUE(DVDAsset::getFileInfo(same, &size, &date));
    using Entry = VEZIAssetRefreshCheck::Entry;
    const std::vector<Entry> snapshot = {
        {same, 1, size, date, false},                   // unchanged
        {same, 2, size + 1, date, false},               // other size
        {same, 3, size, date - 5, false},               // touched: other time, same size
        {same, 4, size, date, true},                    // will need a refresh anyway
        {dir.path() + "/gone", 5, size, date, true},    // a missing file is skipped
        {QString(), 6, 0, 0, true},                     // no path
    };
    EXPECT_EQ(VEZIAssetRefreshCheck::changedAssets(snapshot, nullptr), (std::vector<DVDOID>{2, 3, 4}));
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(VEZIAssetRefreshCheck::changedAssets(snapshot, &cancelled).empty());
}

// The check a build makes at once sees a file rewritten at the same size within the same second
// (its size and whole seconds are as saved): the full modification time and the status change
// differ from the file the asset read. The times are set, never waited for.
TEST(VEZIAssetRefreshCheck, ARewriteOfTheSameSizeWithinTheSameSecondIsSeenByTheBuildsCheck)
{
    FolderAdapterFixture f;
    const QString path = writeClip(f.root + "/same.clip", "video 10");
    const QByteArray file = QFile::encodeName(path);
    auto setTime = [&](long nanoseconds) {
        struct timespec times[2] = {};
        times[0].tv_sec = times[1].tv_sec = 1700000000;
        times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
        return ::utimensat(AT_FDCWD, file.constData(), times, 0) == 0;
    };
    ASSERT_TRUE(setTime(100));
    DVDOID first = 0, second = 0;
    f.ui.newAsset(f.main->getID(), path, &first, &second);
    DVDAsset* clip = f.asset(first);
    ASSERT_TRUE(clip);
    VEZIAssetRefreshCheck check(*f.project, nullptr);
    EXPECT_EQ(check.refreshChangedAssetsNow(), 0u) << "nothing changed";

    uint64_t savedSize = 0;
    uint32_t savedDate = 0;
    clip->getSavedFileInfo(&savedSize, &savedDate);
    ASSERT_EQ(savedDate, 1700000000u);
    const QFileInfo before(path);
    writeClip(path, "video 20");
    ASSERT_TRUE(setTime(900));
    uint64_t size = 0;
    uint32_t date = 0;
    ASSERT_TRUE(DVDAsset::getFileInfo(path, &size, &date));
    ASSERT_EQ(size, savedSize);
    ASSERT_EQ(date, savedDate) << "the same size and second as saved";
    EXPECT_EQ(check.refreshChangedAssetsNow(), 1u) << "the rewrite is seen";
    // The refresh read the new file: the next check finds nothing.
    EXPECT_EQ(check.refreshChangedAssetsNow(), 0u);

    // The comparison itself: each part of the identity counts once it is known.
    const DVDFileStamp read = clip->readFileStamp();
    ASSERT_TRUE(read.isKnown());
    using Entry = VEZIAssetRefreshCheck::Entry;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    auto entry = [&](DVDOID id, const std::function<void(DVDFileStamp&)>& change) {
        Entry e{canonical, id, size, date, false, read};
        change(e.stamp);
        return e;
    };
    const std::vector<Entry> snapshot = {
        entry(1, [](DVDFileStamp&) {}),                               // as read
        entry(2, [](DVDFileStamp& s) { s.modificationNs += 1; }),     // other nanoseconds
        entry(3, [](DVDFileStamp& s) { s.statusChangeNs -= 1; }),     // rewritten in place
        entry(4, [](DVDFileStamp& s) { s.inode += 1; }),              // replaced by another file
        entry(5, [](DVDFileStamp& s) { s = DVDFileStamp(); }),        // never read: size and seconds only
    };
    EXPECT_EQ(VEZIAssetRefreshCheck::changedAssets(snapshot, nullptr), (std::vector<DVDOID>{2, 3, 4}));
}

TEST(VEZIAssetRefreshCheck, ActivationRefreshesTouchedAssetsOnly)
{
    FolderAdapterFixture f;
    DVDAsset* touched = f.importClip("touched.clip", "video 10");
    DVDAsset* untouched = f.importClip("untouched.clip", "video 10");
    ASSERT_TRUE(touched && untouched);
    uint64_t size = 0;
    uint32_t before = 0, untouchedBefore = 0;
    touched->getSavedFileInfo(&size, &before);
    untouched->getSavedFileInfo(&size, &untouchedBefore);
    ASSERT_NE(before, 0u);
    // The touched file gets a new modification time, same size.
    const QByteArray path = QFile::encodeName(touched->getAssetFileName());
    struct utimbuf times {};
    times.actime = times.modtime = time_t(before) + 100;
    ASSERT_EQ(::utime(path.constData(), &times), 0);

    FakeActivity activity;
    VEZIAssetRefreshCheck check(*f.project, &activity);
    // Two activations in quick succession: one check scheduled.
    activity.activate();
    activity.activate();
    EXPECT_TRUE(check.isScheduled());
    EXPECT_FALSE(check.isRunning());
    ASSERT_TRUE([&] {
        for (int i = 0; i < 500 && check.isScheduled(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !check.isScheduled();
    }());
    EXPECT_EQ(check.snapshot().size(), 2u);
    check.waitForThread();
    QCoreApplication::processEvents(); // the refresh requests
    uint32_t after = 0, untouchedAfter = 0;
    touched->getSavedFileInfo(&size, &after);
    untouched->getSavedFileInfo(&size, &untouchedAfter);
    EXPECT_EQ(after, before + 100);
    EXPECT_EQ(untouchedAfter, untouchedBefore);
    // A new activation stops the finished check and drops its snapshot.
    activity.activate();
    EXPECT_TRUE(check.snapshot().empty());
    check.stop();
    EXPECT_FALSE(check.isScheduled());

    // A project without a disc ignores activation.
    auto bare = DVDProject::createProject();
    FakeActivity other;
    VEZIAssetRefreshCheck idle(*bare, &other);
    other.activate();
    EXPECT_FALSE(idle.isScheduled());
}
