// A data object for dispatcher tests: a class id, a parent, and a log of what it received.
#pragma once

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageClient.h"

#include <functional>
#include <memory>
#include <vector>

class TestDataObject : public DVDMessageClient {
public:
    TestDataObject(int32_t classID, DVDOID parent = 0, bool dataObject = true)
        : m_classID(classID), m_parent(parent), m_dataObject(dataObject)
    {
    }
    static std::shared_ptr<TestDataObject> make(const std::shared_ptr<DVDMessageDispatcher>& dispatcher,
                                                int32_t classID, DVDOID parent = 0, DVDOID oid = 0)
    {
        auto o = std::make_shared<TestDataObject>(classID, parent);
        o->initAndRegisterWithID(dispatcher, oid);
        return o;
    }

    bool isDataObject() const override { return m_dataObject; }
    int32_t getClassID() const override { return m_classID; }
    DVDOID getParentID() const override { return m_parent; }

    bool receiveMessage(DVDMessage* message) override
    {
        received.push_back(message->getMessageType());
        if (onReceive)
            onReceive(message);
        return answer;
    }

    std::vector<int32_t> received;
    std::function<void(DVDMessage*)> onReceive;
    bool answer = true;

private:
    int32_t m_classID;
    DVDOID m_parent;
    bool m_dataObject;
};
