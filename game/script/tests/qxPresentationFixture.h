// The presentation tests' kit: a game world root with a game session, an audio device that plays silently and
// notes what the sound actions ask of it, the player's effects setting, and stand-in entities that report
// where they are and how healthy they are.
#pragma once

#include "script/tests/qxLogicFixture.h"
#include "world/tests/qxForwardingAudioDevice.h"
#include "world/tests/qxGameWorldFixture.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "core/qxMessageIds.h"
#include "effects/qxTargetMessage.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxTrigger.h"
#include "session/qxGame.h"
#include "vehicles/qxEntityCamera.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Notes "create <name>[ 3-D][ streamed]", "play <name> <volume>", "play3d <name> <volume> <x> <y> <z> <min>
// <max>" and "release" and forwards every call to the silent device.
class qxNotingAudio : public qxForwardingAudioDevice
{
  public:
    qxSoundInstance* CreateSound(const qxString& name, bool is3D, bool streamed, bool flag) override
    {
        calls.push_back("create " + NarrowString(name) + (is3D ? " 3-D" : "") + (streamed ? " streamed" : ""));
        qxSoundInstance* const made = qxForwardingAudioDevice::CreateSound(name, is3D, streamed, flag);
        live.push_back(made);
        return made;
    }
    void ReleaseVoice(qxSoundInstance* instance) override
    {
        calls.push_back("release");
        std::erase(live, instance);
        qxForwardingAudioDevice::ReleaseVoice(instance);
    }
    void PlaySound(const qxString& name, float volume, qxSoundHandle* handle) override
    {
        calls.push_back("play " + NarrowString(name) + " " + Number(volume));
        qxForwardingAudioDevice::PlaySound(name, volume, handle);
    }
    void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                     float volume, qxSoundHandle* handle) override
    {
        calls.push_back("play3d " + NarrowString(name) + " " + Number(volume) + " " + Number(position.x) + " " +
                        Number(position.y) + " " + Number(position.z) + " " + Number(minDistance) + " " +
                        Number(maxDistance));
        qxForwardingAudioDevice::PlaySound3D(name, position, minDistance, maxDistance, volume, handle);
    }

    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

    std::vector<std::string> calls;
    // The instances made by CreateSound and not released yet.
    std::vector<qxSoundInstance*> live;
};

class qxTestProfile : public qxScriptProfile
{
  public:
    void SavePlayedScript(const qxString&) override {}
    float GetEffectsVolume() const override { return effects; }
    void AddRespect(int32_t) override {}
    void AddMoney(int32_t) override {}

    float effects = 0.8f;
};

// Says where it is (qxOrientation) and how healthy it is (qxTargetMessage).
class qxPlacedEntity : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxPlacedEntity)
    QX_DECLARE_MESSAGE_MAP(qxPlacedEntity, qxMessageReceiver)

  public:
    qxPlacedEntity()
    {
        QX_ON_MESSAGE(OnOrientation);
        QX_ON_MESSAGE(OnTarget);
    }

    qxVector3 position;
    qxQuaternion rotation;
    float health = 100.0f;
    float maxHealth = 100.0f;

  private:
    void OnOrientation(qxOrientation& where, const qxMessageContext&)
    {
        where.position = position;
        where.rotation = rotation;
    }
    void OnTarget(qxTargetMessage& target, const qxMessageContext&)
    {
        target.position = position;
        target.orientation = rotation;
        target.health = health;
        target.maxHealth = maxHealth;
    }
};

class qxPresentationTest : public qxGameWorldTest
{
  protected:
    static constexpr float kStep = 1.0f / 75.0f;

    std::unique_ptr<qxAudioDevice> MakeAudioDevice() override
    {
        auto device = std::make_unique<qxNotingAudio>();
        audio = device.get();
        return device;
    }

    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        services.stage = world->GetScriptStage();
        services.profile = &profile;
        services.audio = audio;
        game = new qxGame(*world);
        Scene().AddObject(game);
        world->SetGame(game);
    }

    void TearDown() override
    {
        for (auto& entity : entities)
            Scene().RemoveObject(entity.get());
        entities.clear();
        // The session and the script's objects end on the scene reset; the camera is the program's.
        world->ResetScene();
        if (qxEntityCamera* const camera = world->GetCamera())
        {
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
            camera->Destroy();
        }
        Scene().DeletePending();
        services.stage = {};
        qxGameWorldTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }

    // A script object of the scene, which ends it with the script.
    template <typename T> T& Add()
    {
        T* const object = new T(&services);
        Scene().AddObject(object);
        return *object;
    }
    template <typename T, typename... Args> T& AddEntity(Args&&... args)
    {
        auto entity = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *entity;
        entities.push_back(std::move(entity));
        Scene().AddObject(&added);
        return added;
    }
    // A trigger that reports the entities when asked for its targets.
    int32_t Reporter(std::vector<int32_t> reports)
    {
        auto& reporter = AddEntity<qxReporter>();
        reporter.reports = std::move(reports);
        return reporter.GetHandle();
    }

    static void Trigger(qxMessageReceiver& object, int32_t sender = 0)
    {
        qxTriggerMessage message(sender);
        object.Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    }
    static void Reset(qxMessageReceiver& object)
    {
        qxTriggerReset reset;
        object.Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    }
    static void Destroy(qxMessageReceiver& object)
    {
        qxTriggerDestroy destroy;
        object.Handle(qxTriggerDestroy::kMessageId, &destroy, static_cast<int32_t>(sizeof destroy), 0);
    }
    // Steps of the update group (every object that takes qxUpdate), seconds of game time in fixed steps.
    void Run(float seconds, float step = kStep)
    {
        const auto steps = static_cast<int32_t>(seconds / step + 0.5f);
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload payload{step};
            world->GetUpdateGroup().Send(qxUpdate, &payload, static_cast<int32_t>(sizeof payload), 0);
        }
    }
    // One render pass of the object, as the world's passes send it.
    void Render(qxMessageReceiver& object, int32_t pass)
    {
        qxRenderPayload payload;
        payload.pass = pass;
        payload.passMask = static_cast<int32_t>(1u << pass);
        object.Handle(qxRender, &payload, static_cast<int32_t>(sizeof payload), 0);
    }
    static bool Near(const qxVector3& a, const qxVector3& b, float tolerance = 1e-3f)
    {
        return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
               std::fabs(a.z - b.z) <= tolerance;
    }
    static bool Same(const qxRect& a, const qxRect& b)
    {
        return std::fabs(a.left - b.left) <= 1e-4f && std::fabs(a.top - b.top) <= 1e-4f &&
               std::fabs(a.right - b.right) <= 1e-4f && std::fabs(a.bottom - b.bottom) <= 1e-4f;
    }
    static bool Same(const qxColor& a, const qxColor& b)
    {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : audio->calls)
        {
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        }
        return found;
    }

    qxNotingAudio* audio = nullptr;
    qxTestProfile profile;
    qxScriptServices services;
    qxGame* game = nullptr;
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};
