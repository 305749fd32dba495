// qxCarFlamer: the flame thrower. While it fires, its intensity rises and flame blades are drawn at the car
// type's flamer mounts; above kBurnIntensity a bodiless box at each mount burns whatever it touches. Fuel is
// burnt while it fires; the car drops the empty flame thrower. Starting and stopping travel as fire records
// to every machine, and each machine's copy burns, draws and uses fuel alike from the same records.
#pragma once

#include "base/qxMath.h"
#include "vehicles/qxCarWeapon.h"
#include "vehicles/qxCarWeaponPools.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxAudioDevice;
class qxMeshInstance;
class qxPhysicsBox;
class qxPhysicsWorld;
class qxShaderParams;
class qxSoundInstance;
class qxTexture;
class qxVideoDevice;
struct qxCollisionCullPayload;
struct qxContactPayload;
struct qxFlamerFire;
struct qxRenderPayload;
struct qxStepPayload;

// The flame blade every flame thrower draws, and sizes its burning boxes by: loaded by the first flame
// thrower made, its shader parameters looked up on the first draw.
class qxCarFlamerModel
{
  public:
    // Null video: no model (boxes keep their unit size and nothing is drawn). The parent is the block the
    // model's shaders find View and Proj in (the world's).
    qxCarFlamerModel(qxVideoDevice* video, qxShaderParams* parent);
    ~qxCarFlamerModel();

    // Loads on the first call; null without a video device.
    qxMeshInstance* Get();
    // Looked up once.
    int32_t GetAlphaFaderId();
    int32_t GetFlameTimerId();

  private:
    qxVideoDevice* m_video;
    qxShaderParams* m_parent;
    std::unique_ptr<qxMeshInstance> m_model;
    int32_t m_alphaFaderId = -1;
    int32_t m_flameTimerId = -1;
};

// What the flame thrower is built on; every pointer may be null (playing alone, no sounds, no boxes, nothing
// drawn). The model is shared by every flame thrower of the world.
struct qxCarFlamerServices
{
    qxScriptNetwork* network = nullptr;
    qxAudioDevice* audio = nullptr;
    qxVideoDevice* video = nullptr;
    qxPhysicsWorld* physics = nullptr;
    std::shared_ptr<qxCarFlamerModel> model;
};

class qxCarFlamer : public qxCarWeapon
{
    QX_DECLARE_CLASS(qxCarFlamer)
    QX_DECLARE_MESSAGE_MAP(qxCarFlamer, qxCarWeapon)

  public:
    static constexpr float kFullFuel = 15.0f;
    // Fuel per second of firing: a full tank burns for 15 seconds.
    static constexpr float kFuelPerSecond = 1.0f;
    // Intensity per second: the flames take a quarter second to burn (above kBurnIntensity) and as long to
    // die down.
    static constexpr float kIgnitionRate = 4.0f;
    static constexpr float kBurnIntensity = 0.9f;
    static constexpr float kContactDamage = 10.0f; // per contact and step
    static constexpr int32_t kBlades = 10;
    static constexpr float kBladeSpacing = 0.5f; // toward the car's rear
    static constexpr float kBladeFade = 0.55f;   // each blade's alpha against the one before
    static constexpr uint32_t kCategory = 0x20;
    static constexpr uint32_t kCollide = 0x1201; // the world, cars and characters
    static constexpr float kArmingNear = 100.0f;
    static constexpr float kArmingFar = 250.0f;
    static constexpr float kLoopNear = 500.0f;
    static constexpr float kLoopFar = 2000.0f;

    explicit qxCarFlamer(const qxCarFlamerServices& services);
    ~qxCarFlamer() override;

    void Attach(qxCar* car, bool sameKind) override;
    // Nothing at 0 fuel; pressed starts, released stops.
    void Control(bool held, bool pressed, bool released, bool reserved) override;
    float GetAmmoFraction() const override { return fuel * (1.0f / kFullFuel); }

    // The fire records; nothing at 0 fuel, or when the flames already burn (start) or are out (stop).
    void StartFire();
    void StopFire();

    // The placement of blade k of a mount: the blade model mirrored in x for a mount on the left (x < 0), at
    // the mount's start, then carried by the car, k x kBladeSpacing toward its rear.
    static qxMatrix BladeMatrix(const qxVector3& mountStart, int32_t blade, const qxQuaternion& carOrientation,
                                const qxVector3& carPosition);
    // Where the burning box of a mount stands: the model's centre placed as blade 0.
    static qxVector3 BoxPosition(const qxVector3& mountStart, const qxVector3& modelCentre,
                                 const qxQuaternion& carOrientation, const qxVector3& carPosition);

    const std::vector<std::unique_ptr<qxPhysicsBox>>& GetBoxes() const { return m_boxes; }
    const std::vector<float>& GetPhases() const { return m_phases; }
    qxSoundInstance* GetFireLoop() const { return m_loop; }
    qxTexture* GetHudTexture() const { return m_hudTexture.get(); }

    float fuel = kFullFuel;
    uint8_t firing = 0;
    float intensity = 0.0f; // 0..1

  private:
    void OnSceneAdd();
    void OnSceneDel();
    void OnCarWeaponFire(qxMessageBytes bytes, const qxMessageContext& context);
    void OnFlamerFire(const qxFlamerFire& order, const qxMessageContext& context);
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void SendFlamerFire(uint8_t fire);
    void SetFiring(bool on);
    void RemoveBoxes();

    qxCarFlamerServices m_services;
    std::unique_ptr<qxTexture> m_hudTexture;
    // The audio device's; released with the flame thrower.
    qxSoundInstance* m_loop = nullptr;
    // One per flamer mount of the car type, each drawn in [0, 1) at Attach: the blade trains flicker apart.
    std::vector<float> m_phases;
    std::vector<std::unique_ptr<qxPhysicsBox>> m_boxes;
};

inline qxCarWeapon* GiveCarFlamer(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag, int32_t handle)
{
    return pools.Give(qxCarFlamer::kTypeId, car, scriptFlag, handle);
}

inline qxCarWeapon* GiveCarFlamerNewHandle(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag)
{
    return pools.GiveNewHandle(qxCarFlamer::kTypeId, car, scriptFlag);
}
