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

#include <cmath>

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

// The file's numbers as the environment takes them: a value that is not finite (or a fog range that is not a
// positive number, which the renderer divides by) is refused and the field keeps what it had, with one line
// for the file.
class NumberReader
{
  public:
    explicit NumberReader(qxStream& in) : m_in(in) {}

    void Float(float& value)
    {
        float read = 0.0f;
        if (Read(&read, 1))
            value = read;
    }
    void Color(qxColor& colour)
    {
        float c[4];
        if (Read(c, 4))
            colour = {c[0], c[1], c[2], c[3]};
    }
    void Vector(qxVector3& v)
    {
        float c[3];
        if (Read(c, 3))
            v = {c[0], c[1], c[2]};
    }
    void Rotation(qxQuaternion& q)
    {
        float c[4];
        if (!Read(c, 4))
            return;
        q.x = c[0];
        q.y = c[1];
        q.z = c[2];
        q.w = c[3];
    }
    void Range(float& range)
    {
        float read = 0.0f;
        if (!Read(&read, 1))
            return;
        if (read > 0.0f && std::isnormal(read))
            range = read;
        else
            Refuse();
    }

  private:
    bool Read(float* values, int32_t count)
    {
        bool finite = true;
        for (int32_t i = 0; i < count; ++i)
        {
            values[i] = m_in.ReadFloat();
            finite = finite && std::isfinite(values[i]);
        }
        if (!finite)
            Refuse();
        return finite;
    }
    void Refuse()
    {
        if (!m_refused)
            LogWarning("%s holds a light value that is not a usable number; the default is kept", m_in.GetName());
        m_refused = true;
    }

    qxStream& m_in;
    bool m_refused = false;
};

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
    NumberReader(in).Vector(sun);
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
    NumberReader numbers(in);
    for (qxEnvLight& light : lights)
    {
        numbers.Rotation(light.vector);
        numbers.Float(light.intensity);
        numbers.Color(light.ambient);
        numbers.Color(light.diffuse);
        numbers.Color(light.specular);
    }
    if (withFog)
    {
        numbers.Range(fog->range);
        numbers.Color(fog->colour);
        numbers.Float(fog->intensity);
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
        // Also what a refused direction leaves.
        sunDirection = {0.0f, 0.0f, -1.0f};
        if (!qxLightingFile::ReadFlare(*flare, sunDirection))
            return;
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
