// The sample cars: numbers, models, paint textures, sounds and camera views of two drivable car types.
#include "tools/SampleCars.h"

#include "tools/SampleBuilder.h"
#include "tools/SampleCarSection.h"
#include "tools/SampleModels.h"
#include "tools/SamplePicture.h"

#include "base/qxFileWriter.h"
#include "base/qxFormat.h"
#include "vehicles/qxCameraFile.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <utility>

namespace
{

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int32_t kCarSoundRate = 22050;

// Model geometry, in units (15 to the metre).
constexpr qxBox kBodyBox{{0.0f, 0.0f, 0.0f}, {13.5f, 7.0f, 33.0f}};
constexpr qxVector3 kBodyNode{0.0f, 7.0f, 0.0f};
// Thin across, the radius (5) along y and z.
constexpr qxBox kWheelBox{{0.0f, 0.0f, 0.0f}, {2.0f, 5.0f, 5.0f}};
constexpr qxVector3 kWheels[4] = {
    {-11.0f, 0.0f, -21.0f}, {11.0f, 0.0f, -21.0f}, {-11.0f, 0.0f, 21.0f}, {11.0f, 0.0f, 21.0f}};

// The doors and the bonnet of the chassis models: each block is drawn round its hinge (the node's
// position), the doors reaching back from their front edge, the bonnet forward from its rear edge. Each lies
// against a face of the painted lower body (face, outwards; the doors at its middle height), its hinge at hingeZ
// along the car, so that the part sits on the body of whichever model it belongs to.
struct SamplePart
{
    const char16_t* name;
    qxVector3 face;
    float hingeZ;
    qxBox block;
};
constexpr SamplePart kParts[] = {
    {u"DAMAGE_DOOR_L", {-1.0f, 0.0f, 0.0f}, -10.0f, {{0.0f, 0.0f, 8.0f}, {0.6f, 4.0f, 8.0f}}},
    {u"DAMAGE_DOOR_R", {1.0f, 0.0f, 0.0f}, -10.0f, {{0.0f, 0.0f, 8.0f}, {0.6f, 4.0f, 8.0f}}},
    {u"DAMAGE_BONNET", {0.0f, 1.0f, 0.0f}, -12.0f, {{0.0f, 0.0f, -9.0f}, {10.0f, 0.6f, 9.0f}}},
};

// The part's hinge in the model, for the lower body's box in the body node's frame.
qxVector3 PartHinge(const SamplePart& part, const qxBox& lower)
{
    const qxVector3 centre = kBodyNode + lower.centre;
    const qxVector3& reach = lower.halfExtents;
    const qxVector3& half = part.block.halfExtents;
    return {centre.x + part.face.x * (reach.x + half.x), centre.y + part.face.y * (reach.y + half.y), part.hingeZ};
}

// A wheel turning about x: a tyre of twelve sides and two hubs, the hubs showing the wheel texture's disc and
// the tread its rim's black (the texture's corner).
void AddWheel(std::vector<qxSkinVertex>& vertices, std::vector<int32_t>& indices)
{
    constexpr int32_t kSides = 12;
    const float radius = kWheelBox.halfExtents.y;
    const float half = kWheelBox.halfExtents.x;
    std::vector<qxVector3> rim;
    std::vector<qxVector3> disc;
    for (int32_t i = 0; i < kSides; ++i)
    {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSides;
        rim.push_back({0.0f, radius * std::sin(angle), radius * std::cos(angle)});
        disc.push_back({0.5f + 0.5f * std::cos(angle), 0.5f - 0.5f * std::sin(angle), 0.0f});
    }
    for (const float side : {-1.0f, 1.0f})
    {
        std::vector<qxVector3> hub;
        for (const qxVector3& p : rim)
            hub.push_back(p + qxVector3{side * half, 0.0f, 0.0f});
        AddSampleFace(hub, {side, 0.0f, 0.0f}, disc, vertices, indices);
    }
    const std::vector<qxVector3> tread(4, qxVector3{0.02f, 0.02f, 0.0f});
    for (int32_t i = 0; i < kSides; ++i)
    {
        const qxVector3& a = rim[static_cast<size_t>(i)];
        const qxVector3& b = rim[static_cast<size_t>((i + 1) % kSides)];
        qxVector3 normal = a + b;
        normal.Normalize();
        AddSampleFace({a + qxVector3{-half, 0, 0}, a + qxVector3{half, 0, 0}, b + qxVector3{half, 0, 0},
                       b + qxVector3{-half, 0, 0}},
                      normal, tread, vertices, indices);
    }
}

// A body of a painted lower part and a glass cabin under a painted roof, with head and tail lights, four wheels and the
// parts a crash knocks loose, in four materials (paint, wheel, glass, lamps); the nodes place them. bodyHalf and wheels
// let the damaged, level-of-detail and wreck models differ from the chassis; parts adds the doors and bonnet.
qxMeshData CarModel(const qxVector3& bodyHalf, const qxString& bodyTexture, bool wheels, bool parts = false)
{
    const qxBox body{kBodyBox.centre, bodyHalf};
    const float height = 2.0f * bodyHalf.y;
    // The body stands a little inside its box, so that the shadow under the box shows round it.
    const qxBox lower{{0.0f, -bodyHalf.y + 0.32f * height, 0.0f},
                      {bodyHalf.x - 1.5f, 0.32f * height, bodyHalf.z - 2.0f}};
    const qxBox cabin{{0.0f, bodyHalf.y - 0.18f * height, 0.1f * bodyHalf.z},
                      {bodyHalf.x - 2.0f, 0.18f * height, 0.45f * bodyHalf.z}};
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    // Each piece's vertex and index ranges, in the order added.
    std::vector<std::pair<qxRange, qxRange>> ranges;
    const auto add = [&](const auto& build) {
        const auto firstVertex = static_cast<int32_t>(vertices.size());
        const auto firstIndex = static_cast<int32_t>(indices.size());
        build();
        ranges.push_back({{firstVertex, static_cast<int32_t>(vertices.size()) - firstVertex},
                          {firstIndex, static_cast<int32_t>(indices.size()) - firstIndex}});
    };
    const auto block = [&](const qxBox& box) {
        return [&vertices, &indices, box] { AddSampleBlock(box, 0, vertices, indices); };
    };
    add(block(lower));
    add([&] { AddWheel(vertices, indices); });
    for (const SamplePart& part : kParts)
        add(block(part.block));
    add(block(cabin));
    // The lamps: the left half of their texture is the headlights' white, the right half the tail lights' red.
    add([&] {
        for (const float side : {-1.0f, 1.0f})
        {
            for (const float end : {-1.0f, 1.0f})
            {
                const auto first = static_cast<int32_t>(vertices.size());
                AddSampleBlock({{side * (bodyHalf.x - 3.5f), lower.centre.y + 0.4f * lower.halfExtents.y,
                                 end * lower.halfExtents.z},
                                {2.5f, 1.2f, 0.4f}},
                               0, vertices, indices);
                for (size_t v = static_cast<size_t>(first); v < vertices.size(); ++v)
                    vertices[v].u = 0.5f * vertices[v].u + (end < 0.0f ? 0.0f : 0.5f);
            }
        }
    });
    // The roof over the cabin, painted.
    add(block({cabin.centre + qxVector3{0.0f, cabin.halfExtents.y - 0.3f, 0.0f},
               {cabin.halfExtents.x + 0.3f, 0.4f, cabin.halfExtents.z + 0.3f}}));
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxCar.QXS", bodyTexture, false);

    mesh.groups[0].box = body;
    mesh.groups[0].batches[0].vertices = ranges[0].first;
    mesh.groups[0].batches[0].indices = ranges[0].second;
    mesh.groups[0].batches.push_back({0, 0, ranges.back().first, ranges.back().second});
    for (const auto& [texture, range] : {std::pair{u"SampleWheel.QXT", size_t{1}},
                                         {u"SampleGlass.QXT", 2 + std::size(kParts)},
                                         {u"SampleLamps.QXT", 3 + std::size(kParts)}})
    {
        qxMeshMaterialData material = mesh.materials[0];
        material.params[0].textureFile = texture;
        mesh.materials.push_back(std::move(material));
        if (range != 1)
            mesh.groups[0].batches.push_back(
                {0, static_cast<int32_t>(mesh.materials.size() - 1), ranges[range].first, ranges[range].second});
    }
    qxMeshGroupData& wheelGroup = mesh.groups.emplace_back();
    wheelGroup.box = kWheelBox;
    wheelGroup.batches.push_back({0, 1, ranges[1].first, ranges[1].second});
    for (size_t i = 0; i < std::size(kParts); ++i)
    {
        qxMeshGroupData& group = mesh.groups.emplace_back();
        group.box = kParts[i].block;
        group.batches.push_back({0, 0, ranges[2 + i].first, ranges[2 + i].second});
    }

    mesh.nodes.clear();
    qxMeshNode& bodyNode = mesh.nodes.emplace_back();
    bodyNode.name = u"CAR_BODY";
    bodyNode.position = kBodyNode;
    for (int32_t i = 0; wheels && i < 4; ++i)
    {
        qxMeshNode& node = mesh.nodes.emplace_back();
        node.name = FormatString("WHEEL_%d", i + 1);
        node.position = kWheels[i];
        node.group = 1;
    }
    for (size_t i = 0; parts && i < std::size(kParts); ++i)
    {
        qxMeshNode& node = mesh.nodes.emplace_back();
        node.name = kParts[i].name;
        node.position = PartHinge(kParts[i], lower);
        node.group = static_cast<int32_t>(2 + i);
    }
    return mesh;
}

// The car's tapes: a start point and an end point each, the lights and the flamers at the ends of a body this long.
std::vector<qxHelperPoint> CarTapes(bool police, float halfLength = kBodyBox.halfExtents.z)
{
    const qxVector3 ahead{0.0f, 0.0f, -1.0f};
    const qxVector3 behind{0.0f, 0.0f, 1.0f};
    std::vector<qxHelperPoint> tapes;
    for (const float side : {-1.0f, 1.0f})
    {
        const char* const letter = side < 0.0f ? "L" : "R";
        const qxVector3 front{9.0f * side, 8.0f, -halfLength};
        const qxVector3 back{9.0f * side, 8.0f, halfLength};
        const qxVector3 trail{12.0f * side, 10.0f, halfLength - 3.0f};
        const qxVector3 rocket{8.0f * side, 14.0f, 0.0f};
        const qxVector3 flamer{6.0f * side, 5.0f, -halfLength};
        tapes.push_back({FormatString("HEADLIGHT_%s", letter), front, front + ahead});
        tapes.push_back({FormatString("BRAKELIGHT_%s", letter), back, back + behind});
        tapes.push_back({FormatString("REARLIGHT_%s", letter), back, back + behind});
        tapes.push_back({FormatString("TRAIL_%s", letter), trail, trail + behind});
        tapes.push_back({FormatString("ROCKET_%d", side < 0.0f ? 1 : 2), rocket, rocket + ahead * 10.0f});
        tapes.push_back({FormatString("FLAMER_%s", letter), flamer, flamer + ahead * 10.0f});
    }
    tapes.push_back({u"MISSILE", {0.0f, 14.0f, 0.0f}, {0.0f, 14.0f, -10.0f}});
    // The chain gun rises from its start to its end point.
    tapes.push_back({u"CHAINGUN", {0.0f, 10.0f, 0.0f}, {0.0f, 18.0f, 0.0f}});
    tapes.push_back({u"MINE", {0.0f, 5.0f, halfLength + 1.0f}, {0.0f, 5.0f, halfLength + 2.0f}});
    tapes.push_back({u"DRIVER", {-6.0f, 8.0f, 0.0f}, {-6.0f, 8.0f, -1.0f}});
    tapes.push_back({u"BOOST_1", {0.0f, 5.0f, halfLength + 1.0f}, {0.0f, 5.0f, halfLength + 2.0f}});
    if (police)
    {
        // The length of a siren tape sizes its halo.
        tapes.push_back({u"COP_RED_1", {-5.0f, 15.0f, 0.0f}, {-1.0f, 15.0f, 0.0f}});
        tapes.push_back({u"COP_BLUE_1", {1.0f, 15.0f, 0.0f}, {5.0f, 15.0f, 0.0f}});
    }
    return tapes;
}

// A 16 x 16 paint texture of one colour (blue, green, red): a sheen along the top, a dark sill along the
// bottom and a pin stripe, so that a painted block reads as a car's flank.
std::vector<uint8_t> Swatch(uint8_t blue, uint8_t green, uint8_t red)
{
    const SampleColour paint{static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
    SamplePicture picture(16, 16, paint);
    for (int32_t y = 0; y < 16; ++y)
        picture.Fill(0, y, 16, y + 1, Shade(paint, 1.25f - 0.04f * static_cast<float>(y)));
    picture.Fill(0, 6, 16, 7, Shade(paint, 1.5f));
    picture.Fill(0, 13, 16, 16, {28, 28, 30});
    return picture.Qxt(false);
}

// The cabin's glass: dark and bluish, a pale reflection across it, the pillars at its edges.
std::vector<uint8_t> Glass()
{
    SamplePicture picture(16, 16, {34, 44, 60});
    for (int32_t y = 0; y < 16; ++y)
    {
        for (int32_t x = 0; x < 16; ++x)
        {
            if (std::abs(x - y - 2) <= 1)
                picture.At(x, y) = {120, 140, 165};
        }
    }
    picture.Fill(0, 0, 1, 16, {20, 20, 22});
    picture.Fill(15, 0, 16, 16, {20, 20, 22});
    return picture.Qxt(false);
}

// A wheel: the black tyre round a silver rim with five holes; the corners are tyre too (the tread's colour).
std::vector<uint8_t> Wheel()
{
    SamplePicture picture(32, 32, {22, 22, 24});
    for (int32_t y = 0; y < 32; ++y)
    {
        for (int32_t x = 0; x < 32; ++x)
        {
            const float dx = static_cast<float>(x) - 15.5f;
            const float dy = static_cast<float>(y) - 15.5f;
            const float r = std::hypot(dx, dy);
            const float angle = std::atan2(dy, dx);
            if (r < 10.0f)
                picture.At(x, y) = {175, 178, 185};
            if (r > 4.0f && r < 8.0f && std::cos(5.0f * angle) > 0.6f)
                picture.At(x, y) = {60, 62, 68};
            if (r < 2.0f)
                picture.At(x, y) = {90, 92, 98};
        }
    }
    return picture.Qxt(false);
}

// The lamps: warm white on the left, red on the right.
std::vector<uint8_t> Lamps()
{
    SamplePicture picture(16, 16, {255, 246, 210});
    picture.Fill(8, 0, 16, 16, {220, 24, 20});
    return picture.Qxt(false);
}

// What tells the types apart to the eye and the ear: the body's size (half extents; the wheels stand where they do on
// every type), the two paints and the engine's note.
struct SampleCarLook
{
    qxVector3 bodyHalf;
    SampleColour paints[2];
    double enginePitch;
};

SampleCarLook LookOf(SampleCarKind kind)
{
    switch (kind)
    {
    case SampleCarKind::Small:
        // Short and tall, green or yellow.
        return {{12.5f, 7.5f, 27.0f}, {{40, 150, 60}, {220, 190, 30}}, 150.0};
    case SampleCarKind::Sports:
        // Long and low, orange or silver.
        return {{14.0f, 5.8f, 34.0f}, {{240, 120, 20}, {175, 180, 190}}, 90.0};
    case SampleCarKind::Everyday:
    case SampleCarKind::Police:
        break;
    }
    // Red or blue: the police car tells itself apart by its sirens.
    return {kBodyBox.halfExtents, {{200, 0, 0}, {0, 0, 200}}, 120.0};
}

// Mono samples of the given length from a wave of time in seconds.
template <typename Wave> std::vector<uint8_t> Sound(double seconds, Wave wave)
{
    std::vector<float> samples(static_cast<size_t>(seconds * kCarSoundRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(wave(static_cast<double>(i) / kCarSoundRate));
    return SampleWav(kCarSoundRate, {samples});
}

// An engine tone with two overtones; a whole number of cycles in the loop, so it loops without a click.
std::vector<uint8_t> EngineLoop(double pitch)
{
    return Sound(0.5, [pitch](double t) {
        return 0.3 * (std::sin(kTwoPi * pitch * t) + 0.5 * std::sin(2.0 * kTwoPi * pitch * t) +
                      0.25 * std::sin(3.0 * kTwoPi * pitch * t));
    });
}

std::vector<uint8_t> SkidNoise()
{
    // The engine's generator's recurrence, kept local so that the sound is the same on every build.
    uint32_t state = 1;
    return Sound(0.5, [&state](double) {
        state = state * 214013u + 2531011u;
        return 0.3 * (static_cast<double>((state >> 16) & 0x7FFF) / 16383.5 - 1.0);
    });
}

} // namespace

SampleCarSheet SampleCarSheetOf(SampleCarKind kind)
{
    switch (kind)
    {
    case SampleCarKind::Small:
        return {7.7f, 43.3f, 102.0f};
    case SampleCarKind::Sports:
        return {3.7f, 11.3f, 157.0f};
    case SampleCarKind::Everyday:
        break;
    }
    return {5.4f, 18.1f, 131.0f};
}

qxCarSettings SampleCarSettings(SampleCarKind kind)
{
    qxCarSettings s;
    s.displayNameKey = kSampleCarNameText;
    s.forwardGears = 5;
    // A positive reverse would drive forward (the drive force is forward x ratio); neutral drives nothing.
    s.gearRatios = {-3.2f, 0.0f, 3.2f, 2.1f, 1.5f, 1.15f, 0.9f};
    s.differentialRatio = 3.5f;
    s.transmissionEfficiency = 0.8f;
    // 0 to 7500 RPM. Falling to 0 makes the gearbox change up: past the curve the torque stays at the last
    // entry.
    s.torqueCurve = {120, 160, 200, 235, 265, 285, 300, 305, 300, 290, 270, 240, 200, 140, 70, 0};
    s.torqueScale = 1.0f;
    s.rollFriction = 5.0f;
    s.aeroFriction = 0.03f;
    s.rotationalFriction = 2.0f;
    s.mass = 1200.0f;
    s.trafficWeight = 1;
    s.parkedWeight = 1;
    s.brakePower = 1.0f;
    // About 2 Hz with half the critical damping per wheel.
    s.suspensionERP = 0.15f;
    s.suspensionCFM = 0.0022f;
    s.steeringAngle = 0.6f;
    s.accel1PitchRPM = 6000.0f;
    s.accel2PitchRPM = 6000.0f;
    s.accel2MinRPM = 3000.0f;
    s.accel2MaxRPM = 6000.0f;
    s.accel2MinVolume = 0.0f;
    s.accel2MaxVolume = 1.0f;
    s.collisionERP = 0.2f;
    s.collisionCFM = 0.001f;
    s.carClass = 2;
    switch (kind)
    {
    case SampleCarKind::Small:
        // Light and weak: it gathers speed slowly, tops out low and turns in less.
        s.displayNameKey = kSampleSmallCarNameText;
        s.torqueScale = 0.6f;
        s.mass = 1000.0f;
        s.aeroFriction = 0.04f;
        s.steeringAngle = 0.58f;
        s.brakePower = 0.85f;
        s.carClass = 1;
        break;
    case SampleCarKind::Police:
        // The everyday car under the police's paint and sirens: the computer's racers in it drive as in the everyday
        // car, so a race against them is the player's own class.
        s.displayNameKey = kSamplePoliceCarNameText;
        break;
    case SampleCarKind::Sports:
        // Strong, low and sharp: the quickest away and on the straights, with the brakes to match.
        s.displayNameKey = kSampleSportsCarNameText;
        s.torqueScale = 1.35f;
        s.mass = 1100.0f;
        s.aeroFriction = 0.025f;
        s.brakePower = 1.25f;
        s.steeringAngle = 0.62f;
        s.trafficWeight = 0;
        s.parkedWeight = 0;
        s.carClass = 3;
        break;
    case SampleCarKind::Everyday:
        break;
    }
    const SampleCarSheet sheet = SampleCarSheetOf(kind);
    s.time0To100 = sheet.time0To100;
    s.time0To160 = sheet.time0To160;
    s.topSpeed = sheet.topSpeed;
    s.weight = s.mass;
    return s;
}

qxMeshData SampleChassisMesh(SampleCarKind kind)
{
    const SampleCarLook look = LookOf(kind);
    qxMeshData mesh = CarModel(look.bodyHalf, u"SampleCar.QXT", true, true);
    mesh.helpers = CarTapes(kind == SampleCarKind::Police, look.bodyHalf.z);
    return mesh;
}

std::array<qxCamMode, kCamModeViewCount> SampleCameraViews()
{
    // Offsets in the car's heading frame: +y up, +z behind.
    std::array<qxCamMode, kCamModeViewCount> views;
    const struct
    {
        qxVector3 eye;
        qxVector3 look;
        float degrees;
        uint8_t viewCar;
        uint8_t attached;
    } kViews[kCamModeViewCount] = {
        {{0.0f, 30.0f, 110.0f}, {0.0f, 12.0f, 0.0f}, 70.0f, 1, 0},  // chase
        {{0.0f, 22.0f, 70.0f}, {0.0f, 12.0f, -20.0f}, 70.0f, 1, 0}, // near chase
        {{-6.0f, 12.0f, 2.0f}, {0.0f, 0.0f, 0.0f}, 75.0f, 0, 1},    // in the car
        {{0.0f, 16.0f, -18.0f}, {0.0f, 0.0f, 0.0f}, 75.0f, 1, 1},   // on the bonnet
    };
    for (size_t i = 0; i < views.size(); ++i)
    {
        views[i].eyeOffset = kViews[i].eye;
        views[i].lookOffset = kViews[i].look;
        views[i].fieldOfView = kViews[i].degrees * kDegree;
        views[i].viewCar = kViews[i].viewCar;
        views[i].attached = kViews[i].attached;
    }
    return views;
}

bool WriteSampleCar(const qxString& name, SampleCarKind kind, int32_t paintJobs)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path("Vehicles") / ToUtf8(name), error);
    if (error)
        return false;
    const qxString folder = qxString(u"Vehicles\\") + name + u"\\";
    {
        qxFileWriter out(qxString(u"Vehicles\\") + name + u".QXC");
        WriteCarTypeFile(out, SampleCarSettings(kind));
        if (!out.IsOpen())
            return false;
    }
    const SampleCarLook look = LookOf(kind);
    const bool police = kind == SampleCarKind::Police;
    const qxVector3 half = look.bodyHalf;
    // Dented: the roof lower than the chassis's, with the same doors, bonnet and mounts.
    qxMeshData damaged = CarModel({half.x, half.y - 1.5f, half.z}, u"SampleCar.QXT", true, true);
    damaged.helpers = CarTapes(police, half.z);
    const std::pair<const char16_t*, qxMeshData> models[] = {
        {u"Chassis1.QXM", SampleChassisMesh(kind)},
        {u"Chassis2.QXM", damaged},
        {u"LOD1.QXM", CarModel(half, u"SampleCar.QXT", true)},
        {u"Stuk.QXM", CarModel({half.x, half.y - 3.0f, half.z}, u"SampleWreck.QXT", false)},
    };
    for (const auto& [file, mesh] : models)
    {
        if (!WriteSampleFile(folder + file, SampleMeshBytes(mesh, 4)))
            return false;
    }
    // The type's two paints, and then darker shades of them for any further paint jobs.
    for (int32_t i = 0; i < paintJobs; ++i)
    {
        const SampleColour& paint = look.paints[i % 2];
        const float shade = 1.0f / static_cast<float>(1 + i / 2);
        const auto channel = [shade](float value) { return static_cast<uint8_t>(value * shade); };
        if (!WriteSampleFile(folder + FormatString("C%d.QXT", i + 1),
                             Swatch(channel(paint.b), channel(paint.g), channel(paint.r))))
            return false;
    }
    const std::pair<const char16_t*, std::vector<uint8_t>> sounds[] = {
        {u"Engine_1.WAV", EngineLoop(look.enginePitch)},
        {u"Engine_2.WAV", EngineLoop(look.enginePitch * 1.5)},
        {u"Skid.WAV", SkidNoise()},
        {u"Gear.WAV", Sound(0.1, [](double t) { return 0.6 * std::exp(-40.0 * t) * std::sin(kTwoPi * 90.0 * t); })},
        {u"Horn.wav",
         Sound(0.6, [](double t) { return 0.25 * (std::sin(kTwoPi * 400.0 * t) + std::sin(kTwoPi * 500.0 * t)); })},
    };
    for (const auto& [file, bytes] : sounds)
    {
        if (!WriteSampleFile(folder + file, bytes))
            return false;
    }
    const std::array<qxCamMode, kCamModeViewCount> views = SampleCameraViews();
    for (size_t i = 0; i < views.size(); ++i)
    {
        if (!SaveCameraFile(folder + FormatString("%d.CAM", static_cast<int32_t>(i + 1)), views[i]))
            return false;
    }
    return true;
}

bool WriteSampleCars()
{
    std::error_code error;
    std::filesystem::create_directories("Textures", error);
    // The body texture and its paint-job variants ("_C1", "_C2"), the wheels and the wreck.
    const std::pair<const char16_t*, std::vector<uint8_t>> textures[] = {
        {u"Textures\\SampleCar.QXT", Swatch(160, 160, 160)},
        {u"Textures\\SampleCar_C1.QXT", Swatch(40, 40, 200)},
        {u"Textures\\SampleCar_C2.QXT", Swatch(200, 60, 40)},
        {u"Textures\\SampleWheel.QXT", Wheel()},
        {u"Textures\\SampleWreck.QXT", Swatch(20, 30, 45)},
        {u"Textures\\SampleGlass.QXT", Glass()},
        {u"Textures\\SampleLamps.QXT", Lamps()},
    };
    for (const auto& [file, bytes] : textures)
    {
        if (!WriteSampleFile(file, bytes))
            return false;
    }
    // The parts a damaged car loses, shared by every car type.
    std::filesystem::create_directories("Models", error);
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    AddSampleBlock({{0.0f, 0.0f, 0.0f}, {4.0f, 1.0f, 6.0f}}, 0, vertices, indices);
    const qxMeshData parts = SampleBlockMesh(vertices, indices, u"qxCar.QXS", u"SampleWreck.QXT", false);
    if (!WriteSampleFile(u"Models\\Damage.QXM", SampleMeshBytes(parts, 4)))
        return false;
    // Four cars in two paints each, of three classes: the small car below the everyday car and the police car, the
    // sports car above them.
    return !error && WriteSampleCar(u"Sample", SampleCarKind::Everyday) &&
           WriteSampleCar(u"SampleCop", SampleCarKind::Police) &&
           WriteSampleCar(u"SampleSmall", SampleCarKind::Small) &&
           WriteSampleCar(u"SampleSports", SampleCarKind::Sports);
}
