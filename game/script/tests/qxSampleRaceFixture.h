// The sample race as the game plays it: the mission file the sample builder writes, loaded by a scripted game
// session in the sample city with the sample car types. A test names the record book in scripts.races.
#pragma once

#include "vehicles/tests/qxCarFixture.h"

#include "characters/qxPlayer.h"
#include "script/race/qxFinish.h"
#include "script/race/qxRaceMessages.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"
#include "tools/SampleBuilder.h"
#include "vehicles/qxCarTypeTable.h"

#include <filesystem>
#include <memory>
#include <vector>

class qxSampleRaceFixture : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        scripts.stage = world->GetScriptStage();
        table = std::make_unique<qxCarTypeTable>(qxCarTypeServices{video, nullptr});
        table->LoadCarTypes(false);
        world->SetCarTypes(table.get());
        scripts.carTypes = table.get();
    }

    void TearDown() override
    {
        world->ResetScene();
        if (qxEntityCamera* const camera = world->GetCamera())
        {
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
            camera->Destroy();
        }
        world->GetEntityManager().DeletePending();
        world->SetCarTypes(nullptr);
        table.reset();
        scripts.stage = {};
        qxCarTest::TearDown();
    }

    // The sample race written and started: its one finish of two laps over the three cars, the first the local
    // player's car and the race's player entry.
    void StartSampleRace()
    {
        for (const char* name : {"Models", "Scripts", "Textures", "Menu"})
            std::filesystem::create_directories(folder.Path() / name);
        ASSERT_TRUE(WriteSampleRace());
        auto session = std::make_unique<qxScriptGame>(*world, scripts, qxString(u"Scripts\\Race.qxScript"));
        game = session.get();
        world->GetEntityManager().AddObject(session.release());
        world->SetGame(game);
        game->Begin();
        game->Start();
        const std::vector<qxFinish*> finishes = Objects<qxFinish>(qxTriggerFinish::kMessageId);
        ASSERT_EQ(finishes.size(), 1u);
        finish = finishes[0];
        ASSERT_EQ(finish->entries.size(), 3u);
        EXPECT_EQ(finish->lapCount, 2);
        playerCar = game->GetLocalPlayer() != nullptr ? game->GetLocalPlayer()->GetCar() : nullptr;
        ASSERT_NE(playerCar, nullptr);
        EXPECT_EQ(finish->entries[0].car, playerCar->GetHandle());
        // The human driver's car, and the only one.
        ASSERT_EQ(finish->entries[0].player, 1);
    }

    template <typename T> std::vector<T*> Objects(int32_t messageId)
    {
        std::vector<qxMessageReceiver*> found;
        world->GetEntityManager().CollectHandlers(found, messageId);
        std::vector<T*> typed;
        for (qxMessageReceiver* object : found)
        {
            if (auto* const as = dynamic_cast<T*>(object))
                typed.push_back(as);
        }
        return typed;
    }

    qxScriptServices scripts;
    std::unique_ptr<qxCarTypeTable> table;
    // The started race's, in the game world's scene.
    qxScriptGame* game = nullptr;
    qxFinish* finish = nullptr;
    qxCar* playerCar = nullptr;
};
