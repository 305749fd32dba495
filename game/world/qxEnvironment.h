// qxEnvironment: the look of the sky and of the light over the city: a sky model drawn around the camera,
// the sun's direction, three static and three dynamic lights, the fog, and whether cars switch their lights
// on. A sky is a folder "Skies\<name>" with the sky model's textures and four small "QX2" files:
// "Flare.ZKS" (the sun), "Lighting.ZKS" (static lights and fog), "DynamicLighting.ZKS" (dynamic lights) and
// "CarLights.ZKS" (only its presence counts). The lights are read only when "Flare.ZKS" is there.
#pragma once

#include "base/qxColor.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class qxCamera;
class qxMeshInstance;
class qxShaderParams;
class qxStream;
class qxVideoDevice;
class qxWriter;

// One light as the lighting files store it: a vector the renderer reads as a rotation (x, y, z, w), an
// intensity and three colours (shown as ambient, diffuse and specular).
struct qxEnvLight
{
    qxQuaternion vector{0.0f, 0.0f, 0.0f, 1.0f};
    float intensity = 0.0f;
    qxColor ambient{1.0f, 1.0f, 1.0f, 1.0f};
    qxColor diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    qxColor specular{1.0f, 1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(qxEnvLight) == 68 && offsetof(qxEnvLight, ambient) == 20);

struct qxEnvFog
{
    float range = 1.0f;
    qxColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
};

using qxEnvLights = std::array<qxEnvLight, 3>;

// The file formats, for the environment, its writers and the sample-data builder. A file is accepted when it
// has at least 10 bytes and begins with "QX2".
namespace qxLightingFile
{
inline constexpr int32_t kFlareTag = 0x10000000;
inline constexpr int32_t kVersion = 1;

// The sun direction; false (nothing changed) for a file not accepted or too short. Here and in ReadLighting, a
// value that is not finite, and a fog range that is not a positive number, is refused with one line naming the
// file, and keeps what it had.
bool ReadFlare(qxStream& in, qxVector3& sun);
// The three lights, and with version 1 the fog when `fog` is given; false (nothing changed) for a file not
// accepted or too short for what its version holds.
bool ReadLighting(qxStream& in, qxEnvLights& lights, qxEnvFog* fog);
void WriteFlare(qxWriter& out, const qxVector3& sun);
// Version 1: the lights, then the fog.
void WriteLighting(qxWriter& out, const qxEnvLights& lights, const qxEnvFog& fog);
} // namespace qxLightingFile

class qxEnvironment
{
  public:
    // The default environment: no sky model, no folder, no flare, sun (0, 0, 0), default lights and fog.
    qxEnvironment();
    ~qxEnvironment();

    qxEnvironment(const qxEnvironment&) = delete;
    qxEnvironment& operator=(const qxEnvironment&) = delete;

    // Loads the sky folder: the sky model "Models\Sky.QXM" with its textures looked for in the folder too
    // (the world as its parameter parent), then Flare.ZKS (missing or refused: sun (0, 0, -1) and nothing
    // more is read), Lighting.ZKS, DynamicLighting.ZKS (each missing or refused one ends the reading), and
    // whether CarLights.ZKS exists. A file that is there but refused is named on the console.
    void CreateFromSky(const qxString& folder, qxVideoDevice* device, qxShaderParams* world);
    // The sky model a tenth of its size, centred on the camera's eye.
    void DrawSky(const qxCamera& camera);

    // "SAVELIGHT": Lighting.ZKS and DynamicLighting.ZKS into the folder; "FLARESAVE": Flare.ZKS. False when
    // a file cannot be created (the writer has said so).
    bool SaveLighting() const;
    bool SaveFlare() const;

    // Static lights 0 to 2, then dynamic lights 0 to 2.
    qxEnvLight* GetLight(int32_t index) const { return m_lightPointers[static_cast<size_t>(index)]; }

    qxMeshInstance* GetSkyModel() const { return m_sky.get(); }
    const qxString& GetFolder() const { return m_folder; }
    bool HasFlare() const { return m_flare != 0; }
    // "LENSFLARE" shows the sun's flare even when the sky has no Flare.ZKS.
    void SetFlare(bool on) { m_flare = on ? 1 : 0; }
    bool HasCarLights() const { return m_carLights != 0; }

    qxVector3 sunDirection;
    qxEnvLights staticLights;
    qxEnvLights dynamicLights;
    qxEnvFog fog;

  private:
    void PointLights();

    std::unique_ptr<qxMeshInstance> m_sky;
    qxString m_folder;
    uint8_t m_flare = 0;
    std::array<qxEnvLight*, 6> m_lightPointers{};
    int32_t m_carLights = 0;
};
