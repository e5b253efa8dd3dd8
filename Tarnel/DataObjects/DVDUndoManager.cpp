#include "DataObjects/DVDUndoManager.h"

#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/KorrelUndoManager.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <QThread>

#include <algorithm>
#include <atomic>

const QString DVDUndoManagerDidResetNotification = QStringLiteral("DVDUndoManagerDidResetNotification");

namespace {
constexpr const char* kDVDUndoManagerSource = "DataObjects/DVDUndoManager";
constexpr uint16_t kUndoLevels = 99;

std::atomic<uint64_t>& strayFrameCount()
{
    static std::atomic<uint64_t> count{0};
    return count;
}

int eventLoopLevel()
{
    QThread* thread = QThread::currentThread();
    return thread ? thread->loopLevel() : 0;
}
} // namespace

uint64_t DVDUndoManager::newJoinKey()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

uint64_t DVDUndoManager::strayFramesClosed()
{
    return strayFrameCount().load();
}

DVDUndoManager::DVDUndoManager(DVDMessageDispatcher* dispatcher)
    : m_Dispatcher(dispatcher), mKorrelUndoManager(std::make_unique<KorrelUndoManager>())
{
    mKorrelUndoManager->setLevelsOfUndo(kUndoLevels);
}

DVDUndoManager::~DVDUndoManager()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
}

std::shared_ptr<DVDUndoManager> DVDUndoManager::create(const std::shared_ptr<DVDMessageDispatcher>& dispatcher)
{
    auto manager = std::make_shared<DVDUndoManager>(dispatcher.get());
    if (dispatcher)
        dispatcher->setMessageListener(manager);
    return manager;
}

bool DVDUndoManager::isUndoing() const
{
    return mKorrelUndoManager && mKorrelUndoManager->isUndoing();
}

bool DVDUndoManager::isRedoing() const
{
    return mKorrelUndoManager && mKorrelUndoManager->isRedoing();
}

uint32_t DVDUndoManager::checkMessage(DVDMessage* m)
{
    // Undo is the author's, on the main thread: what a worker does through the project's dispatcher
    // (a build making its transition assets) is no step, and must not touch the frames the main thread
    // keeps.
    if (!m || mNoRecordUndoCounter > 0 || !Platform::isMainThread())
        return 0;
    const uint16_t n = m->getCountValues();
    const DVDOID src = m->getMessageSource();
    switch (m->getMessageType()) {
    case eMESSAGE_CHANGE_PROPERTY_BY_ID:
    case eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME:
    case eMESSAGE_ADD_CHILD:
    case eMESSAGE_ADD_CREATED_CHILD:
    case eMESSAGE_DELETE_CHILD:
    case eMESSAGE_MOVE_CHILD:
    case eMESSAGE_DELETE_CHILD_WITH_REFERENCE:
    case eMESSAGE_ADD_SLIDE:
    case eMESSAGE_SET_BACKGROUND:
    case eMESSAGE_ADD_ASSET: return openUndoFrame();
    case eMESSAGE_PROPERTY_CHANGED: {
        if (n <= 2 || m->getValueType(0) != eDATATYPE_PROPERTY)
            return 0;
        const auto pp = std::dynamic_pointer_cast<DVDProperty>(m->getPropertyValue(0));
        if (!pp || !pp->isUndoable() || pp->isExtended() || (pp->isCoalescAble() && pp->isCoalescing()))
            return 0;
        auto inverse = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, src, src);
        inverse->appendUInt32Value(pp->getPropertyID());
        inverse->appendValueFromMessage(*m, 1);
        if (n > 4)
            inverse->appendValueFromMessage(*m, 2);
        if (n > 6)
            inverse->appendValueFromMessage(*m, 3);
        if (n > 8)
            inverse->appendValueFromMessage(*m, 4);
        if (n > 12)
            for (uint16_t i = 5; i <= 8; ++i)
                inverse->appendValueFromMessage(*m, i);
        recordInverse(inverse);
        return 0;
    }
    case eMESSAGE_EXTPROPERTY_CHANGED: {
        if (n <= 2 || m->getValueType(0) != eDATATYPE_PROPERTY)
            return 0;
        const auto pp = std::dynamic_pointer_cast<DVDProperty>(m->getPropertyValue(0));
        if (!pp || !pp->isUndoable())
            return 0;
        auto inverse = DVDMessage::createDVDMessage(eMESSAGE_SET_EXTPROPERTY_BY_ID, src, src);
        inverse->appendUInt32Value(pp->getPropertyID());
        inverse->appendValueFromMessage(*m, 1);
        recordInverse(inverse);
        return 0;
    }
    case eMESSAGE_CHILD_ADDED: {
        if (n <= 1)
            return 0;
        auto inverse = DVDMessage::createDVDMessage(eMESSAGE_DELETE_CHILD_FOR_UNDO, src, src);
        inverse->appendValueFromMessage(*m, 0);
        recordInverse(inverse);
        return 0;
    }
    case eMESSAGE_CHILD_MOVED: {
        if (n <= 1)
            return 0;
        auto inverse = DVDMessage::createDVDMessage(eMESSAGE_MOVE_CHILD, src, src);
        inverse->appendValueFromMessage(*m, 1);
        inverse->appendValueFromMessage(*m, 0);
        if (n > 4 && m->getValueType(2) == eDATATYPE_UINT64) {
            const DVDOID dest = m->getUInt64Value(2);
            inverse->setMessageSource(dest);
            inverse->setMessageTarget(dest);
            inverse->appendUInt64Value(src);
        }
        recordInverse(inverse);
        return 0;
    }
    case eMESSAGE_CHILD_DELETED: {
        if (n <= 3)
            return 0;
        auto inverse = DVDMessage::createDVDMessage(eMESSAGE_INSERT_CHILD_WITHDATA, src, src);
        inverse->appendValueFromMessage(*m, 0);
        inverse->appendValueFromMessage(*m, 3);
        recordInverse(inverse);
        return 0;
    }
    case eMESSAGE_START_COMPLEX_CHANGE:
        m_ComplexChangeReceived = true;
        addComplexChangeMark();
        return 0;
    default: return 0;
    }
}

void DVDUndoManager::messageReturn(DVDMessage*, uint32_t value)
{
    if (!Platform::isMainThread())
        return;
    if (!mInFrame && m_ComplexChangeReceived) {
        if (!isUndoingOrRedoing())
            addAction([weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->_sendComplexChange();
            });
        m_ComplexChangeReceived = false;
    }
    if (value)
        closeUndoFrame(value);
}

void DVDUndoManager::recordInverse(DVDMessagePtr inverse)
{
    addAction([weak = weak_from_this(), inverse] {
        if (auto self = weak.lock())
            self->undoBySendingMessage(inverse);
    });
}

uint32_t DVDUndoManager::openUndoFrame(const QString& name)
{
    if (isUndoingOrRedoing())
        return 0;
    if (!mInFrame) {
        if (mNextFrameName.isNull())
            mNextFrameName = name;
        mInFrame = true;
        mWillUseFrame = true;
        mFrameOpen = false;
        mFrameLoopLevel = eventLoopLevel();
    }
    const uint32_t frame = mNextFreeFrameNumber++;
    mOpenFrameList.push_back(frame);
    if (mOpenFrameList.size() == 1 || mStrayCheckDeferred)
        scheduleStrayFrameCheck();
    return frame;
}

void DVDUndoManager::scheduleStrayFrameCheck()
{
    mStrayCheckDeferred = false;
    if (mOpenFrameList.empty())
        return;
    // The check is of this outermost frame: one opened while the queue is being worked through (by
    // work at the end of a turn) is checked at the end of the next turn, its own. The entry is this
    // manager's, which takes its entries back when it goes.
    Platform::EndOfTurnQueue::instance().perform([this, frame = mOpenFrameList.front()] { closeStrayFrames(frame); },
                                                 kStrayFrameOrder, this);
}

void DVDUndoManager::closeStrayFrames(uint32_t outermost)
{
    if (!mInFrame || mOpenFrameList.empty() || mOpenFrameList.front() != outermost)
        return;
    // A turn of a loop nested in the frame's (a dialog run by the command that opened it) is not the
    // end of the frame's turn: look again once something more is done in it.
    if (eventLoopLevel() > mFrameLoopLevel) {
        mStrayCheckDeferred = true;
        return;
    }
    ++strayFrameCount();
    qWarning("DVDUndoManager: an undo frame (\"%s\") was still open at the end of its turn; it is closed",
             qPrintable(mFrameOpen ? mActualFrameName : mNextFrameName));
    closeUndoFrame(mOpenFrameList.front());
}

uint32_t DVDUndoManager::openJoiningUndoFrame(const QString& name, uint64_t key)
{
    const bool outermost = !mInFrame;
    const uint32_t frame = openUndoFrame(name);
    if (frame && outermost)
        mJoinKey = key;
    return frame;
}

void DVDUndoManager::closeUndoFrame(uint32_t frame)
{
    if (frame == 0 || isUndoingOrRedoing())
        return;
    DVDModelAssert(mInFrame || mOpenFrameList.empty(), kDVDUndoManagerSource);
    const auto it = std::find(mOpenFrameList.begin(), mOpenFrameList.end(), frame);
    if (it != mOpenFrameList.end())
        mOpenFrameList.erase(it, mOpenFrameList.end());
    if (!mOpenFrameList.empty())
        return;
    if (mFrameOpen) {
        if (m_ComplexChangeReceived) {
            m_ComplexChangeReceived = false;
            mKorrelUndoManager->registerUndo([weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->_sendComplexChange();
            });
        }
        mKorrelUndoManager->setActionName(mActualFrameName);
        mKorrelUndoManager->endUndoGrouping();
    } else {
        mNextFrameName = QString();
    }
    mActualFrameName = QString();
    mInFrame = false;
    mWillUseFrame = false;
    mFrameOpen = false;
    mJoinKey = 0;
}

void DVDUndoManager::nameNextUndoFrame(const QString& name)
{
    if (!mInFrame)
        mNextFrameName = name;
}

void DVDUndoManager::addAction(std::function<void()> action)
{
    if (mStrayCheckDeferred && mInFrame)
        scheduleStrayFrameCheck();
    if (mInFrame && mWillUseFrame) {
        DVDModelAssert(!mFrameOpen, kDVDUndoManagerSource);
        const QString name = mNextFrameName.isNull() ? QStringLiteral("") : mNextFrameName;
        if (!mKorrelUndoManager->reopenLastGroup(mJoinKey)) {
            mKorrelUndoManager->beginUndoGrouping();
            mKorrelUndoManager->setJoinKey(mJoinKey);
        }
        mKorrelUndoManager->setActionName(name);
        mActualFrameName = name;
        mNextFrameName = QString();
        mWillUseFrame = false;
        mFrameOpen = true;
    }
    mKorrelUndoManager->registerUndo(std::move(action));
}

void DVDUndoManager::undoBySendingMessage(const DVDMessagePtr& message)
{
    if (m_Dispatcher && message) {
        // Each replay sends a fresh copy: the dispatcher appends answers to what it delivers.
        DVDMessagePtr copy = message->cloneAlloc();
        m_Dispatcher->sendMessage(copy.get());
    }
}

void DVDUndoManager::addComplexChangeMark()
{
    addAction([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->_addComplexMark();
    });
}

void DVDUndoManager::_addComplexMark()
{
    mKorrelUndoManager->registerUndo([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->_sendComplexChange();
    });
}

void DVDUndoManager::_sendComplexChange()
{
    if (!m_Dispatcher)
        return;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_START_COMPLEX_CHANGE,
                                          DVDMakeOID(0, kDVDDataDispatcherGroup, kDVDProjectObjectSerial),
                                          DVDMakeBroadcastOID(0, kDVDModelBroadcastGroupMask));
    // The message comes back through checkMessage, whose mark registers the announcement of the
    // opposite direction; registering one here as well would add one more on every replay.
    m_Dispatcher->sendMessage(m.get());
}

void DVDUndoManager::reset()
{
    mNoRecordUndoCounter = 0;
    mJoinKey = 0;
    mOpenFrameList.clear();
    mInFrame = false;
    mStrayCheckDeferred = false;
    mWillUseFrame = false;
    mFrameOpen = false;
    if (mKorrelUndoManager)
        mKorrelUndoManager->removeAllActions();
    m_ComplexChangeReceived = false;
    Platform::NotificationCenter::defaultCenter().postNotification(DVDUndoManagerDidResetNotification, this);
}

void DVDUndoManager::resetAfterEventLoop()
{
    Platform::EndOfTurnQueue::instance().perform(
        [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->reset();
        },
        kResetOrder, this, QStringLiteral("reset"));
}

void DVDUndoManager::freeAll()
{
    reset();
    m_Dispatcher = nullptr;
    mKorrelUndoManager.reset();
    mNextFreeFrameNumber = 1;
    mNextFrameName = QString();
    mActualFrameName = QString();
}

void DVDUndoManager::splitIfNotInFrame()
{
    if (!mInFrame && mKorrelUndoManager)
        mKorrelUndoManager->endAutoGroup();
}

// ---- DVDUndoFrameScope ----

DVDUndoFrameScope::DVDUndoFrameScope(DVDUndoManager* manager, const QString& name, uint64_t joinKey)
{
    if (!manager)
        return;
    m_manager = manager;
    m_alive = manager->weak_from_this();
    m_watched = !m_alive.expired();
    m_frame = joinKey ? manager->openJoiningUndoFrame(name, joinKey) : manager->openUndoFrame(name);
}

void DVDUndoFrameScope::close()
{
    const uint32_t frame = std::exchange(m_frame, 0);
    if (frame == 0 || !m_manager)
        return;
    if (!m_watched) {
        m_manager->closeUndoFrame(frame);
        return;
    }
    if (const std::shared_ptr<DVDUndoManager> manager = m_alive.lock())
        manager->closeUndoFrame(frame);
}
