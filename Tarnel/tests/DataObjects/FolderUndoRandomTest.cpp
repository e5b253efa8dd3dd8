// Long random sequences of structural and value changes, all made by messages as editors make
// them; undoing everything gives back the starting tree exactly (structure, ids, names, values),
// redoing everything the final tree.
#include "FolderTestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace {

class RandomEditor {
public:
    RandomEditor(FolderFixture& f, unsigned seed) : m_f(f), m_rng(seed) {}

    // One change; false when the drawn change did not apply to the tree as it is.
    bool step()
    {
        switch (pick(9)) {
        case 0: return addChild();
        case 1: return deleteChild();
        case 2: return moveWithin();
        case 3: return moveAcross();
        case 4: return duplicate();
        case 5: return rename();
        default: return changeValue();
        }
    }

private:
    uint32_t pick(uint32_t n) { return n ? uint32_t(m_rng() % n) : 0; }
    TestFolder* anyFolder()
    {
        const uint32_t n = m_f.shelf->getNumChildren();
        return n ? m_f.folder(pick(n)) : nullptr;
    }
    Tarnelobject* anyLeaf()
    {
        TestFolder* folder = anyFolder();
        return folder && folder->getNumChildren() ? folder->getChildObj(pick(folder->getNumChildren())) : nullptr;
    }
    static bool nameTaken(const Tarnelobject* folder, const QString& name)
    {
        return folder->findChildByName(name) != Tarnelobject::kNotFound;
    }
    void send(const DVDMessagePtr& m) { m_f.send(m); }

    bool addChild()
    {
        // Now and then a new folder on the shelf, mostly a leaf.
        Tarnelobject* target = pick(5) == 0 ? static_cast<Tarnelobject*>(m_f.shelf.get()) : anyFolder();
        if (!target)
            return false;
        send(m_f.request(eMESSAGE_ADD_CHILD, target));
        return true;
    }
    bool deleteChild()
    {
        // Folders are deleted rarely, so that the tree keeps growing.
        const bool folderToo = pick(6) == 0;
        Tarnelobject* parent = folderToo ? static_cast<Tarnelobject*>(m_f.shelf.get()) : anyFolder();
        if (!parent || parent->getNumChildren() == 0 || (folderToo && parent->getNumChildren() < 2))
            return false;
        const uint32_t pos = pick(parent->getNumChildren());
        auto m = m_f.request(eMESSAGE_DELETE_CHILD, parent);
        if (pick(2))
            m->appendUInt32Value(pos);
        else
            m->appendUInt64Value(parent->getChildObj(pos)->getID());
        send(m);
        return true;
    }
    bool moveWithin()
    {
        Tarnelobject* parent = pick(4) == 0 ? static_cast<Tarnelobject*>(m_f.shelf.get()) : anyFolder();
        if (!parent || parent->getNumChildren() < 2)
            return false;
        const uint32_t from = pick(parent->getNumChildren());
        uint32_t to = pick(parent->getNumChildren());
        if (to == from)
            to = (from + 1) % parent->getNumChildren();
        auto m = m_f.request(eMESSAGE_MOVE_CHILD, parent);
        m->appendUInt32Value(from);
        m->appendUInt32Value(to);
        send(m);
        return true;
    }
    bool moveAcross()
    {
        TestFolder* source = anyFolder();
        TestFolder* dest = anyFolder();
        if (!source || !dest || source == dest || source->getNumChildren() == 0)
            return false;
        const uint32_t from = pick(source->getNumChildren());
        // A move that would rename the child is not undone by name (uniqueness is not a change
        // of its own), so only children whose name is free in the destination move.
        if (nameTaken(dest, source->getChildObj(from)->getName()))
            return false;
        auto m = m_f.request(eMESSAGE_MOVE_CHILD, source);
        m->appendUInt32Value(from);
        m->appendUInt32Value(pick(dest->getNumChildren() + 2)); // sometimes past the end
        m->appendUInt64Value(dest->getID());
        send(m);
        return true;
    }
    bool duplicate()
    {
        const bool folder = pick(5) == 0;
        Tarnelobject* original = folder ? static_cast<Tarnelobject*>(anyFolder()) : anyLeaf();
        if (!original)
            return false;
        auto m = m_f.request(eMESSAGE_COPY_OBJECT_TO_ARRAY, original);
        m->appendUInt64Value(original->getParent()->getID());
        send(m);
        return true;
    }
    bool rename()
    {
        Tarnelobject* leaf = anyLeaf();
        if (!leaf)
            return false;
        auto m = m_f.request(eMESSAGE_CHANGE_PROPERTY_BY_ID, leaf);
        m->appendUInt32Value(leaf->getNameId());
        m->appendNSStringValue(QStringLiteral("Renamed %1").arg(++m_renames)); // unique everywhere
        send(m);
        return true;
    }
    bool changeValue()
    {
        Tarnelobject* leaf = anyLeaf();
        if (!leaf)
            return false;
        DVDMessagePtr m;
        auto byId = [&](uint32_t index) {
            m = m_f.request(eMESSAGE_CHANGE_PROPERTY_BY_ID, leaf);
            m->appendUInt32Value(index);
        };
        switch (pick(6)) {
        case 0:
            byId(kLeafVolume);
            m->appendUInt32Value(pick(1500)); // clamped at 1000
            break;
        case 1:
            byId(kLeafOffset);
            m->appendSInt64Value(int64_t(pick(1u << 30)) - (1 << 29));
            break;
        case 2:
            byId(kLeafGain);
            m->appendFloatValue(float(int(pick(100)) - 50) / 4.f); // clamped at ±10
            break;
        case 3:
            byId(kLeafSpot);
            m->appendFloatValue(float(pick(720)));
            m->appendFloatValue(float(pick(480)));
            break;
        case 4:
            byId(kLeafFrame);
            m->appendNSRectValue(QRectF(pick(100), pick(100), pick(720), pick(480)));
            break;
        default:
            // By persistent name, as inspectors send it.
            m = m_f.request(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, leaf);
            m->appendNSStringValue("Frames");
            m->appendUInt64Value(pick(1u << 21));
            break;
        }
        send(m);
        return true;
    }

    FolderFixture& m_f;
    std::mt19937 m_rng;
    int m_renames = 0;
};

TEST(FolderUndo, RandomStructuralChangesUndoAndRedoExactly)
{
    struct Case {
        unsigned seed;
        int folders;
        int leaves;
    };
    for (const Case c : {Case{1, 2, 3}, Case{7, 3, 2}, Case{42, 1, 5}, Case{2024, 4, 4}, Case{99991, 2, 0}}) {
        SCOPED_TRACE(c.seed);
        FolderFixture f(c.folders, c.leaves);
        RandomEditor editor(f, c.seed);
        const QString start = dumpTree(f.shelf.get());
        int applied = 0;
        for (int tries = 0; applied < 90 && tries < 1000; ++tries) // within the 99 levels kept
            applied += editor.step();
        const size_t steps = f.korrel->undoCount();
        ASSERT_GE(steps, 80u);
        const QString end = dumpTree(f.shelf.get());
        ASSERT_FALSE(end.contains("MISMATCH"));

        while (f.korrel->undoCount()) {
            f.korrel->undo();
            Platform::EndOfTurnQueue::instance().drain();
        }
        EXPECT_EQ(dumpTree(f.shelf.get()).toStdString(), start.toStdString());
        EXPECT_EQ(f.korrel->redoCount(), steps);

        while (f.korrel->redoCount()) {
            f.korrel->redo();
            Platform::EndOfTurnQueue::instance().drain();
        }
        EXPECT_EQ(dumpTree(f.shelf.get()).toStdString(), end.toStdString());
        EXPECT_EQ(f.korrel->undoCount(), steps);
    }
}

} // namespace
