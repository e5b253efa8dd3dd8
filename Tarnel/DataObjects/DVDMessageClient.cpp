#include "DataObjects/DVDMessageClient.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDModelAssert.h"
#include "Runtime/NotificationCenter.h"

namespace {
constexpr const char* kDVDMessageClientSource = "DataObjects/DVDMessageClient";
}

DVDMessageClient::DVDMessageClient() = default;

DVDMessageClient::~DVDMessageClient()
{
    unRegister();
    // Observers of this object's notifications hear nothing more from it, and nothing from an object
    // made later at this address.
    Platform::NotificationCenter::defaultCenter().forgetObject(this);
}

void DVDMessageClient::initAndRegister(const std::shared_ptr<DVDMessageDispatcher>& dispatcher)
{
    initAndRegisterWithID(dispatcher, 0);
}

void DVDMessageClient::initAndRegisterWithID(const std::shared_ptr<DVDMessageDispatcher>& dispatcher, DVDOID oid)
{
    DVDModelAssert(dispatcher != nullptr, kDVDMessageClientSource);
    if (!dispatcher)
        return;
    setDispatcher(dispatcher);
    setID(oid);
    registerIt();
}

void DVDMessageClient::setDispatcher(const std::shared_ptr<DVDMessageDispatcher>& dispatcher)
{
    DVDModelAssert(!m_registered, kDVDMessageClientSource);
    if (!m_registered)
        m_Dispatcher = dispatcher;
}

void DVDMessageClient::setID(DVDOID oid)
{
    DVDModelAssert(!m_registered, kDVDMessageClientSource);
    if (!m_registered)
        m_oid = oid;
}

void DVDMessageClient::registerIt()
{
    DVDModelAssert(!m_registered, kDVDMessageClientSource);
    DVDModelAssert(m_Dispatcher != nullptr, kDVDMessageClientSource);
    if (m_registered || !m_Dispatcher)
        return;
    const DVDOID oid = m_oid ? m_Dispatcher->addObject(this, m_oid) : m_Dispatcher->addObject(this);
    if (oid == kDVDInvalidChildOID)
        return; // refused (the id is taken): the client stays unregistered
    m_oid = oid;
    m_registered = true;
}

void DVDMessageClient::registerAtDispatcher(const std::shared_ptr<DVDMessageDispatcher>& dispatcher)
{
    setDispatcher(dispatcher);
    registerIt();
}

void DVDMessageClient::unRegister()
{
    if (m_registered && m_Dispatcher && m_Dispatcher->findObject(m_oid) == this)
        m_Dispatcher->removeObjectByID(m_oid);
    m_oid = 0;
    m_registered = false;
}

bool DVDMessageClient::sendMessage(DVDMessage* message)
{
    if (!m_registered || !m_Dispatcher)
        return false;
    // The dispatcher may be this client's last owner's last reference holder during a send.
    const std::shared_ptr<DVDMessageDispatcher> dispatcher = m_Dispatcher;
    return dispatcher->sendMessage(message);
}

bool DVDMessageClient::forwardMessage(DVDMessage* message, DVDOID target)
{
    if (!message)
        return false;
    message->setMessageTarget(target);
    return sendMessage(message);
}

bool DVDMessageClient::receiveMessage(DVDMessage* message)
{
    if (!message || message->isBroadcastMessage())
        return false;
    return handleDirectMessages(message);
}

bool DVDMessageClient::handleDirectMessages(DVDMessage*)
{
    return false;
}
