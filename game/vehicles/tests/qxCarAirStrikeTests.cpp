// The air strike weapon on a car of the sample city: whom it calls the strike on, one strike per pickup, the
// script's order, and the same strike on a client of a real loopback session.
#include "vehicles/tests/qxArmedCarFixture.h"
#include "vehicles/tests/qxWeaponLoopback.h"

#include "effects/qxAirstrike.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Runs the air strike weapon in the sample city and checks its effect in the strike pool, not in
// the weapon alone. Give() hands a car a weapon from the fixture's pools; a test then fires it by
// Control(), as a key press, or by Handle(), as a message. Strikes() reads back who called a
// strike on whom. The fixture's network and audio record what the weapon sent and played. The last
// test replaces these with a host and a client that each have their own pools.
class qxCarAirStrikeTest : public qxArmedCarTest
{
  protected:
    void SetUp() override
    {
        qxArmedCarTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // asked for here before givers and world are used.
        if (HasFatalFailure())
            return;
        givers->AddKind(qxCarAirStrike::kTypeId, [this] {
            return std::make_unique<qxCarAirStrike>(
                qxCarAirStrikeServices{&network, &world->GetAirstrikes(), &audio, video});
        });
    }

    qxCarAirStrike& Give(qxCar& car)
    {
        qxCarWeapon* const weapon = GiveCarAirStrikeNewHandle(*givers, &car, 0);
        // ASSERT_NE cannot be used here: it returns without a value, and this method returns a
        // reference.
        EXPECT_NE(weapon, nullptr);
        return static_cast<qxCarAirStrike&>(*weapon);
    }

    // The targets of the strikes under way, with their attackers.
    std::vector<std::pair<int32_t, int32_t>> Strikes() const
    {
        std::vector<std::pair<int32_t, int32_t>> strikes;
        for (const auto& strike : world->GetAirstrikes().GetPool().GetAll())
        {
            // The pool's list also holds released strikes waiting for reuse; without this test
            // they would count as under way.
            if (!strike->IsInPool())
                strikes.emplace_back(strike->attacker, strike->target);
        }
        return strikes;
    }
};

TEST_F(qxCarAirStrikeTest, TheStrikeFallsOnTheForcedTargetElseTheTargetElseTheCallingCar)
{
    qxCar& car = Spawn({0, 0, 0});
    qxCar& other = Spawn({200, 0, 0});
    qxCar& forced = Spawn({-200, 0, 0});
    // Zero means no target. The first row sets both handles to show that the forced one wins; the
    // last sets neither, so the car calls the strike on itself.
    const struct
    {
        int32_t target;
        int32_t forcedTarget;
        int32_t expected;
    } cases[] = {
        {other.GetHandle(), forced.GetHandle(), forced.GetHandle()},
        {other.GetHandle(), 0, other.GetHandle()},
        {0, 0, car.GetHandle()},
    };
    qxDriver& driver = Drive(car);
    network.hosting = true;
    for (const auto& c : cases)
    {
        // Messages and strikes of the previous row are cleared, since the checks below expect
        // exactly one of each.
        network.sent.clear();
        for (const auto& strike : world->GetAirstrikes().GetPool().GetAll())
            world->GetAirstrikes().Release(strike.get());
        driver.target = c.target;
        driver.forcedTarget = c.forcedTarget;
        // Each row needs a new pickup, because the call brings the previous weapon's ammo from 1
        // to 0.
        qxCarAirStrike& weapon = Give(car);
        EXPECT_EQ(weapon.GetAmmoFraction(), 1.0f);
        weapon.Control(true, true, false, false);
        EXPECT_EQ(Strikes(), (std::vector<std::pair<int32_t, int32_t>>{{car.GetHandle(), c.expected}}));
        // The record carries the target already chosen, not the driver's two handles: in the first
        // row it holds the forced car's handle.
        const std::vector<std::vector<uint8_t>> relayed = Relayed(qxAirStrikeFire::kMessageId);
        ASSERT_EQ(relayed.size(), 1u) << "the peers hear the call once";
        int32_t target = 0;
        ASSERT_TRUE(DecodeInt32Record(relayed[0].data(), static_cast<int32_t>(relayed[0].size()), target));
        EXPECT_EQ(target, c.expected);
        EXPECT_EQ(weapon.GetAmmoFraction(), 0.0f);
    }
    // The recorded sounds are not cleared between rows, so three calls of two sounds each leave
    // six entries.
    EXPECT_EQ(audio.oneShots,
              (std::vector<std::string>{"Airstrike_Active.WAV 100/250", "Airstrike_Start.WAV 500/2000",
                                        "Airstrike_Active.WAV 100/250", "Airstrike_Start.WAV 500/2000",
                                        "Airstrike_Active.WAV 100/250", "Airstrike_Start.WAV 500/2000"}));
}

TEST_F(qxCarAirStrikeTest, OneStrikePerPickupThenTheCarDropsTheWeapon)
{
    qxCar& car = Spawn();
    qxCarAirStrike& weapon = Give(car);
    EXPECT_NE(weapon.GetHudTexture(), nullptr);
    EXPECT_EQ(weapon.hudIcon, qxString(u"Hud_Airstrike.QXT"));

    // Without a driver nothing can be called: the targets are the driver's.
    weapon.Control(true, true, false, false);
    EXPECT_TRUE(Strikes().empty());
    // The failed press must not use up the pickup: the order with 1 further down still has to find
    // it unspent.
    EXPECT_EQ(weapon.called, 0);

    // The driver gets in before the orders, so that 0, 2 and -1 are refused for their value and
    // not for want of a driver.
    Drive(car);
    // The script's order: anything but 1 is no call.
    for (const int32_t command : {0, 2, -1})
    {
        auto order = EncodeInt32Record(command);
        weapon.Handle(qxCarWeaponFire::kMessageId, order.data(), 4, 0);
    }
    EXPECT_TRUE(Strikes().empty());
    auto order = EncodeInt32Record(1);
    weapon.Handle(qxCarWeaponFire::kMessageId, order.data(), 4, 0);
    ASSERT_EQ(Strikes().size(), 1u);

    // A second press, order or record for this pickup calls nothing more.
    weapon.Control(true, true, false, false);
    weapon.Handle(qxCarWeaponFire::kMessageId, order.data(), 4, 0);
    auto record = EncodeInt32Record(car.GetHandle());
    weapon.Handle(qxAirStrikeFire::kMessageId, record.data(), 4, 0);
    EXPECT_EQ(Strikes().size(), 1u);

    // The spent weapon stays on the car until the car is updated, so one step has to run before
    // the drop can be seen.
    Run(kStep);
    EXPECT_EQ(car.GetWeapon(), nullptr) << "the empty weapon is dropped at the car's next update";
    EXPECT_TRUE(weapon.IsInPool());
    // The addresses are compared: the same object comes back, and its full ammo shows that the
    // earlier call was forgotten.
    EXPECT_EQ(&Give(car), &weapon) << "the next pickup takes it from the pool, ready to call again";
    EXPECT_EQ(weapon.GetAmmoFraction(), 1.0f);
}

TEST_F(qxCarAirStrikeTest, ARecordFromAClientsConnectionOrOfTheWrongSizeCallsNothing)
{
    qxCar& car = Spawn();
    qxCarAirStrike& weapon = Give(car);
    const auto record = EncodeInt32Record(car.GetHandle());
    auto bytes = record;
    // The last argument is the connection the message came from: 7 stands for a client, 0 is what
    // the accepted calls elsewhere use. The next two calls come from 0 and fail on size and on
    // missing data instead.
    weapon.Handle(qxAirStrikeFire::kMessageId, bytes.data(), 4, 7);
    weapon.Handle(qxAirStrikeFire::kMessageId, bytes.data(), 3, 0);
    weapon.Handle(qxAirStrikeFire::kMessageId, nullptr, 4, 0);
    auto order = EncodeInt32Record(1);
    // With a driver aboard and a valid order of 1, the connection is the only thing left to refuse
    // the call below.
    Drive(car);
    weapon.Handle(qxCarWeaponFire::kMessageId, order.data(), 4, 7);
    EXPECT_TRUE(Strikes().empty());
    EXPECT_EQ(weapon.called, 0);
}

// A car that answers where it stands, under the same handle on both ends of the session.
class qxStandingTarget : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxStandingTarget)
    QX_DECLARE_MESSAGE_MAP(qxStandingTarget, qxMessageReceiver)

  public:
    qxStandingTarget() { QX_ON_MESSAGE(OnOrientation); }

  private:
    // The answer is written into the asker's own message. Both ends give the same fixed place.
    void OnOrientation(qxOrientation& answer, const qxMessageContext&) { answer.position = {300.0f, 0.0f, -300.0f}; }
};

TEST_F(qxCarAirStrikeTest, ACallOnTheHostStartsTheSameStrikeOnTheClient)
{
    // Declaration order matters: locals are destroyed in reverse, so the weapon pools declared
    // below go before the strike pools their weapons point to, and the session goes last.
    qxWeaponLoopback session;
    qxAirstrikePool hostStrikes(session.hostRouter, {}, {});
    qxAirstrikePool clientStrikes(session.clientRouter, {}, {});
    // Give() must not be used from here on, as it dereferences givers.
    givers.reset();
    qxCarWeaponPools hostGivers(session.hostRouter);
    hostGivers.AddKind(qxCarAirStrike::kTypeId, [&] {
        return std::make_unique<qxCarAirStrike>(
            qxCarAirStrikeServices{&session.hostNetwork, &hostStrikes, nullptr, nullptr});
    });
    qxCarWeaponPools clientGivers(session.clientRouter);
    clientGivers.AddKind(qxCarAirStrike::kTypeId, [&] {
        return std::make_unique<qxCarAirStrike>(
            qxCarAirStrikeServices{&session.clientNetwork, &clientStrikes, nullptr, nullptr});
    });
    ASSERT_TRUE(session.Connect());

    qxStandingTarget hostTarget;
    qxStandingTarget clientTarget;
    // The record names its target by handle alone, so 5000 has to lead to a target in both
    // routers.
    ASSERT_TRUE(session.hostRouter.Register(&hostTarget, 5000));
    ASSERT_TRUE(session.clientRouter.Register(&clientTarget, 5000));

    // Both copies belong to the one car of this process (the car keeps neither): the host's decides, the
    // client's follows the host's record.
    qxCar& car = Spawn();
    Drive(car).target = 5000;
    auto* const hostWeapon = GiveCarAirStrikeNewHandle(hostGivers, nullptr, 0);
    ASSERT_NE(hostWeapon, nullptr);
    // The client's copy takes the host weapon's handle, so that a message for that handle finds it
    // on the client.
    auto* const clientWeapon = GiveCarAirStrike(clientGivers, nullptr, 0, hostWeapon->GetHandle());
    ASSERT_NE(clientWeapon, nullptr);
    hostWeapon->SetCar(&car);
    clientWeapon->SetCar(&car);

    hostWeapon->Control(true, true, false, false);
    // Does the same as Strikes(), which reads only the world's pool, for either end's pool.
    const auto live = [](const qxAirstrikePool& pool) {
        std::vector<std::pair<int32_t, int32_t>> strikes;
        for (const auto& strike : pool.GetPool().GetAll())
        {
            if (!strike->IsInPool())
                strikes.emplace_back(strike->attacker, strike->target);
        }
        return strikes;
    };
    const std::vector<std::pair<int32_t, int32_t>> expected{{car.GetHandle(), 5000}};
    EXPECT_EQ(live(hostStrikes), expected);
    // The host's strike is there at once, but the client's appears only after the record has
    // crossed the session, so the session is pumped until it does.
    ASSERT_TRUE(session.Pump([&] { return !live(clientStrikes).empty(); }));
    EXPECT_EQ(live(clientStrikes), expected);
    EXPECT_EQ(static_cast<qxCarAirStrike*>(clientWeapon)->called, 1);
    EXPECT_TRUE(session.clientNetwork.sent.empty()) << "a client relays nothing";

    // The weapons let go of the car, and the routers of the two targets, while all of them still
    // exist; the targets are locals and are destroyed before the session.
    hostWeapon->SetCar(nullptr);
    clientWeapon->SetCar(nullptr);
    session.hostRouter.RemoveObject(&hostTarget);
    session.clientRouter.RemoveObject(&clientTarget);
}

} // namespace
