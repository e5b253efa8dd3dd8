// The asset base: format keys, creation, properties and encoding state, validity, reads from the
// source file, the parse levels and priorities, waiting, synchronous parsing, and the class cluster.
#include "../DataObjectTestSupport.h"
#include "support/FileBytes.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDProperty.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

std::shared_ptr<DVDAsset> makeAsset(ProjectFixture& f, const QString& path, int32_t format = 2, int32_t type = 1)
{
    auto asset = std::make_shared<DVDAsset>();
    EXPECT_TRUE(asset->init(f.project.get(), "clip", f.disk.get(), true, path, "MPEG-2", type, format));
    f.disk->createAndAddChildProperty(asset);
    return asset;
}

// A folder that counts the scheduler requests of its assets.
class TestAssetFolder : public TestItem, public DVDAssetArrayP {
public:
    int32_t getClassID() const override { return eDVDAssetFolder_CLASSID; }
    int32_t getFolderType() const override { return folderType; }
    void updateSchedulerPriority(DVDAsset*) override { ++schedulerUpdates; }
    int32_t folderType = kProjectAssets;
    int schedulerUpdates = 0;
};

} // namespace

TEST(DVDAssetFormats, KeysBothWays)
{
    const char* const keys[] = {"unknown",          "video_mpeg1",       "video_mpeg2",         "video_vimoreel",
                                "video_vimoreel_HDV", "video_vimoreel_H264", "audio_pcm",        "audio_ac3",
                                "audio_mpeg2l2",    "audio_dts",         "audio_mpeg2",         "audio_sdds",
                                "audio_vimoreel",   "unknown",           "videoaudio_vimoreel", "picture_psd",
                                "picture_bmp",      "picture_vimoreel",  "subtitle_vimoreel",   "subtitle_substream",
                                "patchfile"};
    for (int32_t code = 0; code <= 20; ++code) {
        EXPECT_EQ(DVDAsset::getAssetFormatString(code), keys[code]) << code;
        if (code != 13)
            EXPECT_EQ(DVDAsset::getAssetFormat(QString(keys[code]).toUpper()), code) << code;
    }
    struct Case {
        QString key;
        int32_t code;
    };
    for (const Case& c : {Case{"VIDEO_MPEG2", 2}, Case{"Video_Vimoreel_hdv", 4}, Case{"", 0}, Case{QString(), 0},
                          Case{"video_mpeg", 0}, Case{"unknown", 0}})
        EXPECT_EQ(DVDAsset::getAssetFormat(c.key), c.code) << c.key.toStdString();
    for (int32_t code : {99, -1, 13, 21})
        EXPECT_EQ(DVDAsset::getAssetFormatString(code), "unknown") << code;

    EXPECT_EQ(DVDAsset::mpegFileExtensions(), QStringList({"M2V", "MPG", "M1V", "MPV", "MPEG"}));
    EXPECT_TRUE(DVDAsset::isVimoVideoContainingAssetFormat(14));
    EXPECT_FALSE(DVDAsset::isVimoVideoOnlyAssetFormat(14));
    EXPECT_TRUE(DVDAsset::isVimoAudioContainingAssetFormat(12));
    EXPECT_EQ(DVDAsset::getDefaultTimecodeFormat(false), 4);
}

TEST(DVDAsset, CreationPropertiesAndName)
{
    ProjectFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("holiday.m2v");
    ASSERT_TRUE(TestFiles::writeBytes(path, QByteArray(1234, 'x')));
    auto asset = makeAsset(f, path);
    EXPECT_EQ(asset->getClassID(), 6);
    EXPECT_EQ(asset->getName(), "holiday.m2v");
    EXPECT_EQ(asset->getAssetFileName(), path);
    EXPECT_TRUE(asset->isValid());
    EXPECT_EQ(asset->getParsingState(), 0);
    EXPECT_EQ(asset->getParsingLevel(), 1);
    EXPECT_EQ(asset->getParsingPriority(), 2);
    QStringList names;
    for (uint32_t i = 5; i < asset->getInspectProperties()->count(); ++i)
        names << asset->getProperty(Tarnelobject::kInspectList, i)->getPersistenceNameNS();
    EXPECT_EQ(names, QStringList({"File", "Format", "EncodedFile", "IsEncoded", "PercentEncoded", "OrgFileSize",
                                  "OrgFileModDate"}));
    EXPECT_EQ(asset->getPropertyByNameNS(Tarnelobject::kInspectList, "OrgFileSize")->currentValueForMessage().toULongLong(),
              1234u);
    EXPECT_EQ(asset->getPropertyByNameNS(Tarnelobject::kInspectList, "Format")->getNSStringValue(), "MPEG-2");

    auto empty = std::make_shared<DVDAsset>();
    ASSERT_TRUE(empty->init(f.project.get(), "kept", f.disk.get(), true, QString(), QString(), 1, 2));
    EXPECT_EQ(empty->getName(), "kept");
    EXPECT_EQ(empty->getAssetFileName(), "");
    EXPECT_EQ(empty->getPropertyByNameNS(Tarnelobject::kInspectList, "OrgFileSize")->currentValueForMessage().toULongLong(),
              0u);

    asset->setAssetEncodedPath(dir.filePath("enc/holiday.m2v_NTSC.m2v"));
    EXPECT_EQ(asset->getAssetEncodedFileName(), "holiday.m2v_NTSC.m2v");
    asset->setAssetEncodedPath("");
    EXPECT_TRUE(asset->getAssetEncodedFileName().isNull());
}

TEST(DVDAsset, EncodingStateMessages)
{
    ProjectFixture f;
    QTemporaryDir dir;
    ASSERT_TRUE(TestFiles::writeBytes(dir.filePath("a.m2v"), "x"));
    auto asset = makeAsset(f, dir.filePath("a.m2v"));
    f.recorder->seen.clear();
    asset->setPercentEncoded(0); // unchanged: silent
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGED), 0u);
    asset->setPercentEncoded(40);
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGED), 1u);
    EXPECT_EQ(asset->getPercentEncoded(), 40u);
    f.recorder->seen.clear();
    asset->setAssetIsEncoded(true);
    EXPECT_TRUE(asset->getAssetIsEncoded());
    EXPECT_EQ(asset->getPercentEncoded(), 100u);
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGED), 2u);
    for (const auto& m : f.recorder->of(eMESSAGE_PROPERTY_CHANGED))
        EXPECT_EQ(m.target, DVDOID(3) << 32);
    f.recorder->seen.clear();
    asset->setAssetIsEncoded(true);
    EXPECT_EQ(f.recorder->count(eMESSAGE_PROPERTY_CHANGED), 0u);
    // Encoding progress does not make the project modified.
    EXPECT_FALSE(asset->isLocalDirty());
}

TEST(DVDAsset, ArchivesKeepKindFormatPriorityAndValidity)
{
    ProjectFixture f;
    DVDRegisterModelArchiveClasses();
    QTemporaryDir dir;
    ASSERT_TRUE(TestFiles::writeBytes(dir.filePath("song.mpa"), "x"));
    auto asset = makeAsset(f, dir.filePath("song.mpa"), 8, 2);
    asset->setParsingPriority(1);
    asset->doParse();
    EXPECT_FALSE(asset->isEncodingPathSaved());
    const QByteArray data = DVDArchiver::archivedDataWithRootObject(asset.get(), false);
    EXPECT_TRUE(asset->isEncodingPathSaved());
    auto copy = std::dynamic_pointer_cast<DVDAsset>(DVDUnarchiver::unarchiveObjectWithData(data, f.project.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAssetType(), 2);
    EXPECT_EQ(copy->getAssetFormatString(), "audio_mpeg2l2");
    EXPECT_EQ(copy->getParsingPriority(), 1);
    EXPECT_TRUE(copy->isValid());
    EXPECT_TRUE(copy->isEncodingPathSaved());
    EXPECT_EQ(copy->getAssetFileName(), dir.filePath("song.mpa"));
    // The parse starts over.
    EXPECT_EQ(copy->getParsingState(), 0);
    EXPECT_EQ(copy->getParsingLevel(), 1);
}

TEST(DVDAsset, ValidityFollowsFileAndError)
{
    ProjectFixture f;
    QTemporaryDir dir;
    ASSERT_TRUE(TestFiles::writeBytes(dir.filePath("a.m2v"), "x"));
    auto asset = makeAsset(f, dir.filePath("a.m2v"));
    struct Case {
        int32_t error;
        bool exists;
        bool valid;
    };
    for (const Case& c : {Case{0, true, true}, Case{-34, true, true}, Case{-5008, true, true}, Case{-1, true, false},
                          Case{int32_t(0x80001006), true, false}, Case{0, false, false}}) {
        if (!c.exists)
            QFile::remove(dir.filePath("a.m2v"));
        asset->setDVDAssetError(c.error);
        EXPECT_EQ(asset->checkAssetValidity(), c.valid) << c.error;
        EXPECT_EQ(asset->isValid(), c.valid);
    }
    EXPECT_FALSE(asset->isReadyForUse());
}

TEST(DVDAsset, ReadsAtPositions)
{
    ProjectFixture f;
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes.append(char(i));
    ASSERT_TRUE(TestFiles::writeBytes(dir.filePath("a.m2v"), bytes));
    auto asset = makeAsset(f, dir.filePath("a.m2v"));
    struct Case {
        uint64_t pos;
        uint64_t count;
        int32_t status;
        uint64_t read;
    };
    for (const Case& c : {Case{5, 10, 0, 10}, Case{0, 100, 0, 100}, Case{90, 20, kAssetFileShortRead, 10},
                          Case{100, 4, kAssetFileShortRead, 0}, Case{3, 1, 0, 1}}) {
        std::vector<uint8_t> buffer(c.count, 0xFF);
        uint64_t got = 99;
        EXPECT_EQ(asset->read(buffer.data(), c.count, c.pos, &got), c.status) << c.pos;
        EXPECT_EQ(got, c.read);
        for (uint64_t i = 0; i < got; ++i)
            ASSERT_EQ(buffer[i], uint8_t(c.pos + i));
    }
    auto missing = makeAsset(f, dir.filePath("gone.m2v"));
    uint8_t b[4];
    uint64_t got = 7;
    EXPECT_EQ(missing->read(b, 4, 0, &got), kAssetFileOpenFailed);
    EXPECT_EQ(got, 0u);
}

TEST(DVDAsset, ParseLevelsAndPriorities)
{
    ProjectFixture f;
    auto folder = std::make_shared<TestAssetFolder>();
    ASSERT_TRUE(folder->init(f.project.get(), "Assets", f.disk.get(), true, false));
    auto asset = std::make_shared<DVDAsset>();
    ASSERT_TRUE(asset->init(f.project.get(), "a", folder.get(), true, QString(), QString(), 1, 2));

    EXPECT_EQ(asset->doParse(), kAssetParseRunEnded);
    EXPECT_EQ(asset->getParsingState(), 1);
    EXPECT_EQ(asset->getParsingLevel(), 2);
    EXPECT_EQ(asset->doParse(), kAssetParseRunEnded);
    EXPECT_EQ(asset->getParsingState(), 2);
    EXPECT_EQ(asset->getParsingLevel(), 0);
    EXPECT_EQ(asset->getParseProgress(), 100u);
    EXPECT_FALSE(asset->isParsing());
    asset->doParse();
    EXPECT_EQ(asset->getParsingState(), 2);
    EXPECT_EQ(asset->pauseParsing(), 0); // idle

    for (int32_t bad : {4, -1, 100}) {
        EXPECT_EQ(asset->setParsingPriority(bad), kAssetPriorityOutOfRange);
        EXPECT_EQ(asset->getParsingPriority(), 2);
    }
    EXPECT_EQ(asset->setParsingPriority(3), 0);
    EXPECT_EQ(folder->schedulerUpdates, 0);
    EXPECT_EQ(asset->setParsingPriority(0), 0);
    EXPECT_EQ(folder->schedulerUpdates, 1);
    auto other = std::make_shared<DVDAsset>();
    ASSERT_TRUE(other->init(f.project.get(), "b", folder.get(), true, QString(), QString(), 1, 2));
    EXPECT_EQ(asset->compareParsingPriority(*other), -1);
    EXPECT_EQ(other->compareParsingPriority(*asset), 1);
    EXPECT_EQ(other->compareParsingPriority(*other), 0);

    // Names and references in a project folder; in a shape folder the automatic name drops the extension.
    EXPECT_EQ(asset->getRelRefName(), asset->getRefName() + " of " + folder->getRelRefName());
    QTemporaryDir dir;
    ASSERT_TRUE(TestFiles::writeBytes(dir.filePath("star.shape.tif"), "x"));
    auto shape = std::make_shared<DVDAsset>();
    ASSERT_TRUE(shape->init(f.project.get(), "s", folder.get(), true, dir.filePath("star.shape.tif"), "", 3, 17));
    EXPECT_EQ(shape->makeNameFromPath(), "star.shape.tif");
    folder->folderType = DVDAssetArrayP::kCoreShapes;
    EXPECT_EQ(shape->makeNameFromPath(), "star.shape");
    EXPECT_EQ(shape->getRelRefName(), shape->getRefName());
}

TEST(DVDAsset, WaitUntilParsedEnds)
{
    ProjectFixture f;
    auto waitOn = [&](int32_t format) {
        auto asset = std::make_shared<DVDAsset>();
        EXPECT_TRUE(asset->init(f.project.get(), "a", f.disk.get(), true, QString(), QString(), 1, format));
        return asset;
    };
    // Formats that need no wait answer at once.
    for (int32_t format : {7, 15, 3})
        EXPECT_EQ(waitOn(format)->waitUntilParsed(std::chrono::milliseconds(0)), 0);

    auto asset = waitOn(2);
    asset->setParsingPriority(3);
    std::thread parser([&] {
        asset->doParse();
        asset->doParse();
    });
    EXPECT_EQ(asset->waitUntilParsed(std::chrono::seconds(20)), 0);
    parser.join();
    EXPECT_EQ(asset->getParsingPriority(), 3);

    auto failing = waitOn(8);
    failing->setDVDAssetError(int32_t(0x80001006));
    EXPECT_EQ(failing->waitUntilParsed(std::chrono::seconds(20)), int32_t(0x80001006));

    std::atomic<bool> cancel{true};
    EXPECT_EQ(waitOn(1)->waitUntilParsed(std::chrono::seconds(20), &cancel), kAssetSynchronousParseCancelled);
    EXPECT_EQ(waitOn(1)->waitUntilParsed(std::chrono::milliseconds(50)), kAssetPauseTimedOut);
}

namespace {

// An asset whose parse runs until it is told to stop, or until a pause when it heeds pauses.
class SlowAsset : public DVDAsset {
public:
    bool ofTypeThatMustBeParsed() override { return true; }
    uint64_t getAssetSize() override { return 1000; }
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    std::atomic<bool> heedPause{true};

protected:
    int32_t parseCurrentLevel() override
    {
        running = true;
        while (!release.load() && !(heedPause.load() && getPauseCondition()))
            std::this_thread::yield();
        running = false;
        return kAssetParseRunEnded;
    }
};

std::shared_ptr<SlowAsset> makeSlow(ProjectFixture& f)
{
    auto asset = std::make_shared<SlowAsset>();
    EXPECT_TRUE(asset->init(f.project.get(), "slow", f.disk.get(), true, QString(), QString(), 1, 2));
    return asset;
}

void waitRunning(const SlowAsset& asset)
{
    while (!asset.running.load())
        std::this_thread::yield();
}

} // namespace

// The pause handshake against a running parse, repeated so that the orderings vary.
TEST(DVDAssetParseThreads, PauseStopsARunAndTheLevelRunsAgain)
{
    ProjectFixture f;
    for (int round = 0; round < 200; ++round) {
        auto asset = makeSlow(f);
        std::thread run([&] { asset->doParse(); });
        waitRunning(*asset);
        EXPECT_EQ(asset->pauseParsing(), 0) << round;
        run.join();
        // Paused: nothing advanced, the run counts as in progress, no pause is pending.
        EXPECT_EQ(asset->getParsingState(), 0);
        EXPECT_EQ(asset->getParsingLevel(), 1);
        EXPECT_TRUE(asset->isParsing());
        EXPECT_FALSE(asset->getPauseCondition());
        asset->release = true;
        EXPECT_EQ(asset->doParse(), kAssetParseRunEnded);
        EXPECT_EQ(asset->getParsingState(), 1);
        EXPECT_FALSE(asset->isParsing());
    }
}

TEST(DVDAssetParseThreads, BusyRunAndConcurrentPause)
{
    ProjectFixture f;
    for (int round = 0; round < 100; ++round) {
        auto asset = makeSlow(f);
        asset->heedPause = false;
        std::thread run([&] { asset->doParse(); });
        waitRunning(*asset);
        // A second run while the first holds the parser mutex leaves everything alone.
        EXPECT_EQ(asset->doParse(), kAssetParserBusy);
        EXPECT_EQ(asset->getParsingState(), 0);

        std::atomic<int32_t> first{-1};
        std::thread pauser([&] { first = asset->pauseParsing(); });
        while (!asset->getPauseCondition())
            std::this_thread::yield();
        EXPECT_EQ(asset->pauseParsing(), kAssetPauseBusy) << round;
        asset->release = true;
        pauser.join();
        run.join();
        EXPECT_EQ(first.load(), 0) << round;
    }
}

TEST(DVDAssetParseThreads, APauseThatIsNotHeededTimesOut)
{
    ProjectFixture f;
    auto asset = makeSlow(f);
    asset->heedPause = false;
    std::thread run([&] { asset->doParse(); });
    waitRunning(*asset);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(asset->pauseParsing(), kAssetPauseTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_FALSE(asset->getPauseCondition());
    asset->release = true;
    run.join();
    // The pause came too late for this run, which therefore finished its level.
    EXPECT_EQ(asset->getParsingState(), 1);
}

TEST(DVDAssetParseThreads, SynchronousParseWaitsOrIsCancelled)
{
    ProjectFixture f;
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    DVDAsset::setSynchronousProgressHandler([&](uint32_t done, uint32_t total) { progress.emplace_back(done, total); });

    auto asset = makeSlow(f);
    asset->release = true;
    std::thread scheduler([&] {
        asset->doParse();
        asset->doParse();
    });
    EXPECT_EQ(asset->doSynchronousParse(), 0);
    scheduler.join();
    EXPECT_EQ(asset->getParsingState(), 2);

    // Cancelled from the progress display: the status, and an error that names the file.
    DVDErrorContext::currentErrorContext().clear();
    auto stuck = std::make_shared<SlowAsset>();
    ASSERT_TRUE(stuck->init(f.project.get(), "stuck", f.disk.get(), true, "/nowhere/stuck.m2v", "", 1, 2));
    DVDAsset::setSynchronousProgressHandler([&](uint32_t, uint32_t) { stuck->cancelCalledInProgress(); });
    EXPECT_EQ(stuck->doSynchronousParse(), kAssetSynchronousParseCancelled);
    auto error = std::dynamic_pointer_cast<DVDParsingCanceledError>(DVDErrorContext::currentErrorContext().currentError());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->filename(), "stuck.m2v");
    EXPECT_TRUE(error->message().contains("stuck.m2v"));
    DVDAsset::setSynchronousProgressHandler(nullptr);
    DVDErrorContext::currentErrorContext().clear();
}

TEST(DVDAssetCluster, PatchBundlesAndOtherFiles)
{
    ProjectFixture f;
    QTemporaryDir dir;
    struct Bundle {
        QString name;
        bool properties;
        bool highlight;
        QSizeF bounds;
    };
    for (const Bundle& b : {Bundle{"Spin.ZPH", true, true, {300, 200}}, Bundle{"Glow.zph", false, true, {64, 48}},
                            Bundle{"Bare.zph", false, false, {160, 120}}}) {
        const QString path = dir.filePath(b.name);
        QDir().mkpath(path + "/Contents");
        if (b.properties)
            ASSERT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Width", 300}, {"Height", 200}},
                                                        path + "/Contents/PatchProperties",
                                                        Platform::PropertyListFormat::XML));
        if (b.highlight)
            ASSERT_TRUE(QImage(64, 48, QImage::Format_ARGB32).save(path + "/Contents/Highlight.tif", "TIFF"));
        auto asset = DVDAsset::createAsset(f.project.get(), f.disk.get(), path);
        auto* patch = dynamic_cast<DVDPatchAsset*>(asset.get());
        ASSERT_NE(patch, nullptr) << b.name.toStdString();
        EXPECT_EQ(patch->getAssetType(), 4);
        EXPECT_EQ(patch->getAssetFormatString(), "patchfile");
        EXPECT_EQ(patch->getBounds(), b.bounds) << b.name.toStdString();
        EXPECT_TRUE(patch->isReadyForUse());
    }
    ASSERT_TRUE(TestFiles::writeBytes(dir.filePath("clip.m2v"), "x"));
    EXPECT_EQ(DVDAsset::createAsset(f.project.get(), f.disk.get(), dir.filePath("clip.m2v")), nullptr);
    EXPECT_EQ(DVDAsset::createAsset(f.project.get(), f.disk.get(), dir.filePath("none.zph")), nullptr);
    EXPECT_EQ(DVDAssetCluster::clusterClasses("DVDAsset").first(), "DVDPatchAsset");
}
