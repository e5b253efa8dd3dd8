// A SCSI transport that stands in for a drive: it records every command block and the data sent,
// and answers each command with the next scripted reply (status, sense, data in, count moved).
#pragma once

#include "Devices/ScsiTransport.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace DeviceTest {

struct Reply {
    uint8_t status = 0;
    std::vector<uint8_t> sense;   // up to 18 bytes
    std::vector<uint8_t> dataIn;  // bytes the device returns
    int32_t error = 0;
};

inline Reply CheckCondition(uint8_t senseByte2, uint8_t asc, uint8_t ascq)
{
    Reply r;
    r.status = 2;
    r.sense.assign(18, 0);
    r.sense[0] = 0x70;
    r.sense[2] = senseByte2;
    r.sense[12] = asc;
    r.sense[13] = ascq;
    return r;
}

struct Sent {
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> dataOut;
    uint32_t length;
    uint32_t timeoutMs;
    Platform::ScsiDirection direction;
};

struct Script {
    std::deque<Reply> replies;
    std::vector<Sent> sent;
    int32_t openResult = 0;
    bool opened = false;
};

class ScriptedTransport : public Platform::ScsiTransport {
public:
    explicit ScriptedTransport(std::shared_ptr<Script> script) : mScript(std::move(script)) {}
    int32_t open() override
    {
        mScript->opened = mScript->openResult == 0;
        return mScript->openResult;
    }
    void close() override { mScript->opened = false; }
    bool isOpen() const override { return mScript->opened; }
    Platform::ScsiResult execute(const Platform::ScsiCommand& c) override
    {
        Sent s;
        s.cdb.assign(c.cdb, c.cdb + c.cdbLength);
        s.length = c.length;
        s.timeoutMs = c.timeoutMs;
        s.direction = c.direction;
        if (c.direction == Platform::ScsiDirection::ToDevice && c.data)
            s.dataOut.assign(static_cast<uint8_t*>(c.data), static_cast<uint8_t*>(c.data) + c.length);
        mScript->sent.push_back(s);
        Platform::ScsiResult result;
        if (mScript->replies.empty())
            return result;
        Reply r = mScript->replies.front();
        mScript->replies.pop_front();
        result.error = r.error;
        result.status = r.status;
        if (!r.sense.empty())
            std::memcpy(result.sense, r.sense.data(), std::min<size_t>(r.sense.size(), 18));
        if (c.direction == Platform::ScsiDirection::FromDevice && c.data) {
            size_t n = std::min<size_t>(r.dataIn.size(), c.length);
            if (n > 0)
                std::memcpy(c.data, r.dataIn.data(), n);
            result.transferred = uint32_t(n);
        } else if (c.direction == Platform::ScsiDirection::ToDevice) {
            result.transferred = c.length;
        }
        return result;
    }

private:
    std::shared_ptr<Script> mScript;
};

// Installs a factory that hands out transports over one script for the life of the object.
class ScopedScript {
public:
    ScopedScript() : script(std::make_shared<Script>())
    {
        auto s = script;
        Platform::setScsiTransportFactory([s](const std::string&) { return std::make_unique<ScriptedTransport>(s); });
    }
    ~ScopedScript() { Platform::setScsiTransportFactory({}); }
    std::shared_ptr<Script> script;
};

} // namespace DeviceTest
