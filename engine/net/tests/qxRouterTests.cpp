// The routers: which receiver a frame reaches on each side, the shared handle counter, and a whole game's
// worth of traffic between a host router and a client router over 127.0.0.1.
#include "base/tests/qxLogCapture.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "net/qxWireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

constexpr int32_t kCarInput = HashName("TestCarInput"); // a 4-byte wire record
constexpr int32_t kRouterUpdates = 20'000;

// kCarInput's record: one little-endian int32.
struct CarInputWire
{
    uint8_t value[4];
};
static_assert(sizeof(CarInputWire) == 4);

struct Received
{
    int32_t messageId;
    int32_t value;
    int32_t extra;
};

class Recorder : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(Recorder)
    QX_DECLARE_MESSAGE_MAP(Recorder, qxMessageReceiver)

  public:
    Recorder()
    {
        QX_REGISTER_MESSAGE(kCarInput, OnCarInput);
        QX_REGISTER_MESSAGE(qxConnectMessage::kMessageId, OnConnect);
        QX_REGISTER_MESSAGE(qxDisconnectMessage::kMessageId, OnDisconnect);
    }

    std::vector<Received> received;
    bool refuse = false;

  private:
    void OnCarInput(const CarInputWire& input, const qxMessageContext& context)
    {
        received.push_back({kCarInput, GetInt32(input.value), context.extra});
    }
    void OnConnect(qxConnectMessage& message, const qxMessageContext& context)
    {
        if (refuse)
            message.accept = 0;
        received.push_back({qxConnectMessage::kMessageId, message.clientId, context.extra});
    }
    void OnDisconnect(const qxDisconnectMessage& message, const qxMessageContext& context)
    {
        received.push_back({qxDisconnectMessage::kMessageId, message.clientId, context.extra});
    }
};

int32_t SendInput(qxNetDispatcher& router, int32_t target, int32_t value, int32_t sender)
{
    uint8_t payload[4];
    PutInt32(payload, value);
    return router.Dispatch(target, kCarInput, payload, 4, sender);
}

TEST(qxRouter, FramesReachTheRightReceiverOnEachSide)
{
    Recorder hostDefault;
    Recorder clientDefault;
    Recorder car;
    Recorder clientCar;

    qxServerRouter host;
    EXPECT_EQ(SendInput(host, kServerDefaultTarget, 1, 7), 0) << "no default handler yet: dropped";
    host.SetDefaultHandler(&hostDefault);
    EXPECT_EQ(host.AddObject(&car), 0); // qxSceneAdd has no handler here
    EXPECT_EQ(car.GetHandle(), 3) << "routers count handles from 3";
    EXPECT_EQ(host.AllocateHandle(), 4);

    struct Case
    {
        qxNetDispatcher* router;
        int32_t target;
        Recorder* expected; // null: dropped
        int32_t extra;
    };
    qxClientRouter client;
    client.SetDefaultHandler(&clientDefault);
    ASSERT_TRUE(client.Register(&clientCar, 3));
    const Case cases[] = {
        {&host, kServerDefaultTarget, &hostDefault, 7},
        {&host, 3, &car, 7},
        {&host, 99, nullptr, 0},
        {&host, kClientDefaultTarget, nullptr, 0},
        {&client, kClientDefaultTarget, &clientDefault, 0},
        {&client, kServerDefaultTarget, nullptr, 0},
        {&client, 3, &clientCar, 0},
        {&client, 99, nullptr, 0},
    };
    int32_t value = 100;
    for (const Case& c : cases)
    {
        ++value;
        for (Recorder* recorder : {&hostDefault, &clientDefault, &car, &clientCar})
            recorder->received.clear();
        const int32_t handled = SendInput(*c.router, c.target, value, 7);
        EXPECT_EQ(handled, c.expected != nullptr ? 1 : 0) << "target " << c.target;
        for (Recorder* recorder : {&hostDefault, &clientDefault, &car, &clientCar})
        {
            if (recorder == c.expected)
            {
                ASSERT_EQ(recorder->received.size(), 1u) << "target " << c.target;
                EXPECT_EQ(recorder->received[0].value, value);
                EXPECT_EQ(recorder->received[0].extra, c.extra) << "the client side passes no sender";
            }
            else
            {
                EXPECT_TRUE(recorder->received.empty()) << "target " << c.target;
            }
        }
    }
    client.RemoveObject(&clientCar);
    host.RemoveObject(&car);
}

// A machine that still loads holds the host's frames for its entities: they reach the entities the load makes,
// in the order they came, while the default handler still hears its own at once; what a failed load leaves is
// forgotten.
TEST(qxRouter, HeldFramesWaitForTheSceneInTheirOrder)
{
    qxClientRouter client;
    qxServerRouter scene;
    Recorder clientDefault;
    Recorder car;
    client.SetDefaultHandler(&clientDefault);
    client.SetScene(&scene);
    client.HoldFrames();
    qxLogCapture log(1);
    for (int32_t value = 1; value <= 3; ++value)
        EXPECT_EQ(SendInput(client, 1000, value, 0), 0);
    EXPECT_EQ(SendInput(client, kClientDefaultTarget, 9, 0), 1) << "the default handler is not held";
    EXPECT_EQ(client.GetHeldCount(), 3);
    EXPECT_EQ(log.Count("which this machine does not have"), 0);
    EXPECT_EQ(client.GetDroppedCount(), 0);

    // The load makes the car: what waited reaches it in order, and later frames go straight to it.
    ASSERT_TRUE(scene.Register(&car, 1000));
    EXPECT_EQ(client.ReleaseFrames(), 3);
    EXPECT_FALSE(client.IsHolding());
    SendInput(client, 1000, 4, 0);
    std::vector<int32_t> values;
    for (const Received& r : car.received)
        values.push_back(r.value);
    EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3, 4}));

    // A load that fails drops what waited: nothing reaches the scene later.
    client.HoldFrames();
    SendInput(client, 1000, 5, 0);
    client.DropHeldFrames();
    EXPECT_EQ(client.ReleaseFrames(), 0);
    EXPECT_EQ(car.received.size(), 4u);
    scene.RemoveObject(&car);
}

// In a game the entities live in the game world's own manager, which the world links to the session's routers:
// a frame for a handle the router does not hold goes there, the router's own objects first; one that neither
// has is dropped with a line, and quietly once nothing is linked (a host's own client hears the host's
// broadcasts, meant for the others).
TEST(qxRouter, FramesForHandlesTheRouterLacksReachTheLinkedScene)
{
    qxServerRouter host;
    qxServerRouter hostScene;
    qxClientRouter client;
    qxServerRouter clientScene;
    Recorder hostOwn;
    Recorder hostEntity;
    Recorder clientEntity;
    Recorder shadowed; // in the host's scene under the handle the router itself holds
    ASSERT_TRUE(host.Register(&hostOwn, 3));
    ASSERT_TRUE(hostScene.Register(&shadowed, 3));
    ASSERT_TRUE(hostScene.Register(&hostEntity, 1000));
    ASSERT_TRUE(clientScene.Register(&clientEntity, 1000));
    host.SetScene(&hostScene);
    client.SetScene(&clientScene);

    struct Case
    {
        const char* what;
        bool linked;
        qxNetDispatcher* router;
        int32_t target;
        Recorder* expected; // null: dropped
        int32_t extra;
        int32_t lines; // log lines about the drop
    };
    const Case cases[] = {
        {"the router's own object first", true, &host, 3, &hostOwn, 7, 0},
        {"the host's entity, with its sender", true, &host, 1000, &hostEntity, 7, 0},
        {"a client's entity", true, &client, 1000, &clientEntity, 0, 0},
        {"no such entity on the host", true, &host, 2000, nullptr, 0, 1},
        {"no such entity on a client", true, &client, 2000, nullptr, 0, 1},
        {"unlinked host", false, &host, 1000, nullptr, 0, 0},
        {"unlinked client", false, &client, 1000, nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.SetScene(c.linked ? &hostScene : nullptr);
        client.SetScene(c.linked ? &clientScene : nullptr);
        for (Recorder* recorder : {&hostOwn, &hostEntity, &clientEntity, &shadowed})
            recorder->received.clear();
        qxLogCapture log(1);
        EXPECT_EQ(SendInput(*c.router, c.target, 42, 7), c.expected != nullptr ? 1 : 0);
        for (Recorder* recorder : {&hostOwn, &hostEntity, &clientEntity, &shadowed})
        {
            if (recorder != c.expected)
            {
                EXPECT_TRUE(recorder->received.empty());
                continue;
            }
            ASSERT_EQ(recorder->received.size(), 1u);
            EXPECT_EQ(recorder->received[0].value, 42);
            EXPECT_EQ(recorder->received[0].extra, c.extra);
        }
        EXPECT_EQ(log.Count("which this machine does not have"), c.lines);
    }
    EXPECT_EQ(host.GetDroppedCount(), 1);
    EXPECT_EQ(client.GetDroppedCount(), 1);

    // A peer that keeps sending to a gone entity fills no log: the first drops one by one, then a line now
    // and then with the count.
    client.SetScene(&clientScene);
    qxLogCapture log(1);
    for (int32_t i = 0; i < 3000; ++i)
        SendInput(client, 2000, i, 0);
    EXPECT_EQ(log.Count("which this machine does not have"), qxNetScene::kLoggedDrops - 1 + 3);
    EXPECT_EQ(client.GetDroppedCount(), 3001);

    // The last state of an entity comes behind its removal: dropped without a line and not counted as a fault,
    // also after the scene was linked again; a handle the scene never had still is one.
    ASSERT_TRUE(clientScene.RemoveObject(&clientEntity));
    client.SetScene(nullptr);
    client.SetScene(&clientScene);
    qxLogCapture late(1);
    EXPECT_EQ(SendInput(client, 1000, 1, 0), 0);
    EXPECT_EQ(late.Count("which this machine does not have"), 0);
    EXPECT_EQ(client.GetDroppedCount(), 3001);
    EXPECT_EQ(client.GetLateCount(), 1);
    EXPECT_EQ(SendInput(client, 1001, 1, 0), 0);
    EXPECT_EQ(client.GetDroppedCount(), 3002);
    host.RemoveObject(&hostOwn);
}

TEST(qxRouter, HostAndClientRoutersTalkOverLoopback)
{
    Recorder hostDefault;
    Recorder hostCar;
    Recorder clientDefault;
    Recorder clientCar;

    qxServerRouter hostRouter;
    hostRouter.SetDefaultHandler(&hostDefault);
    hostRouter.GetAllowList().Allow(kCarInput, 4);
    qxNetServer server;
    hostRouter.SetServer(&server);
    EXPECT_EQ(server.GetRouter(), &hostRouter);
    ASSERT_TRUE(server.Start(u"127.0.0.1", 0, false));

    qxClientRouter clientRouter;
    clientRouter.SetDefaultHandler(&clientDefault);
    clientRouter.GetAllowList().Allow(kCarInput, 4);
    qxNetClient client;
    clientRouter.SetClient(&client);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", server.GetPort()));

    const auto updateUntil = [&](const std::function<bool()>& done) {
        for (int32_t i = 0; i < kRouterUpdates && !done(); ++i)
        {
            server.Update(0.01f);
            client.Update(0.01f, true);
        }
        return done();
    };
    ASSERT_TRUE(updateUntil([&] { return !hostDefault.received.empty(); }));
    const int32_t clientId = hostDefault.received[0].value;
    EXPECT_EQ(clientId, 3) << "the first client takes the router's first handle";
    EXPECT_EQ(hostDefault.received[0].extra, clientId);
    hostRouter.AddObject(&hostCar);
    EXPECT_EQ(hostCar.GetHandle(), 4) << "objects and clients share the counter";
    clientRouter.AddObjectWithHandle(&clientCar, 4);

    // Client to the host's car: the host's handler learns which client sent it.
    uint8_t payload[4];
    PutInt32(payload, 55);
    EXPECT_EQ(clientRouter.Send(4, kCarInput, payload, 4), 16);
    ASSERT_TRUE(updateUntil([&] { return !hostCar.received.empty(); }));
    EXPECT_EQ(hostCar.received[0].value, 55);
    EXPECT_EQ(hostCar.received[0].extra, clientId);

    // Host to everyone, reliable and unreliable.
    PutInt32(payload, 66);
    hostRouter.Send(4, kCarInput, payload, 4, 0);
    PutInt32(payload, 77);
    hostRouter.SendUnreliable(kClientDefaultTarget, kCarInput, payload, 4, clientId);
    ASSERT_TRUE(updateUntil([&] { return !clientCar.received.empty() && !clientDefault.received.empty(); }));
    EXPECT_EQ(clientCar.received[0].value, 66);
    EXPECT_EQ(clientDefault.received[0].value, 77);

    // The client leaves: the host's default handler hears it with the client's id.
    client.Close();
    ASSERT_TRUE(updateUntil([&] { return hostDefault.received.size() == 2; }));
    EXPECT_EQ(hostDefault.received[1].messageId, qxDisconnectMessage::kMessageId);
    EXPECT_EQ(hostDefault.received[1].value, clientId);

    // Unlinking goes both ways.
    hostRouter.SetServer(nullptr);
    EXPECT_EQ(server.GetRouter(), nullptr);
    hostRouter.RemoveObject(&hostCar);
    clientRouter.RemoveObject(&clientCar);
}

} // namespace
