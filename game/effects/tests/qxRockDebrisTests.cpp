// Rock debris: the models found by a case-blind listing, the piece count's spread, the flight, the whole burst
// ending at once, and the pool's release rules.
#include "base/tests/qxTestFolder.h"
#include "effects/tests/qxEffectsTestSupport.h"

#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "effects/qxGameMessages.h"
#include "effects/qxRockDebris.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxMeshInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace
{

// The pools under test are locals of each test body, so they are destroyed before the scene,
// physics world and device they were built on.
class qxRockDebrisTest : public ::testing::Test
{
  protected:
    // The update group must listen for qxUpdate, or Step would reach nothing. Gravity of 100 makes
    // the quarter used by debris a round 25.
    void SetUp() override
    {
        updates.AddMessageId(qxUpdate);
        scene.AddListener(&updates);
        physics.SetGravity({0.0f, -100.0f, 0.0f});
    }

    // Makes the models straight from names, so the tests that use them mount no folder. With two
    // models, a piece's model index can only be 0 or 1.
    qxRockDebrisPool::Models TwoModels()
    {
        qxRockDebrisPool::Models models;
        for (const char16_t* name : {u"Models\\Debris1.QXM", u"Models\\Debris2.QXM"})
            models.push_back(std::make_unique<qxMeshInstance>(&device, name, u""));
        return models;
    }

    // The payload lives on the stack, so it is valid only while Send runs.
    void Step(float dt)
    {
        qxStepPayload step{dt};
        updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }

    qxTestFolder folder;
    qxTestScene scene;
    qxMessageGroup updates;
    qxPhysicsWorld physics;
    qxNullVideoDevice device;
};

} // namespace

TEST_F(qxRockDebrisTest, TheModelsAreEveryDebrisFileWhateverItsLetterCaseInNameOrder)
{
    // Three names differ only in case and number, and Rock.QXM must be left out, hence 3 below. A
    // one-byte file still counts as a model here.
    for (const char* name : {"Models/Debris2.QXM", "Models/debris1.qxm", "Models/DEBRIS3.Qxm", "Models/Rock.QXM"})
        folder.Write(name, std::string("x"));
    MountGameFolder();
    const qxRockDebrisPool::Models models = qxRockDebrisPool::LoadModels(&device, nullptr);
    EXPECT_EQ(models.size(), 3u);
}

TEST_F(qxRockDebrisTest, WithoutDebrisModelsASpawnDoesNothingAtAll)
{
    MountGameFolder();
    qxRockDebrisPool pool(scene, &physics, qxRockDebrisPool::LoadModels(&device, nullptr), nullptr);
    // An unchanged next handle shows that the refused spawn did not even use up a scene handle.
    const int32_t before = scene.GetNextHandle();
    EXPECT_EQ(pool.Spawn({0.0f, 0.0f, 0.0f}, 7.0f, 12.0f, 23.0f, 100.0f, true, u"Boom.WAV"), 0);
    EXPECT_EQ(scene.GetNextHandle(), before);
    EXPECT_EQ(pool.GetPool().GetCreatedCount(), 0);
}

TEST_F(qxRockDebrisTest, TwelveToTwentyThreePiecesWithTheEndCountsHalfAsOftenAsTheOthers)
{
    qxRockDebrisPool pool(scene, &physics, TwoModels(), nullptr);
    std::map<size_t, int32_t> counts;
    // The end counts weigh half, so the weights add up to 10 + 2 x 0.5 = 11. A uniform draw from
    // 12 to 23 rounded to the nearest whole number has this shape.
    constexpr int32_t kBursts = 6000;
    for (int32_t i = 0; i < kBursts; ++i)
    {
        qxRockDebris* const burst = pool.Find(pool.Spawn({0.0f, 0.0f, 0.0f}, 7.0f, 12.0f, 23.0f, 100.0f, false, {}));
        ASSERT_NE(burst, nullptr);
        ++counts[burst->pieces.size()];
        for (const qxRockDebris::Piece& piece : burst->pieces)
        {
            ASSERT_TRUE(piece.model == 0 || piece.model == 1);
            // Mostly sideways and a little upwards, at the speed.
            ASSERT_NEAR(piece.velocity.Length(), 100.0f, 1e-2f);
            ASSERT_GT(piece.velocity.y, 0.0f);
            ASSERT_NEAR(piece.spin.Length(), 1.0f, 1e-4f);
        }
        // Giving the burst back before the next spawn lets one object serve all 6000 rounds, which
        // the created count at the end relies on.
        ASSERT_TRUE(pool.Release(burst));
    }
    // The map is sorted by key, so its first and last entries are the smallest and largest piece
    // counts seen.
    EXPECT_EQ(counts.begin()->first, 12u);
    EXPECT_EQ(counts.rbegin()->first, 23u);
    EXPECT_EQ(counts.size(), 12u);
    const float inner = static_cast<float>(kBursts) / 11.0f; // the ten inner counts and two half ones
    for (const auto& [count, times] : counts)
    {
        // About 545 bursts for an inner count and 273 for an end one, each allowed to be off by a
        // quarter.
        const float expected = (count == 12u || count == 23u) ? inner / 2.0f : inner;
        EXPECT_NEAR(static_cast<float>(times), expected, expected * 0.25f) << count;
    }
    // Never more than one burst was needed.
    EXPECT_EQ(pool.GetPool().GetCreatedCount(), 1);
}

TEST_F(qxRockDebrisTest, PiecesFlyUnderAQuarterOfGravityAndTheBurstEndsWholeWhenItsLifeRunsOut)
{
    qxRockDebrisPool pool(scene, &physics, TwoModels(), nullptr);
    // Equal limits of 3 fix the piece count, and a life of 0.1 lasts exactly two steps of 0.05.
    const int32_t handle = pool.Spawn({10.0f, 5.0f, 0.0f}, 0.1f, 3.0f, 3.0f, 100.0f, false, {});
    qxRockDebris* const burst = pool.Find(handle);
    ASSERT_NE(burst, nullptr);
    ASSERT_EQ(burst->pieces.size(), 3u);
    // A copy, because the step changes the piece in place.
    const qxRockDebris::Piece before = burst->pieces[0];
    Step(0.05f);
    const qxRockDebris::Piece& after = burst->pieces[0];
    // The velocity changes first, by -25 x 0.05 = -1.25 upwards, and the position then moves with
    // the new velocity.
    const qxVector3 velocity = before.velocity + qxVector3(0.0f, -25.0f * 0.05f, 0.0f);
    EXPECT_NEAR(after.velocity.y, velocity.y, 1e-4f);
    EXPECT_NEAR(after.position.x, 10.0f + velocity.x * 0.05f, 1e-4f);
    EXPECT_NEAR(after.position.y, 5.0f + velocity.y * 0.05f, 1e-4f);
    // It tumbles and stays a unit rotation.
    const qxQuaternion q = after.orientation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
    EXPECT_FALSE(q.x == before.orientation.x && q.w == before.orientation.w);
    EXPECT_NE(pool.Find(handle), nullptr);
    // The step that takes its life to 0 ends the whole burst.
    Step(0.05f);
    EXPECT_EQ(pool.Find(handle), nullptr);
    EXPECT_EQ(pool.GetPool().GetIdleCount(), 1);
}

TEST_F(qxRockDebrisTest, ABurstReleasedTwiceIsPooledOnceSoTwoLaterBurstsNeverShareAnObject)
{
    qxRockDebrisPool pool(scene, &physics, TwoModels(), nullptr);
    qxRockDebris* const burst = pool.Find(pool.Spawn({}, 7.0f, 12.0f, 23.0f, 100.0f, false, {}));
    // Ended by its life, then reached again by a reset's broadcast.
    EXPECT_TRUE(pool.Release(burst));
    qxGameReset reset(0);
    // Handed directly to the released burst, whose object the pool still keeps, so the pointer
    // remains valid.
    burst->Handle(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_FALSE(pool.Release(burst));
    EXPECT_EQ(pool.GetPool().GetIdleCount(), 1);
    // The first spawn can take the one idle object and the second needs a new one. Had the burst
    // been pooled twice, both would get the same pointer.
    qxRockDebris* const a = pool.Find(pool.Spawn({}, 7.0f, 12.0f, 23.0f, 100.0f, false, {}));
    qxRockDebris* const b = pool.Find(pool.Spawn({}, 7.0f, 12.0f, 23.0f, 100.0f, false, {}));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
}
