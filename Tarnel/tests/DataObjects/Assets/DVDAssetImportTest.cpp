// Importing, finding and replacing assets in the asset folders, the folder messages that answer in
// the message, the hooks that keep the parse scheduler and the user's element files in step, and
// the work over all assets (what is left to encode and parse, forced encoding, validity).
#include "../DiscTestSupport.h"
#include "../TestDataObject.h"
#include "AssetTestKinds.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetGenerator.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDPatchAsset.h"
#include "DataObjects/DVDSubtitleAsset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QString makePatch(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    QDir().mkpath(path + "/Contents");
    writeAssetFile(path + "/Contents/PatchProperties",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Width</key><real>64</real>"
              "<key>Height</key><real>48</real></dict></plist>");
    return QFileInfo(path).canonicalFilePath();
}

struct ImportFixture : DiscFixture {
    ImportFixture()
    {
        ClipTestAsset::registerKind();
        top = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
        main = top ? top->getMainAssetArray() ? dynamic_cast<DVDAssetArray*>(top->getMainAssetArray()) : nullptr : nullptr;
        root = QFileInfo(dir.path()).canonicalFilePath();
        DVDAssetArray::setOpenPanel(nullptr);
        DVDAssetArray::setVideoProbe({});
    }
    ~ImportFixture()
    {
        DVDAssetArray::setOpenPanel(nullptr);
        DVDAssetArray::setVideoProbe({});
    }
    QString file(const QString& name) const { return root + "/" + name; }
    // Message 1400 with a path and kinds; answers the message for its values.
    DVDMessagePtr add(DVDAssetArray* folder, const QString& path, std::vector<uint32_t> kinds = {})
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_ASSET, folder->getID(), folder->getID());
        if (!path.isNull())
            m->appendNSStringValue(path);
        for (uint32_t k : kinds)
            m->appendUInt32Value(k);
        EXPECT_TRUE(folder->handleDirectMessages(m.get()));
        return m;
    }
    DVDAsset* asset(DVDOID id) const { return dynamic_cast<DVDAsset*>(project->getObjectByID(id)); }
    // A holder in the project assets folder with one link to target.
    DVDConnectionProperty* link(DVDAsset* target, int32_t classID = 3, const QString& name = "Track 1")
    {
        auto holder = std::make_shared<LinkHolder>(classID);
        holder->init(project.get(), name, main, false, false);
        main->addCreatedChild(holder);
        lists.push_back(std::make_shared<AssetTargetList>());
        holders.push_back(holder);
        const uint32_t index = holder->addConnectionInspPropertyNr(84, target->getID(), lists.back(), 1);
        return dynamic_cast<DVDConnectionProperty*>(holder->getProperty(Tarnelobject::kInspectList, index));
    }

    DVDAssetArray* top = nullptr;
    DVDAssetArray* main = nullptr;
    QTemporaryDir dir;
    QString root;
    std::vector<std::shared_ptr<AssetTargetList>> lists;
    std::vector<std::shared_ptr<LinkHolder>> holders;
};

uint64_t lastID(const DVDMessage& m)
{
    const uint16_t n = m.getCountValues();
    return n && m.getValueType(n - 1) == eDATATYPE_UINT64 ? m.getUInt64Value(n - 1) : 0;
}

} // namespace

TEST(DVDAssetImport, AddFindsOnceAndMakesTheRequestedKind)
{
    ImportFixture f;
    ASSERT_TRUE(f.main);
    const QString patch = makePatch(f.root, "glow.zph");
    const QString subtitle = writeAssetFile(f.file("talk.sub"));
    const QString clip = writeClip(f.file("walk.clip"), "video 100");

    struct Case {
        const char* what;
        QString path;
        std::vector<uint32_t> kinds;
        int32_t kind; // 0: nothing made
        bool error = true; // a refusal records why
    };
    const Case cases[] = {
        {"a patch bundle by its content", patch, {}, DVDAsset::eASSETTYPE_PATCH},
        {"a subtitle file when the subtitle kind is asked for", subtitle, {5}, DVDAsset::eASSETTYPE_SUBTITLE},
        {"a subtitle file without a kind is no known kind", f.file("other.sub"), {}, 0},
        {"the small test kind", clip, {}, DVDAsset::eASSETTYPE_VIDEO},
        // The patch is made and stays, but it is no answer to a request for audio.
        {"a patch asked for as audio", makePatch(f.root, "ring.zph"), {2}, 0, false},
        {"a missing file", f.file("gone.zph"), {}, 0},
    };
    writeAssetFile(f.file("other.sub"));
    for (const Case& c : cases) {
        DVDErrorContext::currentErrorContext().clear();
        auto m = f.add(f.main, c.path, c.kinds);
        const DVDOID id = lastID(*m);
        if (!c.kind) {
            EXPECT_EQ(id, kDVDInvalidChildOID) << c.what;
            EXPECT_EQ(bool(DVDErrorContext::currentErrorContext().currentError()), c.error) << c.what;
            continue;
        }
        DVDAsset* made = f.asset(id);
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_EQ(made->getAssetType(), c.kind) << c.what;
        EXPECT_EQ(made->getParent(), f.main) << c.what;
        // A second request finds the same asset and makes nothing, even from another folder.
        const uint32_t before = f.top->getSumOfChildType(c.kind);
        auto again = f.add(f.top->getProjectPatchAssetArray(), c.path, c.kinds);
        EXPECT_EQ(lastID(*again), id) << c.what;
        EXPECT_EQ(f.top->getSumOfChildType(c.kind), before) << c.what;
    }
    // The missing file's error says it cannot be found, naming the file.
    DVDErrorContext::currentErrorContext().clear();
    f.add(f.main, f.file("gone.zph"));
    const auto error = DVDErrorContext::currentErrorContext().currentError();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->description().contains("gone.zph")) << error->description().toStdString();
}

TEST(DVDAssetImport, AFileNoKindTakesIsRefusedWithOneErrorNamingIt)
{
    ImportFixture f;
    const QString other = writeAssetFile(f.file("other.sub"));
    const QString earlier = writeAssetFile(f.file("earlier.sub"));
    DVDErrorContext::currentErrorContext().clear();
    DVDOID first = 7, second = 7;
    // A refusal of another file before this one does not stand for this one's.
    f.main->newAssetWithFileName(earlier, 0, 0, &first, &second);
    f.main->newAssetWithFileName(other, 0, 0, &first, &second);
    EXPECT_EQ(first, kDVDInvalidChildOID);
    const DVDErrorList& errors = DVDErrorContext::currentErrorContext().errors();
    ASSERT_EQ(errors.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto* bad = dynamic_cast<const DVDBadAssetError*>(errors[i].get());
        ASSERT_NE(bad, nullptr) << i;
        EXPECT_EQ(bad->filename(), i == 0 ? "earlier.sub" : "other.sub");
    }
}

TEST(DVDAssetImport, AddWithoutAPathAsksTheOpenPanelOrFailsWithAnError)
{
    ImportFixture f;
    const QString patch = makePatch(f.root, "chosen.zph");
    // No panel installed: a recorded error, never a silent failure.
    auto m = f.add(f.main, QString());
    EXPECT_EQ(lastID(*m), kDVDInvalidChildOID);
    EXPECT_TRUE(DVDErrorContext::currentErrorContext().currentError());
    // The user cancels: the same.
    DVDErrorContext::currentErrorContext().clear();
    DVDAssetArray::setOpenPanel([] { return QString(); });
    EXPECT_EQ(lastID(*f.add(f.main, QString())), kDVDInvalidChildOID);
    EXPECT_TRUE(DVDErrorContext::currentErrorContext().currentError());
    // A chosen file is imported and its path put into the request before the answers.
    DVDAssetArray::setOpenPanel([patch] { return patch; });
    m = f.add(f.main, QString());
    ASSERT_GE(m->getCountValues(), 2);
    EXPECT_EQ(m->getNSStringValue(0), patch);
    DVDAsset* made = f.asset(lastID(*m));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getAssetFileName(), patch);
}

TEST(DVDAssetImport, NewAssetChecksTheTVSystemOfMPEGStreams)
{
    ImportFixture f;
    const QString stream = writeAssetFile(f.file("film.m2v"), "not read here");
    const QString sub = writeAssetFile(f.file("talk.sub"));
    const QString patch = makePatch(f.root, "star.zph");
    const bool ntsc = f.disk->isNTSC();
    struct Case {
        const char* what;
        int32_t status;
        int32_t tvSystem;
        bool incomplete;
        QString path;
        int32_t kind;
        bool made;
        QString errorClass; // the class of the recorded error
    };
    // The probe's TV system 2 is NTSC.
    const int32_t wrongSystem = ntsc ? 1 : 2;
    const int32_t rightSystem = ntsc ? 2 : 1;
    const Case cases[] = {
        {"MPEG stream of the other TV system", 0, wrongSystem, false, stream, 0, false, "DVDWrongTVSystemError"},
        {"incomplete encode", 0, rightSystem, true, stream, 0, false, "DVDIncompleteEncodeError"},
        {"neither MPEG nor movie", DVDAssetArray::kNotMPEGVideo, 0, false, stream, 0, false, "DVDBadAssetError"},
        {"a patch is known by its extension: no probe", DVDAssetArray::kNotMPEGVideo, 0, false, patch, 0, true, ""},
        {"a subtitle asked for as such: no probe", DVDAssetArray::kNotMPEGVideo, 0, false, sub, 5, true, ""},
    };
    for (const Case& c : cases) {
        DVDErrorContext::currentErrorContext().clear();
        int probes = 0;
        DVDAssetArray::setVideoProbe({[&](const QString&, int32_t, int32_t* tv) {
                                          ++probes;
                                          *tv = c.tvSystem;
                                          return c.status;
                                      },
                                      [](const QString&) { return false; },
                                      [&](const QString&) { return c.incomplete; }});
        DVDOID first = 7, second = 7;
        f.main->newAssetWithFileName(c.path, c.kind, 0, &first, &second);
        const auto error = DVDErrorContext::currentErrorContext().currentError();
        if (c.made) {
            EXPECT_EQ(probes, 0) << c.what;
            ASSERT_NE(f.asset(first), nullptr) << c.what;
            // One asset made: the handler's own answer follows it and is read as the second id.
            EXPECT_EQ(second, first) << c.what;
            continue;
        }
        EXPECT_EQ(first, kDVDInvalidChildOID) << c.what;
        EXPECT_EQ(second, 0u) << c.what;
        const DVDError* e = error.get();
        const bool rightClass = c.errorClass == "DVDWrongTVSystemError"
                                    ? dynamic_cast<const DVDWrongTVSystemError*>(e) != nullptr
                                : c.errorClass == "DVDIncompleteEncodeError"
                                    ? dynamic_cast<const DVDIncompleteEncodeError*>(e) != nullptr
                                    : dynamic_cast<const DVDBadAssetError*>(e) != nullptr;
        EXPECT_TRUE(rightClass) << c.what;
    }
    // Nothing of the refused stream was added.
    EXPECT_EQ(f.top->findAsset(stream), nullptr);
}

// A name with bytes that are not UTF-8 text (which the file system allows) reaches the program with
// replacement characters (a dropped file's URL, a name typed or pasted) and names no file: the import says
// the file cannot be opened rather than that its format is wrong. A name that really holds the replacement
// character still imports. (Folder listings leave such names out altogether in this Qt, so the name is
// decoded here as the program receives it; the raw file is removed by hand, as the listing cannot see it.)
TEST(DVDAssetImport, AFileNameThatIsNotTextIsReportedAsUnopenable)
{
    ImportFixture f;
    const QByteArray raw = QFile::encodeName(f.root) + "/clip\xff\xfe.sub";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const struct RemoveRaw {
        QByteArray path;
        ~RemoveRaw() { ::unlink(path.constData()); }
    } removeRaw{raw};
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    const QString listed = QFile::decodeName(raw);
    ASSERT_TRUE(listed.contains(QChar::ReplacementCharacter)) << listed.toStdString();
    ASSERT_NE(QFile::encodeName(listed), raw) << "the decoded name must not name the file";

    DVDErrorContext::currentErrorContext().clear();
    DVDOID first = 7, second = 7;
    f.main->newAssetWithFileName(listed, 5, 0, &first, &second);
    EXPECT_EQ(first, kDVDInvalidChildOID);
    const auto error = DVDErrorContext::currentErrorContext().currentError();
    ASSERT_TRUE(dynamic_cast<const DVDUnopenableFileError*>(error.get())) << (error ? error->message().toStdString() : "");
    EXPECT_TRUE(error->message().contains(QStringLiteral("cannot be opened"))) << error->message().toStdString();

    const QString real = writeAssetFile(f.file(QStringLiteral("talk\u00a0\ufffd.sub")));
    DVDErrorContext::currentErrorContext().clear();
    f.main->newAssetWithFileName(real, 5, 0, &first, &second);
    EXPECT_NE(f.asset(first), nullptr);
    DVDErrorContext::currentErrorContext().clear();
}

TEST(DVDAssetImport, ReplaceRedirectsEveryLinkAndRemovesTheOldAsset)
{
    ImportFixture f;
    const QString first = writeAssetFile(f.file("first.sub"));
    const QString second = writeAssetFile(f.file("second.sub"));
    DVDAsset* old = f.asset(lastID(*f.add(f.main, first, {5})));
    ASSERT_NE(old, nullptr);
    const DVDOID oldID = old->getID();
    DVDConnectionProperty* a = f.link(old, 3, "Track 1");
    DVDConnectionProperty* b = f.link(old, 36, "Menu 1");
    ASSERT_TRUE(a && b);

    // Replacing by the file it already uses fails and changes nothing.
    const uint32_t pos = f.main->findChildByOID(oldID);
    auto same = DVDMessage::createDVDMessage(eMESSAGE_REPLACE_ASSET_WITH_FILE, f.main->getID(), f.main->getID());
    same->appendUInt64Value(oldID);
    same->appendNSStringValue(first);
    EXPECT_TRUE(f.main->handleDirectMessages(same.get()));
    EXPECT_EQ(lastID(*same), kDVDInvalidChildOID);
    EXPECT_EQ(f.main->findChildByOID(oldID), pos);

    auto m = DVDMessage::createDVDMessage(eMESSAGE_REPLACE_ASSET_WITH_FILE, f.main->getID(), f.main->getID());
    m->appendUInt32Value(pos);
    m->appendNSStringValue(second);
    EXPECT_TRUE(f.main->handleDirectMessages(m.get()));
    const DVDOID newID = lastID(*m);
    DVDAsset* replacement = f.asset(newID);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->getAssetType(), DVDAsset::eASSETTYPE_SUBTITLE);
    EXPECT_EQ(replacement->getAssetFileName(), QFileInfo(second).canonicalFilePath());
    EXPECT_EQ(f.project->getObjectByID(oldID), nullptr);
    EXPECT_EQ(f.project->getDVDConnectionList()->getConnectionsToTarget(newID).size(), 2u);
    EXPECT_TRUE(f.project->getDVDConnectionList()->getConnectionsToTarget(oldID).empty());

    // Refusals: no values, a position of the wrong type, a path that is not a string value.
    for (int variant = 0; variant < 3; ++variant) {
        auto bad = DVDMessage::createDVDMessage(eMESSAGE_REPLACE_ASSET_WITH_FILE, f.main->getID(), f.main->getID());
        if (variant == 1)
            bad->appendSInt32Value(0);
        if (variant == 2) {
            bad->appendUInt32Value(0);
            bad->appendCharPointerValue("x.sub");
        }
        const uint16_t n = bad->getCountValues();
        EXPECT_FALSE(f.main->handleDirectMessages(bad.get())) << variant;
        EXPECT_EQ(bad->getCountValues(), n) << variant;
    }
}

TEST(DVDAssetImport, MessagesAnswerInTheMessage)
{
    ImportFixture f;
    const QString video = writeClip(f.file("v_NTSC_1.clip"), "video 100");
    writeClip(f.file("v.clip"), "audio 100");
    DVDAsset* v = f.asset(lastID(*f.add(f.main, video)));
    ASSERT_NE(v, nullptr);

    // 1416 with nothing in use: all encoded, no work, no error, no path.
    auto progress = DVDMessage::createDVDMessage(1416, f.main->getID(), f.main->getID());
    EXPECT_TRUE(f.main->handleDirectMessages(progress.get()));
    ASSERT_EQ(progress->getCountValues(), 4);
    EXPECT_TRUE(progress->getBoolValue(0));
    EXPECT_EQ(progress->getUInt64Value(1), 0u);
    EXPECT_EQ(progress->getSInt32Value(2), 0);
    EXPECT_EQ(progress->getValueType(3), eDATATYPE_NSSTRING);
    EXPECT_TRUE(progress->getNSStringValue(3).isEmpty());

    // 1418: an audio asset's id is refused; a video asset without audio answers nothing.
    auto matching = [&](DVDOID id) {
        auto m = DVDMessage::createDVDMessage(1418, f.main->getID(), f.main->getID());
        m->appendUInt64Value(id);
        const bool handled = f.main->handleDirectMessages(m.get());
        return std::make_pair(handled, m->getCountValues());
    };
    EXPECT_EQ(matching(v->getID()), std::make_pair(true, uint16_t(1)));
    DVDAsset* audio = f.asset(lastID(*f.add(f.main, f.file("v.clip"))));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(matching(audio->getID()).first, false);
    EXPECT_EQ(matching(v->getID()), std::make_pair(true, uint16_t(2)));
    EXPECT_EQ(matching(0x1234).first, false);

    // 1407 counts below; 1413 lists what is in use.
    auto count = DVDMessage::createDVDMessage(1407, f.top->getID(), f.top->getID());
    count->appendUInt32Value(DVDAsset::eASSETTYPE_VIDEO);
    EXPECT_TRUE(f.top->handleDirectMessages(count.get()));
    EXPECT_EQ(count->getUInt32Value(1), 1u);
    auto noKey = DVDMessage::createDVDMessage(1407, f.top->getID(), f.top->getID());
    EXPECT_FALSE(f.top->handleDirectMessages(noKey.get()));
    f.link(v);
    auto used = DVDMessage::createDVDMessage(1413, f.top->getID(), f.top->getID());
    EXPECT_TRUE(f.top->handleDirectMessages(used.get()));
    ASSERT_EQ(used->getCountValues(), 1);
    EXPECT_EQ(used->getUInt64Value(0), v->getID());

    // 1406: the asset of a path, then its audio half when a video was found without a kind.
    auto find = DVDMessage::createDVDMessage(1406, f.top->getID(), f.top->getID());
    find->appendNSStringValue(v->getAssetFileName());
    EXPECT_TRUE(f.top->handleDirectMessages(find.get()));
    EXPECT_EQ(find->getCountValues(), 2);
    EXPECT_EQ(find->getUInt64Value(1), v->getID());
}

TEST(DVDAssetImport, EncodeWorkIsWeightedByKindAndResolution)
{
    struct Case {
        const char* line;
        uint64_t expected; // remaining work for 0 % encoded
    };
    const Case cases[] = {{"video 1000", 1000}, {"audio 1000", 50}, {"video 1000 hd", 3000}};
    for (const Case& c : cases) {
        ImportFixture f;
        const QString path = writeClip(f.file("w.clip"), c.line);
        DVDAsset* asset = f.asset(lastID(*f.add(f.main, path)));
        ASSERT_NE(asset, nullptr) << c.line;
        ClipTestAsset* clip = dynamic_cast<ClipTestAsset*>(asset);
        ASSERT_NE(clip, nullptr);
        DVDConnectionProperty* l = f.link(asset);
        uint64_t remaining = 0;
        int32_t error = 0;
        QString path2;
        EXPECT_FALSE(f.main->getEncodeProgressForAllAssets(&remaining, true, &error, &path2)) << c.line;
        EXPECT_EQ(remaining, c.expected) << c.line;
        // Half done, with its encoded file in place: half the work.
        asset->setAssetEncodedPath(writeAssetFile(f.file("w.m2v"), "encoded"));
        asset->setPercentEncoded(50);
        f.main->getEncodeProgressForAllAssets(&remaining, true);
        EXPECT_EQ(remaining, c.expected / 2) << c.line;
        (void)l;
    }
    // The first asset error and its path are reported.
    ImportFixture f;
    DVDAsset* broken = f.asset(lastID(*f.add(f.main, writeClip(f.file("e.clip"), "video 10"))));
    ASSERT_NE(broken, nullptr);
    broken->setDVDAssetError(-39);
    int32_t error = 0;
    QString path;
    uint64_t remaining = 0;
    f.main->getEncodeProgressForAllAssets(&remaining, false, &error, &path);
    EXPECT_EQ(error, -39);
    EXPECT_EQ(path, broken->getAssetFileName());
}

TEST(DVDAssetImport, ForcedEncodingEmptiesTheEncoderQueuesFirst)
{
    ImportFixture f;
    std::vector<std::pair<int, int32_t>> seen; // (manager, message type)
    auto mpeg = TestDataObject::make(DVDMessageDispatcher::sharedInstance(), 0, 0,
                                     DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDMPEGEncoderManagerSerial));
    auto aiff = TestDataObject::make(DVDMessageDispatcher::sharedInstance(), 0, 0,
                                     DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDAIFFEncoderManagerSerial));
    mpeg->onReceive = [&](DVDMessage* m) { seen.emplace_back(2, m->getMessageType()); };
    aiff->onReceive = [&](DVDMessage* m) { seen.emplace_back(4, m->getMessageType()); };

    DVDAsset* video = f.asset(lastID(*f.add(f.main, writeClip(f.file("a.clip"), "video 10"))));
    DVDAsset* unused = f.asset(lastID(*f.add(f.main, writeClip(f.file("b.clip"), "video 10"))));
    ASSERT_TRUE(video && unused);
    f.link(video);
    video->setAssetIsEncoded(true); // video is forced even when encoded

    auto m = DVDMessage::createDVDMessage(1414, f.main->getID(), f.main->getID());
    EXPECT_TRUE(f.main->handleDirectMessages(m.get()));
    const std::vector<std::pair<int, int32_t>> expected = {{2, 1707}, {2, 1705}, {2, 1706},
                                                           {4, 1726}, {4, 1724}, {4, 1725}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(video->isForcedToEncode());
    EXPECT_EQ(video->getParsingPriority(), 1);
    EXPECT_FALSE(unused->isForcedToEncode());
    auto reset = DVDMessage::createDVDMessage(1419, f.main->getID(), f.main->getID());
    EXPECT_TRUE(f.main->handleDirectMessages(reset.get()));
    EXPECT_FALSE(video->isForcedToEncode());
    mpeg->unRegister();
    aiff->unRegister();
}

TEST(DVDAssetImport, SchedulerListFollowsTheProjectAssetsFolder)
{
    ImportFixture f;
    DVDAssetScheduler* scheduler = f.top->getAssetScheduler();
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(f.main->getAssetScheduler(), scheduler);
    DVDAsset* a = f.asset(lastID(*f.add(f.main, writeClip(f.file("a.clip"), "video 10"))));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(scheduler->isListed(a));
    // Into a sub-folder: still listed; into the project patches folder: off the list.
    auto sub = DVDAssetArray::createSubAssetsFolder(f.project.get(), "Sub", f.main);
    f.main->addCreatedChild(sub);
    ASSERT_TRUE(f.main->moveAssetAtPos(f.main->findChild(a), sub.get()));
    EXPECT_TRUE(scheduler->isListed(a));
    ASSERT_TRUE(sub->moveAssetAtPos(0, f.top->getProjectPatchAssetArray()));
    EXPECT_FALSE(scheduler->isListed(a));
    // Priorities order the list.
    DVDAsset* b = f.asset(lastID(*f.add(f.main, writeClip(f.file("b.clip"), "video 10"))));
    DVDAsset* c = f.asset(lastID(*f.add(f.main, writeClip(f.file("c.clip"), "video 10"))));
    c->setParsingPriority(1);
    f.main->updateSchedulerPriority();
    EXPECT_EQ(scheduler->list(), (std::vector<DVDAsset*>{c, b}));
    // Deleting takes it off.
    f.main->removeChild(c);
    EXPECT_EQ(scheduler->list(), (std::vector<DVDAsset*>{b}));
}

namespace {

// While it lives, a thread stands ready to release a reader blocked in opening `fifo` (by opening
// its other end) once `patience` has passed, so that a failing test ends instead of hanging the
// suite. released() tells whether it had to.
class FifoRelease {
public:
    FifoRelease(const QString& fifo, std::chrono::seconds patience)
        : m_thread([this, path = QFile::encodeName(fifo), patience] {
              std::unique_lock lock(m_mutex);
              if (m_done.wait_for(lock, patience, [this] { return m_finished; }))
                  return;
              while (!m_finished) {
                  const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      m_released = true;
                      ::close(fd);
                  }
                  m_done.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_finished; });
              }
          })
    {
    }
    ~FifoRelease() { finish(); }
    bool released()
    {
        finish();
        return m_released;
    }

private:
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

} // namespace

// A FIFO named like a media file of every kind is refused at once, naming the file, whether it
// comes through the interface layer's import or through the add message.
TEST(DVDAssetImport, AFIFONamedLikeMediaIsRefusedWithoutOpeningIt)
{
    ImportFixture f;
    for (const char* suffix : {"m2v", "mpg", "ac3", "wav", "mp2", "aiff", "png", "jpg", "tif", "mov", "pdf", "psd"}) {
        const QString fifo = f.file(QStringLiteral("pipe.%1").arg(QLatin1String(suffix)));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (bool throughMessage : {false, true}) {
            DVDErrorContext::currentErrorContext().clear();
            DVDOID first = 7, second = 7;
            FifoRelease guard(fifo, std::chrono::seconds(20));
            if (throughMessage)
                f.add(f.main, fifo);
            else
                f.main->newAssetWithFileName(fifo, 0, 0, &first, &second);
            EXPECT_FALSE(guard.released()) << suffix << " blocked in open()";
            if (!throughMessage)
                EXPECT_EQ(first, kDVDInvalidChildOID) << suffix;
            const DVDErrorList& errors = DVDErrorContext::currentErrorContext().errors();
            ASSERT_EQ(errors.size(), 1) << suffix;
            const auto* refused = dynamic_cast<const DVDNotRegularFileError*>(errors[0].get());
            ASSERT_NE(refused, nullptr) << suffix << ": " << errors[0]->message().toStdString();
            EXPECT_EQ(refused->filename(), QFileInfo(fifo).fileName());
            EXPECT_TRUE(refused->message().contains("not a regular file")) << refused->message().toStdString();
        }
        EXPECT_EQ(f.main->findAsset(fifo), nullptr);
    }
    DVDErrorContext::currentErrorContext().clear();
}
