// The pedestrian actions in the sample city with the sample pedestrian types: the creating action's pedestrians,
// their report and their end, the changing action's choice of pedestrians and what it changes, the animations
// from the type's folder, and the pedestrians every machine makes under the host's handles (a recorded host, a
// client's refusals, and a host and a client over real routers on loopback, where the host's changes reach the
// client's copies too).
#include "script/tests/qxLogicFixture.h"

#include "base/tests/qxLogCapture.h"
#include "script/tests/qxLoopbackFixture.h"
#include "vehicles/tests/qxCarFixture.h"

#include "tools/SamplePedestrians.h"

#include "characters/qxDetector.h"
#include "characters/qxPedType.h"
#include "characters/qxPersonPlace.h"
#include "characters/qxScriptPed.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "net/qxClientRouter.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxAnimation.h"
#include "render/qxSkeleton.h"
#include "script/actions/qxCreatePed.h"
#include "script/actions/qxModifyPed.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

class qxPedActionTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        scripts.stage = world->GetScriptStage();
        ASSERT_TRUE(WriteSamplePedestrians());
        LoadPedTypes(world->GetGlobals().pedTypes, video, &World());
        ASSERT_GE(world->GetGlobals().pedTypes.GetCount(), 3);
    }

    void TearDown() override
    {
        for (auto& entity : entities)
            Scene().RemoveObject(entity.get());
        entities.clear();
        // The pedestrians end on the game reset, the actions on the script's destroy.
        EndScene(*world);
        scripts.stage = {};
        qxCarTest::TearDown();
    }

    // Resets the world's scene and deletes what it ended, the detectors deaths leave behind included, then
    // frees the pedestrian types nothing uses any more.
    static void EndScene(qxGameWorld& ended)
    {
        ended.ResetScene();
        std::vector<qxMessageReceiver*> all;
        ended.GetEntityManager().CollectHandlers(all, qxUpdate);
        for (qxMessageReceiver* object : all)
        {
            if (auto* detector = dynamic_cast<qxDetector*>(object))
                detector->Destroy();
        }
        ended.GetEntityManager().DeletePending();
        ended.GetGlobals().pedTypes.Clear();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }

    template <typename T> T& AddScript()
    {
        T* const object = new T(&scripts);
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
    // A trigger that reports the handles.
    int32_t Reporter(std::vector<int32_t> reports) { return AddEntity<qxReporter>(std::move(reports)).GetHandle(); }

    static void Trigger(qxMessageReceiver& object, int32_t sender)
    {
        qxTriggerMessage message(sender);
        object.Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    }
    static std::vector<int32_t> Reported(qxMessageReceiver& object, std::vector<int32_t> already = {})
    {
        qxGetTriggerTarget asked;
        asked.handles = std::move(already);
        object.Handle(qxGetTriggerTarget::kMessageId, &asked, static_cast<int32_t>(sizeof asked), 0);
        return asked.handles;
    }
    static void Destroy(qxMessageReceiver& object)
    {
        qxTriggerDestroy destroy;
        object.Handle(qxTriggerDestroy::kMessageId, &destroy, static_cast<int32_t>(sizeof destroy), 0);
    }

    static bool Near(const qxVector3& a, const qxVector3& b) { return (a - b).Length() < 1e-3f; }

    qxScriptPed* Ped(int32_t handle) { return Scene().Find<qxScriptPed>(handle); }

    // A creating action of the type at the point, health 40 of 60.
    qxCreatePed& Creator(const char16_t* type, const qxVector3& at, int32_t mode = 0)
    {
        auto& create = AddScript<qxCreatePed>();
        create.pedType = type;
        create.position = at;
        create.mode = mode;
        create.health = 40.0f;
        create.maxHealth = 60.0f;
        return create;
    }

    qxScriptServices scripts;
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};

TEST_F(qxPedActionTest, EachFiringMakesAPedestrianUnderAFreshHandleAndTheReportHoldsTheLiveOnes)
{
    auto& target = AddEntity<qxReporter>();
    auto& other = AddEntity<qxReporter>();
    auto& create = Creator(u"walker", {10.0f, 0.0f, -40.0f}, qxScriptPed::kBehaviourStandFire);
    create.rotation = {0.0f, 1.0f, 0.0f, 0.0f};
    create.priority = 0.7f;
    // The last entity the target trigger reports is the target.
    create.targetTrigger = Reporter({other.GetHandle(), target.GetHandle()});
    auto& note = AddEntity<qxTriggerNote>();
    create.targets = {note.GetHandle()};

    Trigger(create, 77);
    Trigger(create, 78);
    ASSERT_EQ(create.createdPeds.size(), 2u);
    EXPECT_NE(create.createdPeds[0], create.createdPeds[1]);
    // The targets fire with the action as their sender, once per firing.
    EXPECT_EQ(note.senders, std::vector<int32_t>(2, create.GetHandle()));
    // The first stands where it was asked for; the second, asked for where the first stands, beside it.
    ASSERT_NE(Ped(create.createdPeds[0]), nullptr);
    ASSERT_NE(Ped(create.createdPeds[1]), nullptr);
    EXPECT_TRUE(Near(Ped(create.createdPeds[0])->GetPosition(), create.position));
    EXPECT_FALSE(Near(Ped(create.createdPeds[1])->GetPosition(), create.position));
    EXPECT_NEAR(Ped(create.createdPeds[1])->GetPosition().y, create.position.y, 1e-3f);
    for (const int32_t handle : create.createdPeds)
    {
        qxScriptPed* const ped = Ped(handle);
        ASSERT_NE(ped, nullptr);
        ASSERT_NE(ped->GetType(), nullptr);
        EXPECT_EQ(ped->GetType()->name, qxString(u"Walker"));
        EXPECT_EQ(ped->GetBehaviour(), qxScriptPed::kBehaviourStandFire);
        EXPECT_FLOAT_EQ(ped->health, 40.0f);
        EXPECT_FLOAT_EQ(ped->maxHealth, 60.0f);
        EXPECT_FLOAT_EQ(ped->priority, 0.7f);
        EXPECT_EQ(ped->targetHandle, target.GetHandle());
    }

    // The report replaces what the asker's list held.
    EXPECT_EQ(Reported(create, {5, 6, 7}), create.createdPeds);
    const int32_t gone = create.createdPeds[0];
    const int32_t kept = create.createdPeds[1];
    Ped(gone)->Destroy();
    Scene().DeletePending();
    EXPECT_EQ(Reported(create), std::vector<int32_t>{kept});
    EXPECT_EQ(create.createdPeds, std::vector<int32_t>{kept});

    // Disabled, a firing makes nothing and fires nothing.
    create.Disable();
    Trigger(create, 79);
    EXPECT_EQ(create.createdPeds, std::vector<int32_t>{kept});
    EXPECT_EQ(note.senders.size(), 2u);

    // Its end takes its pedestrians with it.
    Destroy(create);
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(kept), nullptr);
}

TEST_F(qxPedActionTest, PedestriansPastTheLimitOfPeopleOnFootAreRefusedAndTheMissionGoesOn)
{
    qxCreationLimits& limits = world->GetCreationLimits();
    const int32_t limit = qxCreationLimits::GetLimit(qxCreationLimits::Kind::Person);
    const int32_t room = limit - limits.GetLiveCount(qxCreationLimits::Kind::Person);
    auto& create = Creator(u"walker", {10.0f, 0.0f, -40.0f});
    auto& note = AddEntity<qxTriggerNote>();
    create.targets = {note.GetHandle()};
    qxLogCapture log;
    for (int32_t i = 0; i < room + 12; ++i)
        Trigger(create, 77);
    EXPECT_EQ(create.createdPeds.size(), static_cast<size_t>(room));
    EXPECT_EQ(limits.GetLiveCount(qxCreationLimits::Kind::Person), limit);
    EXPECT_EQ(note.senders.size(), static_cast<size_t>(room) + 12) << "the mission goes on past each refusal";
    EXPECT_EQ(log.Count("qxCreatePed: " + std::to_string(limit) + " people on foot live already"), 1)
        << "the action's first refusal is said, its repeats counted";
    Destroy(create);
    Scene().DeletePending();
    EXPECT_EQ(limits.GetLiveCount(qxCreationLimits::Kind::Person), limit - room);
}

TEST_F(qxPedActionTest, PeopleAskedForAtOnePointStandBesideEachOtherAndCostNoMoreThanPeopleApart)
{
    // What the physics handles in a second of steps: the pairs it collides and the contacts they make.
    const auto secondOfWork = [this] {
        int64_t work = 0;
        for (int32_t step = 0; step < 75; ++step)
        {
            World().RunStep(kStep);
            const qxPhysicsWorld::Statistics& done = World().GetPhysicsWorld().GetStatistics();
            work += done.pairsCollided + done.contactsExamined;
        }
        return work;
    };
    // 127 people by as many actions, as a mission makes them: along the street south of the centre, a body's
    // width and more apart; then all at one point of it. Made in one another, each pair of them cost the
    // collision space in every step, and a step took six times as long as with the same people apart.
    const int32_t room = qxCreationLimits::GetLimit(qxCreationLimits::Kind::Person) -
                         world->GetCreationLimits().GetLiveCount(qxCreationLimits::Kind::Person);
    const int32_t asked = std::min(127, room);
    ASSERT_GE(asked, 100);
    const qxVector3 point{10.0f, 0.0f, 100.0f};
    int64_t work[2] = {};
    for (const int32_t placing : {0, 1})
    {
        qxLogCapture log;
        std::vector<qxCreatePed*> actions;
        std::vector<const qxScriptPed*> made;
        for (int32_t i = 0; i < asked; ++i)
        {
            const qxVector3 at = placing == 0 ? point + qxVector3(0.0f, 0.0f, 6.0f * static_cast<float>(i)) : point;
            actions.push_back(&Creator(i % 2 == 0 ? u"walker" : u"hooker", at));
            Trigger(*actions.back(), 1);
            ASSERT_EQ(actions.back()->createdPeds.size(), 1u) << placing << ": " << i;
            made.push_back(Ped(actions.back()->createdPeds[0]));
            ASSERT_NE(made.back(), nullptr);
        }
        EXPECT_EQ(log.Count("no free place"), 0) << placing;
        // The first stands where it was asked for; no two stand in one another, and all stand close round the
        // point they were asked for, at its height.
        EXPECT_TRUE(Near(made[0]->GetPosition(), point)) << placing;
        for (size_t a = 0; a < made.size(); ++a)
        {
            const qxPersonFootprint first = PersonFootprint(*made[a]);
            EXPECT_NEAR(first.feet.y, point.y, 1e-3f) << placing << ": " << a;
            EXPECT_LE((first.feet - actions[a]->position).Length(), 2.2f * first.radius * 1.5f * kFreePersonPlaceRings);
            for (size_t b = a + 1; b < made.size(); ++b)
            {
                const qxPersonFootprint second = PersonFootprint(*made[b]);
                const qxVector3 between = first.feet - second.feet;
                EXPECT_GE(std::sqrt(between.x * between.x + between.z * between.z),
                          0.9f * (first.radius + second.radius) - 1e-3f)
                    << placing << ": people " << a << " and " << b << " stand in one another";
            }
        }
        work[placing] = secondOfWork();
        for (qxCreatePed* const action : actions)
            Destroy(*action);
        Scene().DeletePending();
    }
    RecordProperty("workApart", std::to_string(work[0]));
    RecordProperty("workAtOnePoint", std::to_string(work[1]));
    EXPECT_LE(static_cast<double>(work[1]), 1.3 * static_cast<double>(work[0])) << work[1] << " against " << work[0];

    // Where no place within the rings is free (something as wide as a square stands on the point), none is
    // found; the same standing above the point (on a bridge) leaves it free.
    const qxPersonFootprint one = PersonFootprint(world->GetGlobals().pedTypes.GetTypes().front(), point);
    qxPersonFootprint square = one;
    square.radius *= 100.0f;
    qxVector3 place;
    EXPECT_FALSE(FindFreePersonPlace(one, {square}, place));
    square.feet.y += 2.0f * square.height;
    EXPECT_TRUE(FindFreePersonPlace(one, {square}, place));
    EXPECT_TRUE(Near(place, point));
}

TEST_F(qxPedActionTest, AnUnknownTypeFallsBackToTheFirstAndThePoseAnswersAndDrawsWithoutRepeatingTheLog)
{
    auto& create = Creator(u"Nobody", {1.0f, 2.0f, 3.0f});
    create.rotation = {0.0f, 0.0f, 1.0f, 0.0f};
    qxLogCapture log;
    Trigger(create, 1);
    ASSERT_EQ(create.createdPeds.size(), 1u);
    EXPECT_EQ(Ped(create.createdPeds[0])->GetType(), world->GetGlobals().pedTypes.GetTypes().front());
    EXPECT_EQ(log.Count("Unable to find Ped: Nobody"), 1);

    qxTriggerOrientation pose;
    create.Handle(qxTriggerOrientation::kMessageId, &pose, static_cast<int32_t>(sizeof pose), 0);
    EXPECT_TRUE(Near(pose.position, create.position));
    EXPECT_EQ(pose.rotation.z, 1.0f);
    EXPECT_EQ(pose.rotation.w, 0.0f);

    // The editor draws every frame: the unknown name is looked up (and logged) once.
    for (int32_t frame = 0; frame < 5; ++frame)
    {
        qxTriggerRender render(nullptr, 1);
        create.Handle(qxTriggerRender::kMessageId, &render, static_cast<int32_t>(sizeof render), 0);
    }
    EXPECT_EQ(log.Count("Unable to find Ped: Nobody"), 2);
}

TEST_F(qxPedActionTest, TheAnimationComesFromTheTypesFolderOnceAndANameLeavingItIsRefused)
{
    auto& create = Creator(u"Walker", {0.0f, 0.0f, 0.0f});
    create.animationName = u"Wave.QXA";
    Trigger(create, 1);
    Trigger(create, 1);
    ASSERT_NE(create.animation, nullptr);
    EXPECT_GT(create.animation->GetKeyCount(), 0);
    // Both idle pedestrians loop the one animation the action loaded.
    for (const int32_t handle : create.createdPeds)
        EXPECT_EQ(Ped(handle)->GetSkeleton()->GetCurrentAnimation(), create.animation.get());

    for (const char16_t* name : {u"..\\Walker\\Wave.QXA", u"\\Pedestrians\\Walker\\Wave.QXA", u"C:Wave.QXA"})
    {
        SCOPED_TRACE(NarrowString(name));
        auto& refused = Creator(u"Walker", {0.0f, 0.0f, 0.0f});
        refused.animationName = name;
        qxLogCapture log;
        Trigger(refused, 1);
        EXPECT_EQ(refused.animation, nullptr);
        EXPECT_EQ(log.Count("is not a file of the pedestrian's folder"), 1);
        ASSERT_EQ(refused.createdPeds.size(), 1u);
    }
}

TEST_F(qxPedActionTest, ChangesGoToTheReportedLiveScriptedPedestriansOrElseToTheSenders)
{
    auto& create = Creator(u"Walker", {0.0f, 0.0f, 0.0f});
    Trigger(create, 1);
    Trigger(create, 1);
    Trigger(create, 1);
    const std::vector<int32_t> peds = create.createdPeds;
    ASSERT_EQ(peds.size(), 3u);
    // One lies dead at exactly 0 health; a box that is not a pedestrian is reported beside them.
    Ped(peds[1])->health = 0.0f;
    auto& stranger = AddEntity<qxReporter>();
    auto& target = AddEntity<qxReporter>();

    auto& modify = AddScript<qxModifyPed>();
    modify.setHealth = 1;
    modify.health = 12.0f;
    modify.setPriority = 1;
    modify.priority = 0.9f;
    modify.targetTrigger = Reporter({target.GetHandle()});
    auto& note = AddEntity<qxTriggerNote>();
    modify.targets = {note.GetHandle()};

    // No pedestrian triggers: the sender (the creating action) reports them.
    Trigger(modify, create.GetHandle());
    EXPECT_EQ(modify.modifiedPeds, (std::vector<int32_t>{peds[0], peds[2]}));
    EXPECT_FLOAT_EQ(Ped(peds[0])->health, 12.0f);
    EXPECT_FLOAT_EQ(Ped(peds[1])->health, 0.0f);
    EXPECT_FLOAT_EQ(Ped(peds[2])->priority, 0.9f);
    EXPECT_EQ(Ped(peds[2])->targetHandle, target.GetHandle());
    EXPECT_EQ(note.senders, std::vector<int32_t>{modify.GetHandle()});

    // With triggers, each is asked with a list of its own (the creating action replaces the list it is given):
    // every report counts, in order, repeats kept; the stranger and an unregistered handle are skipped.
    modify.modifiedPeds.clear();
    modify.pedTriggers = {Reporter({peds[2], stranger.GetHandle(), 999999}), create.GetHandle()};
    Trigger(modify, 5);
    EXPECT_EQ(modify.modifiedPeds, (std::vector<int32_t>{peds[2], peds[0], peds[2]}));
    // The report is the pruning copy.
    Ped(peds[2])->Destroy();
    Scene().DeletePending();
    EXPECT_EQ(Reported(modify, {1, 2}), std::vector<int32_t>{peds[0]});

    // Its end leaves the pedestrians.
    Destroy(modify);
    Scene().DeletePending();
    EXPECT_NE(Ped(peds[0]), nullptr);
}

TEST_F(qxPedActionTest, OnlyTheFlaggedSettingsChange)
{
    struct Case
    {
        const char* name;
        uint8_t setMode;
        int32_t mode;
        uint8_t setHealth;
        uint8_t setMaxHealth;
        bool dead;
        float health;
        float maxHealth;
        int32_t behaviour;
    };
    const Case cases[] = {
        // Dying empties the health; the maximum stays.
        {"mode 3 alone kills", 1, qxScriptPed::kBehaviourDead, 0, 0, true, 0.0f, 60.0f, qxScriptPed::kBehaviourDead},
        {"mode unflagged stays", 0, qxScriptPed::kBehaviourDead, 0, 0, false, 40.0f, 60.0f, qxScriptPed::kBehaviourRun},
        {"health and maximum", 0, 0, 1, 1, false, 5.0f, 8.0f, qxScriptPed::kBehaviourRun},
        {"terrorist", 1, qxScriptPed::kBehaviourTerrorist, 0, 1, false, 40.0f, 8.0f, qxScriptPed::kBehaviourTerrorist},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& create = Creator(u"Walker", {0.0f, 0.0f, 0.0f}, qxScriptPed::kBehaviourRun);
        Trigger(create, 1);
        auto& modify = AddScript<qxModifyPed>();
        modify.pedTriggers = {create.GetHandle()};
        modify.setMode = c.setMode;
        modify.mode = c.mode;
        modify.setHealth = c.setHealth;
        modify.health = 5.0f;
        modify.setMaxHealth = c.setMaxHealth;
        modify.maxHealth = 8.0f;
        Trigger(modify, 1);
        qxScriptPed& ped = *Ped(create.createdPeds.at(0));
        EXPECT_EQ(ped.GetState() == qxSmartPed::kDead, c.dead);
        EXPECT_FLOAT_EQ(ped.health, c.health);
        EXPECT_FLOAT_EQ(ped.maxHealth, c.maxHealth);
        EXPECT_EQ(ped.GetBehaviour(), c.behaviour);
        // The priority is changed only when flagged.
        EXPECT_FLOAT_EQ(ped.priority, 0.35f);
    }
}

TEST_F(qxPedActionTest, TheChangedAnimationIsTheFileOfEachPedestriansOwnTypeAndOutlivesTheAction)
{
    auto& walker = Creator(u"Walker", {0.0f, 0.0f, 0.0f}, qxScriptPed::kBehaviourRun);
    auto& hooker = Creator(u"Hooker", {30.0f, 0.0f, 0.0f}, qxScriptPed::kBehaviourRun);
    Trigger(walker, 1);
    Trigger(hooker, 1);
    qxScriptPed& first = *Ped(walker.createdPeds.at(0));
    qxScriptPed& second = *Ped(hooker.createdPeds.at(0));

    struct Case
    {
        const char16_t* animationName;
        bool played;
    };
    // An empty name sends no animation, nor does one that leaves the folder.
    const Case cases[] = {{u"", false}, {u"..\\Walker\\Wave.QXA", false}, {u"Wave.QXA", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(NarrowString(c.animationName));
        auto& modify = AddScript<qxModifyPed>();
        modify.pedTriggers = {walker.GetHandle(), hooker.GetHandle()};
        modify.setMode = 1;
        modify.mode = qxScriptPed::kBehaviourIdle;
        modify.setAnimation = 1;
        modify.animationName = c.animationName;
        for (int32_t again = 0; again < 3; ++again)
            Trigger(modify, 1);
        const qxAnimation* const played = first.GetSkeleton()->GetCurrentAnimation();
        const qxAnimation* const playedToo = second.GetSkeleton()->GetCurrentAnimation();
        const qxPedType& walkerType = *first.GetType();
        const bool own = std::any_of(walkerType.animations.begin(), walkerType.animations.end(),
                                     [played](const auto& animation) { return animation.get() == played; });
        EXPECT_EQ(!own && played != nullptr, c.played);
        if (c.played)
        {
            // Each type has its own file: the hooker's is not the walker's.
            ASSERT_NE(playedToo, nullptr);
            EXPECT_NE(playedToo, played);
            EXPECT_GT(played->GetKeyCount(), 0);
        }
        // The action goes; its pedestrians keep playing what it gave them (the frame poses the skeleton).
        Destroy(modify);
        Scene().DeletePending();
        for (qxScriptPed* const ped : {&first, &second})
        {
            for (int32_t frame = 0; frame < 10; ++frame)
                ped->GetSkeleton()->Update(0.05f);
        }
        if (c.played)
        {
            EXPECT_EQ(first.GetSkeleton()->GetCurrentAnimation(), played);
        }
    }
}

TEST_F(qxPedActionTest, AHostPostsEachPedestrianAndAClientMakesOnlyThoseUnderFreeHostHandles)
{
    scripts.network = &network;
    network.hosting = true;
    auto& create = Creator(u"Walker", {0.0f, 0.0f, 0.0f});
    Trigger(create, 42);
    ASSERT_EQ(create.createdPeds.size(), 1u);
    ASSERT_EQ(network.sent.size(), 1u);
    const auto& sent = network.sent[0];
    EXPECT_EQ(sent.handle, create.GetHandle());
    EXPECT_EQ(sent.messageId, qxCreatePedMessage::kMessageId);
    ASSERT_EQ(sent.payload.size(), 8u);
    int32_t fields[2] = {};
    std::memcpy(fields, sent.payload.data(), sizeof fields);
    EXPECT_EQ(fields[0], 42);
    EXPECT_EQ(fields[1], create.createdPeds[0]);

    // A changing action on the host has the peers' copies change theirs too.
    auto& modify = AddScript<qxModifyPed>();
    Trigger(modify, create.GetHandle());
    ASSERT_EQ(network.sent.size(), 2u);
    EXPECT_EQ(network.sent[1].handle, modify.GetHandle());
    EXPECT_EQ(network.sent[1].messageId, qxTriggerMessage::kMessageId);

    // A client's own firing makes nothing: its pedestrians come from the host's posts.
    network.hosting = false;
    network.client = true;
    network.sent.clear();
    auto& copy = Creator(u"Walker", {0.0f, 0.0f, 0.0f});
    Trigger(copy, 42);
    EXPECT_TRUE(copy.createdPeds.empty());
    EXPECT_TRUE(network.sent.empty());
    struct Case
    {
        const char* name;
        int32_t handle;
        bool made;
    };
    const Case cases[] = {{"zero", 0, false},
                          {"a client's own range", kClientFirstHandle + 3, false},
                          {"in use", create.GetHandle(), false},
                          {"free", Scene().GetNextHandle() + 50, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxLogCapture log;
        qxCreatePedMessage message(42, c.handle);
        copy.Handle(qxCreatePedMessage::kMessageId, &message, qxCreatePedMessage::kWireSize, 0);
        EXPECT_EQ(Ped(c.handle) != nullptr, c.made);
        EXPECT_EQ(log.Count("is refused"), c.made ? 0 : 1);
    }
    EXPECT_EQ(copy.createdPeds.size(), 1u);
    // A short record is not read.
    copy.Handle(qxCreatePedMessage::kMessageId, fields, 4, 0);
    EXPECT_EQ(copy.createdPeds.size(), 1u);
    scripts.network = nullptr;

    // What a peer takes from the host: the post at its exact size; never the command, which holds a pointer.
    qxNetAllowList peers;
    AllowScriptMessages(peers);
    EXPECT_TRUE(peers.Accepts(qxCreatePedMessage::kMessageId, qxCreatePedMessage::kWireSize));
    EXPECT_FALSE(peers.Accepts(qxCreatePedMessage::kMessageId, 12));
    EXPECT_FALSE(peers.Accepts(qxPedScript::kMessageId, static_cast<int32_t>(sizeof(qxPedScript))));
}

TEST_F(qxPedActionTest, AClientOverLoopbackMakesTheHostsPedestriansUnderTheSameHandles)
{
    // The host's world has a server; the client a game world of its own (with the sample types) whose script
    // copies sit in a client router.
    qxLoopbackSession session(*world, engine, video);
    auto& clientWorld = session.peerWorld;
    LoadPedTypes(clientWorld->GetGlobals().pedTypes, video, &clientWorld->GetWorld());
    ASSERT_TRUE(session.Connect());
    scripts.network = session.hostNetwork;
    qxClientRouter& clientRouter = session.clientRouter;
    qxScriptServices& clientScripts = session.peerScripts;

    auto& create = Creator(u"Hooker", {25.0f, 0.0f, -5.0f}, qxScriptPed::kBehaviourPray);
    qxCreatePed copy(&clientScripts);
    copy.pedType = create.pedType;
    copy.position = create.position;
    copy.mode = create.mode;
    clientRouter.AddObjectWithHandle(&copy, create.GetHandle());
    const auto pump = [&](const std::function<bool()>& done) { return session.Pump(done); };

    Trigger(create, 9);
    Trigger(create, 9);
    ASSERT_EQ(create.createdPeds.size(), 2u);
    ASSERT_TRUE(pump([&] { return copy.createdPeds.size() == 2; }));
    EXPECT_EQ(copy.createdPeds, create.createdPeds);
    for (const int32_t handle : copy.createdPeds)
    {
        auto* const ped = clientWorld->GetEntityManager().Find<qxScriptPed>(handle);
        ASSERT_NE(ped, nullptr);
        EXPECT_EQ(ped->GetType()->name, qxString(u"Hooker"));
        EXPECT_EQ(ped->GetBehaviour(), qxScriptPed::kBehaviourPray);
        // Where the host's stands: the first where it was asked for, the second beside it on both machines.
        ASSERT_NE(Ped(handle), nullptr);
        EXPECT_TRUE(Near(ped->GetPosition(), Ped(handle)->GetPosition()));
    }
    EXPECT_TRUE(Near(Ped(create.createdPeds[0])->GetPosition(), create.position));

    // A change on the host reaches the client's copies of the pedestrians through its mirrored firing.
    auto& modify = AddScript<qxModifyPed>();
    qxModifyPed modifyCopy(&clientScripts);
    for (qxModifyPed* const side : {&modify, &modifyCopy})
    {
        side->pedTriggers = {create.GetHandle()};
        side->setHealth = 1;
        side->health = 7.0f;
    }
    clientRouter.AddObjectWithHandle(&modifyCopy, modify.GetHandle());
    Trigger(modify, 9);
    auto* const changed = clientWorld->GetEntityManager().Find<qxScriptPed>(create.createdPeds[1]);
    ASSERT_NE(changed, nullptr);
    ASSERT_TRUE(pump([&] { return changed->health == 7.0f; }));
    EXPECT_EQ(modifyCopy.modifiedPeds, modify.modifiedPeds);

    // A client cannot have the host make a pedestrian: the host takes no such post from a peer (last: the host may
    // drop a peer that sends what it does not take).
    const int32_t before = Scene().GetObjectCount();
    const qxCreatePedMessage forged(9, Scene().GetNextHandle() + 10);
    clientRouter.Send(create.GetHandle(), qxCreatePedMessage::kMessageId, &forged, qxCreatePedMessage::kWireSize);
    pump([] { return false; });
    EXPECT_EQ(create.createdPeds.size(), 2u);
    EXPECT_EQ(Scene().GetObjectCount(), before);

    clientRouter.RemoveObject(&modifyCopy);
    clientRouter.RemoveObject(&copy);
    EndScene(*clientWorld);
    clientWorld.reset();
    scripts.network = nullptr;
    session.Close();
}

} // namespace
