// The sample pedestrian types, written by the same writers the loaders' tests use.
#include "tools/SamplePedestrians.h"

#include "tools/SampleBuilder.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleModels.h"

#include "base/qxFormat.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

namespace
{

constexpr int32_t kCrowdSoundRate = 11025;

// A falling or rising sweep: cries and shouts of a crowd.
std::vector<uint8_t> Cry(double seconds, double from, double to)
{
    // The fraction of a sample is dropped: 0.15 seconds at 11025 gives 1653 samples.
    std::vector<float> samples(static_cast<size_t>(seconds * kCrowdSoundRate));
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / static_cast<double>(samples.size());
        // The phase is summed step by step, so the changing pitch never makes the wave jump. A cry
        // from 300 to 200 Hz passes 250 Hz halfway.
        phase += 2.0 * std::numbers::pi * (from + (to - from) * t) / kCrowdSoundRate;
        // The peak of 0.4 falls in a straight line towards zero, so the sound ends without a
        // click.
        samples[i] = static_cast<float>(0.4 * std::sin(phase) * (1.0 - t));
    }
    return SampleWav(kCrowdSoundRate, {samples});
}

// The bone starts with no children added; callers attach those afterwards.
qxBone MakeBone(const char16_t* name, const qxVector3& head, const qxVector3& tail, int32_t matrix)
{
    qxBone bone;
    bone.name = name;
    bone.head = head;
    bone.tail = tail;
    bone.matrixIndex = matrix;
    return bone;
}

} // namespace

qxMeshData SamplePedMesh()
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    // Boxes are a centre and half sizes: the legs span 0 to 9 in height and the body, on bone 1,
    // spans 9 to 18.
    AddSampleBlock({{0, 4.5f, 0}, {1.5f, 4.5f, 1.0f}}, 0, vertices, indices);
    AddSampleBlock({{0, 13.5f, 0}, {2.5f, 4.5f, 1.5f}}, 1, vertices, indices);
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxPlayerSkin.QXS", u"Body.QXT", true);
    // The group's box must enclose both blocks, so it takes the full height of 18 and the wider
    // body's half sizes.
    mesh.groups[0].box = {{0, 9.0f, 0}, {2.5f, 9.0f, 1.5f}};
    mesh.helpers.push_back({u"GUNPOS_Arm2_Hand", {3.0f, 10.0f, 0.0f}, {3.0f, 10.0f, 5.0f}});
    return mesh;
}

std::vector<qxBone> SamplePedBones()
{
    // The top-level bone only anchors the tree: the animated root is its first child.
    qxBone top = MakeBone(u"Body", {0, 0, 0}, {0, 0, 0.1f}, 2);
    // Matrix indices 0 and 1 must match the bone numbers tagged on the mesh's blocks: hips move
    // the legs, chest the body. No vertex uses 2, 3 or 4.
    qxBone hips = MakeBone(u"Hips", {0, 0, 0}, {0, 9, 0}, 0);
    hips.children.push_back(MakeBone(u"Leg2_Down", {1, 4, 0}, {1, 0, 0}, 3));
    qxBone chest = MakeBone(u"Chest", {0, 9, 0}, {0, 18, 0}, 1);
    chest.children.push_back(MakeBone(u"Arm2_Hand", {3, 12, 0}, {3, 9, 0}, 4));
    // Adding a bone copies it with its subtree, so each bone needs its own children before it goes
    // into its parent. A hand added to chest after this line would not reach the skeleton.
    hips.children.push_back(chest);
    top.children.push_back(hips);
    return {top};
}

// Stops at the first failure and returns false; files written before it stay on disk.
bool WriteSamplePedType(const char* name)
{
    std::error_code error;
    // A folder that already exists is no error, so the type can be written again over an earlier
    // run.
    std::filesystem::create_directories(std::filesystem::path("Pedestrians") / name, error);
    if (error)
        return false;
    const qxString folder = FormatString("Pedestrians\\%s\\", name);
    // Mesh version 4 is needed for the group's box to be stored; lower versions leave it out.
    if (!WriteSampleFile(folder + u"Body.QXM", SampleMeshBytes(SamplePedMesh(), 4)) ||
        !WriteSampleFile(folder + u"Body.QXSK", SampleSkeletonBytes(SamplePedBones(), 4)))
        return false;
    // The pedestrians move themselves, so no animation carries the hips along: they bend in place.
    struct Move
    {
        const char* name;
        // The sign sets the direction of the bend: die_front has 1.4 and die_back -1.4.
        float bend;
        float period;
    };
    // Twenty moves: the seventeen named animations and the three attacks. Names carry no
    // extension, which the loop adds.
    static constexpr Move kMoves[] = {
        {"Walk", 0.15f, 1.0f},      {"Jump", 0.4f, 0.8f},        {"Run", 0.3f, 0.5f},        {"die_front", 1.4f, 1.0f},
        {"die_back", -1.4f, 1.0f},  {"Hit", -0.5f, 0.4f},        {"Launch", 0.3f, 0.6f},     {"Show1", 0.2f, 1.5f},
        {"Show2", -0.2f, 1.5f},     {"StandShoot", 0.05f, 0.5f}, {"WalkFShoot", 0.1f, 1.0f}, {"RunFShoot", 0.2f, 0.5f},
        {"WalkLShoot", 0.1f, 1.0f}, {"WalkRShoot", -0.1f, 1.0f}, {"Wave", 0.6f, 1.0f},       {"Idle", 0.03f, 2.0f},
        {"Pray", 0.7f, 2.0f},       {"AttackH1", 0.8f, 0.5f},    {"AttackH2", 0.6f, 0.4f},   {"AttackL1", -0.8f, 0.5f},
    };
    for (const Move& move : kMoves)
    {
        // The zero is the part that would carry the hips along, and false selects the current
        // layout with 4x4 matrices. Bone names and keys both come from the player's sample, so
        // they belong together.
        if (!WriteSampleFile(folder + FormatString("%s.QXA", move.name),
                             SampleAnimationBytes(SamplePlayerAnimationBones(),
                                                  SamplePlayerAnimation(move.bend, move.period, 0.0f), false)))
            return false;
    }
    struct Sound
    {
        // Unlike the moves' names, this one already includes its extension.
        const char* name;
        double seconds;
        // Start and end pitch in Hz; an end above the start makes the sound rise, as for Scream1
        // and Pray1.
        double from;
        double to;
    };
    static constexpr Sound kSounds[] = {
        {"Hit1.WAV", 0.15, 300.0, 200.0},    {"Die1.WAV", 0.4, 400.0, 120.0},      {"Scream1.WAV", 0.5, 900.0, 1300.0},
        {"Shout1.WAV", 0.3, 500.0, 450.0},   {"gun_fire1.WAV", 0.1, 2000.0, 80.0}, {"Pray1.WAV", 0.6, 220.0, 230.0},
        {"AttackH1.WAV", 0.2, 350.0, 250.0}, {"AttackH2.WAV", 0.2, 330.0, 230.0},  {"AttackL1.WAV", 0.2, 280.0, 180.0},
    };
    for (const Sound& sound : kSounds)
    {
        if (!WriteSampleFile(folder + sound.name, Cry(sound.seconds, sound.from, sound.to)))
            return false;
    }
    return true;
}

bool WriteSamplePedestrians()
{
    // Each name becomes a folder name; a failing type ends the loop, so later ones are not
    // written.
    for (const char* name : {"Walker", "Hooker", "TERRORIST_HOOKER"})
    {
        if (!WriteSamplePedType(name))
            return false;
    }
    return true;
}
