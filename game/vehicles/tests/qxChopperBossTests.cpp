// The chopper boss in the sample city: whom it picks, how it closes in and hovers, its bursts of rockets, its
// damage, smoke and fall, and that nothing of it stays behind after the reset.
#include "vehicles/tests/qxBossFixture.h"

#include "base/qxMath.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxGameMessages.h"
#include "physics/qxPhysicsBox.h"
#include "render/qxMeshInstance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Answers the trigger query with its list, as the script's triggers do.
class qxListTrigger : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxListTrigger)
    QX_DECLARE_MESSAGE_MAP(qxListTrigger, qxMessageReceiver)

  public:
    explicit qxListTrigger(std::vector<int32_t> list) : m_list(std::move(list)) { QX_ON_MESSAGE(OnGetTarget); }

  private:
    // Appends instead of assigning, so answers already in the asker's list stay in front. The
    // order of m_list is kept as well, and the tie between two equal priorities below depends on
    // it.
    void OnGetTarget(qxGetTriggerTarget& asker, const qxMessageContext&)
    {
        asker.handles.insert(asker.handles.end(), m_list.begin(), m_list.end());
    }
    std::vector<int32_t> m_list;
};

// Distance seen from above, with the height left out: (1500, 200, 0) to the origin gives 1500, not
// the 1513 of the full line. The approach and hover ranges are checked in this measure.
float Horizontal(const qxVector3& a, const qxVector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Sends the hit through Handle, the way a message arrives, so the chopper's own scaling by kind
// and its death logic run. The payload lives on the stack and is valid for this call alone. An
// attacker of 0 means that nobody is named.
void Damage(qxMessageReceiver& victim, float amount, int32_t kind, int32_t attacker)
{
    qxDamageMessage damage;
    damage.amount = amount;
    damage.kind = kind;
    damage.attacker = attacker;
    victim.Handle(qxDamageMessage::kMessageId, &damage, static_cast<int32_t>(sizeof damage), 0);
}

class qxChopperBossTest : public qxBossTest
{
};

TEST_F(qxChopperBossTest, WithoutATargetOfNonZeroPriorityItStandsStill)
{
    // Priority 0 rules this target out, and the second handle in the list below was not given to
    // any object here, so nothing is left to choose.
    const qxBossTarget& idle = AddTarget({0.0f, 0.0f, 0.0f}, 0.0f);
    qxChopperBoss& chopper = SpawnChopper({1500.0f, 200.0f, 0.0f}, {idle.GetHandle(), 987654});
    // Deep in the smoke bands: a chopper that did anything would smoke.
    chopper.health = 100.0f;
    // Counted before the ticks because the smoke maker belongs to the world: the check at the end
    // asks for no new puffs, not for none at all.
    const size_t puffs = SmokePuffs();
    Tick(chopper, 20.0f);
    // The compare is exact on purpose. Even one sideways circling step would move z by about 3.3
    // units.
    EXPECT_EQ(chopper.GetPosition().x, 1500.0f);
    EXPECT_EQ(chopper.GetPosition().z, 0.0f);
    EXPECT_EQ(chopper.state, qxChopperBoss::kApproach);
    EXPECT_EQ(chopper.target, 0);
    EXPECT_EQ(LiveRockets(), 0u);
    EXPECT_EQ(sounds.Count("Rocket_Start.WAV"), 0);
    EXPECT_EQ(SmokePuffs(), puffs);
}

TEST_F(qxChopperBossTest, ItTakesTheFirstTargetOfTheHighestPriorityAmongWhatItsTriggersReport)
{
    const qxBossTarget& low = AddTarget({0.0f, 0.0f, 0.0f}, 1.0f);
    const qxBossTarget& high = AddTarget({100.0f, 0.0f, 0.0f}, 3.0f);
    // Same priority as the one before it, but later in the list. A choice that let an equal
    // priority replace the current best would end here instead.
    const qxBossTarget& tie = AddTarget({200.0f, 0.0f, 0.0f}, 3.0f);
    const qxBossTarget& named = AddTarget({300.0f, 0.0f, 0.0f}, 5.0f);
    qxListTrigger trigger({low.GetHandle(), high.GetHandle(), tie.GetHandle()});
    // The trigger needs its place in the manager before the table below reads its handle.
    world->GetEntityManager().AddObject(&trigger);
    // In the first row the priorities are 1, 3, 3, so the earlier 3 wins. In the second the
    // trigger's best is 3 and the directly named target has 5, which shows that both sources are
    // weighed together.
    const struct
    {
        std::vector<int32_t> triggers;
        int32_t expected;
    } cases[] = {
        {{trigger.GetHandle()}, high.GetHandle()},
        // A handle that is no trigger stands for itself.
        {{trigger.GetHandle(), named.GetHandle()}, named.GetHandle()},
        {{low.GetHandle()}, low.GetHandle()},
    };
    for (const auto& c : cases)
    {
        qxChopperBoss& chopper = SpawnChopper({1500.0f, 200.0f, 0.0f}, c.triggers);
        // One update is enough for the choice, and it leaves no time for the rest of the fight to
        // matter.
        Tick(chopper, kStep);
        EXPECT_EQ(chopper.target, c.expected);
        chopper.Destroy();
    }
    // The trigger is a local object, so it has to leave the manager before the test returns, or
    // the manager would keep a pointer to a dead object. The checks above are all EXPECT, which do
    // not return early.
    world->GetEntityManager().RemoveObject(&trigger);
}

TEST_F(qxChopperBossTest, ItClosesInAt500UnitsASecondToWithin1000AndHovers)
{
    const qxBossTarget& target = AddTarget({0.0f, 0.0f, 0.0f});
    qxChopperBoss& chopper = SpawnChopper({1500.0f, 200.0f, 0.0f}, {target.GetHandle()});
    // The first update circles a step sideways and starts the attack.
    Tick(chopper, kStep);
    EXPECT_EQ(chopper.state, qxChopperBoss::kAttack);
    // Sideways to the line from the target, height included: (d.z, 0, -d.x) of d = (1500, 200, 0) / length.
    EXPECT_NEAR(chopper.GetPosition().z, -1500.0f / std::hypot(1500.0f, 200.0f) * 250.0f * kStep, 1e-4f);
    // The line to the target has no z part, so the sideways step has no x part. All of the
    // movement, about 3.3 units, is in z.
    EXPECT_EQ(chopper.GetPosition().x, 1500.0f);
    const float start = Horizontal(chopper.GetPosition(), target.position);
    Tick(chopper, 0.6f);
    // 0.6 s at 500 units a second is 300 units. The tolerance of 1 covers the small sideways
    // offset from the first update.
    EXPECT_NEAR(Horizontal(chopper.GetPosition(), target.position), start - 300.0f, 1.0f);
    Tick(chopper, 0.6f);
    // 1.2 s would carry it 600 units, from 1500 down to 900, but it has to stop once it is within
    // 1000.
    const float hover = Horizontal(chopper.GetPosition(), target.position);
    EXPECT_LE(hover, 1000.0f);
    // One step covers 500 / 75 = 6.67 units, so the first position inside the range lies between
    // 993.3 and 1000. Anything nearer would mean that it went on after arriving.
    EXPECT_GT(hover, 1000.0f - 500.0f * kStep);
    Tick(chopper, 3.0f);
    EXPECT_FLOAT_EQ(Horizontal(chopper.GetPosition(), target.position), hover);
    EXPECT_EQ(chopper.GetPosition().y, 200.0f);
    // Its nose (-z) points at the target, seen from above.
    const qxVector3 nose = qxVector3(0.0f, 0.0f, -1.0f).TransformPoint(chopper.GetOrientation().ToMatrix());
    // The chopper hangs 200 above the target, so the height is dropped before normalizing. The
    // nose's own horizontal length is divided out below for the same reason, as the body may be
    // tilted.
    qxVector3 toTarget = target.position - chopper.GetPosition();
    toTarget.y = 0.0f;
    toTarget.Normalize();
    EXPECT_GT(qxVector3(nose.x, 0.0f, nose.z).Dot(toTarget) / std::hypot(nose.x, nose.z), 0.99f);
}

TEST_F(qxChopperBossTest, BurstsOf2To7RocketsComeAQuarterToOneSecondApartAndBurstsFiveToTenSecondsApart)
{
    // As host the chopper decides on its own shots and also sends them to the network, which the
    // second half of this test reads back.
    network.hosting = true;
    qxBossTarget& target = AddTarget({0.0f, 0.0f, 0.0f});
    target.velocity = {10.0f, 0.0f, 0.0f};
    qxChopperBoss& chopper = SpawnChopper({900.0f, 200.0f, 0.0f}, {target.GetHandle()});
    // This step starts the attack and is not counted, so the launch times below run from the
    // beginning of the attack.
    Tick(chopper, kStep);
    std::vector<float> launches;
    // A minute of single steps. Stepping one at a time dates each launch to the step in which its
    // sound was played.
    for (int32_t i = 1; i <= 75 * 60; ++i)
    {
        const int32_t before = sounds.Count("Rocket_Start.WAV");
        Tick(chopper, kStep);
        if (sounds.Count("Rocket_Start.WAV") != before)
            launches.push_back(static_cast<float>(i) * kStep);
    }
    ASSERT_GE(launches.size(), 8u);
    EXPECT_EQ(LiveRockets(), launches.size());
    // The first burst: 3.5 s after the attack began, and its first rocket at once.
    EXPECT_NEAR(launches[0], 3.5f, 2.5f * kStep);
    // Starts at one because launches[0] already belongs to the first burst, while the loop below
    // begins with the second launch.
    std::vector<int32_t> bursts{1};
    for (size_t i = 1; i < launches.size(); ++i)
    {
        const float gap = launches[i] - launches[i - 1];
        // Gaps inside a burst reach one second and pauses are at least five, so any limit in
        // between separates them. The extra step and a half absorbs the rounding of times to whole
        // steps.
        if (gap <= 1.0f + 1.5f * kStep)
        {
            EXPECT_GE(gap, 0.25f);
            ++bursts.back();
        }
        else
        {
            // The pause runs from the burst's start while no rocket is left, then the last timer runs out.
            EXPECT_GE(gap, 5.0f) << i;
            // The longest pause of 10 s plus a last rocket timer of up to 1 s gives 11, with two
            // steps for rounding.
            EXPECT_LE(gap, 11.0f + 2.0f * kStep) << i;
            bursts.push_back(1);
        }
    }
    bursts.pop_back(); // the last may be cut short by the end of the run
    ASSERT_GE(bursts.size(), 3u);
    for (const int32_t count : bursts)
    {
        EXPECT_GE(count, 2);
        EXPECT_LE(count, 7);
    }
    // Each rocket also went to the peers, aimed three seconds ahead of the target within the jitter.
    std::vector<qxChopperRocket> relayed;
    // The chopper may send other records too, so rockets are picked by id and must also decode. A
    // malformed one is left out and shows up as a wrong count below.
    for (const qxRecordingNetwork::Sent& sent : network.sent)
    {
        qxChopperRocket rocket;
        if (sent.messageId == qxChopperRocket::kMessageId &&
            qxChopperRocket::Decode(sent.payload.data(), static_cast<int32_t>(sent.payload.size()), rocket))
            relayed.push_back(rocket);
        EXPECT_EQ(sent.handle, chopper.GetHandle());
    }
    ASSERT_EQ(relayed.size(), launches.size());
    // The target moves 10 units a second in x, so three seconds ahead is the point (30, 0, 0). The
    // aim is measured from the rocket's own start, not from the chopper's centre.
    qxVector3 aim = target.position + target.velocity * 3.0f - relayed[0].position;
    aim.Normalize();
    // A cosine of 0.998 allows about 3.6 degrees for the jitter.
    EXPECT_GT(relayed[0].direction.Dot(aim), 0.998f);
    EXPECT_NEAR(relayed[0].direction.Length(), 1.0f, 1e-5f);
}

TEST_F(qxChopperBossTest, APeerNeverFiresOnItsOwnButLaunchesEachRocketTheHostAnnounces)
{
    network.client = true;
    qxBossTarget& target = AddTarget({0.0f, 0.0f, 0.0f});
    qxChopperBoss& chopper = SpawnChopper({900.0f, 200.0f, 0.0f}, {target.GetHandle()});
    // The peer is given its position and target by a record with sender 0, just as the accepted
    // rocket record below comes with 0.
    qxChopperData data;
    data.position = {900.0f, 200.0f, 0.0f};
    data.target = target.GetHandle();
    auto bytes = data.Encode();
    chopper.Handle(qxChopperData::kMessageId, bytes.data(), qxChopperData::kWireSize, 0);
    // Twenty seconds is far past the 3.5 s after which a host opens its first burst, so the
    // absence of rockets is not a matter of waiting too briefly.
    Tick(chopper, 20.0f);
    EXPECT_EQ(chopper.state, qxChopperBoss::kAttack);
    EXPECT_EQ(LiveRockets(), 0u);

    qxChopperRocket rocket;
    rocket.position = {900.0f, 200.0f, 0.0f};
    rocket.direction = {-1.0f, 0.0f, 0.0f};
    auto record = rocket.Encode();
    // From a client's connection (the host's router would pass it as extra): refused.
    chopper.Handle(qxChopperRocket::kMessageId, record.data(), qxChopperRocket::kWireSize, 3);
    // One byte short of a whole record, this time with the accepted sender 0, so the length alone
    // has to cause the refusal.
    chopper.Handle(qxChopperRocket::kMessageId, record.data(), qxChopperRocket::kWireSize - 1, 0);
    EXPECT_EQ(LiveRockets(), 0u);
    chopper.Handle(qxChopperRocket::kMessageId, record.data(), qxChopperRocket::kWireSize, 0);
    EXPECT_EQ(LiveRockets(), 1u);
    EXPECT_EQ(sounds.Count("Rocket_Start.WAV"), 1);
    // Reading back() of an empty list is undefined, so the test stops here if no sound was logged.
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.back().position.x, 900.0f);
    EXPECT_EQ(sounds.played.back().nearDistance, 500.0f);
    EXPECT_EQ(sounds.played.back().farDistance, 2500.0f);
    // A launch on a peer must not be announced again, or each record would be echoed over the
    // network.
    EXPECT_TRUE(network.sent.empty());
}

TEST_F(qxChopperBossTest, BulletsHurtItATenthAsMuchAndItDiesOnceTellingItsListeners)
{
    qxBossTarget& listener = AddTarget({0.0f, 0.0f, 0.0f}, 0.0f);
    // The results all start from a health of 4000: a bullet of 10000 takes 1000, a blast of 1000
    // takes all of its 1000, and burning for 1000 takes 125.
    const struct
    {
        float amount;
        int32_t kind;
        float health;
    } cases[] = {
        {10000.0f, qxDamageBullet, 3000.0f},
        {1000.0f, qxDamageBlast, 3000.0f},
        {1000.0f, qxDamageBurning, 3875.0f}, // the damage table's eighth for burning
    };
    for (const auto& c : cases)
    {
        qxChopperBoss& chopper = SpawnChopper({0.0f, 200.0f, 0.0f}, {});
        Damage(chopper, c.amount, c.kind, 0);
        EXPECT_FLOAT_EQ(chopper.health, c.health) << c.kind;
        chopper.Destroy();
    }

    qxChopperBoss& chopper = SpawnChopper({0.0f, 200.0f, 0.0f}, {});
    qxAddEntityListener join{listener.GetHandle()};
    chopper.Handle(qxAddEntityListener::kMessageId, &join, static_cast<int32_t>(sizeof join), 0);
    // The same listener joins twice on purpose. It must be listed once, or it would hear of one
    // death two times.
    chopper.Handle(qxAddEntityListener::kMessageId, &join, static_cast<int32_t>(sizeof join), 0);
    EXPECT_EQ(chopper.GetListeners().size(), 1u);
    // 39990 / 10 = 3999, which leaves one point of health. The hit of 10 that follows takes
    // exactly that point.
    Damage(chopper, 39990.0f, qxDamageBullet, 77);
    EXPECT_NEAR(chopper.health, 1.0f, 0.01f);
    EXPECT_TRUE(listener.kills.empty());
    Damage(chopper, 10.0f, qxDamageBullet, 77);
    EXPECT_EQ(chopper.health, 0.0f);
    EXPECT_EQ(chopper.state, qxChopperBoss::kDying);
    // A hit on a dying chopper from another attacker. The kill must stay credited to 77 and must
    // not be reported again.
    Damage(chopper, 5000.0f, qxDamageBlast, 78);
    // Each entry is the killer first and the victim second.
    EXPECT_EQ(listener.kills, (std::vector<std::pair<int32_t, int32_t>>{{77, chopper.GetHandle()}}));

    // Without an attacker it is its own killer.
    qxChopperBoss& other = SpawnChopper({0.0f, 200.0f, 0.0f}, {});
    other.Handle(qxAddEntityListener::kMessageId, &join, static_cast<int32_t>(sizeof join), 0);
    Damage(other, 5000.0f, qxDamageBlast, 0);
    // The list still holds the first chopper's death, so this one is the second entry. The test
    // stops here if it is absent, before index 1 is read.
    ASSERT_EQ(listener.kills.size(), 2u);
    EXPECT_EQ(listener.kills[1], std::make_pair(other.GetHandle(), other.GetHandle()));
}

TEST_F(qxChopperBossTest, ItSmokesInTheBandOfItsHealth)
{
    const qxBossTarget& target = AddTarget({0.0f, 0.0f, 0.0f});
    // Each row lies in a different band: none at 1700, then two kinds of red smoke, then black.
    // The first row's colour and kind are never compared, as it makes no puffs.
    const struct
    {
        float health;
        size_t puffs;
        float red;
        int16_t kind;
    } cases[] = {
        {1700.0f, 0, 0.0f, 0},
        {1600.0f, 7, 1.0f, 1},
        {1000.0f, 7, 1.0f, 0},
        {200.0f, 7, 0.0f, 0},
    };
    for (const auto& c : cases)
    {
        qxChopperBoss& chopper = SpawnChopper({1500.0f, 200.0f, 0.0f}, {target.GetHandle()});
        chopper.health = c.health;
        // Empties the smoke of the previous row, so the count below belongs to this chopper alone.
        world->GetSmokeMaker()->ReleaseAll();
        // 64 puffs a second: 6.4 in a tenth of a second make 7.
        Tick(chopper, 0.1f, 0.1f);
        ASSERT_EQ(SmokePuffs(), c.puffs) << c.health;
        for (const qxParticle* puff : world->GetSmokeMaker()->GetLive())
        {
            EXPECT_EQ(puff->colour.r, c.red);
            EXPECT_EQ(puff->renderMode, c.kind);
            EXPECT_LE(std::fabs(puff->position.x - chopper.GetPosition().x), 0.5f);
            EXPECT_GE(puff->velocity.y, 20.0f);
        }
        chopper.Destroy();
    }
    // One update of a fixed step still makes one.
    qxChopperBoss& chopper = SpawnChopper({1500.0f, 200.0f, 0.0f}, {target.GetHandle()});
    chopper.health = 100.0f;
    world->GetSmokeMaker()->ReleaseAll();
    Tick(chopper, kStep);
    // 64 / 75 is 0.85 of a puff, and the part is rounded up to one.
    EXPECT_EQ(SmokePuffs(), 1u);
}

TEST_F(qxChopperBossTest, ShotDownItFallsSpinningEvenWhenItsTargetIsGone)
{
    qxBossTarget& target = AddTarget({0.0f, 0.0f, 0.0f});
    qxChopperBoss& chopper = SpawnChopper({1200.0f, 300.0f, 0.0f}, {target.GetHandle()});
    // Lets it begin its attack first, so the test also shows that the approach ends with the
    // death.
    Tick(chopper, 1.0f);
    Damage(chopper, 10000.0f, qxDamageBlast, 0);
    // The player is gone: no target qualifies any more.
    target.priority = 0.0f;
    const qxVector3 before = chopper.GetPosition();
    const qxQuaternion turned = chopper.GetOrientation();
    // Without this, smoke from before the fall would be counted with the 75 puffs expected below.
    world->GetSmokeMaker()->ReleaseAll();
    Tick(chopper, 1.0f);
    EXPECT_NEAR(chopper.GetPosition().y, before.y - 100.0f, 0.05f);
    EXPECT_FLOAT_EQ(chopper.GetPosition().x, before.x);
    EXPECT_NE(chopper.GetOrientation().y, turned.y);
    // Each step's 0.85 puff is rounded up separately, so 75 steps make 75 puffs and not the 64 of
    // the rate.
    EXPECT_EQ(SmokePuffs(), 75u) << "black smoke, one puff a step";
    EXPECT_EQ(world->GetSmokeMaker()->GetLive().front()->colour.r, 0.0f);
    // The box falls with it.
    EXPECT_NEAR(chopper.GetBox().GetPosition().y, before.y - 100.0f, 0.05f);
}

TEST_F(qxChopperBossTest, ItsRotorsTurnAndItsBoxIsTheModelsSize)
{
    const qxBossTarget& target = AddTarget({0.0f, 0.0f, 0.0f});
    qxChopperBoss& chopper = SpawnChopper({1500.0f, 200.0f, 0.0f}, {target.GetHandle()});
    ASSERT_NE(chopper.GetModel(), nullptr);
    qxMeshInstance& model = *chopper.GetModel();
    // Makes the comparison below mean something: two empty boxes would also be equal.
    EXPECT_GT(model.box.halfExtents.x, 1.0f);
    EXPECT_FLOAT_EQ(chopper.GetBox().GetHalfExtents().x, model.box.halfExtents.x);
    EXPECT_FLOAT_EQ(chopper.GetBox().GetHalfExtents().z, model.box.halfExtents.z);
    // Copies, because the update turns the nodes of the model in place.
    std::vector<qxQuaternion> before;
    for (const qxMeshNode& node : model.nodes)
        before.push_back(node.rotation);
    Tick(chopper, kStep);
    int32_t turned = 0;
    for (size_t i = 0; i < model.nodes.size(); ++i)
    {
        // The expected value is built from the node's old rotation, so the blades' angle in the
        // model file does not matter. The main rotor turns about y and the tail rotor about x.
        qxQuaternion expected = before[i];
        if (model.nodes[i].name == qxString(u"Heli blades [main]"))
            expected.RotateAxisPre({0.0f, 1.0f, 0.0f}, 10.0f);
        else if (model.nodes[i].name == qxString(u"Heli blades [back]"))
            expected.RotateAxisPre({1.0f, 0.0f, 0.0f}, 10.0f);
        else
        {
            EXPECT_EQ(model.nodes[i].rotation.w, before[i].w);
            continue;
        }
        ++turned;
        EXPECT_NEAR(model.nodes[i].rotation.x, expected.x, 1e-6f);
        EXPECT_NEAR(model.nodes[i].rotation.y, expected.y, 1e-6f);
        EXPECT_NEAR(model.nodes[i].rotation.w, expected.w, 1e-6f);
    }
    // Without this count, a model whose blade nodes had other names would pass, since each node
    // would take the branch for parts that stay still.
    EXPECT_EQ(turned, 2);
}

TEST_F(qxChopperBossTest, TheResetDeletesItAndLeavesNothingPlayingOrInTheWorld)
{
    const qxBossTarget& target = AddTarget({0.0f, 0.0f, 0.0f});
    // Taken before the spawn, so sounds held by the rest of the world cancel out. The chopper adds
    // one, its rotor, and has to give it back.
    const int32_t held = sounds.held;
    qxChopperBoss& chopper = SpawnChopper({1500.0f, 200.0f, 0.0f}, {target.GetHandle()});
    EXPECT_EQ(sounds.held, held + 1);
    ASSERT_NE(chopper.GetRotorSound(), nullptr);
    EXPECT_TRUE(chopper.GetRotorSound()->IsPlaying());
    EXPECT_TRUE(chopper.GetBox().IsInWorld());
    // Copied now because the chopper reference must not be used once the object is deleted. The
    // lookup below works from the number alone.
    const int32_t handle = chopper.GetHandle();
    Tick(chopper, 1.0f);
    world->ResetScene();
    // The deletion is carried out here, after the reset, so the checks for what is left behind
    // have to follow both calls.
    world->GetEntityManager().DeletePending();
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(sounds.held, held);
}

} // namespace
