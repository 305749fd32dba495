// Animation files in both layouts, and the layers a skeleton plays: clocks, loops, fades, replacement,
// blending, the rest-frame post-pass and root motion.
#include "base/qxMemoryStream.h"
#include "base/tests/qxLogCapture.h"
#include "render/qxSkeleton.h"
#include "render/qxSpatial.h"
#include "tools/SampleModels.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Keys of the given durations for the body's two bones; the hips move 1 along z per key.
std::vector<qxAnimKey> Keys(std::initializer_list<float> durations)
{
    std::vector<qxAnimKey> keys;
    for (const float duration : durations)
    {
        qxAnimKey& key = keys.emplace_back();
        key.duration = duration;
        // The new key is already counted in size(), hence the minus one: the first key has its
        // hips at z 0, the second at z 1.
        key.poses = {{{0, 0, static_cast<float>(keys.size() - 1)}, {}}, {{}, {}}};
    }
    return keys;
}

// A failed ASSERT leaves only this helper, not the test that called it, so a test goes on with an
// unloaded animation and reports further failures.
void LoadAnimation(qxAnimation& animation, const std::vector<qxAnimKey>& keys, bool older = false)
{
    qxMemoryStream stream(u"Test.QXA", SampleAnimationBytes(SampleBodyAnimationBones(), keys, older));
    ASSERT_TRUE(animation.Load(stream, u"Test.QXA", true));
}

class qxAnimationLayers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        qxMemoryStream stream(u"Body.QXSK", SampleSkeletonBytes(SampleBodyBones(), 4));
        // A fatal failure here keeps the test body from running, so the tests can rely on a loaded
        // skeleton.
        ASSERT_TRUE(skeleton.Load(stream));
    }
    // The index is not checked. Tests in which layers come and go assert the size of the list
    // first.
    const qxAnimLayer& Layer(size_t i) const { return skeleton.GetLayers()[i]; }

    qxSkeleton skeleton;
};
} // namespace

TEST(qxAnimation, BothLayoutsGiveTheSameKeys)
{
    const std::vector<qxAnimKey> source = SampleBodyAnimation(0);
    qxAnimation current;
    qxAnimation older;
    LoadAnimation(current, source);
    LoadAnimation(older, source, true);
    for (const qxAnimation* animation : {&current, &older})
    {
        ASSERT_EQ(animation->GetKeyCount(), 3);
        EXPECT_EQ(animation->FindBone(u"Chest"), 1);
        // Bone names are matched with their case, and -1 means there is no such bone.
        EXPECT_EQ(animation->FindBone(u"chest"), -1);
        // Three keys of 0.5 s make 1.5 s. With true the last key's duration is left out, giving
        // the 1.0 s after which a looping clock wraps.
        EXPECT_FLOAT_EQ(animation->GetLength(false), 1.5f);
        EXPECT_FLOAT_EQ(animation->GetLength(true), 1.0f);
        const qxBoneKey& chest = animation->GetKey(1).poses[1];
        const qxQuaternion& expected = source[1].poses[1].rotation;
        EXPECT_NEAR(chest.rotation.z, expected.z, 1e-6f);
        EXPECT_NEAR(chest.rotation.w, expected.w, 1e-6f);
        EXPECT_EQ(animation->GetKey(2).poses[0].position.z, 1.0f);
        // Halfway through key 0 the hips are halfway to key 1; wrapping from the last key goes to key 0.
        qxVector3 position;
        qxQuaternion rotation;
        // The keys last 0.5 s, so 0.25 s is the midpoint: between z 0 and 0.5 that is 0.25. From
        // the last key, z 1, the wrapping call blends towards key 0 and gives 0.5, while the call
        // without wrapping has no next key and holds 1.
        animation->SampleBone(0, 0, 0.25f, position, rotation, false);
        EXPECT_FLOAT_EQ(position.z, 0.25f);
        animation->SampleBone(0, 2, 0.25f, position, rotation, true);
        EXPECT_FLOAT_EQ(position.z, 0.5f);
        animation->SampleBone(0, 2, 0.25f, position, rotation, false);
        EXPECT_FLOAT_EQ(position.z, 1.0f);
    }
}

TEST(qxAnimation, BadFiles)
{
    qxLogCapture log;
    qxAnimation animation;
    // The second duration is negative. The layout is otherwise sound, so the refusal comes from
    // the duration check alone.
    std::vector<uint8_t> bytes = SampleAnimationBytes(SampleBodyAnimationBones(), Keys({0.5f, -0.5f}), false);
    qxMemoryStream negative(u"Neg.QXA", bytes);
    EXPECT_FALSE(animation.Load(negative, u"Neg.QXA", true));
    EXPECT_EQ(log.Count("Neg.QXA is a damaged animation"), 1);

    bytes = SampleAnimationBytes(SampleBodyAnimationBones(), Keys({0.5f}), true);
    // Stored with the low byte first, the mark is 00 00 10 00 at offsets 7 to 10, so its one
    // non-zero byte is at offset 9 and clearing that wipes out the mark.
    bytes[9] = 0; // the older layout's mark, 0x100000 at offset 7
    qxMemoryStream unmarked(u"Old.QXA", bytes);
    EXPECT_FALSE(animation.Load(unmarked, u"Old.QXA", true));
    EXPECT_EQ(log.Count("Old.QXA is NOT a QXA File"), 1);

    // Both loads of these nine bytes must fail, yet only one message is expected in total; the
    // calls differ just in their last argument.
    qxMemoryStream tiny(u"Tiny.QXA", std::vector<uint8_t>(9, 0));
    EXPECT_FALSE(animation.Load(tiny, u"Tiny.QXA", true));
    EXPECT_FALSE(animation.Load(tiny, u"Tiny.QXA", false));
    EXPECT_EQ(log.Count("Failed loading animation Tiny.QXA"), 1);

    // A key count of two billion: refused before anything is allocated.
    bytes = SampleAnimationBytes(SampleBodyAnimationBones(), {}, false);
    const int32_t huge = 0x7fffffff;
    // With no keys the file ends in its key count, so the last four bytes are the ones to
    // overwrite.
    std::memcpy(bytes.data() + bytes.size() - 4, &huge, 4);
    qxMemoryStream counted(u"Huge.QXA", bytes);
    EXPECT_FALSE(animation.Load(counted, u"Huge.QXA", true));
    // After a refused load the animation reads as empty, with no keys and no length, instead of
    // holding the count the file claimed.
    EXPECT_EQ(animation.GetKeyCount(), 0);
    EXPECT_EQ(animation.GetLength(false), 0.0f);

    for (const bool older : {false, true})
    {
        const std::vector<uint8_t> full = SampleAnimationBytes(SampleBodyAnimationBones(), Keys({0.5f}), older);
        // Tries each cut from 10 bytes up to one byte short of the whole file, so the data ends
        // once inside or between each of the later fields. Whatever the place, a short file must
        // be refused and not half loaded.
        for (size_t size = 10; size < full.size(); ++size)
        {
            qxMemoryStream stream(u"Cut.QXA", std::vector<uint8_t>(full.begin(), full.begin() + size));
            EXPECT_FALSE(animation.Load(stream, u"Cut.QXA", true)) << size;
        }
    }
}

TEST_F(qxAnimationLayers, LoopingClockWrapsOnReachingTheLastKey)
{
    qxAnimation animation;
    LoadAnimation(animation, Keys({0.5f, 0.5f, 0.2f}));
    EXPECT_FLOAT_EQ(animation.GetLength(false), 1.2f);
    EXPECT_FLOAT_EQ(animation.GetLength(true), 1.0f);
    skeleton.AddAnimation(&animation);
    skeleton.PlayAnimation(&animation, 0.0f, -1, 0.0f, 1.0f);
    // Each update steps the keys with the time it had, then adds the step.
    const struct
    {
        float step;
        int32_t key;
        float loopsDone;
    } updates[] = {{0.6f, 0, 0}, {0.0f, 1, 0}, {0.45f, 1, 0}, {0.0f, 0, 1}, {1.0f, 0, 1}, {0.0f, 0, 2}};
    for (const auto& u : updates)
    {
        skeleton.Update(u.step);
        EXPECT_EQ(Layer(0).key, u.key);
        EXPECT_EQ(Layer(0).loopsDone, u.loopsDone);
    }
    EXPECT_EQ(skeleton.GetCurrentAnimation(), &animation);
}

TEST_F(qxAnimationLayers, CountedLoopsStopOnTheLastKey)
{
    qxAnimation animation;
    LoadAnimation(animation, Keys({0.5f, 0.5f, 0.2f}));
    skeleton.AddAnimation(&animation);
    skeleton.PlayAnimation(&animation, 0.0f, 2, 0.0f, 1.0f);
    // Ten steps give 2.5 s, more than the two passes of 1.0 s. The first pass wraps and counts as
    // done; the second stops on the last key without wrapping, so loopsDone stays at 1.
    for (int32_t i = 0; i < 10; ++i)
        skeleton.Update(0.25f);
    EXPECT_EQ(Layer(0).key, 2);
    EXPECT_EQ(Layer(0).loopsRemaining, 0);
    EXPECT_EQ(Layer(0).loopsDone, 1.0f);
}

TEST_F(qxAnimationLayers, FadedOneShot)
{
    qxAnimation animation;
    LoadAnimation(animation, Keys({1.0f, 1.0f}));
    skeleton.AddAnimation(&animation);
    skeleton.PlayAnimationFaded(&animation, 0.25f, 0.5f, 1.0f);
    // A one-shot plays the full 2 s, last key included. After the first step the fade-in stands at
    // 0.125 / 0.25 = 0.5. The fade-out fills the final 0.5 s: at 1.625 s the weight is 0.375 / 0.5
    // = 0.75. Steps of 0.125 are exact in binary, so no rounding builds up.
    const float weights[] = {0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f};
    for (const float weight : weights)
    {
        skeleton.Update(0.125f);
        ASSERT_EQ(skeleton.GetLayers().size(), 1u);
        EXPECT_FLOAT_EQ(Layer(0).weight, weight) << Layer(0).time;
    }
    // Once its fade-out has run out the layer weighs nothing and leaves the list.
    skeleton.Update(0.125f);
    EXPECT_TRUE(skeleton.GetLayers().empty());
    EXPECT_EQ(skeleton.GetCurrentAnimation(), nullptr);
    EXPECT_EQ(skeleton.GetCurrentAnimationTime(), 0.0f);
}

TEST_F(qxAnimationLayers, FadedInLayerReplacesTheOlderOne)
{
    qxAnimation walk;
    qxAnimation wave;
    LoadAnimation(walk, SampleBodyAnimation(0));
    LoadAnimation(wave, SampleBodyAnimation(1));
    skeleton.AddAnimation(&walk);
    skeleton.PlayAnimation(&wave, 0.0f, -1, 0.0f, 1.0f); // never added: nothing
    EXPECT_TRUE(skeleton.GetLayers().empty());
    skeleton.AddAnimation(&wave);
    skeleton.PlayAnimation(&walk, 0.0f, -1, 0.0f, 1.0f);
    skeleton.Update(0.1f);
    skeleton.PlayAnimation(&wave, 0.0f, -1, 0.25f, 1.0f);
    // The fade-in takes 0.25 s, so steps of 0.1 give 0.1 / 0.25 = 0.4, then 0.8. The third step
    // passes the end of the fade; at full weight the newer layer hides the older one, which is
    // then dropped.
    for (const float weight : {0.4f, 0.8f})
    {
        skeleton.Update(0.1f);
        ASSERT_EQ(skeleton.GetLayers().size(), 2u);
        EXPECT_NEAR(Layer(1).weight, weight, 1e-6f);
    }
    skeleton.Update(0.1f);
    ASSERT_EQ(skeleton.GetLayers().size(), 1u);
    EXPECT_EQ(skeleton.GetCurrentAnimation(), &wave);
}

TEST_F(qxAnimationLayers, SingleLayerPoseIsThePosedTransform)
{
    qxAnimation wave;
    LoadAnimation(wave, SampleBodyAnimation(1));
    skeleton.AddAnimation(&wave);
    skeleton.PlayAnimation(&wave, 0.0f, -1, 0.0f, 1.0f);
    skeleton.Update(0.0f);
    skeleton.Update(0.5f);
    // The chest is halfway to its bend about z; the hips, the root, stay put.
    qxQuaternion bend;
    bend.RotateAxisPost({0, 0, 1}, 0.3f);
    const qxMatrix expected = bend.ToMatrix();
    const qxBone* chest = skeleton.FindBone(u"Chest");
    // Each bone names its slot in the matrix array, so the matrix is looked up through matrixIndex
    // and not by the bone's place in the file.
    const qxMatrix& m = skeleton.GetBoneMatrices()[static_cast<size_t>(chest->matrixIndex)];
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], expected.m[i][j], 1e-5f) << i << j;
    const qxMatrix& hips = skeleton.GetBoneMatrices()[static_cast<size_t>(skeleton.GetAnimatedRoot()->matrixIndex)];
    // The identity means the bone leaves its points where they are at rest. The fourth row is
    // compared too, so a stray translation would also fail.
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
            EXPECT_NEAR(hips.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
    // The point is replaced in place by its posed position. Turning (0, 2, 0) by 0.3 radians about
    // z moves it to x = -2 sin 0.3, about -0.59.
    qxVector3 point{0, 2, 0};
    skeleton.GetBonePosition(chest, point);
    EXPECT_NEAR(point.x, -2.0f * std::sin(0.3f), 1e-5f);
}

TEST_F(qxAnimationLayers, RootMotion)
{
    qxAnimation walk;
    LoadAnimation(walk, SampleBodyAnimation(0)); // hips at z 0, 0.5, 1 over keys of 0.5 s
    skeleton.AddAnimation(&walk);
    skeleton.PlayAnimation(&walk, 0.0f, -1, 0.0f, 1.0f);
    // The travel of one loop is the hips' last key minus their first: 1 - 0.
    EXPECT_EQ(Layer(0).rootTravel.z, 1.0f);
    skeleton.Update(0.25f);
    // A step of zero moves no time but lets the clock work through the 0.25 s added before it.
    skeleton.Update(0.0f);
    const qxVector3 first = skeleton.TakeRootMotion();
    EXPECT_FLOAT_EQ(first.z, 0.25f);
    EXPECT_EQ(first.y, 0.0f);
    EXPECT_FLOAT_EQ(skeleton.TakeRootMotion().z, 0.25f); // no update in between: the same value
    skeleton.Update(0.0f);
    EXPECT_FLOAT_EQ(skeleton.TakeRootMotion().z, 0.0f);
    // Across the wrap the loop's travel is added, so the motion keeps going forward.
    skeleton.Update(0.9f);
    skeleton.Update(0.0f);
    EXPECT_FLOAT_EQ(Layer(0).loopsDone, 1.0f);
    EXPECT_NEAR(skeleton.TakeRootMotion().z, 0.9f, 1e-5f);
}

TEST_F(qxAnimationLayers, DegenerateClocksHoldTheirPose)
{
    qxAnimation zeros;
    qxAnimation single;
    qxAnimation empty;
    // With no duration in any key, a clock that stepped until its time was used up would never
    // finish; the updates below must still return.
    LoadAnimation(zeros, Keys({0.0f, 0.0f, 0.0f}));
    LoadAnimation(single, Keys({0.5f}));
    LoadAnimation(empty, {});
    for (qxAnimation* animation : {&zeros, &single, &empty})
    {
        skeleton.AddAnimation(animation);
        // Playing an empty set clears the layers left by the animation before.
        skeleton.PlayAnimationSet({});
        skeleton.PlayAnimation(animation, 0.0f, -1, 0.0f, 1.0f);
        skeleton.PlayAnimation(animation, 0.0f, 3, 0.0f, 1.0f);
        skeleton.PlayAnimationFaded(animation, 0.0f, 0.0f, 1.0f);
        for (int32_t i = 0; i < 5; ++i)
            skeleton.Update(0.3f);
        // The empty animation has a key count of 0 while its layer may still stand at key 0, so
        // the limit is at least 1.
        for (const qxAnimLayer& layer : skeleton.GetLayers())
            EXPECT_LT(layer.key, std::max(animation->GetKeyCount(), 1));
    }
    // Keys far shorter than the step: the clock takes whole loops at once.
    qxAnimation tiny;
    // One loop lasts 2e-30 s, so a step of 1000 s holds about 5e32 loops. That is far too many to
    // take one by one, and beyond what an integer counter could hold.
    LoadAnimation(tiny, Keys({1e-30f, 1e-30f, 1e-30f}));
    skeleton.AddAnimation(&tiny);
    skeleton.PlayAnimationSet({});
    skeleton.PlayAnimation(&tiny, 0.0f, -1, 0.0f, 1.0f);
    skeleton.Update(1000.0f);
    skeleton.Update(1000.0f);
    EXPECT_EQ(Layer(0).timeInKey, 1000.0f); // the earlier step folded away, this one just added
    EXPECT_GT(Layer(0).loopsDone, 1e30f);

    skeleton.PlayAnimationSet({});
    skeleton.PlayAnimation(&single, 0.0f, -1, 0.0f, 1.0f);
    // The only key is also the last, so there is no later key to reach and no loop to count, even
    // after four times its duration.
    skeleton.Update(2.0f);
    EXPECT_EQ(Layer(0).key, 0);
    EXPECT_EQ(Layer(0).loopsDone, 0.0f);
}

TEST_F(qxAnimationLayers, AnimationSetBlendsFixedWeights)
{
    qxAnimation walk;
    LoadAnimation(walk, SampleBodyAnimation(0));
    skeleton.AddAnimation(&walk);
    skeleton.PlayAnimation(&walk, 0.0f, -1, 0.0f, 1.0f);
    // The set replaces the layer played just before. Each entry gives an animation, its start time
    // and its weight.
    skeleton.PlayAnimationSet({{&walk, 0.0f, 1.0f}, {&walk, 0.5f, 0.5f}});
    ASSERT_EQ(skeleton.GetLayers().size(), 2u);
    for (int32_t i = 0; i < 3; ++i)
        skeleton.Update(0.1f);
    ASSERT_EQ(skeleton.GetLayers().size(), 2u);
    EXPECT_EQ(Layer(1).weight, 0.5f);
    EXPECT_EQ(Layer(1).time, 0.5f); // speed 0
    // At 0.5 s the whole of key 0 is used up, so the layer stands at the start of key 1, where the
    // hips are at z 0.5.
    EXPECT_EQ(Layer(1).key, 1);
    // Root displacement: 0 from the first layer, half of 0.5 from the second.
    EXPECT_FLOAT_EQ(skeleton.TakeRootMotion().z, 0.25f);
}
