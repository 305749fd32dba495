// Loading a car type: its file, its folder's models and paint jobs, the geometry and mounts of its first
// chassis model, its sounds and camera views.
#include "vehicles/qxCarType.h"

#include "vehicles/qxCameraFile.h"
#include "vehicles/qxCarTypeTable.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "base/qxMemoryWriter.h"
#include "base/qxStream.h"
#include "core/qxAudioDevice.h"
#include "core/qxVideoDevice.h"
#include "render/qxMeshInstance.h"
#include "render/qxShaderParams.h"
#include "world/qxAtomicFile.h"

#include <algorithm>
#include <cmath>

namespace
{

const qxString kFolder = u"Vehicles";
const char16_t* const kWheelNodes[4] = {u"WHEEL_1", u"WHEEL_2", u"WHEEL_3", u"WHEEL_4"};
// Decoded at load so that the first car of the type does not wait for them.
const char16_t* const kSounds[] = {u"Engine_1.WAV", u"Engine_2.WAV", u"Skid.WAV", u"Gear.WAV"};

// Finite and inside the bounds the simulation can take.
bool Within(float value)
{
    return std::isfinite(value) && std::fabs(value) <= qxCarType::kMaxExtent;
}

bool Within(const qxVector3& v)
{
    return Within(v.x) && Within(v.y) && Within(v.z);
}

qxVector3 Direction(const qxVector3& start, const qxVector3& end)
{
    qxVector3 direction = end - start;
    direction.Normalize();
    return direction;
}

qxVector3 Midpoint(const qxVector3& a, const qxVector3& b)
{
    return {0.0f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

template <typename T> bool HasRoom(const std::vector<T>& list, bool& dropped)
{
    if (list.size() < static_cast<size_t>(qxCarType::kMaxMounts))
        return true;
    dropped = true;
    return false;
}

} // namespace

qxCarType::qxCarType()
{
    cameraViews.fill(DefaultCameraView());
}

qxCarType::~qxCarType() = default;

void qxCarType::ReleaseVoice::operator()(qxSoundInstance* voice) const
{
    audio->ReleaseVoice(voice);
}

qxString qxCarType::FolderPath(const qxString& file) const
{
    return kFolder + u"\\" + name + u"\\" + file;
}

void qxCarType::Load(const qxString& fileName, bool dataOnly, const qxCarTypeServices& services)
{
    name = fileName.Length() >= 4 ? fileName.Substring({0, fileName.Length() - 4}) : qxString();
    nameHash = HashCarTypeName(name);
    m_usable = false;

    const qxString path = kFolder + u"\\" + fileName;
    if (const char* const problem = ReadCarTypeFile(*OpenFile(path), settings))
    {
        LogPrint("qxCarType: %s %s; the type cannot be used", path, problem);
        return;
    }
    if (dataOnly)
        return;
    if (services.video == nullptr)
    {
        LogPrint("qxCarType: %s needs a video device for its models; the type cannot be used", path);
        return;
    }
    if (!ListModels(services.video))
    {
        LogPrint("qxCarType: %s has no chassis model; the type cannot be used", FolderPath(u"Chassis*.QXM"));
        return;
    }

    // The instance is only read here: its nodes and tapes are the geometry of the type.
    const auto model = std::make_unique<qxMeshInstance>(services.video, chassisModels[0], paintJobs[0].suffix);
    m_decodedSounds.clear();
    if (services.audio != nullptr)
    {
        for (const char16_t* sound : kSounds)
        {
            if (qxSoundInstance* const voice = services.audio->CreateSound(FolderPath(sound), true, false, false))
                m_decodedSounds.emplace_back(voice, ReleaseVoice{services.audio});
        }
    }
    if (const char* const problem = TakeModelGeometry(model->nodes, model->helpers))
    {
        LogPrint("qxCarType: %s %s; the type cannot be used", chassisModels[0], problem);
        return;
    }
    for (int32_t i = 0; i < kCamModeViewCount; ++i)
        cameraViews[static_cast<size_t>(i)] = LoadCameraFile(FolderPath(FormatString("%d.CAM", i + 1)), true);
    m_usable = true;
}

bool qxCarType::ListModels(qxVideoDevice* video)
{
    chassisModels.clear();
    lodModels.clear();
    paintJobs.clear();
    ListFiles(chassisModels, FolderPath(u"Chassis*.QXM"), true, true);
    ListFiles(lodModels, FolderPath(u"LOD*.QXM"), true, true);
    // Sorted here as well: not every file source sorts, and every machine must see the same order.
    std::sort(chassisModels.begin(), chassisModels.end());
    std::sort(lodModels.begin(), lodModels.end());
    wreckModel = FolderPath(u"Stuk.QXM");

    std::vector<qxString> paints;
    ListFiles(paints, FolderPath(u"C*.QXT"), false, true);
    std::sort(paints.begin(), paints.end());
    if (paints.size() > static_cast<size_t>(kMaxPaintJobs))
    {
        LogPrint("qxCarType: %s has more than %d paint jobs; the rest are ignored", FolderPath(u""), kMaxPaintJobs);
        paints.resize(static_cast<size_t>(kMaxPaintJobs));
    }
    for (const qxString& paint : paints)
    {
        qxPaintJob& job = paintJobs.emplace_back();
        job.suffix = qxString(u"_") + paint.Substring({0, std::max(0, paint.Length() - 4)});
        job.texture.reset(video->GetTexture(FolderPath(paint)));
    }
    if (paintJobs.empty())
        paintJobs.emplace_back();
    return !chassisModels.empty();
}

const char* qxCarType::TakeModelGeometry(const std::vector<qxMeshNode>& nodes, const std::vector<qxHelperPoint>& tapes)
{
    constexpr float kFar = 1.0e8f;
    qxVector3 low{kFar, kFar, kFar};
    qxVector3 high{-kFar, -kFar, -kFar};
    bool hasBody = false;
    bool nodesWithin = true;
    wheelPositions = {};
    wheelRadii = {};
    for (const qxMeshNode& node : nodes)
    {
        qxString upper = node.name;
        upper.ToUpper();
        if (upper.StartsWith(u"CAR"))
        {
            hasBody = true;
            nodesWithin = nodesWithin && Within(node.box.centre) && Within(node.box.halfExtents);
            const qxVector3 nodeLow = node.box.centre - node.box.halfExtents;
            const qxVector3 nodeHigh = node.box.centre + node.box.halfExtents;
            low = {std::min(low.x, nodeLow.x), std::min(low.y, nodeLow.y), std::min(low.z, nodeLow.z)};
            high = {std::max(high.x, nodeHigh.x), std::max(high.y, nodeHigh.y), std::max(high.z, nodeHigh.z)};
            continue;
        }
        for (size_t wheel = 0; wheel < 4; ++wheel)
        {
            if (upper == kWheelNodes[wheel])
            {
                nodesWithin = nodesWithin && Within(node.position) && Within(node.box.halfExtents.y);
                wheelPositions[wheel] = node.position;
                wheelRadii[wheel] = node.box.halfExtents.y;
            }
        }
    }
    // The body runs from the highest wheel centre to the top of the body nodes.
    for (const qxVector3& wheel : wheelPositions)
        low.y = std::max(low.y, wheel.y);
    bodyBox.centre = (low + high) * 0.5f;
    bodyBox.halfExtents = high - bodyBox.centre;
    frontAxleCentre = Midpoint(wheelPositions[0], wheelPositions[1]);
    rearAxleCentre = Midpoint(wheelPositions[2], wheelPositions[3]);
    wheelCentre = Midpoint(frontAxleCentre, rearAxleCentre);

    missileStart = {0.0f, 10.0f, 0.0f};
    missileDirection = Direction({}, {0.0f, 0.1f, -1.0f});
    minePoint = {0.0f, 0.0f, 10.0f};
    headlights.clear();
    brakeLights.clear();
    rearLights.clear();
    sirenLights.clear();
    trailPoints.clear();
    rocketMounts.clear();
    flamerMounts.clear();
    boostPoints.clear();
    bool dropped = false;
    for (const qxHelperPoint& tape : tapes)
    {
        // A point off in the distance would become a projectile's or a light's position.
        if (!Within(tape.position) || !Within(tape.second))
        {
            dropped = true;
            continue;
        }
        qxString upper = tape.name;
        upper.ToUpper();
        TakeTape(upper, tape.position, tape.second, dropped);
    }
    for (size_t i = 0; i < rocketMounts.size(); ++i)
    {
        if (rocketMounts[i].direction.LengthSq() == 0.0f)
            LogPrint("Missing tape Rocket_%d in %s", static_cast<int32_t>(i + 1), name);
    }
    if (dropped)
        LogPrint("qxCarType: %s has tapes beyond the mount limits or out of range; they are ignored", name);

    if (!hasBody)
        return "has no body nodes (CAR...)";
    const qxVector3& half = bodyBox.halfExtents;
    if (!nodesWithin || !(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f))
        return "has a body or wheel box that cannot be simulated";
    for (const float radius : wheelRadii)
    {
        if (radius < 0.0f)
            return "has a body or wheel box that cannot be simulated";
    }
    return nullptr;
}

void qxCarType::TakeTape(const qxString& upper, const qxVector3& start, const qxVector3& end, bool& dropped)
{
    // Every test is made for every tape.
    const qxVector3 direction = Direction(start, end);
    if (upper == u"MISSILE")
    {
        missileStart = start;
        missileDirection = direction;
    }
    if (upper.StartsWith(u"ROCKET_"))
    {
        const int32_t number = upper.ToInt(7);
        if (number > kMaxRocketMounts)
            dropped = true;
        else if (number >= 1)
        {
            if (rocketMounts.size() < static_cast<size_t>(number))
                rocketMounts.resize(static_cast<size_t>(number));
            rocketMounts[static_cast<size_t>(number - 1)] = {start, direction};
        }
    }
    if (upper.StartsWith(u"FLAMER") && HasRoom(flamerMounts, dropped))
        flamerMounts.push_back({start, direction});
    if (upper == u"CHAINGUN")
    {
        chainGunStart = start;
        chainGunEnd = end;
    }
    if (upper == u"MINE")
        minePoint = start;
    if (upper == u"DRIVER")
        driverSeat = start;
    if (upper.StartsWith(u"BOOST") && HasRoom(boostPoints, dropped))
        boostPoints.push_back(start);
    if (upper.StartsWith(u"COP_RED") && HasRoom(sirenLights, dropped))
        sirenLights.push_back({start, (end - start).Length(), 0});
    if (upper.StartsWith(u"COP_BLUE") && HasRoom(sirenLights, dropped))
        sirenLights.push_back({start, (end - start).Length(), 1});
    if (upper.StartsWith(u"TRAIL") && HasRoom(trailPoints, dropped))
        trailPoints.push_back(start);
    if (upper.StartsWith(u"HEADLIGHT") && HasRoom(headlights, dropped))
        headlights.push_back({start});
    if (upper.StartsWith(u"BRAKELIGHT") && HasRoom(brakeLights, dropped))
        brakeLights.push_back({start});
    if (upper.StartsWith(u"REARLIGHT") && HasRoom(rearLights, dropped))
        rearLights.push_back({start});
}

bool qxCarType::Save() const
{
    // The name came from a file name, but the record may have been built otherwise: a name that is not one
    // plain file name would write somewhere other than the car folder.
    if (!IsPlainFileName(name))
    {
        LogPrint("qxCarType: not saved: \"%s\" is not a car type's file name", name);
        return false;
    }
    qxMemoryWriter out;
    WriteCarTypeFile(out, settings);
    // Whole or not at all: the game reads this file at its next start, and half of one would lose the type.
    return !SaveFileAtomically(kFolder + u"\\" + name + u".QXC", out.Bytes()).empty();
}

void qxCarType::RenderModel(const qxMatrix& matrix, int32_t pass, qxMeshInstance& instance) const
{
    // Raised by the model's own box, as a placed car is: the type's body box ends at the wheel centres, and
    // a model raised by it would sink half a wheel into the ground. An empty model is not raised.
    const qxBox& box = instance.box;
    qxMatrix raised = matrix;
    if (box.halfExtents.y >= 0.0f)
        raised.Translate({0.0f, box.halfExtents.y - box.centre.y, 0.0f});
    instance.Render(raised, pass, 0);
}

void qxCarType::RenderModelAllPasses(qxShaderParams* parent, const qxMatrix& matrix, qxMeshInstance& instance) const
{
    instance.SetParent(parent);
    for (int32_t pass = 1; pass <= 30; ++pass)
        RenderModel(matrix, pass, instance);
}

const qxCamMode* qxCarType::GetCameraView(int32_t mode) const
{
    return mode >= kCamModeView1 && mode <= kCamModeView4 ? &cameraViews[static_cast<size_t>(mode)] : nullptr;
}

qxCamMode* qxCarType::GetCameraView(int32_t mode)
{
    return mode >= kCamModeView1 && mode <= kCamModeView4 ? &cameraViews[static_cast<size_t>(mode)] : nullptr;
}
