// Languages: the default language and its code, names following codes, the 16-language limit, the
// rename notice for the disc's current language, and per-language runs kept in step with the
// languages added, moved and removed, and a language added, undone, redone, saved and reopened.
#include "DiscTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjectTestSupport.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ModelTestSupport.h"

#include <QTemporaryDir>

namespace {
DVDLanguage* languageAt(const DVDDisk* disk, uint32_t pos)
{
    return dynamic_cast<DVDLanguage*>(disk->getDVDLanguageArray()->getChildObj(pos));
}
} // namespace

TEST(DVDLanguage, NewLanguageTakesTheDefaultCodeAndNamesFollowCodes)
{
    DiscFixture f;
    const uint16_t code = uint16_t(VEZIUserPreferences().getProjectDefaultLanguageCode());
    DVDLanguage* first = languageAt(f.disk, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getCode(), code);
    if (const QString name = DVDLanguage::nameForCode(f.project.get(), code); !name.isEmpty())
        EXPECT_EQ(first->getName(), name);

    // Codes hold the first letter in the high byte; the name follows the code, undoably.
    const QString before = first->getName();
    ASSERT_TRUE(first->setCode(0x6672));
    EXPECT_EQ(first->getCode(), 0x6672);
    EXPECT_EQ(first->getName(), DVDLanguage::nameForCode(f.project.get(), 0x6672));
    EXPECT_EQ(QString(QChar(first->getCode() >> 8)) + QChar(first->getCode() & 0xFF), "fr");
    f.undoLastTurn();
    EXPECT_EQ(first->getCode(), code);
    EXPECT_EQ(first->getName(), before);
}

TEST(DVDLanguage, SeventeenthLanguageIsRefusedWithOneError)
{
    DiscFixture f;
    for (uint32_t n = 2; n <= 16; ++n)
        ASSERT_TRUE(f.disk->newLanguage()) << n;
    EXPECT_EQ(f.disk->getNumLanguages(), 16u);
    EXPECT_TRUE(DVDErrorContext::currentErrorContext().errors().isEmpty());
    EXPECT_EQ(f.disk->newLanguage(), nullptr);
    EXPECT_EQ(f.disk->getNumLanguages(), 16u);
    ASSERT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 1);
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors()[0]->message(), "A disc can have at most 16 languages.");
    // Languages have distinct names all the same.
    QSet<QString> names;
    for (uint32_t i = 0; i < 16; ++i)
        names.insert(languageAt(f.disk, i)->getName());
    EXPECT_EQ(names.size(), 16);
}

TEST(DVDLanguage, RenamingAnnouncesTheDiscsCurrentLanguage)
{
    DiscFixture f;
    auto recorder = std::make_shared<MessageRecorder>();
    const auto undoListener = f.project->getDataDispatcher()->messageListener();
    f.project->getDataDispatcher()->setMessageListener(recorder);
    DVDLanguage* first = languageAt(f.disk, 0);
    MethodsFromInterfaceLayer(*f.project).setPropertyName(first->getID(), "Ours");
    f.project->getDataDispatcher()->setMessageListener(undoListener);
    const DVDProperty* current = f.disk->getPropertyByNameC(Tarnelobject::kInspectList, "CurrentLanguage");
    int announcements = 0;
    for (const auto& r : recorder->of(eMESSAGE_PROPERTY_CHANGED)) {
        if (r.message->getValueType(0) != eDATATYPE_PROPERTY ||
            r.message->getPropertyValue(0).get() != static_cast<const DVDPropertyP*>(current))
            continue;
        ++announcements;
        EXPECT_EQ(r.source, f.disk->getID());
        EXPECT_EQ(r.message->getUInt64Value(1), first->getID());
        EXPECT_EQ(r.message->getUInt64Value(2), first->getID());
    }
    EXPECT_EQ(announcements, 1);
}

namespace {
// An object with a run of four single-choice slots and one of four styled-text slots.
class RunHolder : public Tarnelobject {
public:
    int32_t getClassID() const override { return eDVDMenu_CLASSID; }
    static std::shared_ptr<RunHolder> make(DVDProject* project, Tarnelobject* parent)
    {
        auto o = std::make_shared<RunHolder>();
        o->init(project, "Holder", parent, true, false);
        static const SChoiceList kNoItems[] = {{0, nullptr, nullptr, 0}}; // values stored without lookup
        const auto list = DVDConstChoiceList::create(kNoItems);
        o->choices = o->addDynSCInspProperty("C0", "C0", 0, list);
        for (int i = 1; i < 4; ++i)
            o->addDynSCInspProperty(QString("C%1").arg(i), QString("C%1").arg(i), 0, list);
        o->texts = o->addAttributedStringInspProperty("T0", "T0", true, "");
        for (int i = 1; i < 4; ++i)
            o->addAttributedStringInspProperty(QString("T%1").arg(i), QString("T%1").arg(i), true, "");
        parent->createAndAddChildProperty(o);
        return o;
    }
    std::vector<uint64_t> choiceValues() const
    {
        std::vector<uint64_t> v;
        for (uint32_t i = 0; i < 4; ++i)
            v.push_back(getChoicePropertyValueDebug(choices + i));
        return v;
    }
    QStringList textValues() const
    {
        QStringList v;
        for (uint32_t i = 0; i < 4; ++i)
            v << getProperty(kInspectList, texts + i)->getNSStringValue();
        return v;
    }
    uint32_t choices = 0, texts = 0;
};
constexpr uint64_t A = 0xA, B = 0xB, C = 0xC, X = 0x58;
} // namespace

TEST(DVDLanguage, RunsFollowLanguagesAddedMovedAndRemoved)
{
    DiscFixture f;
    auto holder = RunHolder::make(f.project.get(), f.disk->getDVDMenuArray());
    AssertionCapture assertions;
    auto reset = [&] {
        for (uint32_t i = 0; i < 4; ++i)
            holder->setChoicePropertyValueDirect(holder->choices + i, i < 3 ? A + i : 0, false);
    };
    const uint32_t c = holder->choices;
    const struct {
        const char* what;
        std::function<void()> op;
        std::vector<uint64_t> expected;
    } cases[] = {
        {"move up", [&] { holder->moveProperty(c, c + 2); }, {B, C, A, 0}},
        {"move down", [&] { holder->moveProperty(c + 2, c); }, {C, A, B, 0}},
        {"move to itself", [&] { holder->moveProperty(c + 1, c + 1); }, {A, B, C, 0}},
        {"insert", [&] { holder->insertProperty(c + 1, c + 3, X); }, {A, X, B, C}},
        {"insert at the end", [&] { holder->insertProperty(c + 3, c + 3, X); }, {A, B, C, X}},
        {"remove", [&] { holder->removeProperty(c, c + 3); }, {B, C, 0, 0}},
        {"move up backwards", [&] { holder->movePropertyUP(c + 2, c); }, {A, B, C, 0}},
        {"move down backwards", [&] { holder->movePropertyDOWN(c, c + 2); }, {A, B, C, 0}},
        {"insert past the count", [&] { holder->insertProperty(c + 3, c + 2, X); }, {A, B, C, 0}},
        {"remove at the count", [&] { holder->removeProperty(c + 3, c + 3); }, {A, B, C, 0}},
    };
    for (const auto& t : cases) {
        reset();
        t.op();
        EXPECT_EQ(holder->choiceValues(), t.expected) << t.what;
    }
    EXPECT_EQ(assertions.count(), 4); // the four calls with indexes in the wrong order

    // Each slot set is its own undoable change: undoing the turn puts the run back.
    reset();
    Platform::EndOfTurnQueue::instance().drain();
    holder->removeProperty(c, c + 3);
    f.undoLastTurn();
    EXPECT_EQ(holder->choiceValues(), (std::vector<uint64_t>{A, B, C, 0}));

    // Styled texts: the same moves with copies of the slot values; a freed slot holds "".
    auto styled = [&](const QString& text) {
        auto p = DVDProperty::createDVDAttribStringPropertyWithNSString(holder->getID(), 0, true, "S", "S", text);
        return p;
    };
    const auto a = styled("a"), b = styled("b"), cc = styled("c");
    holder->setAttribStringPropertyValue(holder->texts, a.get());
    holder->setAttribStringPropertyValue(holder->texts + 1, b.get());
    holder->setAttribStringPropertyValue(holder->texts + 2, cc.get());
    holder->moveASProperty(holder->texts, holder->texts + 2);
    EXPECT_EQ(holder->textValues(), (QStringList{"b", "c", "a", ""}));
    holder->insertASProperty(holder->texts + 1, holder->texts + 3, nullptr);
    EXPECT_EQ(holder->textValues(), (QStringList{"b", "", "c", "a"}));
    holder->removeASProperty(holder->texts, holder->texts + 4);
    EXPECT_EQ(holder->textValues(), (QStringList{"", "c", "a", ""}));
}

TEST(DVDLanguage, DirectSlotSetsLeaveTheObjectCleanAndBroadcastOnlyRealChanges)
{
    DiscFixture f;
    auto holder = RunHolder::make(f.project.get(), f.disk->getDVDMenuArray());
    f.project->clearDirtyFlag();
    auto recorder = std::make_shared<MessageRecorder>();
    const auto undoListener = f.project->getDataDispatcher()->messageListener();
    f.project->getDataDispatcher()->setMessageListener(recorder);
    holder->setChoicePropertyValueDirect(holder->choices, 7, false);
    EXPECT_EQ(holder->getChoicePropertyValueDebug(holder->choices), 7u);
    EXPECT_EQ(recorder->count(eMESSAGE_PROPERTY_CHANGED), 0u);
    holder->setChoicePropertyValueDirect(holder->choices, 8, true);
    holder->setChoicePropertyValueDirect(holder->choices, 8, true); // unchanged: nothing sent
    EXPECT_EQ(recorder->count(eMESSAGE_PROPERTY_CHANGED), 1u);
    EXPECT_FALSE(holder->isDirty());
    f.project->getDataDispatcher()->setMessageListener(undoListener);
}

TEST(DVDLanguage, AddedLanguageIsRedoneAndReopenedWithItsCode)
{
    QTemporaryDir dir;
    QString bundle;
    {
        DiscFixture f;
        DVDDiskInterface disc(*f.project);
        const DVDOID added = disc.newLanguage(~0u);
        ASSERT_TRUE(isValidOID(added));
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_TRUE(languageAt(f.disk, 1)->setCode(0x6672)); // "fr"
        Platform::EndOfTurnQueue::instance().drain();

        // Undo the code, then the addition; redo both: the language is read back from the undo
        // archive and is a whole language again (its code, its name, a code that still changes).
        f.undo->undo();
        f.undo->undo();
        ASSERT_EQ(disc.getNumDiskLanguages(), 1u);
        ASSERT_TRUE(f.undo->canRedo());
        f.undo->redo();
        ASSERT_EQ(disc.getNumDiskLanguages(), 2u);
        DVDLanguage* redone = languageAt(f.disk, 1);
        ASSERT_NE(redone, nullptr);
        EXPECT_EQ(redone->getID(), added);
        f.undo->redo();
        EXPECT_EQ(redone->getCode(), 0x6672);
        EXPECT_EQ(DVDLanguageInterface(*f.project).getLanguageCode(added), 0x6672);
        EXPECT_EQ(redone->getName(), "French");
        ASSERT_TRUE(redone->setCode(0x6A61)); // "ja": the name follows
        EXPECT_EQ(redone->getName(), "Japanese");
        Platform::EndOfTurnQueue::instance().drain();

        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(dir.filePath("Languages")));
        bundle = store.getPath();
    }

    // Reopened: both languages, in order, with their codes.
    DiscFixture again;
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    DVDProjectStore store(*again.project);
    ASSERT_TRUE(store.loadProjectData(bundle, *data));
    again.disk = again.project->getDisk();
    DVDDiskInterface disc(*again.project);
    ASSERT_EQ(disc.getNumDiskLanguages(), 2u);
    const DVDLanguageInterface languages(*again.project);
    EXPECT_EQ(languages.getLanguageCode(disc.getDiskLanguageID(1)), 0x6A61);
    EXPECT_EQ(languages.getLanguageName(disc.getDiskLanguageID(1)), "Japanese");
    EXPECT_EQ(languages.getLanguageCode(disc.getDiskLanguageID(0)),
              uint16_t(VEZIUserPreferences().getProjectDefaultLanguageCode()));
}
