// Particle groups and makers: pooling, moving and ageing.
#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticle.h"
#include "effects/qxParticleMakers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// A group with n live particles and none free.
void Fill(qxParticleGroup& group, int32_t n)
{
    // Refused requests return null, and the result is ignored here, so asking for more than the
    // limit of 1000 would leave the group at 1000. The count of n with none free holds only for a
    // fresh group.
    for (int32_t i = 0; i < n; ++i)
        group.NewParticle(qxParticleGroup::kNoneWhenFull);
}

} // namespace

TEST(qxParticleGroup, AFullGroupRecyclesTheOldestRefusesOrGrowsByMode)
{
    struct Case
    {
        int32_t mode;
        bool yields;
        bool oldest; // the particle handed out was the oldest live one
        // Live count after one more request on a group already holding 1000.
        size_t live;
    };
    const Case cases[] = {
        {qxParticleGroup::kRecycleOldest, true, true, 1000},
        {qxParticleGroup::kNoneWhenFull, false, false, 1000},
        {qxParticleGroup::kAlwaysNew, true, false, 1001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        qxParticleGroup group;
        Fill(group, 1000);
        ASSERT_EQ(group.GetLive().size(), 1000u);
        qxParticle* const oldest = group.GetLive().front();
        // Both values differ from a new particle's, so the checks below can tell a recycled
        // particle that was reset from one handed out as it was.
        oldest->position = {5, 5, 5};
        oldest->flags = qxParticle::kOnce;
        qxParticle* const got = group.NewParticle(c.mode);
        EXPECT_EQ(got != nullptr, c.yields);
        EXPECT_EQ(got == oldest, c.oldest);
        EXPECT_EQ(group.GetLive().size(), c.live);
        if (got != nullptr)
        {
            // A recycled particle moves from the front of the live list to the back, which keeps
            // the list in order of age and its front the next to recycle.
            EXPECT_EQ(group.GetLive().back(), got);
            EXPECT_EQ(got->position.LengthSq(), 0.0f);
            EXPECT_EQ(got->flags, qxParticle::kMoving | qxParticle::kVisible | qxParticle::kReserved);
        }
    }
}

TEST(qxParticleGroup, ReleasedParticlesComeBackLastReleasedFirstAndOnlyOnce)
{
    qxParticleGroup group;
    Fill(group, 3);
    qxParticle* const a = group.GetLive()[0];
    qxParticle* const b = group.GetLive()[1];
    EXPECT_TRUE(group.ReleaseParticle(a));
    // A second release is refused. Were the particle listed as free twice, two later requests
    // would share one object.
    EXPECT_FALSE(group.ReleaseParticle(a));
    group.RemoveAt(0); // b, now first
    group.RemoveAt(5); // nothing there
    // Releases append here and requests take from the back, hence b before a below.
    EXPECT_EQ(group.GetFree(), (std::vector<qxParticle*>{a, b}));
    EXPECT_EQ(group.NewParticle(0), b);
    EXPECT_EQ(group.NewParticle(0), a);
    // Reuse does not count as creation: three from Fill, none from the two requests after it.
    EXPECT_EQ(group.GetCreatedCount(), 3u);
    group.ReleaseAll();
    EXPECT_TRUE(group.GetLive().empty());
    EXPECT_EQ(group.GetFree().size(), 3u);
}

TEST(qxParticleGroup, MovesWithAccelerationAndAStopBitParticleMovesOnceMore)
{
    qxParticleGroup group;
    group.acceleration = {0, -10, 0};
    qxParticle& free = *group.NewParticle(0);
    free.velocity = {1, 0, 0};
    qxParticle& stopping = *group.NewParticle(0);
    stopping.velocity = {2, 0, 0};
    stopping.flags |= qxParticle::kStop;
    qxParticle& still = *group.NewParticle(0);
    // Plain assignment drops kMoving, so the velocity set next must have no effect.
    still.flags = qxParticle::kVisible;
    still.velocity = {3, 0, 0};

    // Velocity is updated first and the new value moves the particle: y speed 0 - 10 * 0.5 = -5,
    // then y = -5 * 0.5 = -2.5. Moving with the old velocity would leave y at 0.
    group.Update(0.5f);
    EXPECT_FLOAT_EQ(free.velocity.y, -5.0f);
    EXPECT_FLOAT_EQ(free.position.x, 0.5f);
    EXPECT_FLOAT_EQ(free.position.y, -2.5f);
    EXPECT_FLOAT_EQ(stopping.position.x, 1.0f);
    EXPECT_EQ(stopping.flags & qxParticle::kMoving, 0);
    EXPECT_EQ(still.position.LengthSq(), 0.0f);
    group.Update(0.5f);
    // kMoving was cleared after the first move, so x stays at 2 * 0.5 = 1. Stopping does not hide
    // the particle.
    EXPECT_FLOAT_EQ(stopping.position.x, 1.0f);
    EXPECT_NE(stopping.flags & qxParticle::kVisible, 0);
}

TEST(qxParticleMakers, EveryParticleAgesOnceAndNeighboursDyingTogetherAreBothReleased)
{
    qxNullVideoDevice device;
    FireMaker fire(device, nullptr);
    std::vector<qxParticle*> flames;
    for (int32_t i = 0; i < 5; ++i)
        flames.push_back(fire.NewParticle(qxParticleGroup::kRecycleOldest));
    // Two neighbours at the end of their life, the others well within it.
    for (qxParticle* flame : flames)
        flame->colour.a = 1.0f;
    // Even the slowest fade, 0.375 per second, takes 0.005 in a step of 1/75 s, so 0.001 runs out
    // whatever rate was drawn.
    flames[1]->colour.a = 0.001f;
    flames[2]->colour.a = 0.001f;
    const float dt = 1.0f / 75.0f;
    fire.Update(dt);
    // Releasing a particle shifts the next one into its place. An update that then stepped on
    // would miss flames[2] and leave it live; one that went over a survivor twice would fail the
    // single-step checks below.
    EXPECT_EQ(fire.GetLive(), (std::vector<qxParticle*>{flames[0], flames[3], flames[4]}));
    EXPECT_EQ(fire.GetFree(), (std::vector<qxParticle*>{flames[1], flames[2]}));
    // The flame's opacity stops at 0 in the step that releases it.
    EXPECT_EQ(flames[1]->colour.a, 0.0f);
    for (qxParticle* kept : {flames[0], flames[3], flames[4]})
    {
        const auto& flame = static_cast<const qxFireParticle&>(*kept);
        EXPECT_FLOAT_EQ(flame.colour.a, 1.0f - flame.fadeRate * dt);
        EXPECT_FLOAT_EQ(flame.angle, static_cast<float>(flame.spin) * dt);
    }
}

TEST(qxParticleMakers, KindsStartAsTheirMakerSaysAndAgeByTheirRules)
{
    qxNullVideoDevice device;
    const qxVector3 gravity(0, -147.15f, 0);
    BloodMaker blood(device, nullptr, gravity, nullptr);
    FireMaker fire(device, nullptr);
    SmokeMaker smoke(device, nullptr, u"Smoke.QXT");
    SparkMaker sparks(device, nullptr, u"spark.qxt", gravity);
    // Blood falls with a sixth of the gravity passed in, -147.15 / 6 = -24.525, while sparks take
    // all of it.
    EXPECT_FLOAT_EQ(blood.acceleration.y, -24.525f);
    EXPECT_FLOAT_EQ(sparks.acceleration.y, -147.15f);
    EXPECT_EQ(fire.GetRenderMode(), qxParticleAdditive);
    EXPECT_EQ(smoke.GetRenderMode(), qxParticleModulate);

    // Blood: one 1.25 sprite, fades as the root of its life, and never takes the root of a negative life.
    qxParticle& drop = *blood.NewParticle(1);
    EXPECT_EQ(drop.texture, blood.GetTexture());
    ASSERT_EQ(drop.sprites.size(), 1u);
    EXPECT_FLOAT_EQ(drop.sprites[0].width, 1.25f);
    // 0.75 s leaves a life of 0.25, whose root is 0.5. The next 0.5 s takes the life below zero,
    // so opacity must be set to 0 rather than become NaN.
    blood.Update(0.75f);
    EXPECT_FLOAT_EQ(drop.colour.a, 0.5f);
    blood.Update(0.5f);
    EXPECT_TRUE(blood.GetLive().empty());
    EXPECT_EQ(drop.colour.a, 0.0f);

    // Fire: n in 2..4 gives fade rates 0.75, 0.5, 0.375; spin -10..9.
    for (int32_t i = 0; i < 50; ++i)
    {
        // The rates are 1.5 / n. Fifty draws sample the random range; they do not prove that each
        // value turns up.
        const auto& flame = static_cast<const qxFireParticle&>(*fire.NewParticle(2));
        EXPECT_TRUE(flame.fadeRate == 0.75f || flame.fadeRate == 0.5f || flame.fadeRate == 0.375f);
        EXPECT_GE(flame.spin, -10);
        EXPECT_LE(flame.spin, 9);
    }

    // Smoke with growth 2 doubles in about 0.35 s (each step multiplies by 1 + 2 dt); it fades at 3 / n.
    auto& puff = static_cast<qxSmokeParticle&>(*smoke.NewParticle(1));
    puff.growth = 2.0f;
    // Copied because the puff requested after the release is this same object, so comparing
    // through the reference would compare n with itself.
    const uint8_t n = puff.n;
    int32_t steps = 0;
    // The step limit ends the loop if the sprite never grows. From 10 to 20 at 1 + 2/75 a step
    // takes 27 steps, or 0.36 s.
    while (puff.sprites[0].width < 20.0f && steps < 1000)
    {
        smoke.Update(1.0f / 75.0f);
        ++steps;
    }
    EXPECT_NEAR(steps / 75.0f, 0.35f, 0.02f);
    // The left edge follows the width, so the puff grows about its centre.
    EXPECT_FLOAT_EQ(puff.sprites[0].x, -puff.sprites[0].width / 2.0f);
    EXPECT_NEAR(puff.colour.a, 1.0f - steps / 75.0f * 3.0f / n, 1e-4f);
    // n is drawn once per puff: a reset keeps it.
    smoke.ReleaseAll();
    EXPECT_EQ(static_cast<qxSmokeParticle&>(*smoke.NewParticle(1)).n, n);

    // Sparks fade as the square of their life.
    qxParticle& spark = *sparks.NewParticle(1);
    EXPECT_GE(spark.sprites[0].width, 0.25f);
    EXPECT_LE(spark.sprites[0].width, 0.75f);
    // Half the life is left, and 0.5 squared is 0.25.
    sparks.Update(0.5f);
    EXPECT_FLOAT_EQ(spark.colour.a, 0.25f);
}

TEST(qxParticleMakers, AGameResetEmptiesEveryMakerAndTheNextParticleIsTheLastReleased)
{
    qxNullVideoDevice device;
    SmokeMaker smoke(device, nullptr, u"Smoke.QXT");
    for (int32_t i = 0; i < 4; ++i)
        smoke.NewParticle(1);
    // The reset releases from front to back, so the newest live particle ends up last in the free
    // list and is the first reused.
    qxParticle* const last = smoke.GetLive().back();
    qxGameReset reset(0);
    EXPECT_EQ(smoke.Handle(qxGameReset::kMessageId, &reset, 1, 0), 1);
    EXPECT_TRUE(smoke.GetLive().empty());
    EXPECT_EQ(smoke.NewParticle(0), last);
    // Halo groups belong to their lights: a reset leaves them alone.
    qxParticleGroupImpl halos(nullptr, qxParticleAdditive, nullptr);
    // The plain group does not accept the message at all; the smoke maker above does.
    EXPECT_FALSE(halos.CanHandle(qxGameReset::kMessageId));
}
