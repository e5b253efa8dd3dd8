// The module kit's requests against a module-services double; the engine may answer on another thread.
#include "ModuleKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Lumivane;

namespace {

enum class Answer { validNow, emptyNow, validLater, never };

struct KitServices {
    ZModuleServicesAPI api {};
    Answer answer = Answer::validNow;
    int32_t connections = 0;
    int32_t accepting = -1; // the one connection that accepts an offer; -1 none
    int describes = 0;
    std::vector<ZConnectionState> states;
    std::vector<ZCode> offeredTypes;
    ZCode releasedCode = 0;
    int32_t releasedConnection = -1, releasedContext = -1;
    std::thread answerer;
    float value = 0.75f;

    KitServices()
    {
        api.context = this;
        api.ConnectionCount = [](void* c, ZCode) { return self(c)->connections; };
        api.FrameContext = [](void*) { return int32_t(42); };
        api.DescribeConnection = [](void* c, ZCode, int32_t index, ZConnectionOffer* offer) -> ZBool {
            self(c)->describes++;
            self(c)->offeredTypes.push_back(offer->dataType);
            if (offer->dataType == Z_CODE('i', 'm', 'a', 'g'))
                static_cast<ImageDescription*>(offer->descriptor)->pixelFormat = -1; // the engine rewrites it
            return index == self(c)->accepting;
        };
        api.GetInputFrame = [](void* c, ZCode, int32_t, ZInputRequest* request, uint8_t* ready, uint8_t* valid) {
            KitServices* s = self(c);
            auto fill = [s, request, ready, valid](bool withValue) {
                if (withValue) {
                    request->replyA = &s->value;
                    request->replyB = reinterpret_cast<void*>(0xB0);
                    request->replyC = reinterpret_cast<void*>(0xC0);
                    std::atomic_ref<uint8_t>(*valid).store(1, std::memory_order_release);
                }
                std::atomic_ref<uint8_t>(*ready).store(1, std::memory_order_release);
            };
            switch (s->answer) {
            case Answer::validNow: fill(true); break;
            case Answer::emptyNow: fill(false); break;
            case Answer::validLater: s->answerer = std::thread([fill] { fill(true); }); break;
            case Answer::never: break;
            }
        };
        api.SetConnectionState = [](void* c, ZCode, int32_t, const ZConnectionState* state) {
            self(c)->states.push_back(*state);
        };
        api.ReleaseInputFrame = [](void* c, ZCode code, int32_t connection, int32_t context) {
            self(c)->releasedCode = code;
            self(c)->releasedConnection = connection;
            self(c)->releasedContext = context;
        };
    }
    ~KitServices()
    {
        if (answerer.joinable())
            answerer.join();
    }
    static KitServices* self(void* c) { return static_cast<KitServices*>(c); }
};

const ZRequestWords kRequest {17, 1.5, 45};

} // namespace

TEST(ModuleKit, InputFramesTakeOnlyValidAnswers)
{
    MBitmapInputTerminal terminal(nullptr, Z_CODE('i', 'm', 0, 3));
    struct Case {
        Answer answer;
        bool picture;
    } cases[] = {{Answer::validNow, true}, {Answer::emptyNow, false}, {Answer::validLater, true}, {Answer::never, false}};
    for (const Case& c : cases) {
        KitServices services;
        services.answer = c.answer;
        {
            MBitmapInputFrame frame(terminal, 0, &services.api, kRequest, std::chrono::milliseconds(c.answer == Answer::never ? 20 : 5000));
            EXPECT_EQ(frame.hasPicture(), c.picture) << int(c.answer);
            EXPECT_EQ(frame.replyC != nullptr, c.picture) << int(c.answer);
            if (services.answerer.joinable())
                services.answerer.join();
        }
        // Closing hands back what opened it.
        EXPECT_EQ(services.releasedCode, Z_CODE('i', 'm', 0, 3));
        EXPECT_EQ(services.releasedConnection, 0);
        EXPECT_EQ(services.releasedContext, 17);
    }
}

TEST(ModuleKit, ControllerValuesAndOffers)
{
    MControllerInputTerminal controller(Z_CODE('a', 'c', 0, 0));
    for (Answer answer : {Answer::validNow, Answer::emptyNow, Answer::never}) {
        KitServices services;
        services.answer = answer;
        ControllerValue value;
        ReadControllerValue(value, controller, 0, &services.api, kRequest, 0, 1, 0.5f, std::chrono::milliseconds(20));
        EXPECT_EQ(value.fallback, 0.5f);
        EXPECT_EQ(value.upper, 1.0f);
        if (answer == Answer::validNow) {
            ASSERT_NE(value.replyA, nullptr);
            EXPECT_EQ(*static_cast<float*>(value.replyA), 0.75f);
            EXPECT_EQ(value.replyB, reinterpret_cast<void*>(0xB0));
            EXPECT_EQ(value.replyC, reinterpret_cast<void*>(0xC0));
        } else {
            EXPECT_EQ(value.replyA, nullptr);
            EXPECT_EQ(value.replyB, nullptr);
        }
    }

    MEventSwitchInputTerminal enable(Z_CODE('e', 'n', 0, 0));
    struct Case {
        int32_t connections, accepting;
        int describes;
        uint8_t connected;
    } cases[] = {{0, -1, 0, 0}, {3, -1, 3, 0}, {3, 2, 3, 1}};
    for (const Case& c : cases) {
        KitServices services;
        services.connections = c.connections;
        services.accepting = c.accepting;
        enable.connected = 1;
        OfferEventType(enable, &services.api);
        EXPECT_EQ(services.describes, c.describes);
        EXPECT_EQ(enable.connected, c.connected);
        const double range = 1.0;
        OfferControllerType(controller, &services.api, 5, &range);
        EXPECT_EQ(services.describes, 2 * c.describes);
        SuspendConnections(&services.api, controller, 5, true);
        EXPECT_EQ(services.states.size(), static_cast<size_t>(c.connections));
        for (const ZConnectionState& s : services.states)
            EXPECT_TRUE(s.frameContext == 5 && s.suspended == 1);
    }

    KitServices services;
    ImageDescription in {};
    in.pixelFormat = 2;
    ImageDescription out {};
    services.accepting = 0;
    EXPECT_EQ(DescribeImageConnection(controller, &services.api, 0, in, 9, out), 1);
    EXPECT_EQ(out.pixelFormat, -1);
    EXPECT_EQ(in.pixelFormat, 2);
}

TEST(ModuleKit, ImageBufferReleasesItsReference)
{
    static std::vector<std::string> calls;
    calls.clear();
    ZImageServicesAPI services {};
    services.InitBitmapRef = [](ZFrame*) -> ZBitmapRef* {
        calls.push_back("init");
        return reinterpret_cast<ZBitmapRef*>(0x40);
    };
    services.ReleaseBitmapRef = [](ZBitmapRef** ref) {
        calls.push_back(*ref == reinterpret_cast<ZBitmapRef*>(0x40) ? "release same" : "release other");
    };
    {
        MImageBuffer buffer(&services, ImageDescription {});
        EXPECT_EQ(calls, std::vector<std::string> {"init"});
    }
    EXPECT_EQ(calls, (std::vector<std::string> {"init", "release same"}));
}
