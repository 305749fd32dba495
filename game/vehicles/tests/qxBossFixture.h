// The bosses in the sample city: the sample models and sounds in the game folder, a sound device that notes
// the one-shots and the voices still held, targets that answer what the test sets, and helpers that spawn a
// boss into the world's scene and step it.
#pragma once

#include "vehicles/tests/qxCarFixture.h"
#include "world/tests/qxSoundLog.h"

#include "tools/SampleBuilder.h"
#include "tools/SampleModels.h"

#include "audio/qxSoundInstance.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "core/qxTypedObject.h"
#include "effects/qxMissile.h"
#include "effects/qxParticleMakers.h"
#include "effects/qxTargetMessage.h"
#include "vehicles/qxBossMessages.h"
#include "vehicles/qxBossServices.h"
#include "vehicles/qxChopperBoss.h"
#include "vehicles/qxEntityKilled.h"
#include "vehicles/qxRockBoss.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The one-shots, and how many voices were made and not yet given back.
class qxVoiceLog : public qxSoundLog
{
  public:
    qxSoundInstance* CreateSound(const qxString& name, bool is3D, bool streamed, bool flag) override
    {
        ++held;
        return qxSoundLog::CreateSound(name, is3D, streamed, flag);
    }
    void ReleaseVoice(qxSoundInstance* instance) override
    {
        --held;
        qxSoundLog::ReleaseVoice(instance);
    }

    int32_t held = 0;
};

// An entity that answers the target query as the test says, and hears kill news.
class qxBossTarget : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxBossTarget)
    QX_DECLARE_MESSAGE_MAP(qxBossTarget, qxMessageReceiver)

  public:
    qxBossTarget()
    {
        QX_ON_MESSAGE(OnTarget);
        QX_ON_MESSAGE(OnKilled);
    }

    qxVector3 position;
    qxVector3 velocity;
    float priority = 1.0f;
    std::vector<std::pair<int32_t, int32_t>> kills; // killer, victim

  private:
    void OnTarget(qxTargetMessage& answer, const qxMessageContext&)
    {
        answer.position = position;
        answer.velocity = velocity;
        answer.priority = priority;
    }
    void OnKilled(const qxEntityKilled& news, const qxMessageContext&) { kills.emplace_back(news.killer, news.victim); }
};

class qxBossTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleModels());
        ASSERT_TRUE(WriteSampleSounds());
    }

    void TearDown() override
    {
        if (world != nullptr)
        {
            for (const std::unique_ptr<qxBossTarget>& target : targets)
                world->GetEntityManager().RemoveObject(target.get());
            world->ResetScene();
            world->GetEntityManager().DeletePending();
        }
        qxCarTest::TearDown();
    }

    qxBossServices Services(qxScriptNetwork* net)
    {
        qxBossServices services = BossServices(*world, net);
        services.audio = &sounds;
        return services;
    }

    // A target registered in the scene (the test's to end).
    qxBossTarget& AddTarget(const qxVector3& position, float priority = 1.0f)
    {
        qxBossTarget& target = *targets.emplace_back(std::make_unique<qxBossTarget>());
        target.position = position;
        target.priority = priority;
        world->GetEntityManager().AddObject(&target);
        return target;
    }

    // The scene owns what it spawns: the reset ends it.
    qxChopperBoss& SpawnChopper(const qxVector3& position, const std::vector<int32_t>& triggers)
    {
        qxChopperBoss* const chopper = qxChopperBoss::Spawn(
            world->GetEntityManager(), std::make_unique<qxChopperBoss>(Services(&network)), position, {}, triggers, 0);
        EXPECT_NE(chopper, nullptr);
        return *chopper;
    }

    qxRockBoss& SpawnRock(const qxVector3& position, const qxQuaternion& orientation = {})
    {
        qxRockBoss* const rock = qxRockBoss::Spawn(
            world->GetEntityManager(), std::make_unique<qxRockBoss>(Services(&network)), position, orientation, 0);
        EXPECT_NE(rock, nullptr);
        return *rock;
    }

    // Updates of the step over the time to the one object, without the rest of the world.
    static void Tick(qxMessageReceiver& object, float seconds, float step = kStep)
    {
        const int32_t steps = static_cast<int32_t>(seconds / step + 0.5f);
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload payload{step};
            object.Handle(qxUpdate, &payload, static_cast<int32_t>(sizeof payload), 0);
        }
    }

    size_t LiveRockets() const
    {
        size_t live = 0;
        for (const auto& rocket : world->GetRockets().GetPool().GetAll())
            live += rocket->IsInPool() ? 0 : 1;
        return live;
    }

    size_t SmokePuffs() const { return world->GetSmokeMaker()->GetLive().size(); }

    qxVoiceLog sounds;
    std::vector<std::unique_ptr<qxBossTarget>> targets;
};
