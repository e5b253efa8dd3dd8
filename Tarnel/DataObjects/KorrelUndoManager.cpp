#include "DataObjects/KorrelUndoManager.h"

#include "Runtime/MainThread.h"

KorrelUndoManager::KorrelUndoManager() = default;

KorrelUndoManager::~KorrelUndoManager()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
}

void KorrelUndoManager::beginUndoGrouping()
{
    if (m_autoGroup)
        endAutoGroup(); // an explicit group starts a new step
    if (m_level++ == 0)
        m_current = Group{};
}

void KorrelUndoManager::endUndoGrouping()
{
    if (m_level == 0)
        return;
    if (--m_level == 0 && !m_autoGroup)
        pushFinished(std::move(m_current));
}

void KorrelUndoManager::setActionName(const QString& name)
{
    m_current.name = name;
}

void KorrelUndoManager::setJoinKey(uint64_t key)
{
    m_current.joinKey = key;
}

bool KorrelUndoManager::reopenLastGroup(uint64_t key)
{
    if (key == 0 || m_level != 0 || m_autoGroup || m_undoing || m_redoing || m_undo.empty() ||
        m_undo.back().joinKey != key)
        return false;
    m_current = std::move(m_undo.back());
    m_undo.pop_back();
    m_level = 1;
    return true;
}

void KorrelUndoManager::registerUndo(Action action)
{
    if (m_level == 0 && !m_autoGroup) {
        // One group per turn for actions outside any explicit group.
        m_autoGroup = true;
        m_level = 1;
        m_current = Group{};
        Platform::EndOfTurnQueue::instance().perform([this] { endAutoGroup(); }, kAutoGroupEndOrder, this,
                                                     QStringLiteral("endAutoGroup"));
    }
    m_current.actions.push_back(std::move(action));
}

void KorrelUndoManager::endAutoGroup()
{
    if (!m_autoGroup)
        return;
    Platform::EndOfTurnQueue::instance().cancel(this, QStringLiteral("endAutoGroup"));
    m_autoGroup = false;
    m_level = 0;
    pushFinished(std::move(m_current));
}

void KorrelUndoManager::pushFinished(Group g)
{
    m_current = Group{};
    if (g.actions.empty())
        return;
    if (m_undoing) {
        m_redo.push_back(std::move(g));
        return;
    }
    m_undo.push_back(std::move(g));
    if (!m_redoing)
        m_redo.clear(); // a new change drops what could be redone
    if (m_levels && m_undo.size() > m_levels)
        m_undo.erase(m_undo.begin(), m_undo.begin() + ptrdiff_t(m_undo.size() - m_levels));
}

void KorrelUndoManager::replay(std::vector<Group>& from, std::vector<Group>& /*to*/, bool& flag)
{
    if (m_autoGroup)
        endAutoGroup();
    if (from.empty() || m_level != 0)
        return;
    Group g = std::move(from.back());
    from.pop_back();
    flag = true;
    m_level = 1;
    m_current = Group{};
    m_current.name = g.name;
    // Inverse order: the last change is taken back first.
    for (auto it = g.actions.rbegin(); it != g.actions.rend(); ++it)
        (*it)();
    m_level = 0;
    Group done = std::move(m_current);
    done.name = g.name;
    pushFinished(std::move(done)); // while undoing: onto the redo stack; while redoing: onto the undo stack
    flag = false;
}

void KorrelUndoManager::undo()
{
    replay(m_undo, m_redo, m_undoing);
}

void KorrelUndoManager::redo()
{
    replay(m_redo, m_undo, m_redoing);
}

void KorrelUndoManager::removeAllActions()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    m_undo.clear();
    m_redo.clear();
    m_current = Group{};
    m_level = 0;
    m_autoGroup = false;
}
