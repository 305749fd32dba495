// The weapons' base without a world: the fire records' wire forms and their checks, the routers' allow-lists,
// the givers and their pools, and the relay of fire records (a recording network stands for the host's peers).
#include "vehicles/tests/qxCarFixture.h"
#include "vehicles/tests/qxServerNetwork.h"
#include "vehicles/tests/qxTestWeapon.h"
#include "vehicles/tests/qxWeaponLoopback.h"

#include "net/qxClientRouter.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarWeaponMessages.h"
#include "vehicles/qxCarWeaponPools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{

// Fires an air strike record on each press and counts the records it acted on.
class qxFiringTestWeapon : public qxTestWeapon
{
    QX_DECLARE_CLASS(qxFiringTestWeapon)
    QX_DECLARE_MESSAGE_MAP(qxFiringTestWeapon, qxTestWeapon)

  public:
    explicit qxFiringTestWeapon(qxScriptNetwork* network) : qxTestWeapon(network)
    {
        // Routes fire records with this id to OnFire, whether they come from the weapon's own
        // SendFire or through its router.
        QX_REGISTER_MESSAGE(qxAirStrikeFire::kMessageId, OnFire);
    }
    void Control(bool held, bool pressed, bool released, bool reserved) override
    {
        qxTestWeapon::Control(held, pressed, released, reserved);
        // Tests the press and not the held state, so holding the trigger down over several calls
        // fires once.
        if (!pressed)
            return;
        auto bytes = EncodeInt32Record(77);
        // Nothing is added to the list here. SendFire relays the record when hosting and then
        // hands it to this weapon's own handler, so the list shows what came back through the
        // normal path.
        SendFire(qxAirStrikeFire::kMessageId, bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    // The targets of the accepted records in order of arrival; 77 marks the weapon's own shots.
    std::vector<int32_t> fired;

  private:
    void OnFire(qxMessageBytes bytes, const qxMessageContext& context)
    {
        int32_t target = 0;
        // The sender is checked before the bytes: a non-zero extra means the record came on a
        // peer's connection, and it is dropped. A record that is not exactly four bytes long is
        // dropped as well.
        if (AcceptsFire(context.extra) && DecodeInt32Record(bytes.data, bytes.size, target))
            fired.push_back(target);
    }
};

} // namespace

TEST(qxCarWeaponMessages, LaunchRecordsTravelFieldByFieldAndNeverAimBelowTheFloor)
{
    qxRocketFire record;
    record.carPosition = {1.0f, 2.0f, 3.0f};
    // A unit quaternion, since 0.6 * 0.6 + 0.8 * 0.8 = 1.
    record.carOrientation = {0.0f, 0.6f, 0.0f, 0.8f};
    record.carSpeed = 42.5f;
    record.aimPosition = {-4.0f, 5.0f, 6.0f};
    // Points well below the floor. Decoding raises y from -0.5 to -0.01 and leaves x at 0.6, so
    // the direction is not normalised again afterwards.
    record.aimDirection = {0.6f, -0.5f, 0.6f};
    record.target = 0x01020304;
    const qxLaunchFire::Bytes bytes = record.Encode();
    float speed = 0.0f;
    // The speed follows the position (12 bytes) and the orientation (16 bytes), hence offset 28.
    // The aim position starts at 32, the aim direction at 44 and the target at 56, which makes 60
    // bytes.
    std::memcpy(&speed, bytes.data() + 28, 4);
    EXPECT_EQ(speed, 42.5f);
    EXPECT_EQ(bytes[56], 0x04) << "little-endian target at 56";
    EXPECT_EQ(bytes[59], 0x01);

    qxLaunchFire decoded;
    ASSERT_TRUE(qxLaunchFire::Decode(bytes.data(), qxLaunchFire::kWireSize, decoded));
    EXPECT_EQ(decoded.carPosition.z, 3.0f);
    EXPECT_EQ(decoded.carOrientation.w, 0.8f);
    EXPECT_EQ(decoded.aimPosition.x, -4.0f);
    EXPECT_EQ(decoded.aimDirection.y, qxLaunchFire::kLowestAimY) << "aimed at the ground: raised to -0.01";
    EXPECT_EQ(decoded.aimDirection.x, 0.6f);
    EXPECT_EQ(decoded.target, 0x01020304);

    // A fresh record is the identity rotation at the origin with no target.
    const qxMissileFire fresh;
    // Decodes into the record used above, so the defaults must overwrite the earlier rotation and
    // target.
    ASSERT_TRUE(qxLaunchFire::Decode(fresh.Encode().data(), qxLaunchFire::kWireSize, decoded));
    EXPECT_EQ(decoded.carOrientation.w, 1.0f);
    EXPECT_EQ(decoded.target, 0);
}

TEST(qxCarWeaponMessages, RecordsFromAnotherMachineAreRefusedWholeWhenTheyCannotBeUsed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Its rotation is the identity (0, 0, 0, 1). Zeroing w at offset 24 therefore leaves no
    // rotation at all, which the last case needs.
    const qxRocketFire good;
    struct Case
    {
        const char* what;
        int32_t offset; // a float field overwritten, or -1
        float value;
        // The length reported to Decode, which may differ from the 60 bytes encoded.
        int32_t size;
    };
    const Case cases[] = {
        {"short", -1, 0.0f, 59},
        {"long", -1, 0.0f, 61},
        {"NaN position", 4, nan, 60},
        {"infinite speed", 28, inf, 60},
        {"NaN aim direction", 52, nan, 60},
        {"no rotation", 24, 0.0f, 60},
    };
    for (const Case& c : cases)
    {
        // Larger than a record, so that the "long" case, which claims 61 bytes, still reads inside
        // the buffer.
        std::vector<uint8_t> bytes(64, 0);
        const qxLaunchFire::Bytes encoded = good.Encode();
        std::memcpy(bytes.data(), encoded.data(), encoded.size());
        if (c.offset >= 0)
            std::memcpy(bytes.data() + c.offset, &c.value, 4);
        qxLaunchFire decoded;
        // A marker that no decoded record here contains, to show that a refusal writes nothing to
        // the output.
        decoded.target = 99;
        EXPECT_FALSE(qxLaunchFire::Decode(bytes.data(), c.size, decoded)) << c.what;
        EXPECT_EQ(decoded.target, 99) << c.what << ": the record is left as it was";
    }

    qxMineFire mine;
    mine.launchPoint = {1.0f, 2.0f, 3.0f};
    mine.launchVelocity = {0.0f, 30.0f, 150.0f};
    mine.charge = 1.125f;
    qxMineFire::Bytes mineBytes = mine.Encode();
    // The mine's point, velocity and charge fill 28 of its 60 bytes. The remaining 32 must be zero
    // and not whatever memory held before.
    for (size_t i = 28; i < mineBytes.size(); ++i)
        EXPECT_EQ(mineBytes[i], 0) << "unused byte " << i;
    qxMineFire decodedMine;
    ASSERT_TRUE(qxMineFire::Decode(mineBytes.data(), qxMineFire::kWireSize, decodedMine));
    EXPECT_EQ(decodedMine.charge, 1.125f);
    EXPECT_EQ(decodedMine.launchVelocity.z, 150.0f);
    // The charge lies at offset 24, after two vectors of 12 bytes.
    std::memcpy(mineBytes.data() + 24, &nan, 4);
    EXPECT_FALSE(qxMineFire::Decode(mineBytes.data(), qxMineFire::kWireSize, decodedMine));

    qxMiniGunData aim;
    aim.aimDirection = {0.0f, 0.0f, -1.0f};
    qxMiniGunData::Bytes aimBytes = aim.Encode();
    qxMiniGunData decodedAim;
    ASSERT_TRUE(qxMiniGunData::Decode(aimBytes.data(), qxMiniGunData::kWireSize, decodedAim));
    EXPECT_EQ(decodedAim.aimDirection.z, -1.0f);
    // One byte short of the two vectors that make up an aim record.
    EXPECT_FALSE(qxMiniGunData::Decode(aimBytes.data(), 23, decodedAim));
    std::memcpy(aimBytes.data(), &inf, 4);
    EXPECT_FALSE(qxMiniGunData::Decode(aimBytes.data(), qxMiniGunData::kWireSize, decodedAim));

    int32_t value = 0;
    const auto four = EncodeInt32Record(-7);
    ASSERT_TRUE(DecodeInt32Record(four.data(), 4, value));
    EXPECT_EQ(value, -7);
    EXPECT_FALSE(DecodeInt32Record(four.data(), 3, value));
    // A null pointer is refused even when the stated size is right.
    EXPECT_FALSE(DecodeInt32Record(nullptr, 4, value));
}

TEST(qxCarWeaponMessages, OnlyAClientTakesFireRecordsAndOnlyAtTheirSizes)
{
    // Two lists, one for each direction: what a client takes from the host, and what the host
    // takes from its clients.
    qxNetAllowList client;
    AllowCarWeaponMessagesFromHost(client);
    qxNetAllowList host;
    AllowCarMessagesFromClients(host);
    const struct
    {
        int32_t id;
        int32_t size;
    } records[] = {
        {qxRocketFire::kMessageId, 60},   {qxMissileFire::kMessageId, 60},  {qxMineFire::kMessageId, 60},
        {qxMiniGunData::kMessageId, 24},  {qxMiniGunFire::kMessageId, 1},   {qxFlamerFire::kMessageId, 1},
        {qxAirStrikeFire::kMessageId, 4}, {qxCarWeaponFire::kMessageId, 4},
    };
    // Sizes must match exactly, one byte more or less is refused. For the one-byte records this
    // means that an empty message is refused too.
    for (const auto& record : records)
    {
        EXPECT_TRUE(client.Accepts(record.id, record.size));
        EXPECT_FALSE(client.Accepts(record.id, record.size + 1));
        EXPECT_FALSE(client.Accepts(record.id, record.size - 1));
        EXPECT_FALSE(host.Accepts(record.id, record.size)) << "a client never fires the host's weapons";
    }
}

class qxCarWeaponPoolTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The factory runs when a weapon is needed and none is idle. It captures the fixture,
        // whose network each new weapon is given.
        pools.AddKind(qxTestWeapon::kTypeId, [this] { return std::make_unique<qxTestWeapon>(&network); });
        pools.AddKind(qxFiringTestWeapon::kTypeId, [this] { return std::make_unique<qxFiringTestWeapon>(&network); });
    }

    qxServerRouter manager;
    qxRecordingNetwork network;
    // Declared last because it is built on the manager. It is also destroyed first, while the
    // manager and the network its weapons were given still exist.
    qxCarWeaponPools pools{manager};
};

TEST_F(qxCarWeaponPoolTest, GiversRegisterUnderTheGivenHandleAndTakeTheLastReleasedWeapon)
{
    qxEntityPool<qxCarWeapon>& pool = *pools.GetPool(qxTestWeapon::kTypeId);
    qxCarWeapon* const a = pools.Give(qxTestWeapon::kTypeId, nullptr, 1, 100);
    qxCarWeapon* const b = pools.Give(qxTestWeapon::kTypeId, nullptr, 0, 101);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetHandle(), 100);
    EXPECT_EQ(manager.FindObjectByHandle(101), b);
    EXPECT_EQ(a->scriptFlag, 1);
    EXPECT_EQ(b->scriptFlag, 0);

    // Released: out of the manager and back to the pool, last released first out.
    a->Attach(nullptr, false);
    b->Attach(nullptr, false);
    b->Attach(nullptr, false);
    EXPECT_EQ(pool.GetIdleCount(), 2) << "a second release pools nothing";
    EXPECT_EQ(manager.FindObjectByHandle(100), nullptr);
    EXPECT_EQ(pools.Give(qxTestWeapon::kTypeId, nullptr, 0, 102), b);
    EXPECT_EQ(pools.Give(qxTestWeapon::kTypeId, nullptr, 0, 103), a);
    // Four weapons were given out, but two were reused, so no third was built.
    EXPECT_EQ(pool.GetCreatedCount(), 2);

    // A taken handle, handle 0 or an unknown kind give nothing, and the weapon taken for it stays idle.
    EXPECT_EQ(pools.Give(qxTestWeapon::kTypeId, nullptr, 0, 103), nullptr);
    EXPECT_EQ(pools.Give(qxTestWeapon::kTypeId, nullptr, 0, 0), nullptr);
    EXPECT_EQ(pools.Give(HashName("qxNoSuchWeapon"), nullptr, 0, 104), nullptr);
    EXPECT_EQ(manager.FindObjectByHandle(103), a);
    EXPECT_EQ(pool.GetIdleCount(), 1);
    EXPECT_EQ(pool.GetCreatedCount(), 3);

    // Takes the idle weapon left by the refused calls and chooses the handle itself; it must not
    // be 0, which Give refuses.
    qxCarWeapon* const fresh = pools.GiveNewHandle(qxTestWeapon::kTypeId, nullptr, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->GetHandle(), 0);
    EXPECT_EQ(pool.GetIdleCount(), 0);
}

TEST_F(qxCarWeaponPoolTest, AHostRelaysEachFireRecordToItsPeersAndThenActsOnItOnce)
{
    // Give returns the base type. The cast holds because the kind's factory, registered in SetUp,
    // builds this class.
    auto* const weapon = static_cast<qxFiringTestWeapon*>(pools.Give(qxFiringTestWeapon::kTypeId, nullptr, 0, 200));
    ASSERT_NE(weapon, nullptr);

    network.hosting = true;
    weapon->Control(true, true, false, false);
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0].handle, 200);
    EXPECT_EQ(network.sent[0].messageId, qxAirStrikeFire::kMessageId);
    EXPECT_EQ(network.sent[0].payload.size(), 4u);
    // Exactly one entry: sending to the peers must not make the host act on its own record twice.
    EXPECT_EQ(weapon->fired, std::vector<int32_t>{77});

    // Alone: nothing is sent, the weapon still fires.
    network.hosting = false;
    weapon->Control(true, true, false, false);
    EXPECT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(weapon->fired.size(), 2u);

    // A record that came on a peer's connection (the host's router passes it as extra) is refused; one from
    // the host reaches a client's copy with extra 0 and is acted on.
    auto bytes = EncodeInt32Record(5);
    // The 3 stands for a peer's connection. The value 5 sets this record apart from the weapon's
    // own 77.
    weapon->Handle(qxAirStrikeFire::kMessageId, bytes.data(), 4, 3);
    EXPECT_EQ(weapon->fired.size(), 2u);
    weapon->Handle(qxAirStrikeFire::kMessageId, bytes.data(), 4, 0);
    EXPECT_EQ(weapon->fired.back(), 5);

    // Released, the weapon is under no handle: a record sent to its old handle finds nothing.
    weapon->Attach(nullptr, false);
    EXPECT_EQ(manager.FindObjectByHandle(200), nullptr);
}

TEST(qxCarWeaponLoopback, AFireOnTheHostReachesTheClientsCopyUnderTheSameHandle)
{
    // Declared before the pools so that it outlives them: they use its routers, and their
    // factories capture it by reference.
    qxWeaponLoopback session;
    qxCarWeaponPools hostGivers(session.hostRouter);
    hostGivers.AddKind(qxFiringTestWeapon::kTypeId,
                       [&] { return std::make_unique<qxFiringTestWeapon>(&session.hostNetwork); });
    qxCarWeaponPools clientGivers(session.clientRouter);
    clientGivers.AddKind(qxFiringTestWeapon::kTypeId,
                         [&] { return std::make_unique<qxFiringTestWeapon>(&session.clientNetwork); });
    ASSERT_TRUE(session.Connect());

    auto* const hostWeapon =
        static_cast<qxFiringTestWeapon*>(hostGivers.GiveNewHandle(qxFiringTestWeapon::kTypeId, nullptr, 1));
    ASSERT_NE(hostWeapon, nullptr);
    // The copy takes the handle that the host chose. It must exist before the record arrives,
    // because a record is delivered by handle and would find nothing otherwise.
    auto* const clientWeapon = static_cast<qxFiringTestWeapon*>(
        clientGivers.Give(qxFiringTestWeapon::kTypeId, nullptr, 0, hostWeapon->GetHandle()));
    ASSERT_NE(clientWeapon, nullptr);

    hostWeapon->Control(true, true, false, false);
    // The host acts on its shot at once, before any message has been pumped to the client.
    EXPECT_EQ(hostWeapon->fired, std::vector<int32_t>{77});
    ASSERT_TRUE(session.Pump([&] { return !clientWeapon->fired.empty(); }));
    EXPECT_EQ(clientWeapon->fired, std::vector<int32_t>{77}) << "the same record on the client";
    // Acting on a received record must not send it on, or the two ends could pass it back and
    // forth.
    EXPECT_TRUE(session.clientNetwork.sent.empty()) << "a client relays nothing";
}
