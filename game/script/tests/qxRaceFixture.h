// Races in the sample city, run headless: real cars of the sample type placed by hand (no physics steps, so a
// test moves a car by placing it), a session whose local player owns the first car, gates and a race finish
// made as the class registry makes them, and a record book that keeps its lists in memory and counts saves.
#pragma once

#include "script/tests/qxLogicFixture.h"
#include "vehicles/tests/qxCarFixture.h"

#include "characters/qxPlayer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/race/qxCheckpoint.h"
#include "script/race/qxFinish.h"
#include "script/race/qxRaceMessages.h"
#include "script/race/qxRaceRecords.h"
#include "session/qxGameWorld.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The high-score screen as the finish sees it: a plain entity that notes how it is driven.
class qxFakeHighScores : public qxMessageReceiver, public qxHighScoreView
{
    QX_DECLARE_CLASS(qxFakeHighScores)
    QX_DECLARE_MESSAGE_MAP(qxFakeHighScores, qxMessageReceiver)

  public:
    qxMessageReceiver& GetReceiver() override { return *this; }
    void SetTable(int32_t raceIndex, const qxString&) override { table = raceIndex; }
    bool Show() override
    {
        ++shows;
        shown = table >= 0;
        return shown;
    }
    bool IsShown() const override { return shown; }
    bool TakeClosed() override { return std::exchange(closed, false); }

    int32_t table = -1;
    int32_t shows = 0;
    bool shown = false;
    bool closed = false;
};

class qxMemoryRaceBook : public qxRaceBook
{
  public:
    int32_t FindOrAddRace(const qxString& name) override
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (names[i] == name)
                return static_cast<int32_t>(i);
        }
        names.push_back(name);
        lists.emplace_back();
        return static_cast<int32_t>(names.size() - 1);
    }
    std::vector<qxRaceTime> GetTimes(int32_t race, qxRaceList list) const override
    {
        return lists.at(static_cast<size_t>(race))[static_cast<size_t>(list)];
    }
    void SetTimes(int32_t race, qxRaceList list, const std::vector<qxRaceTime>& times) override
    {
        lists.at(static_cast<size_t>(race))[static_cast<size_t>(list)] = times;
        ++saves;
    }
    std::unique_ptr<qxHighScoreView> MakeHighScoreScreen() override
    {
        auto screen = std::make_unique<qxFakeHighScores>();
        screens.push_back(screen.get());
        return screen;
    }

    std::vector<qxString> names;
    std::vector<std::array<std::vector<qxRaceTime>, 2>> lists;
    int32_t saves = 0;
    std::vector<qxFakeHighScores*> screens;
};

// A target that notes which car its sender reports when it is fired.
class qxReportNoter : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxReportNoter)
    QX_DECLARE_MESSAGE_MAP(qxReportNoter, qxMessageReceiver)

  public:
    qxReportNoter() { QX_ON_MESSAGE(OnTrigger); }

    std::vector<std::vector<int32_t>> fired;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
    {
        qxGetTriggerTarget reported;
        if (qxEntityManager* const manager = GetManager())
            manager->SendGetTriggerTarget(TriggerSender(message), &reported, 0);
        fired.push_back(reported.handles);
    }
};

class qxRaceTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        services.stage = world->GetScriptStage();
        services.races = &book;
        services.audio = world->GetEngine().GetAudioDevice();
        game = &GameWithPlayerAt({0.0f, 0.0f, 0.0f});
        // Three cars side by side on the street south of the centre, noses north (-z); the first is the local
        // player's.
        for (int32_t i = 0; i < 3; ++i)
        {
            qxCar& car = Spawn(Start(i));
            car.SetHumanPlayerCar(false);
            racers.push_back(&car);
        }
        racers[0]->SetHumanPlayerCar(true);
        game->GetLocalPlayer()->carHandle = racers[0]->GetHandle();
        reporter = &AddEntity<qxReporter>(Handles());
    }

    void TearDown() override
    {
        for (auto& entity : entities)
            world->GetEntityManager().RemoveObject(entity.get());
        entities.clear();
        if (world != nullptr)
        {
            qxTriggerDestroy destroy;
            world->GetEntityManager().Broadcast(qxTriggerDestroy::kMessageId, &destroy,
                                                static_cast<int32_t>(sizeof destroy), 0);
            world->GetEntityManager().DeletePending();
        }
        services.stage = {};
        qxCarTest::TearDown();
    }

    static qxVector3 Start(int32_t i) { return {-30.0f + 30.0f * static_cast<float>(i), 0.0f, 250.0f}; }

    std::vector<int32_t> Handles() const
    {
        std::vector<int32_t> handles;
        for (const qxCar* car : racers)
            handles.push_back(car->GetHandle());
        return handles;
    }

    // A script object of the scene, ended by the fixture.
    template <typename T> T& AddScript()
    {
        T* const object = new T(&services);
        world->GetEntityManager().AddObject(object);
        return *object;
    }
    template <typename T, typename... Args> T& AddEntity(Args&&... args)
    {
        auto entity = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *entity;
        entities.push_back(std::move(entity));
        world->GetEntityManager().AddObject(&added);
        return added;
    }

    qxCheckpoint& Gate(const qxVector3& where)
    {
        qxCheckpoint& gate = AddScript<qxCheckpoint>();
        gate.position = where;
        return gate;
    }

    static void Trigger(qxMessageReceiver& object, int32_t sender)
    {
        qxTriggerMessage message(sender);
        object.Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    }
    static void Reset(qxMessageReceiver& object)
    {
        qxTriggerReset reset;
        object.Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    }
    static void Step(qxMessageReceiver& object, float seconds = kStep)
    {
        qxStepPayload step{seconds};
        object.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }
    static void Place(qxCar& car, const qxVector3& where) { car.SetPlacement(where, Heading(0.0f), {}); }

    // The lines of the engine journal that played a sound.
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> sounds;
        for (const std::string& line : journal)
        {
            if (line.rfind("audio PlaySound ", 0) == 0)
                sounds.push_back(line.substr(16, line.find(' ', 16) - 16));
        }
        return sounds;
    }

    qxScriptServices services;
    qxMemoryRaceBook book;
    qxGame* game = nullptr;
    std::vector<qxCar*> racers;
    qxReporter* reporter = nullptr;
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};
