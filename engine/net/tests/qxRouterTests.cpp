// The routers: which receiver a frame reaches on each side, the shared handle counter, and a whole game's
// worth of traffic between a host router and a client router over 127.0.0.1.
#include "qxClientRouter.h"
#include "qxMessageMap.h"
#include "qxMessageReceiver.h"
#include "qxNetClient.h"
#include "qxNetMessages.h"
#include "qxNetServer.h"
#include "qxServerRouter.h"
#include "qxTypedObject.h"
#include "qxWireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

constexpr int32_t kCarInput = HashName("TestCarInput"); // a 4-byte wire record
constexpr int32_t kBoundedUpdates = 20'000;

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
    void OnCarInput(void* payload, int32_t size, int32_t extra)
    {
        EXPECT_EQ(size, 4);
        received.push_back({kCarInput, GetInt32(static_cast<const uint8_t*>(payload)), extra});
    }
    void OnConnect(void* payload, int32_t, int32_t extra)
    {
        auto* const message = static_cast<qxConnectMessage*>(payload);
        if (refuse)
            message->accept = 0;
        received.push_back({qxConnectMessage::kMessageId, message->clientId, extra});
    }
    void OnDisconnect(void* payload, int32_t size, int32_t extra)
    {
        EXPECT_EQ(size, 4);
        received.push_back(
            {qxDisconnectMessage::kMessageId, static_cast<qxDisconnectMessage*>(payload)->clientId, extra});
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
        for (int32_t i = 0; i < kBoundedUpdates && !done(); ++i)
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
