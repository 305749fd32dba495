// The sample character's files, written by the same writers the loaders' tests use.
#include "tools/SampleCharacters.h"

#include "tools/SampleBuilder.h"
#include "tools/SampleModels.h"

#include "base/qxFormat.h"
#include "vehicles/qxCameraFile.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

namespace
{

// Blip uses this one rate for the sample count, the time step and the rate handed to SampleWav, so
// a tone keeps its length and pitch if it changes. Pitches must stay below half of it, 11025; the
// highest used here is 900.
constexpr int32_t kCharacterSoundRate = 22050;

// A short tone that dies away: footsteps, a grunt, a shot.
std::vector<uint8_t> Blip(double seconds, double pitch)
{
    // The cast drops the fraction: 0.25 s gives 5512 samples, not 5512.5.
    std::vector<float> samples(static_cast<size_t>(seconds * kCharacterSoundRate));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / kCharacterSoundRate;
        // The decay depends on time, not on the length asked for: the amplitude starts at 0.5 and
        // is down to about 0.07 after 0.25 s.
        samples[i] = static_cast<float>(0.5 * std::exp(-8.0 * t) * std::sin(2.0 * std::numbers::pi * pitch * t));
    }
    return SampleWav(kCharacterSoundRate, {samples});
}

} // namespace

qxMeshData SamplePlayerMesh()
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    AddSampleBlock({{0, 4.0f, 0}, {1.5f, 4.0f, 1.0f}}, 0, vertices, indices);
    // The blocks meet at y = 8, which is also where the Chest bone has its head, so the upper
    // block bends at the seam. The 0 and 1 passed with the blocks match the matrixIndex of Hips
    // and Chest.
    AddSampleBlock({{0, 12.0f, 0}, {2.5f, 4.0f, 1.5f}}, 1, vertices, indices);
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxPlayerSkin.QXS", u"Body.QXT", true);
    // The box the game sizes the figure's collision box by and lowers it to its feet with.
    mesh.groups[0].box = {{0, 8.0f, 0}, {2.5f, 8.0f, 1.5f}};
    return mesh;
}

std::vector<qxBone> SamplePlayerBones()
{
    // The top-level bone only anchors the tree: the animated root is its first child.
    qxBone top;
    top.name = u"Body";
    top.tail = {0, 0, 0.1f};
    // The blocks use indices 0 and 1, so no vertex of the figure follows this bone.
    top.matrixIndex = 2;
    qxBone legs;
    legs.name = u"Hips";
    legs.tail = {0, 8, 0};
    legs.matrixIndex = 0;
    qxBone chest;
    chest.name = u"Chest";
    chest.head = {0, 8, 0};
    chest.tail = {0, 16, 0};
    chest.matrixIndex = 1;
    // Children are held by value, so push_back stores a copy. Each bone must be complete, with its
    // own children, before it is added to its parent; a later change to chest or legs would not
    // reach the tree.
    legs.children.push_back(chest);
    top.children.push_back(legs);
    return {top};
}

std::vector<qxString> SamplePlayerAnimationBones()
{
    // SamplePlayerAnimation pushes its poses in this same order, hips then chest; change both
    // together.
    return {u"Hips", u"Chest"};
}

std::vector<qxAnimKey> SamplePlayerAnimation(float bend, float period, float travel)
{
    std::vector<qxAnimKey> keys;
    // Three keys make one cycle: the lean runs 0, bend, 0 and ends as it began, while the hips
    // move on by half the travel per key. RunF (bend 0.2, period 0.6, travel 12) gets leans 0,
    // 0.2, 0 and hips at z 0, 6, 12, with 0.3 per key.
    for (int32_t k = 0; k < 3; ++k)
    {
        qxAnimKey& key = keys.emplace_back();
        key.duration = period / 2.0f;
        qxQuaternion lean;
        lean.RotateAxisPost({1, 0, 0}, bend * static_cast<float>(k % 2));
        key.poses.push_back({{0, 0, travel * 0.5f * static_cast<float>(k)}, {}});
        key.poses.push_back({{0, 0, 0}, lean});
    }
    return keys;
}

qxCamMode SamplePlayerView()
{
    qxCamMode view = DefaultCameraView();
    view.eyeOffset = {0.0f, 30.0f, 80.0f};
    view.lookOffset = {0.0f, 10.0f, 0.0f};
    view.fieldOfView = 70.0f * std::numbers::pi_v<float> / 180.0f;
    return view;
}

bool WriteSamplePlayer(const qxString& name, bool withHitSounds)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path("Player") / ToUtf8(name), error);
    // The error code is tested rather than the return value, because create_directories also
    // returns false when the folder already exists.
    if (error)
        return false;
    const qxString folder = qxString(u"Player\\") + name + u"\\";
    if (!WriteSampleFile(folder + u"Body.QXM", SampleMeshBytes(SamplePlayerMesh(), 4)) ||
        !WriteSampleFile(folder + u"Body.QXSK", SampleSkeletonBytes(SamplePlayerBones(), 4)))
        return false;
    // Idles sway in place, hits and deaths bend hard once, runs and jumps travel.
    struct Move
    {
        const char* name;
        float bend;
        float period;
        float travel;
    };
    // The sign of travel is the direction along z, so RunB goes to -8. Only the F and B runs and
    // jumps travel; the sideways ones stay at 0.
    static constexpr Move kMoves[] = {
        {"Idle_Idle", 0.3f, 2.0f, 0.0f},   {"Idle", 0.05f, 2.0f, 0.0f},      {"Idle_Fire", 0.05f, 1.0f, 0.0f},
        {"RunF", 0.2f, 0.6f, 12.0f},       {"RunF_Fire", 0.2f, 0.6f, 12.0f}, {"RunB", -0.2f, 0.6f, -8.0f},
        {"RunB_Fire", -0.2f, 0.6f, -8.0f}, {"RunL", 0.1f, 0.6f, 0.0f},       {"RunR", 0.1f, 0.6f, 0.0f},
        {"JumpF", 0.4f, 0.8f, 10.0f},      {"JumpB", 0.4f, 0.8f, -10.0f},    {"JumpL", 0.4f, 0.8f, 0.0f},
        {"JumpR", 0.4f, 0.8f, 0.0f},       {"HitH", -0.5f, 0.4f, 0.0f},      {"HitL", 0.5f, 0.4f, 0.0f},
        {"DieF", 1.2f, 1.0f, 0.0f},        {"DieB", -1.2f, 1.0f, 0.0f},      {"Attack1", 0.8f, 0.5f, 0.0f},
    };
    for (const Move& move : kMoves)
    {
        if (!WriteSampleFile(folder + FormatString("%s.QXA", move.name),
                             SampleAnimationBytes(SamplePlayerAnimationBones(),
                                                  SamplePlayerAnimation(move.bend, move.period, move.travel), false)))
            return false;
    }
    std::vector<std::pair<const char*, double>> sounds = {
        {"RunF.WAV", 300.0},    {"RunB.WAV", 280.0},          {"RunLR.WAV", 260.0},        {"Jump.WAV", 500.0},
        {"get_out.WAV", 200.0}, {"gun_fire_loop.WAV", 900.0}, {"gun_fire_end.WAV", 700.0}, {"Attack1.WAV", 350.0}};
    if (withHitSounds)
        sounds.insert(sounds.end(), {{"Hit1.WAV", 150.0}, {"Hit2.WAV", 170.0}});
    for (const auto& [file, pitch] : sounds)
    {
        if (!WriteSampleFile(folder + file, Blip(0.25, pitch)))
            return false;
    }
    // The view is written last, so true means that every file before it succeeded. An earlier
    // failure returns at once and leaves the files already written in place.
    return SaveCameraFile(folder + u"1.CAM", SamplePlayerView());
}

bool WriteSamplePlayers()
{
    std::error_code error;
    std::filesystem::create_directories("Models", error);
    if (error)
        return false;
    // The muzzle flash: a small plate, drawn only at a figure's gun points.
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    // Centred at z 1 with a half-length of 1, the plate starts at the origin and reaches 2 along
    // +z.
    AddSampleBlock({{0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 1.0f}}, 0, vertices, indices);
    if (!WriteSampleFile(u"Models\\PlayerFlame.QXM",
                         SampleMeshBytes(SampleBlockMesh(vertices, indices, u"qxMesh.QXS", u"Fire.QXT", false), 4)))
        return false;
    return WriteSamplePlayer(u"Sample");
}
