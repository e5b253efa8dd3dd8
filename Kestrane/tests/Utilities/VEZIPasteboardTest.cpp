// The copy-and-paste pasteboard over the system clipboard, and the selection collector.
#include "Utilities/VEZIPasteboard.h"
#include "Utilities/VEZISelectionCollector.h"

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Modules/QAVModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"
#include "tests/DataObjects/FolderTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// ---- Selection collector ----

class RecordingOutline : public VEZISelectionCollectorParent {
public:
    void updateWithSelectionCollector(VEZISelectionCollector& collector) override
    {
        ++deliveries;
        log << QStringLiteral("collector");
        added = collector.addedItems();
        deleted = collector.deletedItems();
        moved = collector.movedItems();
    }
    int deliveries = 0;
    QStringList log;
    QSet<DVDOID> added, deleted, moved;
};

TEST(VEZISelectionCollector, RecordsEachItemInAtMostOneSet)
{
    enum Op { Add, Delete, Move };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        const char* expected; // the set the item ends in, "" for none
    };
    const Case cases[] = {
        {"added then deleted leaves no trace", {Add, Delete}, ""},
        {"deleted then re-added is a move", {Delete, Add}, "moved"},
        {"moved then added stays moved", {Move, Add}, "moved"},
        {"moved then deleted is deleted", {Move, Delete}, "deleted"},
        {"deleted then moved is moved", {Delete, Move}, "moved"},
        {"added then moved is moved", {Add, Move}, "moved"},
        {"added once", {Add}, "added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto collector = VEZISelectionCollector::collectorWithParent(nullptr);
        for (Op op : c.ops)
            op == Add ? collector->itemWasAdded(7) : op == Delete ? collector->itemWasDeleted(7) : collector->itemWasMoved(7);
        const QString in = collector->addedItems().contains(7)     ? "added"
                           : collector->deletedItems().contains(7) ? "deleted"
                           : collector->movedItems().contains(7)   ? "moved"
                                                                   : "";
        EXPECT_EQ(in, QString(c.expected));
        EXPECT_LE(int(collector->addedItems().contains(7)) + int(collector->deletedItems().contains(7)) +
                      int(collector->movedItems().contains(7)),
                  1);
    }
}

TEST(VEZISelectionCollector, DropsDeletedItemsFromTheSelectionToRestore)
{
    auto collector = VEZISelectionCollector::collectorWithParent(nullptr);
    collector->addSelectedItemArray({1, 2, 3});
    collector->setItemToSelectAfterDeleting(4);
    EXPECT_EQ(collector->itemToSelectAfterDeleting(), 4u);
    collector->itemWasDeleted(2);
    collector->itemWasDeleted(4);
    EXPECT_EQ(collector->selectedItems(), (QSet<DVDOID>{1, 3}));
    EXPECT_EQ(collector->originalSelectedItems(), (QSet<DVDOID>{1, 2, 3}));
    EXPECT_EQ(collector->itemToSelectAfterDeleting(), 0u);
    collector->addReloadItem(9);
    collector->removeReloadItem(9);
    EXPECT_TRUE(collector->reloadItems().isEmpty());
    EXPECT_TRUE(collector->description().contains("deleted = (2, 4)"));
}

TEST(VEZISelectionCollector, ABurstReachesTheOutlineOnceAfterTheOtherWorkOfTheTurn)
{
    RecordingOutline outline;
    auto collector = VEZISelectionCollector::collectorWithParent(&outline);
    // Work queued later in the turn with a lower order (an editor's complex-change end) runs first.
    Platform::EndOfTurnQueue::instance().perform([&] { outline.log << "order 1000"; }, 1000);
    for (DVDOID item : {1, 2, 3})
        collector->itemWasAdded(item);
    collector->itemWasDeleted(2);
    collector->itemWasDeleted(5);
    collector->itemWasAdded(5);
    collector.reset(); // the queue keeps it until delivery
    EXPECT_EQ(outline.deliveries, 0);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(outline.deliveries, 1);
    EXPECT_EQ(outline.log, (QStringList{"order 1000", "collector"}));
    EXPECT_EQ(outline.added, (QSet<DVDOID>{1, 3}));
    EXPECT_TRUE(outline.deleted.isEmpty());
    EXPECT_EQ(outline.moved, (QSet<DVDOID>{5}));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(outline.deliveries, 1);

    // An outline that goes away first gets nothing.
    RecordingOutline gone;
    VEZISelectionCollector::collectorWithParent(&gone);
    VEZISelectionCollector::cancelDeliveries(&gone);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(gone.deliveries, 0);
}

TEST(VEZIPreventSelectionChangeNotifier, PostsStartAndStop)
{
    VEZIPreventSelectionChangeNotifier notifier;
    QStringList posted;
    Platform::ObserverGroup postedObservers(&posted);
    for (const QString& name : {kVEZIStartPreventingSelectionChanges, kVEZIStopPreventingSelectionChanges})
        postedObservers.add(name, &notifier, [&](const Platform::Notification& n) { posted << n.name; });
    notifier.sendPreventSelectionChanges(true);
    notifier.sendPreventSelectionChanges(false);
    postedObservers.clear();
    EXPECT_EQ(posted, (QStringList{"VEZIStartPreventingSelectionChanges", "VEZIStopPreventingSelectionChanges"}));
}

// ---- Pasteboard ----

class PasteboardTest : public ::testing::Test {
protected:
    void SetUp() override { QApplication::clipboard()->clear(); }
    void TearDown() override { QApplication::clipboard()->clear(); }
    VEZIPasteboard& pasteboard() { return VEZIPasteboard::generalPasteboard(); }
    QByteArray payload() const { return QApplication::clipboard()->mimeData()->data(VEZIPasteboard::mimeType()); }
    void putPayload(const QByteArray& bytes)
    {
        auto* mime = new QMimeData;
        mime->setData(VEZIPasteboard::mimeType(), bytes);
        QApplication::clipboard()->setMimeData(mime);
    }
};

TEST_F(PasteboardTest, AnEmptyPasteboardHasMaskZeroAndNoItems)
{
    EXPECT_EQ(pasteboard().dataTypeBitMask(), 0u);
    EXPECT_FALSE(pasteboard().dataArray().has_value());
    EXPECT_FALSE(pasteboard().hasCopy());
    const QVariantMap maskOnly = VEZIPasteboard::dictionaryWithDataTypeBitMask(4, std::nullopt);
    EXPECT_EQ(maskOnly.keys(), QStringList{"VEZIDataTypeNumberKey"});
    EXPECT_EQ(VEZIPasteboard::dataTypeBitMaskFromPasteDictionary({}), 0u);
    EXPECT_FALSE(VEZIPasteboard::dataArrayFromPasteDictionary(maskOnly).has_value());
}

TEST_F(PasteboardTest, ACopyIsABinaryPropertyListWithBothKeys)
{
    const uint64_t mask = 0x8000000000000005ull; // the top bit survives the signed plist integer
    ASSERT_TRUE(pasteboard().setDataTypeBitMask(mask, QVariantList{QByteArray("one"), QByteArray("two")}));
    EXPECT_EQ(pasteboard().dataTypeBitMask(), mask);
    EXPECT_EQ(pasteboard().dataArray(), (QVariantList{QByteArray("one"), QByteArray("two")}));
    EXPECT_TRUE(payload().startsWith("bplist00"));

    // An independent reader sees both keys.
    QTemporaryDir dir;
    const QString in = dir.filePath("copy.plist");
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(payload());
    file.close();
    QProcess plistutil;
    plistutil.start("plistutil", {"-i", in, "-f", "xml"});
    ASSERT_TRUE(plistutil.waitForFinished(30000));
    const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
    EXPECT_TRUE(xml.contains("<key>VEZIDataTypeNumberKey</key>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<key>VEZIDataArrayKey</key>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<integer>")) << xml.toStdString();
}

TEST_F(PasteboardTest, AnUnreadablePayloadPastesNothingAndSaysSo)
{
    FolderFixture f(2, 2);
    MethodsFromInterfaceLayer ui(*f.project);
    const DVDOID into = f.folder(1)->getID();
    ASSERT_TRUE(pasteboard().copyObjects(ui, {f.folder(0)->getChildObj(0)->getID()}, 1));
    const QByteArray good = payload();
    ASSERT_GT(good.size(), 16);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated by one byte", good.left(good.size() - 1)},
        {"truncated to half", good.left(good.size() / 2)},
        {"only the magic", QByteArray("bplist00")},
        {"not a dictionary", *Platform::dataFromPropertyList(QVariantList{1, 2}, Platform::PropertyListFormat::Binary)},
        {"items that are not copies",
         *Platform::dataFromPropertyList(VEZIPasteboard::dictionaryWithDataTypeBitMask(1, QVariantList{"text"}),
                                         Platform::PropertyListFormat::Binary)},
        {"no items", *Platform::dataFromPropertyList(VEZIPasteboard::dictionaryWithDataTypeBitMask(1, std::nullopt),
                                                     Platform::PropertyListFormat::Binary)},
        {"blocks the model cannot read",
         *Platform::dataFromPropertyList(
             VEZIPasteboard::dictionaryWithDataTypeBitMask(1, QVariantList{QByteArray("not a block")}),
             Platform::PropertyListFormat::Binary)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putPayload(c.bytes);
        QString error;
        EXPECT_FALSE(pasteboard().pasteObjects(ui, into, ~0u, {}, &error));
        EXPECT_FALSE(error.isEmpty());
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(f.folder(1)->getNumChildren(), 2u);
        EXPECT_EQ(f.shelf->getNumChildren(), 2u);
    }
    // The good copy still pastes.
    putPayload(good);
    QString error;
    EXPECT_TRUE(pasteboard().pasteObjects(ui, into, ~0u, {}, &error)) << error.toStdString();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.folder(1)->getNumChildren(), 3u);
}

// A pane whose window's actions copy from or paste into one folder.
class ClipboardPane : public QAVModule {
public:
    ClipboardPane(DVDProject& project, DVDOID folder) : QAVModule(QString()), m_project(project), m_folder(folder)
    {
        setView(new QLabel(QStringLiteral("pane")));
        registerAction(QStringLiteral("copy:"), [this](QObject*) {
            MethodsFromInterfaceLayer ui(m_project);
            std::vector<DVDOID> selected;
            for (uint32_t i = 0; i < ui.getNumChildren(m_folder); ++i)
                selected.push_back(ui.getNthChildID(m_folder, i));
            VEZIPasteboard::generalPasteboard().copyObjects(ui, selected, 2);
        });
        registerAction(QStringLiteral("paste:"), [this](QObject*) {
            MethodsFromInterfaceLayer ui(m_project);
            pasted = VEZIPasteboard::generalPasteboard().pasteObjects(ui, m_folder, ~0u, {}, &error);
        });
    }
    QString moduleClassName() const override { return QStringLiteral("ClipboardPane"); }
    bool pasted = false;
    QString error;

private:
    DVDProject& m_project;
    DVDOID m_folder;
};

TEST_F(PasteboardTest, CopiedInOneWindowAndPastedInAnotherAsOneUndoStep)
{
    FolderFixture f(2, 2);
    auto source = std::make_unique<ClipboardPane>(*f.project, f.folder(0)->getID());
    auto destination = std::make_unique<ClipboardPane>(*f.project, f.folder(1)->getID());
    NorvWindowController sourceWindow(source.get());
    NorvWindowController destinationWindow(destination.get());
    sourceWindow.showWindow();
    destinationWindow.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(destinationWindow.window()));

    ASSERT_TRUE(NorvSendAction(QStringLiteral("copy:"), nullptr, sourceWindow.window()));
    EXPECT_EQ(pasteboard().dataTypeBitMask(), 2u);
    ASSERT_EQ(pasteboard().dataArray().value_or(QVariantList{}).size(), 2);
    EXPECT_FALSE(f.korrel->canUndo()) << "a copy changes nothing";

    destinationWindow.window()->activateWindow();
    ASSERT_TRUE(NorvSendAction(QStringLiteral("paste:"), nullptr, destinationWindow.window()));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(destination->pasted) << destination->error.toStdString();
    ASSERT_EQ(f.folder(1)->getNumChildren(), 4u);
    EXPECT_EQ(f.folder(1)->getChildObj(2)->getName(), f.folder(0)->getChildObj(0)->getName());
    EXPECT_NE(f.folder(1)->getChildObj(2)->getID(), f.folder(0)->getChildObj(0)->getID());
    EXPECT_EQ(f.folder(0)->getNumChildren(), 2u);

    ASSERT_TRUE(f.korrel->canUndo());
    f.korrel->undo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.folder(1)->getNumChildren(), 2u) << "one undo step takes the whole paste back";
    EXPECT_FALSE(f.korrel->canUndo());

    const QImage shot = destinationWindow.window()->grab().toImage();
    EXPECT_TRUE(shot.save(QDir::temp().filePath("vantaro-pasteboard-windows.png")));
}

} // namespace
