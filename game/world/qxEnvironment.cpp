// The sky folder: loading its files, drawing the sky and writing the files back.
#include "world/qxEnvironment.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxMath.h"
#include "base/qxMemoryWriter.h"
#include "base/qxStream.h"
#include "core/ResourceFactory.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"
#include "world/qxAtomicFile.h"

namespace
{

constexpr int32_t kHeaderBytes = 7;
constexpr int32_t kLightBytes = 68;
constexpr int32_t kFogBytes = 24;
constexpr float kSkyScale = 0.1f;

// At least 10 bytes, beginning with "QX2". A missing file is no fault of the sky; one that is there but is
// not a sky file is named.
bool AcceptHeader(qxStream& in)
{
    if (in.GetSize() < 0)
        return false;
    char magic[3] = {};
    if (in.GetSize() < 10 || !in.ReadFully(magic, 3) || magic[0] != 'Q' || magic[1] != 'X' || magic[2] != '2')
    {
        LogWarning("%s is not a sky file", in.GetName());
        return false;
    }
    return true;
}

// What a file holds after its header must be there whole, or it is refused with one line.
bool HasBytes(qxStream& in, int32_t bytes)
{
    if (in.GetSize() - in.Tell() >= bytes)
        return true;
    LogWarning("%s is too short for its lights", in.GetName());
    return false;
}

qxColor ReadColor(qxStream& in)
{
    qxColor colour;
    colour.r = in.ReadFloat();
    colour.g = in.ReadFloat();
    colour.b = in.ReadFloat();
    colour.a = in.ReadFloat();
    return colour;
}

void WriteColor(qxWriter& out, const qxColor& colour)
{
    out.WriteFloat(colour.r);
    out.WriteFloat(colour.g);
    out.WriteFloat(colour.b);
    out.WriteFloat(colour.a);
}

} // namespace

bool qxLightingFile::ReadFlare(qxStream& in, qxVector3& sun)
{
    if (!AcceptHeader(in))
        return false;
    in.ReadInt();
    if (!HasBytes(in, 12))
        return false;
    sun.x = in.ReadFloat();
    sun.y = in.ReadFloat();
    sun.z = in.ReadFloat();
    return true;
}

bool qxLightingFile::ReadLighting(qxStream& in, qxEnvLights& lights, qxEnvFog* fog)
{
    if (!AcceptHeader(in))
        return false;
    const int32_t version = in.ReadInt();
    // The dynamic file's version is not read (its fog never is).
    if (fog != nullptr && version != 0 && version != kVersion)
    {
        LogWarning("%s has an unknown version %d", in.GetName(), version);
        return false;
    }
    const bool withFog = fog != nullptr && version == kVersion;
    if (!HasBytes(in, 3 * kLightBytes + (withFog ? kFogBytes : 0)))
        return false;
    for (qxEnvLight& light : lights)
    {
        light.vector.x = in.ReadFloat();
        light.vector.y = in.ReadFloat();
        light.vector.z = in.ReadFloat();
        light.vector.w = in.ReadFloat();
        light.intensity = in.ReadFloat();
        light.ambient = ReadColor(in);
        light.diffuse = ReadColor(in);
        light.specular = ReadColor(in);
    }
    if (withFog)
    {
        fog->range = in.ReadFloat();
        fog->colour = ReadColor(in);
        fog->intensity = in.ReadFloat();
    }
    return true;
}

void qxLightingFile::WriteFlare(qxWriter& out, const qxVector3& sun)
{
    out.Write("QX2", 3);
    out.WriteInt(kFlareTag);
    out.WriteFloat(sun.x);
    out.WriteFloat(sun.y);
    out.WriteFloat(sun.z);
}

void qxLightingFile::WriteLighting(qxWriter& out, const qxEnvLights& lights, const qxEnvFog& fog)
{
    out.Write("QX2", 3);
    out.WriteInt(kVersion);
    for (const qxEnvLight& light : lights)
    {
        out.WriteFloat(light.vector.x);
        out.WriteFloat(light.vector.y);
        out.WriteFloat(light.vector.z);
        out.WriteFloat(light.vector.w);
        out.WriteFloat(light.intensity);
        WriteColor(out, light.ambient);
        WriteColor(out, light.diffuse);
        WriteColor(out, light.specular);
    }
    out.WriteFloat(fog.range);
    WriteColor(out, fog.colour);
    out.WriteFloat(fog.intensity);
}

static_assert(kHeaderBytes + 3 * kLightBytes + kFogBytes == 235);

qxEnvironment::qxEnvironment()
{
    PointLights();
}

qxEnvironment::~qxEnvironment() = default;

void qxEnvironment::PointLights()
{
    for (size_t i = 0; i < 3; ++i)
    {
        m_lightPointers[i] = &staticLights[i];
        m_lightPointers[i + 3] = &dynamicLights[i];
    }
}

void qxEnvironment::CreateFromSky(const qxString& folder, qxVideoDevice* device, qxShaderParams* world)
{
    staticLights = {};
    dynamicLights = {};
    fog = {};
    m_flare = 0;
    m_carLights = 0;
    m_folder = folder;

    // The sky's own folder is looked in for its textures only while its model loads.
    if (device != nullptr)
        device->GetResources().textures.AddSearchFolder(folder);
    m_sky = std::make_unique<qxMeshInstance>(device, u"Models\\Sky.QXM", u"");
    if (device != nullptr)
        device->GetResources().textures.RemoveSearchFolder(folder);
    m_sky->SetParent(world);

    // Whichever file ends the reading, the environment is used with the lights it has by then; the files after
    // it, the car lights' mark included, are not looked at.
    [&] {
        std::unique_ptr<qxStream> flare = OpenFile(FormatString("%s\\Flare.ZKS", folder));
        if (!qxLightingFile::ReadFlare(*flare, sunDirection))
        {
            sunDirection = {0.0f, 0.0f, -1.0f};
            return;
        }
        m_flare = 1;
        std::unique_ptr<qxStream> lighting = OpenFile(FormatString("%s\\Lighting.ZKS", folder));
        if (!qxLightingFile::ReadLighting(*lighting, staticLights, &fog))
            return;
        std::unique_ptr<qxStream> dynamic = OpenFile(FormatString("%s\\DynamicLighting.ZKS", folder));
        if (!qxLightingFile::ReadLighting(*dynamic, dynamicLights, nullptr))
            return;
        m_carLights = FileExists(FormatString("%s\\CarLights.ZKS", folder)) ? 1 : 0;
    }();
    PointLights();
}

void qxEnvironment::DrawSky(const qxCamera& camera)
{
    if (m_sky == nullptr)
        return;
    qxMatrix world;
    world.Scale({kSkyScale, kSkyScale, kSkyScale});
    world.Translate(camera.frustum.position);
    m_sky->Render(world, 0, 0);
}

bool qxEnvironment::SaveLighting() const
{
    qxMemoryWriter lighting;
    qxLightingFile::WriteLighting(lighting, staticLights, fog);
    // The reader of the dynamic file ignores its fog; it is written all the same.
    qxMemoryWriter dynamic;
    qxLightingFile::WriteLighting(dynamic, dynamicLights, fog);
    return !SaveFileAtomically(FormatString("%s\\Lighting.ZKS", m_folder), lighting.Bytes()).empty() &&
           !SaveFileAtomically(FormatString("%s\\DynamicLighting.ZKS", m_folder), dynamic.Bytes()).empty();
}

bool qxEnvironment::SaveFlare() const
{
    qxMemoryWriter flare;
    qxLightingFile::WriteFlare(flare, sunDirection);
    return !SaveFileAtomically(FormatString("%s\\Flare.ZKS", m_folder), flare.Bytes()).empty();
}
