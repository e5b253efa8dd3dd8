// DVDMessageSenderDelegate: lets any thread send a typed message and wait until the main thread
// has delivered it. Dispatchers and data objects belong to the main thread; a worker hands its
// message to the one instance, which queues it on the main thread's event loop (the "port"),
// delivers it there through the application dispatcher and wakes the worker.
//
// The port takes a bounded number of messages at a time; further ones wait, oldest first, in a
// lock-guarded queue and move into the port one by one as the main thread handles the earlier
// ones. Nothing is ever dropped.
#pragma once

#include "DataObjects/DVDMessageClient.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

class DVDMessage;

class DVDMessageSenderDelegate : public DVDMessageClient {
    struct Passkey {};

public:
    static constexpr size_t kDefaultPortCapacity = 64;

    explicit DVDMessageSenderDelegate(Passkey);
    ~DVDMessageSenderDelegate() override;

    // The one instance, registered at the application dispatcher on first use.
    static DVDMessageSenderDelegate& instance();
    static bool isMainThread();

    // Delivers message through the application dispatcher on the main thread and answers the
    // dispatcher's result, from any thread; false as well when the hand-off failed.
    static bool sendQueuedMessageAndWait(const std::shared_ptr<DVDMessage>& message);
    // The worker's path: hands the message over and blocks until it was delivered. Answers true
    // when waiting failed, false after a delivery; *delivered receives the dispatcher's result.
    static bool _sendQueuedMessageAndWait(const std::shared_ptr<DVDMessage>& message, bool* delivered = nullptr);

    // Hand-off state shared by a waiting sender and the main thread.
    struct Waiter;
    // With a waiter the message itself travels; without one a copy, so that the sender may reuse
    // its message at once.
    void _putMessageInQueque(const std::shared_ptr<DVDMessage>& message, std::shared_ptr<Waiter> semaphore);
    void _moveMessageFromQuequeIntoPort();

    // How many port messages the port takes before further ones queue (at least 1).
    void setPortCapacity(size_t capacity);
    size_t queuedCount() const;
    size_t inPortCount() const;

private:
    struct PortMessage {
        std::shared_ptr<DVDMessage> message;
        std::shared_ptr<Waiter> semaphore;
    };
    // Called with mLock held: offers the port message without waiting.
    bool offerToPort(PortMessage& portMessage);
    void handlePortMessage(PortMessage portMessage);

    std::deque<PortMessage> mQueque;
    mutable std::mutex mLock;
    size_t m_inPort = 0;
    size_t m_portCapacity = kDefaultPortCapacity;
};
