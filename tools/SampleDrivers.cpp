// The sample driver's files, written by the same writers the readers' tests use.
#include "tools/SampleDrivers.h"

#include "tools/SampleBuilder.h"
#include "tools/SampleModels.h"

#include "base/qxMatrix3.h"
#include "base/qxMemoryWriter.h"
#include "render/qxSpatial.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

namespace
{

// Builds a complete seated driver in memory and writes it as one file beside a folder and the rest
// inside it. The five model-space boxes are the common ground: MakeBone turns them into collision
// boxes and SampleDriverMesh turns the same boxes into skinned blocks, so body and skeleton fit
// each other. Matrix indices 0 to 4 follow one order in the bones, the mesh blocks, the animation
// names and the poses of a key, so a change to one has to be made in all four. WriteSampleDriver
// makes the folder first, then writes file after file and stops at the first failure.
constexpr int32_t kDriverSoundRate = 22050;

bool SaveText(const qxString& name, const char* text)
{
    // The terminating zero is left out, so the file ends with the last character of the text.
    return WriteSampleFile(name, std::vector<uint8_t>(text, text + std::char_traits<char>::length(text)));
}

// A bone from head to tail whose collision box covers the model-space box. The skeleton keeps a box in the
// bone's rest frame (its centre turned by the frame gives the pivot), so the model box is turned back into it.
qxBone MakeBone(const char16_t* name, int32_t matrix, const qxVector3& head, const qxVector3& tail,
                const qxBox& modelBox)
{
    qxBone bone;
    bone.name = name;
    bone.matrixIndex = matrix;
    bone.head = head;
    bone.tail = tail;
    // A box without size, as Root passes, leaves the bone's default box alone. With a box, head
    // and tail have to differ, since their difference gives the direction the frame is built from.
    if (modelBox.halfExtents.LengthSq() > 0.0f)
    {
        qxVector3 direction = tail - head;
        direction.Normalize();
        const qxMatrix3 frame = BuildRotationFromForwardWorldUp(direction);
        // The elements are handed over column by column, which makes the transpose; for a pure
        // rotation that is the inverse.
        const qxMatrix3 back(frame.m[0][0], frame.m[1][0], frame.m[2][0], frame.m[0][1], frame.m[1][1], frame.m[2][1],
                             frame.m[0][2], frame.m[1][2], frame.m[2][2]);
        bone.box.centre = modelBox.centre.Rotate(back);
        const qxVector3& h = modelBox.halfExtents;
        for (int32_t r = 0; r < 3; ++r)
        {
            // Half extents along a turned axis are the sum of the old ones weighted by the axis's
            // absolute components, so they can't turn negative. With extents 2.5, 2.5, 1.5 a row
            // (0, 0, -1) gives 1.5, and a slanted row (0.707, 0.707, 0) gives about 3.54.
            const float extent =
                std::fabs(frame.m[r][0]) * h.x + std::fabs(frame.m[r][1]) * h.y + std::fabs(frame.m[r][2]) * h.z;
            (r == 0 ? bone.box.halfExtents.x : (r == 1 ? bone.box.halfExtents.y : bone.box.halfExtents.z)) = extent;
        }
    }
    return bone;
}

// The model-space boxes of the figure's bones, by matrix index.
constexpr qxBox kPelvisBox{{0.0f, 1.0f, 0.0f}, {2.5f, 1.0f, 2.0f}};
constexpr qxBox kSpineBox{{0.0f, 4.5f, 0.0f}, {2.5f, 2.5f, 1.5f}};
constexpr qxBox kHeadBox{{0.0f, 8.5f, 0.0f}, {1.3f, 1.5f, 1.3f}};
constexpr qxBox kLegBox{{1.2f, 0.5f, -3.0f}, {1.0f, 1.0f, 3.0f}};
constexpr qxBox kArmBox{{2.5f, 5.5f, -2.5f}, {0.8f, 0.8f, 2.5f}};

// A turn about the y axis through the point, as an animation key gives it (rotation, then translation).
qxBoneKey TurnAbout(const qxVector3& point, const qxQuaternion& rotation)
{
    // The rotation works about the origin, so the translation has to undo what it does to the
    // point: p goes to R(p), and p - R(p) brings it back. For the point (0, 2, 0) and a lean of
    // -0.4, y falls to 2 * cos(0.4) = 1.84, and the translation adds the missing 0.16.
    return {point - point.TransformPoint(qxMatrix(rotation, {})), rotation};
}

std::vector<uint8_t> FallSound()
{
    std::vector<float> samples(static_cast<size_t>(0.4 * kDriverSoundRate));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // The 0.4 seconds make 8820 samples. The phase holds (600 - 500t) * t, whose slope is 600
        // - 1000t, so the pitch heard falls from 600 Hz to 200 Hz at the end, while the decay
        // takes the amplitude from 0.4 to about 0.12.
        const double t = static_cast<double>(i) / kDriverSoundRate;
        // A falling whistle.
        samples[i] =
            static_cast<float>(0.4 * std::exp(-3.0 * t) * std::sin(2.0 * std::numbers::pi * (600.0 - 500.0 * t) * t));
    }
    return SampleWav(kDriverSoundRate, {samples});
}

} // namespace

std::vector<qxBone> SampleDriverBones()
{
    qxBone root = MakeBone(u"Root", 5, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.1f}, {});
    qxBone pelvis = MakeBone(u"Pelvis", 0, {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, kPelvisBox);
    qxBone spine = MakeBone(u"Spine", 1, {0.0f, 2.0f, 0.0f}, {0.0f, 7.0f, 0.0f}, kSpineBox);
    qxBone head = MakeBone(u"Head", 2, {0.0f, 7.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, kHeadBox);
    qxBone leg = MakeBone(u"Leg2_Down", 3, {1.2f, 0.5f, 0.0f}, {1.2f, 0.5f, -6.0f}, kLegBox);
    qxBone arm = MakeBone(u"Arm2_Hand", 4, {2.5f, 5.5f, 0.0f}, {2.5f, 5.5f, -5.0f}, kArmBox);
    // The braces copy the bones, so the tree is joined from the inside out. Had pelvis taken spine
    // before this line, its copy would lack the head and the arm.
    spine.children = {head, arm};
    pelvis.children = {spine, leg};
    root.children = {pelvis};
    return {root};
}

qxMeshData SampleDriverMesh()
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    // The place in this array is the bone's matrix index, as given to MakeBone. Root's index 5 has
    // no box and so no block.
    const qxBox boxes[] = {kPelvisBox, kSpineBox, kHeadBox, kLegBox, kArmBox};
    for (int32_t bone = 0; bone < 5; ++bone)
        AddSampleBlock(boxes[bone], bone, vertices, indices);
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxPlayerSkin.QXS", u"Body.QXT", true);
    mesh.groups[0].box = {{0.0f, 5.0f, -2.5f}, {3.5f, 5.0f, 5.0f}};
    return mesh;
}

std::vector<qxString> SampleDriverAnimationBones()
{
    return {u"Pelvis", u"Spine", u"Head", u"Leg2_Down", u"Arm2_Hand"};
}

std::vector<qxAnimKey> SampleDriverSteering(float twist, float lean)
{
    std::vector<qxAnimKey> keys;
    for (int32_t k = 0; k < 3; ++k)
    {
        qxAnimKey& key = keys.emplace_back();
        key.duration = 0.5f;
        qxQuaternion turn;
        // k - 1 runs through -1, 0 and 1, so a twist of 0.5 gives turns of -0.5, 0 and 0.5
        // radians.
        turn.RotateAxisPost({0.0f, 1.0f, 0.0f}, twist * static_cast<float>(k - 1));
        turn.RotateAxisPost({1.0f, 0.0f, 0.0f}, lean);
        // One pose is pushed for each name of SampleDriverAnimationBones, in that order; leaving
        // out an unmoved bone would shift the later poses onto the wrong bones.
        key.poses.push_back({});                                  // the pelvis stays
        key.poses.push_back(TurnAbout({0.0f, 2.0f, 0.0f}, turn)); // the spine turns with the wheel
        key.poses.push_back({});                                  // the head and the leg go with their parents
        key.poses.push_back({});
        key.poses.push_back({});
    }
    return keys;
}

std::vector<qxDriverJoint> SampleDriverJoints()
{
    qxDriverJoint spine;
    spine.firstBone = u"Pelvis";
    spine.secondBone = u"Spine";
    spine.mass = 20.0f;
    spine.firstEnabled = 1;
    spine.firstLow = -30.0f;
    spine.firstHigh = 45.0f;
    qxDriverJoint extra;
    extra.firstBone = u"Spine";
    extra.secondBone = u"Tail";
    extra.mass = 2.0f;
    return {spine, extra};
}

std::vector<uint8_t> SampleDriverDefinitionBytes(int32_t version, const std::vector<qxDriverJoint>& joints,
                                                 const std::vector<qxString>& moveFiles)
{
    qxMemoryWriter out;
    WriteDriverDefinitionFile(out, version, joints, moveFiles);
    return out.Bytes();
}

bool WriteSampleDriver(const qxString& name)
{
    std::error_code error;
    // This also makes "Players" itself, where the .QXC goes, so it has to come before the first
    // write. A folder that exists already is no error, and the error code keeps a failure from
    // throwing.
    std::filesystem::create_directories(std::filesystem::path("Players") / ToUtf8(name), error);
    if (error)
        return false;
    const qxString folder = qxString(u"Players\\") + name;
    const qxString punch = folder + u"\\Punch.xml";
    const qxString kick = folder + u"\\Kick.xml";
    // Kick.xml is left out of the list; the way to it is the Combo of the punch.
    const std::vector<qxString> moves = {punch, punch, folder + u"\\Missing.xml"};
    if (!WriteSampleFile(folder + u".QXC", SampleDriverDefinitionBytes(2, SampleDriverJoints(), moves)) ||
        !WriteSampleFile(folder + u"\\Body.QXM", SampleMeshBytes(SampleDriverMesh(), 4)) ||
        !WriteSampleFile(folder + u"\\Body.QXSK", SampleSkeletonBytes(SampleDriverBones(), 4)) ||
        !WriteSampleFile(folder + u"\\SlowSteer.QXA", SampleAnimationBytes(SampleDriverAnimationBones(),
                                                                           SampleDriverSteering(0.25f, 0.0f), false)) ||
        !WriteSampleFile(folder + u"\\Steer.QXA",
                         SampleAnimationBytes(SampleDriverAnimationBones(), SampleDriverSteering(0.5f, 0.0f), false)) ||
        !WriteSampleFile(folder + u"\\JumpSteer.QXA", SampleAnimationBytes(SampleDriverAnimationBones(),
                                                                           SampleDriverSteering(0.3f, -0.4f), false)) ||
        !WriteSampleFile(folder + u"\\Fall.WAV", FallSound()))
        return false;
    // One move over two elements: the modifiers and damage bones add up; the child's combo leads to the kick,
    // whose own combo leads back.
    const std::string punchText = "<Move Key=\"AK_HIPUNCH\" KeyModifier=\"AK_RUN\" Begin=\"" + ToUtf8(folder) +
                                  "\\SlowSteer.QXA\" Damage=\"12.5kg\" RagdollTime=\".5\" BeginSound=\"2.9\""
                                  " DamageBone=\"head\">\n"
                                  "  <Hit KeyModifier=\"ak_jump\" DamageBone=\"Tail\" Combo=\"" +
                                  ToUtf8(kick) + "\"/>\n</Move>\n";
    const std::string kickText =
        "<Move Key=\"AK_LOKICK\" Force=\"40\" HitSound=\"3\" Combo=\"" + ToUtf8(punch) + "\"/>\n";
    return SaveText(punch, punchText.c_str()) && SaveText(kick, kickText.c_str());
}

bool WriteSampleDrivers()
{
    return WriteSampleDriver(u"Sample");
}
