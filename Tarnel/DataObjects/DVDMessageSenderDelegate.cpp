#include "DataObjects/DVDMessageSenderDelegate.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDModelAssert.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <semaphore>

namespace {
constexpr const char* kDVDMessageSenderDelegateSource = "DataObjects/DVDMessageSenderDelegate";
}

// One per waiting sender: a private semaphore (nothing system-wide to collide with or leak) and
// the dispatcher's answer.
struct DVDMessageSenderDelegate::Waiter {
    std::binary_semaphore signal{0};
    bool delivered = false;
};

DVDMessageSenderDelegate::DVDMessageSenderDelegate(Passkey) {}

DVDMessageSenderDelegate::~DVDMessageSenderDelegate() = default;

DVDMessageSenderDelegate& DVDMessageSenderDelegate::instance()
{
    // Lives for the process (senders on other threads may still post while it ends, so it is never
    // destroyed); made on first use from any thread (the host asks isMainThread early on the main
    // thread, so normally it is made there). The holder itself stays referenced, so the one owner of
    // the instance is never lost.
    static std::shared_ptr<DVDMessageSenderDelegate>* const holder = [] {
        auto* made = new std::shared_ptr<DVDMessageSenderDelegate>(
            std::make_shared<DVDMessageSenderDelegate>(Passkey{}));
        (*made)->initAndRegister(DVDMessageDispatcher::sharedInstance());
        return made;
    }();
    return **holder;
}

bool DVDMessageSenderDelegate::isMainThread()
{
    instance();
    return Platform::isMainThread();
}

bool DVDMessageSenderDelegate::sendQueuedMessageAndWait(const std::shared_ptr<DVDMessage>& message)
{
    if (!message)
        return false;
    if (isMainThread())
        return instance().sendMessage(message.get());
    bool delivered = false;
    const bool waitFailed = _sendQueuedMessageAndWait(message, &delivered);
    return !waitFailed && delivered;
}

bool DVDMessageSenderDelegate::_sendQueuedMessageAndWait(const std::shared_ptr<DVDMessage>& message, bool* delivered)
{
    if (delivered)
        *delivered = false;
    if (!message) {
        DVDModelAssertText("err == noErr", kDVDMessageSenderDelegateSource);
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    instance()._putMessageInQueque(message, waiter);
    waiter->signal.acquire();
    if (delivered)
        *delivered = waiter->delivered;
    return false;
}

void DVDMessageSenderDelegate::_putMessageInQueque(const std::shared_ptr<DVDMessage>& message,
                                                   std::shared_ptr<Waiter> semaphore)
{
    if (!message)
        return;
    PortMessage portMessage{semaphore ? message : message->cloneAlloc(), std::move(semaphore)};
    if (!QCoreApplication::instance()) {
        // No event loop to hand over to (tools and tests without an application object): the
        // calling thread is the only one that runs model code, so deliver at once.
        const bool delivered = sendMessage(portMessage.message.get());
        if (portMessage.semaphore) {
            portMessage.semaphore->delivered = delivered;
            portMessage.semaphore->signal.release();
        }
        return;
    }
    std::lock_guard lock(mLock);
    if (!mQueque.empty()) {
        mQueque.push_back(std::move(portMessage));
        if (offerToPort(mQueque.front()))
            mQueque.pop_front();
    } else if (!offerToPort(portMessage)) {
        mQueque.push_back(std::move(portMessage));
    }
}

void DVDMessageSenderDelegate::_moveMessageFromQuequeIntoPort()
{
    std::lock_guard lock(mLock);
    if (!mQueque.empty() && offerToPort(mQueque.front()))
        mQueque.pop_front();
}

bool DVDMessageSenderDelegate::offerToPort(PortMessage& portMessage)
{
    if (m_inPort >= m_portCapacity)
        return false;
    ++m_inPort;
    // Queued invocations on the main thread's event loop arrive in the order they were posted.
    Platform::performOnMainThread([this, pm = std::move(portMessage)]() mutable { handlePortMessage(std::move(pm)); });
    return true;
}

void DVDMessageSenderDelegate::handlePortMessage(PortMessage portMessage)
{
    if (!portMessage.message) {
        DVDModelAssertText("[portMessage components] != nil", kDVDMessageSenderDelegateSource);
    } else {
        const bool delivered = sendMessage(portMessage.message.get());
        portMessage.message.reset();
        if (portMessage.semaphore) {
            portMessage.semaphore->delivered = delivered;
            portMessage.semaphore->signal.release();
        }
    }
    {
        std::lock_guard lock(mLock);
        if (m_inPort > 0)
            --m_inPort;
    }
    _moveMessageFromQuequeIntoPort();
}

void DVDMessageSenderDelegate::setPortCapacity(size_t capacity)
{
    std::lock_guard lock(mLock);
    m_portCapacity = capacity ? capacity : 1;
}

size_t DVDMessageSenderDelegate::queuedCount() const
{
    std::lock_guard lock(mLock);
    return mQueque.size();
}

size_t DVDMessageSenderDelegate::inPortCount() const
{
    std::lock_guard lock(mLock);
    return m_inPort;
}
