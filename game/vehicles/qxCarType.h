// qxCarType: everything cars of one kind share, built once from "Vehicles\<name>.QXC" and the folder
// "Vehicles\<name>\": the numbers of the file, the chassis, level-of-detail and wreck models, the paint jobs,
// the geometry taken from the first chassis model (body box, wheels, axles) with the weapon, light and effect
// mounts named by its tapes, and the four camera views. Cars read their constants from it; the editor's
// car-settings window changes the numbers in place and saves them back.
//
// A type whose file or model is refused stays in the table (it still counts and keeps its name), but it is
// not usable: nothing may build a car of it.
//
// Model space: x across, y up, forward is -z.
#pragma once

#include "vehicles/qxCamMode.h"
#include "vehicles/qxCarSettings.h"

#include "base/qxColor.h"
#include "base/qxMath.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "core/qxTexture.h"
#include "render/qxMeshData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class qxAudioDevice;
class qxMatrix;
class qxMeshInstance;
class qxShaderParams;
class qxSoundInstance;
class qxVideoDevice;

// What a full load uses: the video device for the paint textures and the model, the audio device to decode
// the engine sounds before the first car needs them (null: no sounds decoded). Both outlive the types, which
// hold textures of the one and voices of the other.
struct qxCarTypeServices
{
    qxVideoDevice* video = nullptr;
    qxAudioDevice* audio = nullptr;
};

struct qxPaintJob
{
    // "_" and the texture file's name without its extension ("_C1"); mesh instances of the car pick their
    // texture variants by it. Empty for the one paint job of a folder without paint textures.
    qxString suffix;
    std::unique_ptr<qxTexture> texture;
};

struct qxLightMount
{
    qxVector3 position;
    qxColor color{1.0f, 1.0f, 1.0f, 1.0f};
};

struct qxCopLightMount
{
    qxVector3 position;
    float length = 0.0f; // from the tape's start to its end
    int32_t color = 0;   // 0 red, 1 blue
};

struct qxWeaponMount
{
    qxVector3 start;
    qxVector3 direction; // unit, from the tape's start toward its end
};

class qxCarType
{
  public:
    // Tape lists are bounded: rocket mounts are numbered by the tape's name, the others one per tape.
    static constexpr int32_t kMaxRocketMounts = 16;
    static constexpr int32_t kMaxMounts = 32;
    static constexpr int32_t kMaxPaintJobs = 32;
    // Sizes and positions taken from a model, in units (15 to the metre). A body larger than this would give
    // the simulation inertias that do not fit a float.
    static constexpr float kMaxExtent = 1.0e5f;

    // All numbers 0, lists empty, the default camera views; not usable.
    qxCarType();
    ~qxCarType();

    // Loads the type of the file name (without folder, "Foo.QXC" makes the type Foo). With dataOnly only the
    // numbers are read (the car-settings editor); otherwise the models, paint jobs, model geometry, mounts,
    // sounds and camera views too. Anything refused is logged once, naming the file, and leaves the type
    // unusable.
    void Load(const qxString& fileName, bool dataOnly, const qxCarTypeServices& services);
    // Writes "Vehicles\<name>.QXC" (version 6) from the current numbers; false when the file cannot be created.
    bool Save() const;

    // Takes the body box, wheels, axles and mounts from the nodes and tapes of the first chassis model.
    // Null when the geometry can be simulated; otherwise why not (the type is then unusable).
    const char* TakeModelGeometry(const std::vector<qxMeshNode>& nodes, const std::vector<qxHelperPoint>& tapes);

    // Draws the instance (a model of this type) in the pass, raised so that its box rests on the matrix's
    // position, as a placed car of the type rests.
    void RenderModel(const qxMatrix& matrix, int32_t pass, qxMeshInstance& instance) const;
    // The same in every pass from 1 to 30, with the instance's parameters taken from the given parent.
    void RenderModelAllPasses(qxShaderParams* parent, const qxMatrix& matrix, qxMeshInstance& instance) const;

    // True once a full load took the file and the model without refusing either.
    bool IsUsable() const { return m_usable; }

    // The view of camera mode 0 to 3; null for any other mode.
    const qxCamMode* GetCameraView(int32_t mode) const;
    qxCamMode* GetCameraView(int32_t mode);

    int32_t nameHash = 0;
    qxString name;
    qxCarSettings settings;

    // Full paths of the files, sorted ascending.
    std::vector<qxString> chassisModels;
    std::vector<qxString> lodModels;
    qxString wreckModel; // not tested for existence
    std::vector<qxPaintJob> paintJobs;

    // The box of the body nodes, its bottom raised to the highest wheel centre.
    qxBox bodyBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // WHEEL_1 to WHEEL_4: front left, front right, rear left, rear right.
    std::array<qxVector3, 4> wheelPositions{};
    std::array<float, 4> wheelRadii{};
    // Midpoints of wheels 1-2 and 3-4 and of the two axles, all with x = 0.
    qxVector3 frontAxleCentre;
    qxVector3 rearAxleCentre;
    qxVector3 wheelCentre;

    std::vector<qxLightMount> headlights;
    std::vector<qxLightMount> brakeLights;
    std::vector<qxLightMount> rearLights;
    std::vector<qxCopLightMount> sirenLights;
    std::vector<qxVector3> trailPoints;
    qxVector3 missileStart;
    qxVector3 missileDirection;
    // Slot n-1 for the tape ROCKET_n; a slot without its tape has a zero direction.
    std::vector<qxWeaponMount> rocketMounts;
    std::vector<qxWeaponMount> flamerMounts;
    qxVector3 chainGunStart;
    qxVector3 chainGunEnd; // a point: the gun rises there
    qxVector3 minePoint;
    std::vector<qxVector3> boostPoints;
    qxVector3 driverSeat;

    // Views 1 to 4 of the follow camera (modes 0 to 3).
    std::array<qxCamMode, kCamModeViewCount> cameraViews;

  private:
    // Chassis and LOD lists, wreck path and paint jobs; false when there is no chassis model.
    bool ListModels(qxVideoDevice* video);
    void TakeTape(const qxString& upperName, const qxVector3& start, const qxVector3& end, bool& dropped);
    // "Vehicles\<name>" and the rest of the path.
    qxString FolderPath(const qxString& file) const;

    struct ReleaseVoice
    {
        qxAudioDevice* audio;
        void operator()(qxSoundInstance* voice) const;
    };

    bool m_usable = false;
    // The audio device frees decoded data that no voice uses. These voices never play: they keep the
    // type's engine, skid and gear sounds decoded for its cars as long as the type lives.
    std::vector<std::unique_ptr<qxSoundInstance, ReleaseVoice>> m_decodedSounds;
};
