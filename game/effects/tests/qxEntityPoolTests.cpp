// The pool's lending: what a spawner hands to the scene while it is out, and what comes back.
#include "effects/tests/qxEffectsTestSupport.h"

#include "core/qxMessageIds.h"
#include "effects/qxEntityPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// Counts its scene entries and exits; the pool needs no in-pool flag of it.
class qxCountedEntity : public qxTestEntity
{
  public:
    explicit qxCountedEntity(int32_t* exits)
    {
        On(qxSceneDel, [exits](void*, int32_t) { ++*exits; });
    }
};

class qxEntityPoolLendingTest : public ::testing::Test
{
  protected:
    qxCountedEntity* Adopt()
    {
        auto made = std::make_unique<qxCountedEntity>(&exits);
        qxCountedEntity* const object = made.get();
        pool.Adopt(std::move(made));
        return object;
    }

    qxCountedEntity* Lend(size_t index, int32_t handle = 0)
    {
        return pool.LendAt(
            index, [&](std::unique_ptr<qxCountedEntity> object) { return scene.Add(std::move(object), handle); });
    }

    qxTestScene scene;
    qxEntityPool<qxCountedEntity> pool{scene, nullptr};
    int32_t exits = 0;
};

TEST_F(qxEntityPoolLendingTest, LendingKeepsTheIdleOrderAndReleasingTwiceIsHarmless)
{
    qxCountedEntity* const a = Adopt();
    qxCountedEntity* const b = Adopt();
    qxCountedEntity* const c = Adopt();

    ASSERT_EQ(Lend(1), b);
    EXPECT_EQ(pool.GetIdle(), (std::vector<qxCountedEntity*>{a, c}));
    ASSERT_EQ(pool.GetLent().size(), 1u);
    EXPECT_EQ(scene.FindObjectByHandle(pool.GetLent()[0].handle), b);
    EXPECT_EQ(pool.Find(b->GetHandle()), b);

    EXPECT_TRUE(pool.Release(b));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(b->GetManager(), nullptr);
    EXPECT_TRUE(pool.GetLent().empty());
    EXPECT_EQ(pool.GetIdle(), (std::vector<qxCountedEntity*>{a, c, b}));

    EXPECT_FALSE(pool.Release(b));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(pool.GetIdleCount(), 3);
}

TEST_F(qxEntityPoolLendingTest, AHolderWhoseObjectEndedOrCameBackReleasesNothing)
{
    Adopt();
    Adopt();

    // Ended by the scene: the pool's entry names a deleted object, which nothing touches again.
    qxCountedEntity* const ended = Lend(0);
    ASSERT_NE(ended, nullptr);
    const int32_t endedHandle = ended->GetHandle();
    scene.DestroyObject(ended);
    ASSERT_EQ(pool.GetLent().size(), 1u);
    EXPECT_FALSE(pool.IsOut(pool.GetLent()[0]));
    EXPECT_FALSE(pool.ReleaseHandle(endedHandle));
    EXPECT_FALSE(pool.ReleaseLent(0));
    pool.ForgetLent(0);
    EXPECT_TRUE(pool.GetLent().empty());

    // Back in the pool and lent again under a fresh handle: the old handle reaches it no more.
    qxCountedEntity* const recycled = Lend(0);
    const int32_t first = recycled->GetHandle();
    ASSERT_TRUE(pool.Release(recycled));
    ASSERT_EQ(Lend(0), recycled);
    EXPECT_NE(recycled->GetHandle(), first);
    EXPECT_FALSE(pool.ReleaseHandle(first));
    EXPECT_EQ(scene.FindObjectByHandle(recycled->GetHandle()), recycled);
    EXPECT_TRUE(pool.ReleaseHandle(recycled->GetHandle()));
}

TEST_F(qxEntityPoolLendingTest, ARefusedLendingLeavesNoEntryAndClearingTheIdleLeavesWhatIsOut)
{
    qxTestEntity holder;
    scene.AddObject(&holder);
    Adopt();
    Adopt();
    Adopt();

    // The handle is taken: the scene deletes the object it refused.
    EXPECT_EQ(Lend(0, holder.GetHandle()), nullptr);
    EXPECT_TRUE(pool.GetLent().empty());
    EXPECT_EQ(pool.GetIdleCount(), 2);

    qxCountedEntity* const out = Lend(0);
    ASSERT_NE(out, nullptr);
    pool.ClearIdle();
    EXPECT_EQ(pool.GetIdleCount(), 0);
    ASSERT_EQ(pool.GetLent().size(), 1u);
    EXPECT_TRUE(pool.IsOut(pool.GetLent()[0]));
    // Out of the pool, the scene ends it.
    scene.DestroyObject(out);
    EXPECT_FALSE(pool.IsOut(pool.GetLent()[0]));
    scene.RemoveObject(&holder);
}

TEST_F(qxEntityPoolLendingTest, WhatIsLentCountsAsLiveWhileItIsOut)
{
    Adopt();
    Adopt();
    Adopt();
    EXPECT_EQ(pool.GetLiveCount(), 0);

    qxCountedEntity* const ended = Lend(0);
    qxCountedEntity* const released = Lend(0);
    ASSERT_NE(ended, nullptr);
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(pool.GetLiveCount(), 2);

    // Ended by the scene, it is no longer out, though the pool still has its entry.
    scene.DestroyObject(ended);
    ASSERT_EQ(pool.GetLent().size(), 2u);
    EXPECT_EQ(pool.GetLiveCount(), 1);

    ASSERT_TRUE(pool.Release(released));
    EXPECT_EQ(pool.GetLiveCount(), 0);
    EXPECT_EQ(pool.GetIdleCount(), 2);
}

} // namespace
