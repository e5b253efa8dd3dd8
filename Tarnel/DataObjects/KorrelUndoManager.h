// KorrelUndoManager: the plain undo manager that the data undo manager wraps — nested groups with
// names, undo and redo stacks of groups and a limit of levels. Actions registered while undoing
// become the redo step, those registered while redoing the undo step. Actions registered outside
// an explicit group go into one group per event-loop turn, closed at the end of the turn.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class KorrelUndoManager {
public:
    using Action = std::function<void()>;
    static constexpr int kAutoGroupEndOrder = 2050;

    KorrelUndoManager();
    ~KorrelUndoManager();
    KorrelUndoManager(const KorrelUndoManager&) = delete;
    KorrelUndoManager& operator=(const KorrelUndoManager&) = delete;

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_level; }
    void setActionName(const QString& name);
    // Marks the open group as one that later actions under the same key may join (0: none).
    void setJoinKey(uint64_t key);
    // Opens the last finished step again, for the actions that follow to join it, when it was made
    // under key and nothing has been done, undone or redone since. True when it did.
    bool reopenLastGroup(uint64_t key);
    void registerUndo(Action action);

    bool canUndo() const { return !m_undo.empty() || hasOpenAutoGroupWithActions(); }
    bool canRedo() const { return !m_redo.empty(); }
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }
    QString undoActionName() const { return m_undo.empty() ? QString() : m_undo.back().name; }
    QString redoActionName() const { return m_redo.empty() ? QString() : m_redo.back().name; }
    size_t undoCount() const { return m_undo.size(); }
    size_t redoCount() const { return m_redo.size(); }

    void setLevelsOfUndo(size_t levels) { m_levels = levels; }
    void removeAllActions();
    // Ends the automatic group of this turn now, so that later changes form a new step.
    void endAutoGroup();

private:
    struct Group {
        QString name;
        std::vector<Action> actions;
        uint64_t joinKey = 0;
    };
    bool hasOpenAutoGroupWithActions() const { return m_autoGroup && !m_current.actions.empty(); }
    void pushFinished(Group g);
    void replay(std::vector<Group>& from, std::vector<Group>& to, bool& flag);

    std::vector<Group> m_undo;
    std::vector<Group> m_redo;
    Group m_current;
    int m_level = 0;
    bool m_autoGroup = false;
    bool m_undoing = false;
    bool m_redoing = false;
    size_t m_levels = 0; // 0: no limit
};
