// qxCarCop: the police car's built-in special. Each press of the special control switches the siren, a
// looping sound started from a random point, and with it the red and blue halos at the car type's siren
// light mounts, which fade in and out and flash as they turn.
#pragma once

#include "base/qxString.h"
#include "base/qxVector3.h"
#include "vehicles/qxCarSpecial.h"

#include <array>
#include <cstdint>
#include <vector>

class qxParticle;
class qxParticleGroupImpl;
class qxVideoDevice;
struct qxCarServices;
struct qxStepPayload;

class qxCarCop : public qxCarSpecial
{
    QX_DECLARE_CLASS(qxCarCop)
    QX_DECLARE_MESSAGE_MAP(qxCarCop, qxCarSpecial)

  public:
    static constexpr float kSirenNear = 1000.0f;
    static constexpr float kSirenFar = 2500.0f;
    // The world's halo groups the mounts' colours take their halos from.
    static constexpr int32_t kRedHaloGroup = 1;
    static constexpr int32_t kBlueHaloGroup = 2;

    struct Halo
    {
        float phase = 0.0f;
        qxParticle* particle = nullptr;
        qxVector3 mount;
        int32_t group = kRedHaloGroup;
        float length = 0.0f;
    };

    // The siren is made at once (no audio device: a silent siren).
    qxCarCop(const qxString& soundName, const qxCarServices& services);

    // With a car: one halo per siren light mount of its type, hidden until the siren lights them. Null: the
    // siren goes off and the halos go back to their groups.
    void Attach(qxCar* car, bool sameKind) override;
    // A toggle on each press.
    void Control(bool held, bool pressed) override;
    void On() override;
    void Off() override;

    const std::vector<Halo>& GetHalos() const { return m_halos; }

    qxString soundName;
    // 0..1: rises while the siren is on, falls after.
    float level = 0.0f;

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnSceneDel();
    void TakeHalos();
    void ReturnHalos();
    qxParticleGroupImpl* HaloGroup(int32_t index) const;

    // The car's halo groups (qxCarServices::haloGroups); null entries: no halos of that group.
    std::array<qxParticleGroupImpl*, 5> m_haloGroups;
    qxVideoDevice* m_video;
    std::vector<Halo> m_halos;
};
