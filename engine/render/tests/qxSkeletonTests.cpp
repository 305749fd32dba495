// Skeleton files of every version, the bone search, the matrix-index and size checks, and drawing through
// the model-instance interface.
#include "base/qxMemoryStream.h"
#include "base/tests/qxLogCapture.h"
#include "render/qxSkeleton.h"
#include "tools/SampleModels.h"
#include <gtest/gtest.h>

namespace
{
// Writes the bones out in the asked file version and reads them back from memory. The stream's
// name matters: the damaged-file test counts log lines that carry "Body.QXSK".
bool LoadBones(qxSkeleton& skeleton, const std::vector<qxBone>& bones, int32_t version)
{
    qxMemoryStream stream(u"Body.QXSK", SampleSkeletonBytes(bones, version));
    return skeleton.Load(stream);
}

// Records what the skeleton hands over.
class qxRecordingInstance : public qxModelInstance
{
  public:
    // The flag picks the layout RenderHandsBoneMatricesTimesWorld expects: plain matrices for the
    // processor, transposed ones otherwise.
    explicit qxRecordingInstance(bool cpu) { m_cpuSkinning = cpu ? 1 : 0; }
    // Copies the matrices, so that a test can look at them after the skeleton's call has returned.
    void RenderPosed(const qxMatrix* matrices, int32_t count, int32_t pass, int32_t) override
    {
        posed.assign(matrices, matrices + count);
        lastPass = pass;
    }
    void Render(const qxMatrix&, int32_t, int32_t) override {}
    // Only bit 3 is set. The skeleton has to fold a pass number into 32 bits to match it: 35 & 31
    // is 3, while 2 misses.
    int32_t GetPassMask(int32_t) override { return 1 << 3; }

    std::vector<qxMatrix> posed;
    // Stays -1 until something is handed over, which is how a skipped pass is told from a drawn
    // one.
    int32_t lastPass = -1;
};
} // namespace

TEST(qxSkeleton, VersionsOneToFour)
{
    // With three bones, the messages come to one a bone for versions 1 and 3, two for version 2
    // and none from version 4 on. Version 9 shows that a higher number is read like 4 and not
    // refused.
    const struct
    {
        int32_t version;
        int32_t messages;
        int32_t hipsIndex;
    } cases[] = {{1, 3, 1}, {2, 6, 0}, {3, 3, 0}, {4, 0, 0}, {9, 0, 0}};
    std::vector<qxBone> bones = SampleBodyBones();
    // Values other than zero on the hips, so that a version which doesn't carry a field can be
    // told from one that does.
    bones[0].children[0].third = {1, 2, 3};
    bones[0].children[0].box = {{0, 0.5f, 0}, {0.1f, 0.2f, 0.3f}};
    for (const auto& c : cases)
    {
        // A new capture for each case: the count below must not include the messages of the
        // versions before.
        qxLogCapture log;
        qxSkeleton skeleton;
        ASSERT_TRUE(LoadBones(skeleton, bones, c.version)) << c.version;
        EXPECT_EQ(log.Count("Update your model exporter"), c.messages) << c.version;
        EXPECT_EQ(skeleton.rootMotion, 1);
        ASSERT_EQ(skeleton.GetBoneMatrices().size(), 3u);
        const qxBone* hips = skeleton.GetAnimatedRoot();
        ASSERT_NE(hips, nullptr);
        EXPECT_EQ(hips->name, qxString(u"Hips"));
        EXPECT_EQ(hips->matrixIndex, c.hipsIndex);
        // Version 1 numbers in reading order: the top bone, then the hips, then the chest.
        EXPECT_EQ(hips->children[0].matrixIndex, c.version == 1 ? 2 : 1);
        // A field that the version lacks stays zero: `third` arrives with version 3 and the box
        // with version 4, so a version 2 file gives 0 for both.
        EXPECT_EQ(hips->third.y, c.version >= 3 ? 2.0f : 0.0f);
        EXPECT_EQ(hips->box.halfExtents.z, c.version >= 4 ? 0.3f : 0.0f);
        if (c.version >= 2)
        {
            EXPECT_EQ(hips->children[0].offsetFromParent.y, 0.0f); // the chest starts where the hips end
            EXPECT_EQ(hips->offsetFromParent.z, -0.1f);
        }
    }
}

TEST(qxSkeleton, FindBoneAndPositions)
{
    qxSkeleton skeleton;
    ASSERT_TRUE(LoadBones(skeleton, SampleBodyBones(), 4));
    EXPECT_EQ(skeleton.FindBone(u"Body"), nullptr); // above the animated root
    EXPECT_EQ(skeleton.FindBone(u"hIPS"), skeleton.GetAnimatedRoot());
    const qxBone* chest = skeleton.FindBone(u"CHEST");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->name, qxString(u"Chest"));
    EXPECT_EQ(skeleton.FindBone(u"Head"), nullptr);

    qxVector3 point{1, 2, 3};
    qxVector3 direction{0, 0, 1};
    // A null bone is allowed, and leaves the caller's point and direction as they were.
    skeleton.GetBonePosition(nullptr, point);
    skeleton.GetBonePositionAndAxis(nullptr, point, direction);
    EXPECT_EQ(point.x, 1.0f);
    EXPECT_EQ(direction.z, 1.0f);
    skeleton.GetBonePosition(chest, point); // identity after loading
    // The point goes in as (1, 2, 3) and is transformed in place, so an identity matrix gives the
    // same y back.
    EXPECT_EQ(point.y, 2.0f);
}

TEST(qxSkeleton, BadFilesHaveNoBones)
{
    std::vector<qxBone> duplicated = SampleBodyBones();
    // Index 0 already belongs to the hips, so two bones would share one matrix.
    duplicated[0].matrixIndex = 0;
    std::vector<qxBone> outside = SampleBodyBones();
    // Three bones may use the indexes 0 to 2, which makes 3 the first one outside.
    outside[0].matrixIndex = 3;
    // The indexes run from 0 to 100 without a gap or a repeat, so that the number of bones is the
    // only thing to refuse.
    std::vector<qxBone> tooMany(101);
    for (int32_t i = 0; i < 101; ++i)
        tooMany[static_cast<size_t>(i)].matrixIndex = i;
    // Wraps the chain in a new parent 150 times, which gives 151 bones, each below the last.
    // Version 1 numbers bones in reading order, so the equal indexes left here can't be why the
    // file is refused.
    qxBone chain;
    for (int32_t i = 0; i < 150; ++i)
    {
        qxBone parent;
        parent.children.push_back(chain);
        chain = parent;
    }
    const struct
    {
        const char* what;
        std::vector<qxBone> bones;
        int32_t version;
    } cases[] = {{"duplicated index", duplicated, 4},
                 {"index past the count", outside, 2},
                 {"101 bones", tooMany, 4},
                 {"deep chain", {chain}, 1}};
    for (const auto& c : cases)
    {
        qxLogCapture log;
        qxSkeleton skeleton;
        EXPECT_FALSE(LoadBones(skeleton, c.bones, c.version)) << c.what;
        EXPECT_EQ(log.Count("Body.QXSK is a damaged skeleton"), 1) << c.what;
        // A refused file must leave nothing half read: no bones, no matrices, no animated root and
        // no root motion.
        EXPECT_TRUE(skeleton.GetBones().empty() && skeleton.GetBoneMatrices().empty()) << c.what;
        EXPECT_EQ(skeleton.GetAnimatedRoot(), nullptr);
        EXPECT_EQ(skeleton.rootMotion, 0);
    }
    // Exactly 100 bones is the limit, not past it.
    tooMany.pop_back();
    // Without its last bone the list holds the indexes 0 to 99, still one for each matrix.
    qxSkeleton hundred;
    EXPECT_TRUE(LoadBones(hundred, tooMany, 4));

    std::vector<uint8_t> bytes = SampleSkeletonBytes(SampleBodyBones(), 4);
    qxLogCapture log;
    qxSkeleton skeleton;
    bytes[7] = 3;
    qxMemoryStream notSkeleton(u"A.QXSK", bytes);
    EXPECT_FALSE(skeleton.Load(notSkeleton));
    // Byte 7 is still changed from the load before, so this stream is wrong in two places. Even
    // so, each of the two messages is counted just once over both loads.
    bytes[1] = 'Y';
    qxMemoryStream notValid(u"A.QXSK", bytes);
    EXPECT_FALSE(skeleton.Load(notValid));
    EXPECT_EQ(log.Count("A.QXSK is not a skeleton"), 1);
    EXPECT_EQ(log.Count("A.QXSK is not a valid skeleton"), 1);
    for (size_t size = 0; size + 1 < bytes.size(); ++size)
    {
        // Built anew for each length, because `bytes` was altered above and the cut should be the
        // only thing wrong. The cuts start at the empty file.
        std::vector<uint8_t> prefix = SampleSkeletonBytes(SampleBodyBones(), 4);
        prefix.resize(size);
        qxMemoryStream stream(u"A.QXSK", prefix);
        EXPECT_FALSE(skeleton.Load(stream)) << size;
    }
}

TEST(qxSkeleton, RenderHandsBoneMatricesTimesWorld)
{
    qxMatrix world;
    world.Translate({5, 0, 0});
    for (const bool cpu : {false, true})
    {
        qxRecordingInstance instance(cpu);
        // No file source has the name: the skeleton starts without bones and is loaded from memory.
        qxLogCapture log;
        qxSkeleton drawing(u"Missing.QXSK", &instance);
        EXPECT_EQ(log.Count("Missing.QXSK is not a valid skeleton"), 1);
        // The parameters are there before any bone is: one for each of the 100 bones allowed, with
        // the position in the list as the bone's index.
        ASSERT_EQ(instance.GetParams().size(), 100u);
        const int32_t bone1 = instance.GetParams()[1].id;
        EXPECT_EQ(GetShaderParamName(bone1), qxString(u"WorldArray[1]"));
        EXPECT_NE(instance.GetParams()[1].flags & qxParamLocal, 0u);
        qxMemoryStream again(u"Body.QXSK", SampleSkeletonBytes(SampleBodyBones(), 4));
        ASSERT_TRUE(drawing.Load(again));
        // Pass 2 is bit value 4, and the instance's mask is 8.
        drawing.Render(world, 2, 0); // pass 2 is not drawn: nothing set, nothing handed over
        EXPECT_EQ(instance.lastPass, -1);
        EXPECT_EQ(instance.GetParams()[1].value.pointer, nullptr);
        drawing.Render(world, 35, 0); // pass 35 is bit 3
        EXPECT_EQ(instance.lastPass, 35);
        ASSERT_EQ(instance.posed.size(), 3u);
        // The translation sits in the fourth row, or in the fourth column once transposed.
        EXPECT_EQ(instance.posed[1].m[3][0], cpu ? 5.0f : 0.0f);
        EXPECT_EQ(instance.posed[1].m[0][3], cpu ? 0.0f : 5.0f);
        // The parameter points at the same kind of matrix that was handed over, already multiplied
        // by the world and laid out for the instance. Bone 1 is at rest, so only the world's 5
        // shows.
        const auto* parameter = static_cast<const qxMatrix*>(instance.GetParams()[1].value.pointer);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->m[0][3], instance.posed[1].m[0][3]);
        // Bones 0 to 2 fill the first three parameters; those past the bone count keep their null
        // pointer.
        EXPECT_EQ(instance.GetParams()[3].value.pointer, nullptr); // three bones only
    }
}

TEST(qxSkeleton, RegisteredBlockReceivesTheMatrices)
{
    // A second body drawn with the same skeleton: its own block gets the parameters and the matrices, even
    // though local parameters are not found through a parent chain.
    qxRecordingInstance first(false);
    qxRecordingInstance second(false);
    qxSkeleton skeleton(u"Missing.QXSK", &first);
    qxMemoryStream stream(u"Body.QXSK", SampleSkeletonBytes(SampleBodyBones(), 4));
    ASSERT_TRUE(skeleton.Load(stream));
    // Registering moves the target and doesn't add one: after this, the matrices go to the second
    // block, and the first block's pointers stay null although its instance was given to the
    // constructor.
    skeleton.RegisterBoneParams(&second);
    // Has to be pass 3, the one in the recording instance's mask, or no parameter would be set.
    skeleton.Render(qxMatrix(), 3, 0);
    ASSERT_EQ(second.GetParams().size(), 100u);
    EXPECT_NE(second.GetParams()[0].value.pointer, nullptr);
    EXPECT_EQ(first.GetParams()[0].value.pointer, nullptr);
}
