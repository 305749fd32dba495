// The entity manager, listeners and message groups: handle order, registration and removal, refused
// duplicate handles, destruction during broadcasts and group sends, group membership, moving objects to
// another manager, the entity dump and the send-to-handle operations.
#include "base/tests/qxLogCapture.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "core/qxTypedObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

// Handles count up from 1000, so a test can name the handle AddObject will give: the first object
// gets 1000, and GetNextHandle then answers 1001.
class qxTestManager : public qxEntityManager
{
  public:
    qxTestManager() { m_nextHandle = 1000; }
    int32_t AllocateHandle() override { return m_nextHandle++; }
};

using Journal = std::vector<std::string>;

// Entities enter themselves here on construction and leave on destruction. A test can therefore
// ask whether an address is still live without dereferencing it, and TearDown finds what is left
// to delete.
std::set<qxMessageReceiver*>& Alive()
{
    static std::set<qxMessageReceiver*> alive;
    return alive;
}

// Writes what it receives to a journal; onUpdate runs inside its qxUpdate handler.
class qxTestEntity : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTestEntity)
    QX_DECLARE_MESSAGE_MAP(qxTestEntity, qxMessageReceiver)

  public:
    // The journal is held by reference and the destructor still writes to it, so it must outlive
    // the entity.
    qxTestEntity(Journal& journal, std::string name) : journal(journal), name(std::move(name))
    {
        QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
        QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
        QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
        QX_REGISTER_MESSAGE(qxOrientation::kMessageId, OnOrientation);
        QX_REGISTER_MESSAGE(qxGetGeometry::kMessageId, OnGetGeometry);
        QX_REGISTER_MESSAGE(qxGetTriggerTarget::kMessageId, OnGetTriggerTarget);
        Alive().insert(this);
    }
    // Delegating to the ordinary constructor gives the copy its own message registration and its
    // own entry in Alive. The bases are default-constructed, so neither manager nor handle comes
    // across, and onUpdate stays empty.
    qxTestEntity(const qxTestEntity& other) : qxTestEntity(other.journal, other.name + " copy") {}
    ~qxTestEntity() override
    {
        journal.push_back(name + " deleted");
        Alive().erase(this);
    }

    Journal& journal;
    const std::string name;
    std::function<void()> onUpdate;

  private:
    void OnSceneAdd(const qxScenePayload& scene, const qxMessageContext& context)
    {
        // sizeof on a reference gives the size of the payload type itself, so the first number
        // pins qxScenePayload's size, not a length passed along with the message.
        journal.push_back(name + " add " + std::to_string(sizeof(scene)) + " " + std::to_string(context.extra));
    }
    void OnSceneDel(const qxScenePayload&, const qxMessageContext&) { journal.push_back(name + " del"); }
    void OnUpdate(const qxStepPayload&, const qxMessageContext&)
    {
        // Written before onUpdate runs, so whatever the callback causes appears in the journal
        // after this line.
        journal.push_back(name + " update");
        // Calling an empty std::function throws, and most entities have no callback set.
        if (onUpdate)
            onUpdate();
    }
    void OnOrientation(qxOrientation& orientation, const qxMessageContext&)
    {
        // The handle goes into z so that a test can tell which object answered. Rotation is left
        // alone.
        orientation.position = qxVector3(1.0f, 2.0f, static_cast<float>(GetHandle()));
    }
    void OnGetGeometry(qxGetGeometry& geometry, const qxMessageContext&)
    {
        // The address serves as a token to compare, not as a physics object to use. The test must
        // cast from qxTestEntity* as well: with two base classes, a pointer to the other base
        // could hold a different address.
        geometry.object = reinterpret_cast<qxPhysicsObject*>(this);
    }
    void OnGetTriggerTarget(qxGetTriggerTarget& targets, const qxMessageContext& context)
    {
        // Adding extra to the handle shows that both reached the handler: handle 42 with extra 100
        // gives 142. It appends, so entries already in the list stay.
        targets.handles.push_back(GetHandle() + context.extra);
    }
};

// Handles qxRender itself and everything else through qxTestEntity's table.
class qxTestCar : public qxTestEntity
{
    QX_DECLARE_CLASS(qxTestCar)
    QX_DECLARE_MESSAGE_MAP(qxTestCar, qxTestEntity)

  public:
    // The base constructor has already registered the shared messages. The one added here is what
    // separates cars from plain entities when a group asks for qxRender.
    qxTestCar(Journal& journal, std::string name) : qxTestEntity(journal, std::move(name))
    {
        QX_REGISTER_MESSAGE(qxRender, OnRender);
    }

  private:
    void OnRender(const qxRenderPayload&, const qxMessageContext&) { journal.push_back(name + " render"); }
};

// Shares the entities' journal, so a test can check how listener calls and messages interleave:
// "+" is added, "-" removed, "x" deleted.
class qxTestListener : public qxEntityListener
{
  public:
    explicit qxTestListener(Journal& journal) : journal(journal) {}
    void ObjectAdded(qxMessageReceiver* object) override { journal.push_back("+" + Name(object)); }
    void ObjectRemoved(qxMessageReceiver* object) override { journal.push_back("-" + Name(object)); }
    void ObjectDeleted(qxMessageReceiver* object) override { journal.push_back("x" + Name(object)); }
    void Reset() override { journal.push_back("reset"); }

    Journal& journal;

  private:
    // The cast is unchecked and converts from the receiver base back to the entity, so a manager
    // with this listener may hold nothing but qxTestEntity and classes derived from it.
    static std::string Name(qxMessageReceiver* object) { return static_cast<qxTestEntity*>(object)->name; }
};

// Keeps the order of the members, so comparing the result checks a group's order as well as its
// content. Every member must be a qxTestEntity.
std::vector<std::string> Names(const std::vector<qxMessageReceiver*>& members)
{
    std::vector<std::string> names;
    for (qxMessageReceiver* const member : members)
        names.push_back(static_cast<qxTestEntity*>(member)->name);
    return names;
}

class qxEntityManagerTest : public ::testing::Test
{
  protected:
    // Objects the test did not destroy: deleted while the manager still lives, as a game would.
    void TearDown() override
    {
        // Each delete erases its own entry from the set, which would invalidate an iterator held
        // across it. Taking begin() afresh each time avoids that. Listeners and groups local to
        // the test body are already gone by now.
        while (!Alive().empty())
            delete *Alive().begin();
    }

    // A handle of 0 stands for "none given" and lets the manager allocate one. The result of the
    // registration is not passed on, so tests that expect a refusal call the manager directly.
    qxTestEntity* Add(const std::string& name, int32_t handle = 0)
    {
        auto* const object = new qxTestEntity(journal, name);
        handle == 0 ? manager.AddObject(object) : manager.AddObjectWithHandle(object, handle);
        return object;
    }
    qxTestCar* AddCar(const std::string& name)
    {
        auto* const car = new qxTestCar(journal, name);
        manager.AddObject(car);
        return car;
    }
    // Returns Broadcast's count, which is one for each object that handled qxUpdate.
    int32_t Update() { return manager.Broadcast(qxUpdate, &step, sizeof(step), 0); }

    // Declared before the manager so that it is destroyed after it.
    Journal journal;
    qxStepPayload step{0.25f};
    qxRenderPayload render;
    qxTestManager manager;
};

TEST_F(qxEntityManagerTest, AddsAndBroadcastsInUnsignedHandleOrder)
{
    qxTestListener listener(journal);
    manager.AddListener(&listener);
    // As an int32_t this handle is -2147483643, so signed order would put it first. Compared as
    // unsigned, the handles run 5, 1000, 0x80000005, and "high" comes last in the broadcast below
    // although it was added first.
    EXPECT_EQ(manager.AddObjectWithHandle(new qxTestEntity(journal, "high"), static_cast<int32_t>(0x80000005u)), 1);
    Add("low", 5);
    auto* const allocated = new qxTestEntity(journal, "allocated");
    EXPECT_EQ(manager.AddObject(allocated), 1);
    EXPECT_EQ(allocated->GetHandle(), 1000);
    EXPECT_EQ(manager.GetNextHandle(), 1001);
    EXPECT_EQ(manager.FindObjectByHandle(1000), allocated);
    EXPECT_EQ(manager.FindObjectByHandle(0), nullptr);
    // Listeners hear of an object before it gets qxSceneAdd (payload size 1, extra 0).
    EXPECT_EQ(journal,
              (Journal{"reset", "+high", "high add 1 0", "+low", "low add 1 0", "+allocated", "allocated add 1 0"}));

    journal.clear();
    EXPECT_EQ(Update(), 3);
    // Sending qxSceneAdd again reaches the object alone: the journal gets no second "+allocated",
    // because listeners are told by the registration and not by the message.
    EXPECT_EQ(manager.SendSceneAdd(allocated), 1);
    EXPECT_EQ(journal, (Journal{"low update", "allocated update", "high update", "allocated add 1 0"}));
}

TEST_F(qxEntityManagerTest, RemoveObjectResetsOnlyNegativeHandles)
{
    const struct
    {
        uint32_t handle;
        // What GetHandle answers after the removal: 0x80000005 is negative as an int32_t and
        // becomes 0, while 1005 stays 1005.
        int32_t after;
    } cases[] = {{0x80000005u, 0}, {1005u, 1005}};
    for (const auto& c : cases)
    {
        qxTestEntity* const object = Add("object", static_cast<int32_t>(c.handle));
        // Drops this round's add line and, in the second round, the "object deleted" line left by
        // the first.
        journal.clear();
        EXPECT_TRUE(manager.RemoveObject(object));
        EXPECT_EQ(object->GetHandle(), c.after);
        // The handle alone does not tell whether an object is registered, since 1005 survives the
        // removal. The manager pointer does.
        EXPECT_EQ(object->GetManager(), nullptr);
        EXPECT_EQ(manager.FindObjectByHandle(static_cast<int32_t>(c.handle)), nullptr);
        // The pools rely on the second removal failing; it sends nothing again.
        EXPECT_FALSE(manager.RemoveObject(object));
        EXPECT_EQ(journal, Journal{"object del"});
        delete object;
    }
}

TEST_F(qxEntityManagerTest, DuplicateHandleIsRefusedAndTheFirstObjectSurvives)
{
    qxLogCapture log;
    qxTestListener listener(journal);
    qxTestEntity* const first = Add("first", 7);
    manager.AddListener(&listener);
    auto* const second = new qxTestEntity(journal, "second");
    journal.clear();

    EXPECT_EQ(manager.AddObjectWithHandle(second, 7), 0);
    EXPECT_EQ(log.Count("qxEntityManager: handle 7 is already in use"), 1);
    EXPECT_EQ(second->GetManager(), nullptr);
    EXPECT_TRUE(journal.empty()); // neither the listener nor the object heard of it

    // Removal has to go by the object and not by the handle it was offered with: 7 still belongs
    // to first.
    EXPECT_FALSE(manager.RemoveObject(second));
    // With no manager to take part, Destroy deletes the object directly. The lookup and the
    // broadcast after it show that first was not disturbed.
    second->Destroy();
    EXPECT_EQ(manager.FindObjectByHandle(7), first);
    EXPECT_EQ(Update(), 1);
}

TEST_F(qxEntityManagerTest, AddTakesOwnershipAndFindAnswersOnlyForItsType)
{
    qxTestCar* const car = manager.Add(std::make_unique<qxTestCar>(journal, "car"));
    ASSERT_NE(car, nullptr);
    qxTestEntity* const entity = manager.Add(std::make_unique<qxTestEntity>(journal, "entity"), 9);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetHandle(), 9);
    EXPECT_EQ(journal, (Journal{"car add 1 0", "entity add 1 0"}));

    // Find accepts the object's own class or a base of it, so the same car answers to both types.
    EXPECT_EQ(manager.Find<qxTestCar>(car->GetHandle()), car);
    EXPECT_EQ(manager.Find<qxTestEntity>(car->GetHandle()), car);
    EXPECT_EQ(manager.Find<qxTestCar>(9), nullptr); // there, but not a car
    EXPECT_EQ(manager.Find<qxTestEntity>(12345), nullptr);

    // A refused registration deletes the object it was handed, and nothing of it stays in the scene.
    qxLogCapture log;
    journal.clear();
    EXPECT_EQ(manager.Add(std::make_unique<qxTestEntity>(journal, "twin"), 9), nullptr);
    EXPECT_EQ(journal, Journal{"twin deleted"});
    EXPECT_EQ(manager.Find<qxTestEntity>(9), entity);

    // Read before Destroy, because no dispatch is running and the car is deleted during that call.
    const int32_t carHandle = car->GetHandle();
    car->Destroy();
    EXPECT_EQ(manager.Find<qxTestCar>(carHandle), nullptr);
}

// The owning Register is the loader's: the object answers to its handle at once, but qxSceneAdd waits until
// the caller sends it.
TEST_F(qxEntityManagerTest, OwningRegisterSendsNothingAndDeletesWhatItRefuses)
{
    qxTestEntity* const loaded = manager.Register(std::make_unique<qxTestEntity>(journal, "loaded"), 7);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(manager.Find<qxTestEntity>(7), loaded);
    EXPECT_EQ(loaded->GetManager(), &manager);
    EXPECT_TRUE(journal.empty());
    manager.SendSceneAdd(loaded);
    EXPECT_EQ(journal, Journal{"loaded add 1 0"});

    qxLogCapture log;
    journal.clear();
    EXPECT_EQ(manager.Register(std::make_unique<qxTestEntity>(journal, "twin"), 7), nullptr);
    // An empty pointer is refused too and leaves handle 8 free.
    EXPECT_EQ(manager.Register(std::unique_ptr<qxTestEntity>(), 8), nullptr);
    EXPECT_EQ(journal, Journal{"twin deleted"});
    EXPECT_EQ(manager.Find<qxTestEntity>(7), loaded);
    EXPECT_EQ(manager.FindObjectByHandle(8), nullptr);

    // Owned by the scene: its end comes through Destroy.
    journal.clear();
    loaded->Destroy();
    EXPECT_EQ(journal, (Journal{"loaded del", "loaded deleted"}));
}

TEST_F(qxEntityManagerTest, CopiesStartUnregisteredAndUnregisteredObjectsDieAtOnce)
{
    qxTestEntity* const original = Add("original", 3);
    auto* const copy = new qxTestEntity(*original);
    EXPECT_EQ(copy->GetManager(), nullptr);
    EXPECT_EQ(copy->GetHandle(), 0);
    journal.clear();
    copy->Destroy();
    // There is no "del" line, because the copy was never in a scene that it could leave.
    EXPECT_EQ(journal, Journal{"original copy deleted"});
    EXPECT_EQ(manager.FindObjectByHandle(3), original);
}

TEST_F(qxEntityManagerTest, ObjectDestroyedByAnEarlierHandlerStillGetsTheBroadcast)
{
    qxTestEntity* const a = Add("a");
    qxTestEntity* const b = Add("b");
    Add("c");
    const int32_t handleB = b->GetHandle();
    // The first Destroy takes b out of the manager and sends qxSceneDel at once, but its memory
    // stays until the broadcast ends. The two further attempts must change nothing: the journal
    // shows one "b del" and one "b deleted".
    a->onUpdate = [&] {
        b->Destroy();
        b->Destroy(); // queued once
        manager.DestroyByHandle(handleB);
    };
    b->onUpdate = [&] { journal.push_back(manager.FindObjectByHandle(handleB) ? "b found" : "b gone"); };
    journal.clear();

    // b counts although it was unregistered before its turn came. It can still run its handler,
    // yet a lookup of its own handle already fails.
    EXPECT_EQ(Update(), 3);
    EXPECT_EQ(journal, (Journal{"a update", "b del", "b update", "b gone", "c update", "b deleted"}));
    EXPECT_EQ(manager.GetObjectCount(), 2);
}

TEST_F(qxEntityManagerTest, ListenersHearThatADestroyedObjectIsDeletedWhenItGoes)
{
    // A listener that keeps addresses past a removal (a frame's list of what to draw) must learn when the memory
    // goes, however the object was destroyed: at once outside a dispatch, or at the end of the one running.
    qxTestListener listener(journal);
    manager.AddListener(&listener);
    qxTestEntity* const a = Add("a");
    qxTestEntity* const b = Add("b");
    a->onUpdate = [&] { b->Destroy(); };
    journal.clear();
    EXPECT_EQ(Update(), 2);
    // On the way out the object hears first ("b del") and the listeners second ("-b"), the reverse
    // of the order when an object is added. The "x" line follows the entity's own destructor.
    EXPECT_EQ(journal, (Journal{"a update", "b del", "-b", "b update", "b deleted", "xb"}));

    journal.clear();
    a->Destroy();
    EXPECT_EQ(journal, (Journal{"a del", "-a", "a deleted", "xa"}));
    EXPECT_EQ(manager.GetObjectCount(), 0);
    manager.RemoveListener(&listener);
}

TEST_F(qxEntityManagerTest, ManyHeldDestroysDeleteEachOnceLastQueuedFirst)
{
    // A finished mission destroys every object in one go: each goes once, in reverse order of destruction,
    // however often it is destroyed again while queued.
    constexpr int kCount = 3000;
    std::vector<qxTestEntity*> objects;
    for (int i = 0; i < kCount; ++i)
        objects.push_back(Add(std::to_string(i)));
    journal.clear();

    // Holding makes Destroy queue its deletes as it would inside a dispatch. Objects still leave
    // the manager immediately, so the count is 0 before the release, and the memory goes in
    // ReleaseDeletes.
    manager.HoldDeletes();
    for (qxTestEntity* const object : objects)
        object->Destroy();
    // Touching the objects again is valid here because the held deletes keep their memory.
    for (qxTestEntity* const object : objects)
    {
        object->Destroy();
        manager.DestroyObject(object);
    }
    // Deleted directly while queued: it leaves the queue and the rest keep their order.
    delete objects[kCount / 2];
    EXPECT_EQ(manager.GetObjectCount(), 0);
    manager.ReleaseDeletes();

    Journal deleted;
    for (const std::string& line : journal)
    {
        // The journal also holds the " del" lines from leaving the scene, which this test does not
        // compare.
        if (line.ends_with(" deleted"))
            deleted.push_back(line);
    }
    Journal expected{std::to_string(kCount / 2) + " deleted"};
    for (int i = kCount - 1; i >= 0; --i)
    {
        if (i != kCount / 2)
            expected.push_back(std::to_string(i) + " deleted");
    }
    EXPECT_EQ(deleted, expected);
    // These pointers dangle by now and may serve only as keys for the lookup.
    for (qxTestEntity* const object : objects)
        EXPECT_EQ(Alive().count(object), 0u);
}

TEST_F(qxEntityManagerTest, NestedBroadcastLeavesDeletesToTheOutermostEnd)
{
    qxTestEntity* const outer = Add("outer");
    qxTestEntity* const victim = Add("victim");
    bool aliveAfterNested = false;
    // At depth 1 the handler starts a second broadcast, which calls this same handler at depth 2,
    // where it destroys the victim. The depth check also keeps the recursion from going further.
    outer->onUpdate = [&] {
        if (manager.GetIterationDepth() == 1)
        {
            EXPECT_EQ(Update(), 2);
            // Sampled right after the nested broadcast returns: deleting at its end instead of the
            // outermost one would make this false.
            aliveAfterNested = Alive().count(victim) == 1;
        }
        else
        {
            victim->Destroy();
        }
    };
    journal.clear();

    EXPECT_EQ(Update(), 2);
    EXPECT_TRUE(aliveAfterNested);
    // Destroyed inside the nested broadcast, the victim still gets both, then goes at the outermost end.
    EXPECT_EQ(journal, (Journal{"outer update", "outer update", "victim del", "victim update", "victim update",
                                "victim deleted"}));
    EXPECT_EQ(manager.GetIterationDepth(), 0);
}

TEST_F(qxEntityManagerTest, DestroyFromInsideAGroupSend)
{
    qxMessageGroup group;
    group.AddMessageId(qxUpdate);
    manager.AddListener(&group);
    qxTestEntity* const a = Add("a");
    qxTestEntity* const b = Add("b");
    qxTestEntity* const c = Add("c");
    a->onUpdate = [&] { b->Destroy(); };
    // The running closure is stored inside c, so c has to stay in memory until the handler
    // returns.
    c->onUpdate = [&] { c->Destroy(); };
    journal.clear();

    // A group send holds deletes just as a broadcast does. b was queued first and c second, so c
    // is deleted before b, and b still receives its update.
    EXPECT_EQ(group.Send(qxUpdate, &step, sizeof(step), 0), 3);
    EXPECT_EQ(journal, (Journal{"a update", "b del", "b update", "c update", "c del", "c deleted", "b deleted"}));
    EXPECT_EQ(Names(group.GetMembers()), Journal{"a"});
}

TEST_F(qxEntityManagerTest, ObjectDeletedDirectlyDuringADispatchIsSkipped)
{
    qxMessageGroup group;
    group.AddMessageId(qxUpdate);
    manager.AddListener(&group);
    qxTestEntity* const a = Add("a");
    qxTestEntity* b = Add("b");
    qxTestEntity* c = Add("c");
    a->onUpdate = [&] {
        delete b; // breaks the coding rule; the dispatch must still not call it
        b = nullptr;
    };
    journal.clear();
    // a and c are counted. Unlike an object taken out by Destroy, which still gets the message, a
    // directly deleted one is passed over.
    EXPECT_EQ(Update(), 1 + 1);
    EXPECT_EQ(journal, (Journal{"a update", "b deleted", "c update"}));

    // Queued by Destroy, then deleted directly: it leaves the queue instead of being deleted twice.
    a->onUpdate = [&] {
        c->Destroy();
        delete c;
        c = nullptr;
    };
    journal.clear();
    // c was deleted before its turn, so a is the one handler that ran.
    EXPECT_EQ(group.Send(qxUpdate, &step, sizeof(step), 0), 1);
    EXPECT_EQ(journal, (Journal{"a update", "c del", "c deleted"}));
    EXPECT_EQ(Names(group.GetMembers()), Journal{"a"});
}

TEST_F(qxEntityManagerTest, GroupsTakeMembersAddedBeforeAndAfterAndReEvaluateOnNewIds)
{
    qxTestCar* const before = AddCar("car before");
    Add("entity");
    qxMessageGroup group;
    group.AddMessageId(qxRender);
    manager.AddListener(&group);
    // Attaching the group makes it look through the objects already registered. The plain entity
    // has no qxRender handler and stays out.
    EXPECT_EQ(Names(group.GetMembers()), Journal{"car before"});
    AddCar("car after");
    EXPECT_EQ(Names(group.GetMembers()), (Journal{"car before", "car after"}));

    // A new id on an attached group makes it examine the manager's objects again. Members follow
    // handle order (1000, 1001, 1002), so the entity lands between the two cars and not at the
    // end.
    group.AddMessageId(qxUpdate);
    EXPECT_EQ(Names(group.GetMembers()), (Journal{"car before", "entity", "car after"}));
    // The cars handle qxUpdate through their base class's table; the id is not tested against the group's.
    EXPECT_EQ(group.Send(qxUpdate, &step, sizeof(step), 0), 3);
    // The entity is a member because of qxUpdate but has no handler for qxRender, so two of the
    // three members count.
    EXPECT_EQ(group.Send(qxRender, &render, sizeof(render), 0), 2);

    manager.RemoveObject(before);
    EXPECT_EQ(Names(group.GetMembers()), (Journal{"entity", "car after"}));
    // RemoveObject takes the object out of the manager without deleting it.
    delete before;
}

TEST_F(qxEntityManagerTest, MoveObjectsToKeepsHandlesAndHandsOverTheListeners)
{
    qxLogCapture log;
    // Held by pointer so that the test can destroy this manager halfway through.
    auto source = std::make_unique<qxTestManager>();
    qxMessageGroup moved;
    moved.AddMessageId(qxUpdate);
    source->AddListener(&moved);
    auto* const a = new qxTestEntity(journal, "a");
    auto* const client = new qxTestEntity(journal, "client");
    auto* const clash = new qxTestEntity(journal, "clash");
    source->AddObject(a);
    source->AddObjectWithHandle(client, static_cast<int32_t>(0x80000001u));
    source->AddObjectWithHandle(clash, 5);
    source->SetNextHandle(1234);

    qxMessageGroup dropped;
    dropped.AddMessageId(qxUpdate);
    manager.AddListener(&dropped);
    // Occupies handle 5 in the destination, the one that clash holds in the source.
    qxTestEntity* const resident = Add("resident", 5);

    source->MoveObjectsTo(manager);
    // The allocation counter travels with the objects, so the destination goes on from 1234
    // instead of its own 1000.
    EXPECT_EQ(manager.GetNextHandle(), 1234);
    EXPECT_EQ(manager.FindObjectByHandle(1000), a);
    EXPECT_EQ(manager.FindObjectByHandle(static_cast<int32_t>(0x80000001u)), client);
    EXPECT_EQ(a->GetManager(), &manager);
    // The clashing object stays where it was, with a log line.
    EXPECT_EQ(manager.FindObjectByHandle(5), resident);
    EXPECT_EQ(clash->GetManager(), source.get());
    EXPECT_EQ(log.Count("handle 5 is already in use"), 1);
    EXPECT_EQ(source->GetObjectCount(), 1);

    EXPECT_EQ(moved.GetManager(), &manager);
    // The source's listeners replace those of the destination, which is why dropped ends up
    // without manager or members.
    EXPECT_EQ(manager.GetListeners(), std::vector<qxEntityListener*>{&moved});
    EXPECT_TRUE(source->GetListeners().empty());
    // The resident never was in the source: the moved group takes its members from the new
    // manager, in handle order 5, 1000, 0x80000001.
    EXPECT_EQ(Names(moved.GetMembers()), (Journal{"resident", "a", "client"}));
    EXPECT_EQ(dropped.GetManager(), nullptr);
    EXPECT_TRUE(dropped.GetMembers().empty());

    // The lobby deletes the old manager after a join; the moved listener must not reach it any more.
    source.reset();
    // Destroying a manager detaches the objects it still holds but does not delete them, so clash
    // remains the test's to delete.
    EXPECT_EQ(clash->GetManager(), nullptr);
    // Adding an id sends the group back to its manager's objects, so a pointer to the destroyed
    // source would be followed here.
    moved.AddMessageId(qxRender);
    EXPECT_EQ(Names(moved.GetMembers()), (Journal{"resident", "a", "client"}));
    delete clash;
}

TEST_F(qxEntityManagerTest, EntityDumpCountsObjectsPerClassInOrderOfFirstMeeting)
{
    const std::vector<std::string> empty = {
        "^1EntityDump list (0 entities active)",
        "^1EntityDump stats (0 types active)",
        "^1EntityDump complete (0 entities active) (0 types active)",
    };
    const std::vector<std::string> filled = {
        "^1EntityDump list (3 entities active)",
        "^1EntityDump stats (2 types active)",
        "EntityType: Name = qxTestCar",
        "EntityType: Count = 2",
        "",
        "EntityType: Name = qxTestEntity",
        "EntityType: Count = 1",
        "",
        "^1EntityDump complete (3 entities active) (2 types active)",
    };
    // The empty case has to run first, because the objects added for the second one stay
    // registered.
    for (const std::vector<std::string>* expected : {&empty, &filled})
    {
        if (expected == &filled)
        {
            AddCar("car");
            // Placed between the cars to show that counts are gathered by class and not by run:
            // qxTestCar is met first and still gets 2.
            Add("entity");
            AddCar("car");
        }
        // Opened after the objects are added, so that it holds the dump's own lines.
        qxLogCapture log;
        manager.EntityDump();
        std::vector<std::string> lines;
        for (const qxCaptureOutput::Line& line : log.Lines())
        {
            EXPECT_EQ(line.level, 0);
            lines.push_back(line.text);
        }
        EXPECT_EQ(lines, *expected);
    }
}

TEST_F(qxEntityManagerTest, SendToHandleOperations)
{
    qxTestEntity* const object = Add("object", 42);
    qxOrientation orientation;
    EXPECT_EQ(manager.SendOrientation(42, &orientation, 0), 1);
    EXPECT_EQ(orientation.position.z, 42.0f);
    // The handler writes position alone, so this value does not come from the object.
    EXPECT_EQ(orientation.rotation.w, 1.0f);

    qxGetGeometry geometry;
    EXPECT_EQ(manager.SendGetGeometry(42, &geometry, 0), 1);
    EXPECT_EQ(geometry.object, reinterpret_cast<qxPhysicsObject*>(object));

    qxGetTriggerTarget targets;
    // Starting with one entry shows that the send adds to the list and does not replace it.
    targets.handles = {1};
    EXPECT_EQ(manager.SendGetTriggerTarget(42, &targets, 100), 1);
    EXPECT_EQ(targets.handles, (std::vector<int32_t>{1, 142}));

    // 0 belongs to no object and 43 is not in use. Either way the send reports 0 handlers.
    for (const int32_t handle : {0, 43})
    {
        EXPECT_EQ(manager.SendOrientation(handle, &orientation, 0), 0);
        EXPECT_EQ(manager.SendGetGeometry(handle, &geometry, 0), 0);
        EXPECT_EQ(manager.SendGetTriggerTarget(handle, &targets, 0), 0);
    }
}

TEST_F(qxEntityManagerTest, ChangeHandleAndDirectDeletion)
{
    qxLogCapture log;
    qxTestListener listener(journal);
    qxTestEntity* const a = Add("a", 1);
    qxTestEntity* const b = Add("b", 2);
    manager.AddListener(&listener);
    journal.clear();

    EXPECT_FALSE(manager.ChangeHandle(a, 2));
    EXPECT_EQ(log.Count("handle 2 is already in use"), 1);
    EXPECT_TRUE(manager.ChangeHandle(a, 9));
    EXPECT_EQ(a->GetHandle(), 9);
    EXPECT_EQ(manager.FindObjectByHandle(1), nullptr);
    EXPECT_EQ(manager.FindObjectByHandle(9), a);
    // Changing a handle is not a removal followed by an addition: neither the listener nor the
    // object hears of it.
    EXPECT_TRUE(journal.empty());

    // A plain delete outside a dispatch forgets the object: listeners hear of it (from the receiver's
    // destructor, after the class's own), no qxSceneDel.
    delete b;
    EXPECT_EQ(journal, (Journal{"b deleted", "xb"}));
    EXPECT_EQ(manager.FindObjectByHandle(2), nullptr);
    EXPECT_EQ(manager.GetObjectCount(), 1);
}

// Does without the fixture because the manager has to end before the object and the group do.
TEST(qxEntityManager, ObjectsAndListenersOutliveTheirManager)
{
    Journal journal;
    qxMessageGroup group;
    auto* const object = new qxTestEntity(journal, "object");
    {
        qxTestManager manager;
        manager.AddListener(&group);
        manager.AddObject(object);
        // A listener destroyed while attached leaves first.
        auto* const shortLived = new qxTestListener(journal);
        manager.AddListener(shortLived);
        delete shortLived;
        EXPECT_EQ(manager.GetListeners().size(), 1u);
    }
    EXPECT_EQ(object->GetManager(), nullptr);
    // The handle outlives the manager here, so a nonzero handle is no proof of registration.
    EXPECT_EQ(object->GetHandle(), 1000);
    EXPECT_EQ(group.GetManager(), nullptr);
    // Has to happen here: an object left in Alive could be deleted by a later test's TearDown,
    // when this journal no longer exists.
    delete object;
}

} // namespace
