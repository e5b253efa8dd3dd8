// DVDUndoManager: the listener of a project's data dispatcher. From the answers that changes
// produce (property changed, extended property changed, child added, moved, deleted) it records
// the inverse request as an undo action; undoing re-sends that request through the dispatcher and
// the object's own answer records the opposite action. Commands that start a change open a frame,
// so everything a command causes becomes one undo step with one name.
//
// A frame is closed in the turn of the event loop that opened it. Work that goes on over several
// turns (a drag, a slider held, typing) opens a joining frame in each turn under a key of its own,
// so that its turns join one step while whatever else the author does meanwhile stays a step of its
// own. A frame still open when its turn ends (its closing was skipped) is closed then, with a line in
// the log, so that it never swallows the actions that follow.
#pragma once

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class KorrelUndoManager;

extern const QString DVDUndoManagerDidResetNotification;

class DVDUndoManager : public DVDMessageListener, public std::enable_shared_from_this<DVDUndoManager> {
public:
    static constexpr int kResetOrder = 2100;
    // After every other end-of-turn work that may still write in a frame.
    static constexpr int kStrayFrameOrder = 4000;

    explicit DVDUndoManager(DVDMessageDispatcher* dispatcher);
    ~DVDUndoManager() override;
    // Makes the undo manager and installs it as the dispatcher's listener.
    static std::shared_ptr<DVDUndoManager> create(const std::shared_ptr<DVDMessageDispatcher>& dispatcher);

    uint32_t checkMessage(DVDMessage* message) override;
    void messageReturn(DVDMessage* message, uint32_t value) override;

    uint32_t openUndoFrame(const QString& name = QString());
    // A frame whose changes join the last undo step when that step was made in a frame of the same
    // key (not 0) and nothing was done, undone or redone since: the keystrokes of one edit session
    // undo as one step. Nested in another frame it is that frame.
    uint32_t openJoiningUndoFrame(const QString& name, uint64_t key);
    void closeUndoFrame(uint32_t frame);
    void nameNextUndoFrame(const QString& name);
    // A key no other work has used, for openJoiningUndoFrame (never 0).
    static uint64_t newJoinKey();
    // How many frames were found open at the end of their turn and closed then, since the start.
    static uint64_t strayFramesClosed();

    void stopUndoRecording() { ++mNoRecordUndoCounter; }
    void resumeUndoRecording()
    {
        if (mNoRecordUndoCounter > 0)
            --mNoRecordUndoCounter;
    }
    bool isRecording() const { return mNoRecordUndoCounter == 0; }

    bool isUndoing() const;
    bool isRedoing() const;
    bool isUndoingOrRedoing() const { return isUndoing() || isRedoing(); }
    KorrelUndoManager* getKorrelUndoManager() const { return mKorrelUndoManager.get(); }

    // Registers an undo action; the first action of an open frame begins its undo step. Outside
    // of frames it joins the current step.
    void addAction(std::function<void()> action);

    void addComplexChangeMark();
    void undoBySendingMessage(const DVDMessagePtr& message);

    void reset();
    void resetAfterEventLoop();
    void freeAll();
    void splitIfNotInFrame();
    bool isInFrame() const { return mInFrame; }

private:
    void recordInverse(DVDMessagePtr inverse);
    void scheduleStrayFrameCheck();
    void closeStrayFrames(uint32_t outermost);
    void _addComplexMark();
    void _sendComplexChange();

    DVDMessageDispatcher* m_Dispatcher;
    std::vector<uint32_t> mOpenFrameList;
    bool mInFrame = false;
    uint32_t mNextFreeFrameNumber = 1;
    QString mNextFrameName;
    QString mActualFrameName;
    std::unique_ptr<KorrelUndoManager> mKorrelUndoManager;
    bool mWillUseFrame = false;
    bool mFrameOpen = false;
    uint64_t mJoinKey = 0; // of the outermost open frame
    int mFrameLoopLevel = 0; // the event-loop nesting at which the outermost frame opened
    bool mStrayCheckDeferred = false;
    uint32_t mNoRecordUndoCounter = 0;
    bool m_ComplexChangeReceived = false;
};

// An undo frame of the manager for as long as the object lives, closed however the scope is left
// (a return, an exception). With a key it is a joining frame. Nothing without a manager.
class DVDUndoFrameScope {
public:
    explicit DVDUndoFrameScope(DVDUndoManager* manager, const QString& name = QString(), uint64_t joinKey = 0);
    ~DVDUndoFrameScope() { close(); }
    DVDUndoFrameScope(const DVDUndoFrameScope&) = delete;
    DVDUndoFrameScope& operator=(const DVDUndoFrameScope&) = delete;
    DVDUndoFrameScope(DVDUndoFrameScope&& other) noexcept
        : m_manager(std::exchange(other.m_manager, nullptr)), m_alive(std::move(other.m_alive)),
          m_watched(other.m_watched), m_frame(std::exchange(other.m_frame, 0))
    {
    }
    DVDUndoFrameScope& operator=(DVDUndoFrameScope&&) = delete;
    // Closes the frame now (once).
    void close();
    uint32_t frame() const { return m_frame; }

private:
    // A manager that is shared is watched, so that a scope outliving it does nothing.
    DVDUndoManager* m_manager = nullptr;
    std::weak_ptr<DVDUndoManager> m_alive;
    bool m_watched = false;
    uint32_t m_frame = 0;
};
