// The item action on real cars of the sample city: the kinds table with the world's own givers, the last-only
// rule, where the cars come from and which sender goes on, the forwarded target question and its loops, and
// reported entities that are not cars.
#include "vehicles/tests/qxCarFixture.h"

#include "core/qxMessages.h"
#include "script/actions/qxGiveItem.h"
#include "script/machinery/qxScriptMessages.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRock.h"
#include "vehicles/qxCarRocket.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxCarWeapon.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

// Answers the target question with its list, and notes the senders it is fired with.
class qxReporter : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxReporter)
    QX_DECLARE_MESSAGE_MAP(qxReporter, qxMessageReceiver)

  public:
    // A receiver takes only the messages bound here, so this one answers the target question and
    // notes firings.
    qxReporter()
    {
        QX_ON_MESSAGE(OnGetTarget);
        QX_ON_MESSAGE(OnTrigger);
    }

    std::vector<int32_t> reported;
    std::vector<int32_t> firedBy;

  private:
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
    {
        auto& answer = query.handles;
        // The list goes after whatever the query already holds. Several reporters asked with one
        // query therefore add up in the order they are asked.
        answer.insert(answer.end(), reported.begin(), reported.end());
    }
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
    {
        firedBy.push_back(TriggerSender(message));
    }
};

class qxGiveItemTest : public qxCarTest
{
  protected:
    // The scene was given plain pointers by Add, so each object leaves it before clear() frees
    // them. All of this goes through world, so it comes before the base class's own TearDown.
    void TearDown() override
    {
        for (auto& object : objects)
            world->GetEntityManager().RemoveObject(object.get());
        objects.clear();
        qxCarTest::TearDown();
    }

    // Takes ownership and puts the object in the scene. The returned reference stays good while
    // objects grows, because the vector moves only the owning pointers and not the objects
    // themselves.
    template <typename T> T& Add(std::unique_ptr<T> object)
    {
        T& added = *object;
        world->GetEntityManager().AddObject(&added);
        objects.push_back(std::move(object));
        return added;
    }
    qxReporter& Reporter(std::vector<int32_t> reported)
    {
        auto reporter = std::make_unique<qxReporter>();
        reporter->reported = std::move(reported);
        return Add(std::move(reporter));
    }
    // Targets and the enabled flag stay as the constructor left them. A test that needs others
    // sets them on the returned action before triggering it.
    qxGiveItem& Give(int32_t kind, std::vector<int32_t> carTriggers, uint8_t lastOnly = 0)
    {
        auto give = std::make_unique<qxGiveItem>();
        give->itemKind = kind;
        give->carTriggers = std::move(carTriggers);
        give->lastOnly = lastOnly;
        return Add(std::move(give));
    }
    // Hands the record straight to the action instead of sending it through the scene. A sender of
    // 0 stands for no sender.
    static void Trigger(qxGiveItem& give, int32_t sender)
    {
        qxTriggerMessage message(sender);
        give.Handle(qxTriggerMessage::kMessageId, &message, sizeof message, 0);
    }
    // The query starts empty, so the result is exactly what the asked object and those it passes
    // the question to have added, in their order.
    static std::vector<int32_t> Ask(qxEntityManager& scene, int32_t handle)
    {
        qxGetTriggerTarget answer;
        scene.SendGetTriggerTarget(handle, &answer, 0);
        return answer.handles;
    }

    // Gives 0 for a car without a weapon, so that one comparison with the expected type id also
    // covers the empty case.
    static int32_t WeaponKind(const qxCar& car)
    {
        return car.GetWeapon() != nullptr ? car.GetWeapon()->GetTypeId() : 0;
    }
    static int32_t SpecialKind(const qxCar& car)
    {
        return car.GetSpecial() != nullptr ? car.GetSpecial()->GetTypeId() : 0;
    }

    std::vector<std::unique_ptr<qxMessageReceiver>> objects;
};

// Each row starts from the same load: a rock, a flame thrower and a boost at 0.3. A column that
// still shows those values means the kind left that part alone.
TEST_F(qxGiveItemTest, EachKindChangesWhatTheCarCarriesWithTheWorldsGivers)
{
    struct Case
    {
        int32_t kind;
        int32_t special; // type id afterwards; 0 none
        int32_t weapon;
        float gauge;
    };
    const int32_t rock = qxCarRock::kTypeId;
    const int32_t flamer = qxCarFlamer::kTypeId;
    // Kind 0 takes both items away, 1 only the special and 2 only the weapon. Kind 3 just fills
    // the boost to 1.0, 4 gives a rock and 5 to 10 give a weapon. The rows for 11 and -1, on
    // either side of the range, change nothing.
    const Case cases[] = {
        {0, 0, 0, 0.3f},
        {1, 0, flamer, 0.3f},
        {2, rock, 0, 0.3f},
        {3, rock, flamer, 1.0f},
        {4, rock, flamer, 0.3f},
        {5, rock, qxCarAirStrike::kTypeId, 0.3f},
        {6, rock, flamer, 0.3f},
        {7, rock, qxCarMine::kTypeId, 0.3f},
        {8, rock, qxCarMiniGun::kTypeId, 0.3f},
        {9, rock, qxCarMissile::kTypeId, 0.3f},
        {10, rock, qxCarRocket::kTypeId, 0.3f},
        {11, rock, flamer, 0.3f},
        {-1, rock, flamer, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        qxCar& car = Spawn({-300.0f, 0.0f, -300.0f});
        // A car that carries a rock and a flame thrower, its boost at 0.3.
        GiveCarRockNewHandle(world->GetCarRocks(), &car, 0);
        // The old pointers are kept only to be compared later. Kinds 4 and 6 give the type the car
        // already has, so the type id alone could not tell a new object from the old one.
        qxCarWeapon* const oldWeapon = GiveCarFlamerNewHandle(world->GetCarWeapons(), &car, 0);
        qxCarSpecial* const oldSpecial = car.GetSpecial();
        car.GetBoost()->gauge = 0.3f;

        qxGiveItem& give = Give(c.kind, {Reporter({car.GetHandle()}).GetHandle()});
        Trigger(give, 0);

        EXPECT_EQ(SpecialKind(car), c.special);
        EXPECT_EQ(WeaponKind(car), c.weapon);
        EXPECT_FLOAT_EQ(car.GetBoost()->gauge, c.gauge);
        // Only kinds 4 to 10 hand out an object; 0 to 3 remove items or fill the boost, so there
        // is nothing new to look at.
        if (c.kind >= 4 && c.kind <= 10)
        {
            // A fresh object under a fresh handle, flagged as the script's.
            const bool special = c.kind == 4;
            const int32_t handle = special ? car.GetSpecial()->GetHandle() : car.GetWeapon()->GetHandle();
            EXPECT_NE(handle, 0);
            if (special)
                EXPECT_EQ(static_cast<qxCarRock*>(car.GetSpecial())->flag, 1);
            else
                EXPECT_EQ(car.GetWeapon()->scriptFlag, 1);
            if (special)
                EXPECT_NE(car.GetSpecial(), oldSpecial);
            else
                EXPECT_NE(car.GetWeapon(), oldWeapon);
        }
        // The rows all spawn at the same spot, so this row's car goes before the next one is
        // placed there.
        cars.clear();
    }
}

TEST_F(qxGiveItemTest, LastOnlyEquipsTheLastCarEachTriggerReports)
{
    qxCar& a = Spawn({-300.0f, 0.0f, -300.0f});
    qxCar& b = Spawn({-300.0f, 0.0f, -280.0f});
    qxCar& c = Spawn({-300.0f, 0.0f, -260.0f});
    const int32_t three = Reporter({a.GetHandle(), b.GetHandle(), c.GetHandle()}).GetHandle();
    // One trigger reports a, b and c in that order, so with the flag set only c gets the rocket
    // launcher.
    Trigger(Give(10, {three}, 1), 0);
    EXPECT_EQ(WeaponKind(a), 0);
    EXPECT_EQ(WeaponKind(b), 0);
    EXPECT_EQ(WeaponKind(c), qxCarRocket::kTypeId);

    // The same reporter without the flag: all three get mines, and the rocket launcher c had from
    // the step before is replaced.
    Trigger(Give(7, {three}, 0), 0);
    for (const qxCar* car : {&a, &b, &c})
        EXPECT_EQ(WeaponKind(*car), qxCarMine::kTypeId);
}

TEST_F(qxGiveItemTest, WithoutCarTriggersTheSendersCarsAreEquippedAndTheSenderGoesOn)
{
    qxCar& senderCar = Spawn({-300.0f, 0.0f, -300.0f});
    qxCar& listedCar = Spawn({300.0f, 0.0f, -300.0f});
    qxReporter& sender = Reporter({senderCar.GetHandle()});
    qxReporter& listed = Reporter({listedCar.GetHandle()});
    qxReporter& target = Reporter({});

    // With no car triggers the sender itself is asked for cars, and the target then sees that
    // sender's handle, not the action's.
    qxGiveItem& fromSender = Give(10, {});
    fromSender.targets = {target.GetHandle()};
    Trigger(fromSender, sender.GetHandle());
    EXPECT_EQ(WeaponKind(senderCar), qxCarRocket::kTypeId);
    EXPECT_EQ(WeaponKind(listedCar), 0);
    EXPECT_EQ(target.firedBy, std::vector<int32_t>{sender.GetHandle()});

    target.firedBy.clear();
    // With a car trigger listed the sender is not asked, so its car keeps the rocket launcher from
    // the first firing. The target now sees the action's own handle as sender.
    qxGiveItem& fromList = Give(9, {listed.GetHandle()});
    fromList.targets = {target.GetHandle()};
    Trigger(fromList, sender.GetHandle());
    EXPECT_EQ(WeaponKind(senderCar), qxCarRocket::kTypeId);
    EXPECT_EQ(WeaponKind(listedCar), qxCarMissile::kTypeId);
    EXPECT_EQ(target.firedBy, std::vector<int32_t>{fromList.GetHandle()});

    // Disabled: nothing given, nothing fired.
    target.firedBy.clear();
    qxGiveItem& off = Give(7, {listed.GetHandle()});
    off.targets = {target.GetHandle()};
    off.enabled = 0;
    Trigger(off, sender.GetHandle());
    // The missile launcher is left from the firing before; a mine here would mean the disabled
    // action had still acted.
    EXPECT_EQ(WeaponKind(listedCar), qxCarMissile::kTypeId);
    EXPECT_TRUE(target.firedBy.empty());
}

TEST_F(qxGiveItemTest, OnlyReportedCarsAreEquippedAndUnknownHandlesAreSkipped)
{
    qxCar& car = Spawn({-300.0f, 0.0f, -300.0f});
    qxReporter& notACar = Reporter({});
    // The real car stands last, behind an entity that is no car, an unknown handle and 0. It is
    // reached only if each of those is skipped and does not end the loop.
    const int32_t mixed = Reporter({notACar.GetHandle(), 987654, 0, car.GetHandle()}).GetHandle();
    Trigger(Give(8, {mixed}), 0);
    EXPECT_EQ(WeaponKind(car), qxCarMiniGun::kTypeId);
    // Last only, with the last report not a car: nothing.
    qxCar& other = Spawn({300.0f, 0.0f, -300.0f});
    // The last report is picked first and checked for being a car afterwards, so there is no
    // falling back to the car reported before it.
    Trigger(Give(8, {Reporter({other.GetHandle(), notACar.GetHandle()}).GetHandle()}, 1), 0);
    EXPECT_EQ(WeaponKind(other), 0);
}

TEST_F(qxGiveItemTest, TheTargetQuestionIsPassedOnAndALoopAnswersNothing)
{
    qxEntityManager& scene = world->GetEntityManager();
    qxCar& a = Spawn({-300.0f, 0.0f, -300.0f});
    qxCar& b = Spawn({300.0f, 0.0f, -300.0f});
    qxGiveItem& passing = Give(0, {Reporter({a.GetHandle()}).GetHandle(), Reporter({b.GetHandle()}).GetHandle()});
    // The answers come in the order of the car triggers, a before b.
    EXPECT_EQ(Ask(scene, passing.GetHandle()), (std::vector<int32_t>{a.GetHandle(), b.GetHandle()}));
    EXPECT_TRUE(Ask(scene, Give(0, {}).GetHandle()).empty());

    // An action that lists itself, and two that list each other, with a real car trigger beside.
    qxGiveItem& self = Give(10, {});
    // The action's handle exists only once it has been made, so the list is filled in afterwards.
    // Its own entry comes first and adds nothing, and the reporter behind it still gives a.
    self.carTriggers = {self.GetHandle(), Reporter({a.GetHandle()}).GetHandle()};
    EXPECT_EQ(Ask(scene, self.GetHandle()), std::vector<int32_t>{a.GetHandle()});
    qxGiveItem& first = Give(10, {});
    qxGiveItem& second = Give(10, {first.GetHandle(), Reporter({b.GetHandle()}).GetHandle()});
    // Closes the ring: first asks second, second asks first, which is already answering and adds
    // nothing, and then second's reporter gives b.
    first.carTriggers = {second.GetHandle()};
    EXPECT_EQ(Ask(scene, first.GetHandle()), std::vector<int32_t>{b.GetHandle()});
    // Fired, the loops still end and equip the cars they reach.
    Trigger(self, 0);
    Trigger(first, 0);
    EXPECT_EQ(WeaponKind(a), qxCarRocket::kTypeId);
    EXPECT_EQ(WeaponKind(b), qxCarRocket::kTypeId);
    // The guard is down again afterwards.
    EXPECT_EQ(Ask(scene, first.GetHandle()), std::vector<int32_t>{b.GetHandle()});
}

} // namespace
