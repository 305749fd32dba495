// The world: collision messages and their decisions, contact joints, the step's guard and sleep, forces,
// and edits made from handlers while a pass runs.
#include "base/qxFormat.h"
#include "physics/private/qxContactSurfaceMix.h"
#include "physics/qxContactJoint.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsPass.h"
#include "physics/qxPhysicsPlane.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "physics/tests/qxPhysicsTestSupport.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace
{
// 75 steps make one second, which the step counts below rely on.
constexpr float kStep = 1.0f / 75.0f;

// A world with a space, and a dynamic box: geometry, body and owner.
struct Crate
{
    // The body is declared after the box and therefore destroyed first, while the box it has to
    // detach still exists.
    qxPhysicsBox box;
    qxRigidBody body;
    TestOwner owner;

    Crate(qxPhysicsWorld& world, const qxVector3& position, float mass = 10.0f) : box({0.5f, 0.5f, 0.5f}), body(world)
    {
        // The mass comes before the inertia, which is computed from it: sides of 1 and mass 10
        // give 1.67 on each axis. The position is set after attaching, so that it carries the box
        // along. The body is left asleep; tests that need it awake enable it.
        body.SetMass(mass);
        body.SetBoxInertia({0.5f, 0.5f, 0.5f});
        body.AttachGeom(&box);
        body.SetPosition(position);
        box.SetOwner(owner.Receiver());
        box.AddToWorld(world);
    }
};

std::unique_ptr<qxPhysicsWorld> MakeWorld(float gravity = 0.0f)
{
    // The space is made at once because geometries added before there is one only wait for it.
    // Gravity is 0 unless asked for, so that bodies move only by what a test gives them.
    auto world = std::make_unique<qxPhysicsWorld>();
    world->CreateSpace({{}, {200, 200, 200}}, 4);
    world->SetGravity({0, gravity, 0});
    return world;
}

TEST(PhysicsWorld, CrateFallsOnAPlaneAndSleepsAfterASecondAtRest)
{
    auto world = MakeWorld(-9.81f);
    qxPhysicsPlane ground(0, 1, 0, 0);
    ground.AddToWorld(*world);
    Crate crate(*world, {0, 2, 0});
    crate.body.SetGuarded(true);
    crate.body.Enable();

    int lastMoving = 0;
    int step = 0;
    // The limit of 750 steps, ten seconds, ends the loop when the crate does not fall asleep; the
    // first check after it then fails.
    while (crate.body.IsEnabled() && step < 75 * 10)
    {
        ++step;
        world->Collide();
        world->Step(kStep);
        const qxVector3 linear = crate.body.GetLinearVelocity();
        const qxVector3 angular = crate.body.GetAngularVelocity();
        if (linear.LengthSq() >= 1.0f || angular.LengthSq() >= 1.0f)
        {
            // Remembers the last step that was not at rest, where either squared speed reached 1,
            // so the length of the rest can be counted from it.
            lastMoving = step;
        }
    }
    EXPECT_FALSE(crate.body.IsEnabled());
    // The half extent is 0.5, so the centre rests at that height; the tolerance leaves room for
    // the small depth ODE lets contacts keep.
    EXPECT_NEAR(crate.body.GetPosition().y, 0.5f, 0.05f);
    // Rest has to last longer than one second. That takes 75 steps plus the one that passes the
    // limit, and one more is allowed for rounding in the sum of 1/75.
    EXPECT_GE(step - lastMoving, 75);
    EXPECT_LE(step - lastMoving, 77);
}

// Uses steps of 0.25, which floats hold exactly: four of them sum to exactly 1.0 and must leave
// the body awake, and the fifth makes 1.25 and puts it to sleep. Without gravity the resting body
// has no speed at all.
TEST(PhysicsWorld, RestOfExactlyOneSecondKeepsTheBodyAwake)
{
    auto world = MakeWorld();
    qxRigidBody resting(*world);
    qxRigidBody moving(*world);
    for (qxRigidBody* body : {&resting, &moving})
    {
        body->SetGuarded(true);
        body->Enable();
    }
    moving.SetLinearVelocity({1, 0, 0}); // a squared speed of 1.0 is not rest
    for (int step = 1; step <= 4; ++step)
    {
        world->Step(0.25f);
        EXPECT_TRUE(resting.IsEnabled()) << step;
    }
    world->Step(0.25f);
    EXPECT_FALSE(resting.IsEnabled());
    EXPECT_TRUE(moving.IsEnabled());
    // Falling asleep also sets the rest time back to 0, so a body woken later begins a new second.
    EXPECT_EQ(world->FindBody(resting)->restTime, 0.0f);
}

TEST(PhysicsWorld, GuardRestoresTheMostRecentSavedState)
{
    struct Case
    {
        int goodSteps;
        size_t ringSize;
        int32_t ringIndex;
    };
    // The ring grows to 50 states with its index at 0 and then overwrites from the start: 60 saves
    // leave 50 states and the index at 60 - 50 = 10, while 10 or 50 saves leave it at 0. The
    // newest state is therefore found differently in a growing and in a full ring.
    const Case cases[] = {{60, 50, 10}, {10, 10, 0}, {50, 50, 0}};
    for (const Case& c : cases)
    {
        auto world = MakeWorld();
        qxRigidBody body(*world);
        body.SetGuarded(true);
        body.Enable();
        body.SetLinearVelocity({2, 0, 0});
        for (int step = 0; step < c.goodSteps; ++step)
        {
            // A speed of 2 for 0.5 seconds moves the body by 1 a step, so the restored x tells
            // which saved state was used.
            world->Step(0.5f); // x is the step number
        }
        // The pointer is kept for the whole loop below, which is possible because no body is added
        // to or removed from the world meanwhile.
        const qxPhysicsWorld::BodyRecord* record = world->FindBody(body);
        ASSERT_EQ(record->ring.size(), c.ringSize);
        ASSERT_EQ(record->ringIndex, c.ringIndex);

        // Going bad, and staying bad every step after, puts it back to the same state each time; the log says
        // so the first time, then only at each thousandth.
        ClearLog();
        // Runs as many bad steps as lie between two log lines, so the last one is the thousandth
        // and is logged again.
        for (int bad = 0; bad < qxRepeatCount::kSayEvery; ++bad)
        {
            // Put back at rest, it would fall asleep after a second; the fault keeps waking it.
            body.Enable();
            body.SetLinearVelocity({1e9f, 0, 0});
            world->Step(0.5f);
            // The same x after each bad step: restoring does not use up the saved state, and the
            // bad state is not saved over it.
            EXPECT_FLOAT_EQ(body.GetPosition().x, static_cast<float>(c.goodSteps)) << c.goodSteps;
            EXPECT_FLOAT_EQ(body.GetLinearVelocity().x, 0.0f);
            // Neither the bad step nor the restoring moves the place where the next good state
            // goes.
            EXPECT_EQ(record->ringIndex, c.ringIndex);
            if (bad == 0)
            {
                ASSERT_EQ(LoggedLines().size(), 3u);
                EXPECT_EQ(LoggedLines()[0], "Fixing body. Resetting to:");
                EXPECT_EQ(LoggedLines()[1], ToUtf8(FormatString("Pos = %.2f, 0.00, 0.00", float(c.goodSteps))));
                EXPECT_EQ(LoggedLines()[2], "Rot = 0.00, 0.00, 0.00");
            }
        }
        // Three lines from the first fault and three from the thousandth; the 998 between them add
        // nothing.
        ASSERT_EQ(LoggedLines().size(), 6u);
        EXPECT_EQ(LoggedLines()[3], "Fixing body. Resetting to: (1000 times so far)");
    }
}

TEST(PhysicsWorld, NonFiniteValuesAreRestoredWithoutAbort)
{
    struct Case
    {
        const char* name;
        void (*inject)(dBodyID);
    };
    // Static, so that the lambdas below can use it without a capture; with one they would not
    // convert to the plain function pointer in Case.
    static const float s_nan = std::nanf("");
    const Case cases[] = {
        {"angular velocity", [](dBodyID b) { dBodySetAngularVel(b, s_nan, 0, 0); }},
        {"torque", [](dBodyID b) { dBodyAddTorque(b, 0, s_nan, 0); }},
        {"linear velocity", [](dBodyID b) { dBodySetLinearVel(b, 0, 0, INFINITY); }},
        {"force", [](dBodyID b) { dBodyAddForce(b, s_nan, 0, 0); }},
        {"position", [](dBodyID b) { dBodySetPosition(b, s_nan, 0, 0); }},
    };
    for (const Case& c : cases)
    {
        auto world = MakeWorld(-9.81f);
        qxPhysicsPlane ground(0, 1, 0, 0);
        ground.AddToWorld(*world);
        // The crates stand 5 apart and do not touch each other, so a bad value in one cannot reach
        // another through a contact.
        Crate guarded(*world, {0, 3, 0});
        Crate fresh(*world, {5, 3, 0}); // guarded, nothing saved yet
        Crate unguarded(*world, {-5, 3, 0});
        guarded.body.SetGuarded(true);
        for (Crate* crate : {&guarded, &fresh, &unguarded})
        {
            crate->body.Enable();
        }
        world->Collide();
        world->Step(kStep);
        // The state after one good step. It is what the guard can go back to, for the crate that
        // was guarded during that step.
        const qxVector3 saved = guarded.body.GetPosition();
        // Guarded only after the good step, so its ring is still empty when the bad value arrives.
        fresh.body.SetGuarded(true);

        ClearLog();
        for (Crate* crate : {&guarded, &fresh, &unguarded})
        {
            // Goes straight to ODE, because the setters of qxRigidBody would refuse these values.
            c.inject(crate->body.GetOdeBody());
        }
        world->Collide();
        // All three crates are counted as repaired, the unguarded one too: values that are not
        // finite are dealt with whether or not the guard flag is set.
        world->Step(kStep);
        // A position gone bad before the pass also gives contacts that are dropped with a line each.
        EXPECT_EQ(std::count(LoggedLines().begin(), LoggedLines().end(), "Fixing body. Resetting to:"), 3) << c.name;
        for (Crate* crate : {&guarded, &fresh, &unguarded})
        {
            const qxVector3 p = crate->body.GetPosition();
            // One term that is not finite makes the whole sum so, which lets a single test cover
            // position and orientation.
            const qxQuaternion q = crate->body.GetOrientation();
            EXPECT_TRUE(std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z + q.w)) << c.name;
        }
        // Only the guarded crate had a saved state, so only its height is compared with an earlier
        // one.
        EXPECT_NEAR(guarded.body.GetPosition().y, saved.y, 0.5f) << c.name;
        // A step that had to be repaired leaves nothing in the ring.
        EXPECT_TRUE(world->FindBody(fresh.body)->ring.empty()) << c.name;
    }
}
TEST(PhysicsWorld, ContactDecidesWhichBodiesTheJointMovesAndWakes)
{
    enum Who
    {
        None,
        A,
        B
    };
    struct Case
    {
        const char* name;
        bool oneWayA, oneWayB;
        uint8_t myBodyOnlyA, myBodyOnlyB;
        int32_t ignoreA, ignoreB;
        // The bodies expected on the joint. With one side left out, the remaining body is the
        // first of the joint, whichever crate it belongs to.
        Who jointA, jointB;
        bool wokenA, wokenB;
    };
    // A one-way side or myBodyOnly makes a joint that moves only that side's body; ignoreMyBody
    // leaves the side's own body out. Ignoring both cancels out and gives the plain joint, and 2
    // does not count as ignoring. A joint with one body wakes it, while two sleeping bodies stay
    // asleep.
    const Case cases[] = {
        {"plain", false, false, 0, 0, 0, 0, A, B, false, false},
        {"one-way a", true, false, 0, 0, 0, 0, A, None, true, false},
        {"one-way b", false, true, 0, 0, 0, 0, B, None, false, true},
        {"my body only A", false, false, 1, 0, 0, 0, A, None, true, false},
        {"my body only B", false, false, 0, 1, 0, 0, B, None, false, true},
        {"ignore A", false, false, 0, 0, 1, 0, B, None, false, true},
        {"ignore B", false, false, 0, 0, 0, 1, A, None, true, false},
        {"ignore both", false, false, 0, 0, 1, 1, A, B, false, false},
        {"ignore with 2", false, false, 0, 0, 2, 0, A, B, false, false},
    };
    // Geometries without owners hear nothing and answer nothing: their contacts take the path that skips the
    // messages, and the default answers must decide the same.
    for (const bool owned : {true, false})
    {
        for (const Case& c : cases)
        {
            // These rows depend on an answer from an owner, so without owners only the plain and
            // the one-way rows remain.
            if (!owned && (c.myBodyOnlyA != 0 || c.myBodyOnlyB != 0 || c.ignoreA != 0 || c.ignoreB != 0))
                continue;
            SCOPED_TRACE(owned ? "owned" : "without owners");
            auto world = MakeWorld();
            Crate a(*world, {0, 0, 0});
            // Centres 0.8 apart with half extents of 0.5 overlap by 0.2.
            Crate b(*world, {0, 0.8f, 0});
            if (!owned)
            {
                a.box.SetOwner(nullptr);
                b.box.SetOwner(nullptr);
            }
            a.box.SetOneWay(c.oneWayA);
            b.box.SetOneWay(c.oneWayB);
            a.owner.On(qxContact, [&](void* p) {
                As<qxContactPayload>(p).myBodyOnly = c.myBodyOnlyA;
                As<qxContactPayload>(p).ignoreMyBody = c.ignoreA;
            });
            b.owner.On(qxContact, [&](void* p) {
                As<qxContactPayload>(p).myBodyOnly = c.myBodyOnlyB;
                As<qxContactPayload>(p).ignoreMyBody = c.ignoreB;
            });
            // Both bodies are asleep, a pair the filter would stop in a world pass; this direct
            // call still examines it.
            ASSERT_TRUE(a.box.CollideWith(b.box)) << c.name;
            ASSERT_GT(world->GetUsedJointCount(), 0) << c.name;
            // Indexed by Who, so None gives null, A the first body and B the second.
            const qxRigidBody* expected[] = {nullptr, &a.body, &b.body};
            const qxContactJoint& joint = world->GetContactJoint(0);
            EXPECT_EQ(joint.GetBodyA(), expected[c.jointA]) << c.name;
            EXPECT_EQ(joint.GetBodyB(), expected[c.jointB]) << c.name;
            // The geometries follow the bodies: when b's body is the first of the joint, b's box
            // must be its first geometry.
            EXPECT_EQ(joint.GetGeomA(), c.jointA == A ? &a.box : &b.box) << c.name;
            // ODE keeps a joint whose first body is missing reversed, so its order is not checked.
            const dBodyID attached[] = {dJointGetBody(joint.GetOdeJoint(), 0), dJointGetBody(joint.GetOdeJoint(), 1)};
            // Null when the joint is to hold one body only, which ODE treats as an attachment to
            // the static world.
            const dBodyID wanted = c.jointB == None ? nullptr : expected[c.jointB]->GetOdeBody();
            EXPECT_TRUE((attached[0] == expected[c.jointA]->GetOdeBody() && attached[1] == wanted) ||
                        (attached[1] == expected[c.jointA]->GetOdeBody() && attached[0] == wanted))
                << c.name;
            EXPECT_EQ(a.body.IsEnabled(), c.wokenA) << c.name;
            EXPECT_EQ(b.body.IsEnabled(), c.wokenB) << c.name;
            world->Step(kStep);
            // Contact joints last for one step, and the step gives them back.
            EXPECT_EQ(world->GetUsedJointCount(), 0);
        }
    }
}

TEST(PhysicsWorld, OwnersCullAndDropPairsBeforeContacts)
{
    auto world = MakeWorld();
    // Two static geometries, neither a probe: the filter stops them before anyone is asked.
    qxPhysicsBox staticA({1, 1, 1});
    qxPhysicsBox staticB({1, 1, 1});
    TestOwner ownerA;
    TestOwner ownerB;
    staticA.SetOwner(ownerA.Receiver());
    staticB.SetOwner(ownerB.Receiver());
    staticA.AddToWorld(*world);
    staticB.AddToWorld(*world);
    // The boxes have the same size and place, so they overlap: the pair is offered, and only the
    // filter can have stopped it.
    world->Collide();
    EXPECT_TRUE(ownerA.asked.empty());
    EXPECT_EQ(world->GetStatistics().pairsOffered, 1);
    EXPECT_EQ(world->GetStatistics().pairsCollided, 0);

    // A probe gets through. Whichever owner the space asks first culls, and the other is never asked.
    staticA.SetProbe(true);
    // This answer is given by both owners, because the order in which the space names the two
    // geometries is not known here.
    const auto cull = [](void* p) { As<qxCollisionCullPayload>(p).collide = 0; };
    ownerA.On(qxCollisionCull, cull);
    ownerB.On(qxCollisionCull, cull);
    world->Collide();
    EXPECT_EQ(ownerA.Count(qxCollisionCull) + ownerB.Count(qxCollisionCull), 1);
    EXPECT_EQ(world->GetStatistics().pairsCollided, 0);

    // Accepted, but the first owner told of the collision drops the pair: no contact is offered to anyone.
    ownerA.On(qxCollisionCull, [](void*) {});
    ownerB.On(qxCollisionCull, [](void*) {});
    const auto drop = [](void* p) { As<qxCollisionPayload>(p).keep = 0; };
    ownerA.On(qxCollision, drop);
    ownerB.On(qxCollision, drop);
    world->Collide();
    // The passes above ended before this message was sent, so the count covers only the pass just
    // run.
    EXPECT_EQ(ownerA.Count(qxCollision) + ownerB.Count(qxCollision), 1);
    EXPECT_EQ(ownerA.Count(qxContact) + ownerB.Count(qxContact), 0);
    // The pair counts as touching although it was dropped, because the owner is asked after ODE
    // has found the contacts.
    EXPECT_EQ(world->GetStatistics().pairsTouching, 1);
    EXPECT_EQ(world->GetUsedJointCount(), 0);
    EXPECT_FALSE(qxPhysicsWorld::CollidePair(world.get(), staticA, staticB));
    // The same handlers are still registered, but without a world their answer does not drop the
    // pair: the call reports that the shapes touch.
    EXPECT_TRUE(qxPhysicsWorld::CollidePair(nullptr, staticA, staticB));

    // A one-way partner keeps the other side from hearing of the collision, unless that side is a probe.
    ownerA.On(qxCollision, [](void*) {});
    ownerB.On(qxCollision, [](void*) {});
    staticB.SetOneWay(true);
    staticA.SetProbe(false);
    // The counts below are exact, so the messages of the earlier passes are cleared first.
    ownerA.asked.clear();
    ownerB.asked.clear();
    EXPECT_TRUE(qxPhysicsWorld::CollidePair(world.get(), staticA, staticB));
    // staticA is neither probe nor one-way now, so its one-way partner keeps it from hearing;
    // staticB itself is still told.
    EXPECT_EQ(ownerA.Count(qxCollision), 0);
    EXPECT_EQ(ownerB.Count(qxCollision), 1);
    staticA.SetProbe(true);
    EXPECT_TRUE(qxPhysicsWorld::CollidePair(world.get(), staticA, staticB));
    // As a probe staticA hears of it. The one message comes from the second call, since the first
    // gave it none.
    EXPECT_EQ(ownerA.Count(qxCollision), 1);
}

// Two overlapping crates whose owners edit the same contact in turn: a is asked first, and b must
// then see the position a wrote. A contact a drops is not shown to b.
TEST(PhysicsWorld, ContactEditsReachTheOtherSideAndTheJoint)
{
    auto world = MakeWorld();
    Crate a(*world, {0, 0, 0});
    Crate b(*world, {0, 0.9f, 0});
    int offered = 0;
    a.owner.On(qxContact, [&](void* p) {
        auto& contact = As<qxContactPayload>(p);
        EXPECT_EQ(contact.selfBody, &a.body);
        EXPECT_EQ(contact.otherOwner, b.owner.Receiver());
        contact.position = {7, 8, 9};
        contact.surface.bounce = 0.25f;
        contact.surface.bounceVelocity = 2.0f;
        // The first contact is dropped and ends the examination of this pair's contacts.
        if (offered++ == 0)
        {
            contact.keep = 0;
            // With 1 the pair's remaining contacts are still examined after this one is dropped;
            // the second part of the test sets 0 and sees only one.
            contact.continueContacts = 1;
        }
    });
    b.owner.On(qxContact, [&](void* p) {
        auto& contact = As<qxContactPayload>(p);
        EXPECT_FLOAT_EQ(contact.position.x, 7.0f);
        EXPECT_GT(contact.normal.y, 0.9f); // seen from b, which sits above a
        contact.surface.bounce = 0.5f;
        contact.surface.bounceVelocity = 3.0f;
    });
    ASSERT_TRUE(a.box.CollideWith(b.box));
    // At least two contacts are needed, or the counts below would be 0 and show nothing.
    ASSERT_GT(offered, 1);
    // All but the first contact became joints, and b was asked about just those.
    EXPECT_EQ(world->GetUsedJointCount(), offered - 1);
    EXPECT_EQ(b.owner.Count(qxContact), offered - 1);
    // Gives the joints back, so that the second part starts its count from 0.
    world->Step(kStep);

    // Dropping a contact without continuing stops the pair there.
    offered = 0;
    // Registering the same id again replaces a's first handler.
    a.owner.On(qxContact, [&](void* p) {
        ++offered;
        As<qxContactPayload>(p).keep = 0;
        As<qxContactPayload>(p).continueContacts = 0;
    });
    a.box.CollideWith(b.box);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(world->GetUsedJointCount(), 0);
}

TEST(PhysicsWorld, SurfacesMixAsProductsAndSums)
{
    // One row gives two surfaces and the exact mode, friction and x of the friction direction that
    // must come out of mixing them.
    struct Case
    {
        const char* name;
        qxContactSurface a, b;
        int mode;
        double mu;
        double fdirX;
    };
    qxContactSurface slippery;
    slippery.mu = 0.5f;
    slippery.slip1 = 0.1f;
    slippery.softCfm = 0.01f;
    slippery.frictionDirection = {1, 0, 0};
    qxContactSurface bouncy;
    bouncy.bounce = 0.3f;
    bouncy.bounceVelocity = 2.0f;
    bouncy.frictionDirection = {0, 0, 1};
    qxContactSurface negative;
    negative.slip2 = -0.5f;
    negative.softErp = 0.2f;
    // Friction multiplies: the default of 100 on both sides gives 10000, and 0.5 x 100 gives 50.
    // The other values add, and a flag is set only for a sum above zero, so slip2 of -0.5 sets
    // none while softErp of 0.2 does.
    const Case cases[] = {
        {"defaults", {}, {}, 0, 10000.0, 0.0},
        {"direction from A", slippery, bouncy, dContactFDir1 | dContactSlip1 | dContactSoftCFM | dContactBounce, 50.0,
         1.0},
        {"direction from B", bouncy, {}, dContactFDir1 | dContactBounce, 10000.0, 0.0},
        {"sums above zero only", negative, {}, dContactSoftERP, 10000.0, 0.0},
    };
    for (const Case& c : cases)
    {
        dContact contact{};
        // Flags left from before; the exact comparison of the mode below shows that mixing
        // replaces them and does not add to them.
        contact.surface.mode = dContactMu2 | dContactApprox1;
        MixContactSurface(contact, c.a, c.b);
        EXPECT_EQ(contact.surface.mode, c.mode) << c.name;
        EXPECT_NEAR(contact.surface.mu, c.mu, 1e-4) << c.name;
        // The direction means something only with the dContactFDir1 flag, so it is compared only
        // then.
        if ((c.mode & dContactFDir1) != 0)
        {
            EXPECT_EQ(contact.fdir1[0], c.fdirX) << c.name;
        }
    }
    dContact contact{};
    MixContactSurface(contact, bouncy, bouncy);
    // Bounce adds up too: 0.3 + 0.3 = 0.6, and its velocity 2 + 2 = 4.
    EXPECT_NEAR(contact.surface.bounce, 0.6, 1e-6);
    EXPECT_NEAR(contact.surface.bounce_vel, 4.0, 1e-6);
    EXPECT_EQ(contact.fdir1[2], 1.0);
}
TEST(PhysicsWorld, HandlersMoveAddRemoveAndDestroyDuringAPassWithoutAbort)
{
    auto world = MakeWorld(-9.81f);
    qxPhysicsPlane ground(0, 1, 0, 0);
    ground.AddToWorld(*world);
    qxPhysicsSpace group({{}, {20, 20, 20}}, 2);
    group.AddToWorld(*world);
    // At 0.45 with a half extent of 0.5 the crate is 0.05 deep in the ground, so the first pass
    // already calls its contact handler.
    Crate crate(*world, {0, 0.45f, 0});
    crate.body.Enable();
    auto victim = std::make_unique<Crate>(*world, qxVector3(3, 0.45f, 0));
    victim->body.Enable();
    auto bystander = std::make_unique<qxPhysicsBox>(qxVector3(0.5f, 0.5f, 0.5f));
    bystander->SetPosition({-3, 0.45f, 0});
    bystander->AddToWorld(*world);
    qxPhysicsBox grouped({0.5f, 0.5f, 0.5f});
    group.AddMember(grouped);
    qxPhysicsBox extra({1, 1, 1});
    // Five: the ground, the group, the two crates' boxes and the bystander. The grouped box counts
    // in its group, not here.
    const int before = dSpaceGetNumGeoms(world->GetSpace());

    // The handler is called for each contact, but the edits may be made once only, as the victim
    // and the bystander are gone afterwards.
    bool done = false;
    crate.owner.On(qxContact, [&](void*) {
        if (done)
        {
            return;
        }
        done = true;
        EXPECT_TRUE(world->IsLocked());
        // Everything ODE refuses while the space is being collided.
        crate.box.SetPosition({0, 5, 0});
        crate.box.SetHalfExtents({0.25f, 0.25f, 0.25f});
        crate.box.SetCategoryBits(3);
        crate.box.SetOffsetPosition({0, 0.1f, 0});
        crate.body.SetPosition({0, 6, 0});
        victim->body.AttachGeom(nullptr);
        victim.reset();
        bystander.reset();
        group.RemoveMember(grouped);
        extra.AddToWorld(*world);
        // Added and removed again within the pass: extra must end outside the space without having
        // been in it.
        extra.RemoveFromWorld(*world);
        // The pass still uses the destroyed geometries until it ends.
        EXPECT_EQ(dSpaceGetNumGeoms(world->GetSpace()), before);
        EXPECT_EQ(world->GetPending().size(), 3u);
        // Edits of shape, place and bits wait in this queue, apart from the world's own list of
        // additions and removals.
        EXPECT_GT(qxPhysicsPass::QueuedCount(), 0);
    });
    world->Collide();
    ASSERT_TRUE(done);
    EXPECT_FALSE(world->IsLocked());
    // Both lists must be empty when Collide returns, so no edit slips into a later pass.
    EXPECT_EQ(qxPhysicsPass::QueuedCount(), 0);
    EXPECT_TRUE(world->GetPending().empty());
    // The victim's box and the bystander are gone; extra did not get in.
    EXPECT_EQ(dSpaceGetNumGeoms(world->GetSpace()), before - 2);
    EXPECT_EQ(dGeomGetSpace(extra.GetGeom()), nullptr);
    EXPECT_EQ(dGeomGetSpace(grouped.GetGeom()), nullptr);
    EXPECT_TRUE(crate.box.IsWrapped());
    EXPECT_EQ(crate.box.GetCategoryBits(), 3u);
    EXPECT_FLOAT_EQ(crate.box.GetHalfExtents().x, 0.25f);
    // The last position asked for during the pass is the one that holds.
    EXPECT_FLOAT_EQ(crate.body.GetPosition().y, 6.0f);
    // One more step and pass, to show that the world still works with what the edits left behind.
    world->Step(kStep);
    world->Collide();
}

TEST(PhysicsWorld, AddedAndRemovedInOnePassEndsOutsideAndADestroyWaits)
{
    auto world = MakeWorld();
    Crate a(*world, {0, 0, 0});
    Crate b(*world, {0, 0.9f, 0});
    // One body must be awake, or the filter would stop the pair and the handler would not run.
    a.body.Enable();
    qxPhysicsBox extra({1, 1, 1});
    a.owner.On(qxCollision, [&](void*) {
        extra.AddToWorld(*world);
        extra.RemoveFromWorld(*world);
        ASSERT_EQ(world->GetPending().size(), 1u);
        // Both requests share one entry with both flags set, instead of two entries whose order
        // would matter.
        EXPECT_EQ(world->GetPending()[0].flags, qxPhysicsWorld::kPendingAdd | qxPhysicsWorld::kPendingRemove);
    });
    world->Collide();
    EXPECT_EQ(dGeomGetSpace(extra.GetGeom()), nullptr);
    // Only the two crates.
    EXPECT_EQ(dSpaceGetNumGeoms(world->GetSpace()), 2);
}

// A quad on the ground split along its diagonal: triangle 0 where x > z, triangle 1 where x < z.
void BuildGroundQuad(qxPhysicsTriMesh& mesh, float half)
{
    mesh.GetVertices() = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    qxTriMeshTriangle first;
    // Both triangles are wound so that the cross product of their first two edges, taken from
    // corner 0, points up along y.
    first.index[0] = 0;
    first.index[1] = 2;
    first.index[2] = 1;
    qxTriMeshTriangle second;
    second.index[0] = 0;
    second.index[1] = 3;
    second.index[2] = 2;
    mesh.GetTriangles() = {first, second};
    // A failed ASSERT leaves only this helper, so the caller goes on with a mesh that was not
    // built.
    ASSERT_TRUE(mesh.Build());
}

TEST(PhysicsWorld, RejectedTrianglesGiveNoContacts)
{
    qxPhysicsTriMesh mesh;
    BuildGroundQuad(mesh, 5.0f);
    TestOwner meshOwner;
    TestOwner boxOwner;
    mesh.SetOwner(meshOwner.Receiver());
    qxPhysicsBox overFirst({0.5f, 0.5f, 0.5f});
    qxPhysicsBox overSecond({0.5f, 0.5f, 0.5f});
    // x 3 and z -3 put the whole box over triangle 0, and the other box lies over triangle 1 in
    // the same way. At a height of 0.3 both reach 0.2 below the ground.
    overFirst.SetPosition({3, 0.3f, -3});
    overSecond.SetPosition({-3, 0.3f, 3});
    overFirst.SetOwner(boxOwner.Receiver());
    overSecond.SetOwner(boxOwner.Receiver());

    // Without answers from the owners both boxes touch; the rejections below are measured against
    // this.
    EXPECT_TRUE(qxPhysicsWorld::CollidePair(nullptr, mesh, overFirst));
    EXPECT_TRUE(qxPhysicsWorld::CollidePair(nullptr, mesh, overSecond));

    struct Case
    {
        const char* name;
        TestOwner* rejecter;
    };
    for (const Case& c : {Case{"mesh owner", &meshOwner}, Case{"other owner", &boxOwner}})
    {
        // Both owners are set back to accepting in each round, or the mesh owner's refusal from
        // the first round would still act in the second.
        meshOwner.On(qxTriangleContact, [](void*) {});
        boxOwner.On(qxTriangleContact, [](void*) {});
        c.rejecter->On(qxTriangleContact, [&](void* p) {
            auto& triangle = As<qxTriangleContactPayload>(p);
            // self is the receiver's own geometry: the mesh when the mesh owner is asked, a box
            // when the box owner is.
            EXPECT_EQ(triangle.self == &mesh, c.rejecter == &meshOwner);
            triangle.accept = triangle.triangle == 0 ? 0 : 1;
        });
        // Refusing triangle 0 leaves this box without contacts, so the pair no longer counts as
        // touching, while the box over triangle 1 is not affected.
        EXPECT_FALSE(qxPhysicsWorld::CollidePair(nullptr, mesh, overFirst)) << c.name;
        EXPECT_TRUE(qxPhysicsWorld::CollidePair(nullptr, mesh, overSecond)) << c.name;
    }
}

TEST(PhysicsWorld, UnusableTriangleArraysAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<qxVector3> vertices;
        std::vector<qxTriMeshTriangle> triangles;
    };
    // Three vertices have the indices 0 to 2, so 3 is the first one past the end.
    const qxTriMeshTriangle outside{{0, 1, 3}, 0};
    const qxTriMeshTriangle negative{{0, -1, 2}, 0};
    const qxTriMeshTriangle fine{{0, 1, 2}, 0};
    const std::vector<qxVector3> three = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const Case cases[] = {
        {"no vertices", {}, {fine}},
        {"no triangles", three, {}},
        {"index past the end", three, {outside}},
        {"negative index", three, {negative}},
        {"vertex not finite", {{0, 0, 0}, {INFINITY, 0, 0}, {0, 0, 1}}, {fine}},
    };
    for (const Case& c : cases)
    {
        for (const bool onWorker : {false, true})
        {
            qxPhysicsTriMesh mesh;
            mesh.GetVertices() = c.vertices;
            mesh.GetTriangles() = c.triangles;
            ClearLog();
            EXPECT_FALSE(onWorker ? mesh.StartBuild() : mesh.Build()) << c.name;
            // Called after the refusal on purpose: it must neither build the mesh nor add a second
            // log line.
            mesh.FinishBuild();
            EXPECT_EQ(LoggedLines().size(), 1u) << c.name;
            EXPECT_FALSE(mesh.IsBuilt()) << c.name;
            qxPhysicsBox box({1, 1, 1});
            // A mesh that was refused can still be collided; it just touches nothing.
            EXPECT_FALSE(qxPhysicsWorld::CollidePair(nullptr, mesh, box)) << c.name;
        }
    }
}

// Rolling ground of cells x cells quads, two triangles each, with the owner index in the fourth int.
void FillRollingGround(qxPhysicsTriMesh& mesh, int32_t cells, float cellSize)
{
    std::vector<qxVector3>& vertices = mesh.GetVertices();
    std::vector<qxTriMeshTriangle>& triangles = mesh.GetTriangles();
    for (int32_t z = 0; z <= cells; ++z)
    {
        for (int32_t x = 0; x <= cells; ++x)
        {
            const float height =
                2.0f * std::sin(0.37f * static_cast<float>(x)) * std::cos(0.23f * static_cast<float>(z));
            vertices.push_back({static_cast<float>(x) * cellSize, height, static_cast<float>(z) * cellSize});
        }
    }
    // Each row has one vertex more than cells. For 80 cells the row is 81, and the cell at x 2, z
    // 1 starts at a = 83 and gives the triangles (83, 164, 84) and (84, 164, 165).
    const int32_t row = cells + 1;
    for (int32_t z = 0; z < cells; ++z)
    {
        for (int32_t x = 0; x < cells; ++x)
        {
            const int32_t a = z * row + x;
            triangles.push_back({{a, a + row, a + 1}, z});
            triangles.push_back({{a + 1, a + row, a + row + 1}, z});
        }
    }
}

// The contacts of the mesh against the probe, as ODE reports them.
std::vector<dContactGeom> Contacts(qxPhysicsTriMesh& mesh, dGeomID probe)
{
    std::vector<dContactGeom> contacts(64);
    // The count passed is the most contacts ODE may write, and the last argument is the distance
    // between two records. The list is then cut to what was written.
    const int count =
        dCollide(mesh.GetGeom(), probe, static_cast<int>(contacts.size()), contacts.data(), sizeof(dContactGeom));
    contacts.resize(static_cast<size_t>(count));
    return contacts;
}

TEST(PhysicsWorld, AMeshTreeBuiltOnAWorkerGivesTheContactsOfOneBuiltInPlace)
{
    qxPhysicsTriMesh inPlace;
    FillRollingGround(inPlace, 80, 3.0f);
    ASSERT_TRUE(inPlace.Build());
    qxPhysicsTriMesh onWorker;
    FillRollingGround(onWorker, 80, 3.0f);
    ASSERT_TRUE(onWorker.StartBuild());
    // Until the tree is handed over, the mesh touches nothing.
    EXPECT_FALSE(onWorker.IsBuilt());
    qxPhysicsBox early({1, 1, 1});
    early.SetPosition({30, 0, 30});
    // The box lies within the ground's area, but before FinishBuild there is no tree to test it
    // against.
    EXPECT_FALSE(qxPhysicsWorld::CollidePair(nullptr, onWorker, early));
    onWorker.FinishBuild();
    ASSERT_TRUE(onWorker.IsBuilt());
    // A second call with nothing left to finish must change nothing; the comparisons below run
    // after it.
    onWorker.FinishBuild();

    dReal boundsA[6];
    dReal boundsB[6];
    dGeomGetAABB(inPlace.GetGeom(), boundsA);
    dGeomGetAABB(onWorker.GetGeom(), boundsB);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(boundsA[i], boundsB[i]) << i;

    // Boxes tilted and spheres over the whole ground, and rays down through it.
    dGeomID box = dCreateBox(nullptr, 2.5, 1.5, 3.5);
    dGeomID sphere = dCreateSphere(nullptr, 1.7);
    dGeomID ray = dCreateRay(nullptr, 50.0);
    dMatrix3 tilt;
    dRFromEulerAngles(tilt, 0.3, 0.7, 0.1);
    dGeomSetRotation(box, tilt);
    int32_t touching = 0;
    for (int32_t i = 0; i < 400; ++i)
    {
        // The 400 probes form a 20 x 20 grid with steps of 12, from 1 to 229, on ground that is 80
        // x 3 = 240 wide.
        const dReal x = 1.0 + 0.6 * (i % 20) * 20.0;
        const dReal z = 1.0 + 0.6 * (i / 20) * 20.0;
        dGeomSetPosition(box, x, 0.5 * std::sin(0.1 * i), z);
        dGeomSetPosition(sphere, z, 0.5 * std::cos(0.1 * i), x);
        // Starts at 20, well above the ground's highest 2, and points down with a slight slant;
        // its length of 50 takes it through.
        dGeomRaySet(ray, x + 0.3, 20.0, z + 0.7, 0.05, -1.0, 0.02);
        for (const dGeomID probe : {box, sphere, ray})
        {
            const std::vector<dContactGeom> a = Contacts(inPlace, probe);
            const std::vector<dContactGeom> b = Contacts(onWorker, probe);
            // An ASSERT, since the loop below indexes both lists by the size of the first.
            ASSERT_EQ(a.size(), b.size()) << "probe " << i;
            touching += a.empty() ? 0 : 1;
            for (size_t c = 0; c < a.size(); ++c)
            {
                for (int k = 0; k < 3; ++k)
                {
                    EXPECT_EQ(a[c].pos[k], b[c].pos[k]) << "probe " << i << " contact " << c;
                    EXPECT_EQ(a[c].normal[k], b[c].normal[k]) << "probe " << i << " contact " << c;
                }
                EXPECT_EQ(a[c].depth, b[c].depth) << "probe " << i << " contact " << c;
                // For a mesh this is the number of the triangle hit, so the two trees must also
                // agree on which triangle gives each contact, in the same order.
                EXPECT_EQ(a[c].side1, b[c].side1) << "probe " << i << " contact " << c;
            }
        }
    }
    // Most probes reach the ground: the comparison is not of empty lists.
    EXPECT_GT(touching, 600);
    // These are bare ODE geometries outside any space, so nothing else destroys them.
    dGeomDestroy(box);
    dGeomDestroy(sphere);
    dGeomDestroy(ray);
}

TEST(PhysicsWorld, AMeshMayGoWhileItsTreeIsBuiltAndRebuildsOrBuildsInAPassAreDoneAsBuildDoesThem)
{
    {
        // Leaves its scope with the build started and not finished, so the destructor has to cope
        // with work that may still be running.
        qxPhysicsTriMesh leaving;
        FillRollingGround(leaving, 60, 2.0f);
        ASSERT_TRUE(leaving.StartBuild());
    }
    qxPhysicsTriMesh mesh;
    BuildGroundQuad(mesh, 5.0f);
    qxPhysicsBox box({0.5f, 0.5f, 0.5f});
    box.SetPosition({3, 0.3f, -3});
    EXPECT_TRUE(qxPhysicsWorld::CollidePair(nullptr, mesh, box));
    // Raised by 10: the box no longer touches it, at once.
    for (qxVector3& vertex : mesh.GetVertices())
        vertex.y += 10.0f;
    // A mesh that already has a tree is rebuilt within this call: it stays built, and the raised
    // ground counts without FinishBuild.
    ASSERT_TRUE(mesh.StartBuild());
    EXPECT_TRUE(mesh.IsBuilt());
    EXPECT_FALSE(qxPhysicsWorld::CollidePair(nullptr, mesh, box));
    // Raised by the same 10, the box is again 0.2 deep in the ground.
    box.SetPosition({3, 10.3f, -3});
    EXPECT_TRUE(qxPhysicsWorld::CollidePair(nullptr, mesh, box));

    // Asked for while a pass runs: queued with the pass's other edits, as Build is.
    qxPhysicsTriMesh duringPass;
    duringPass.GetVertices() = mesh.GetVertices();
    duringPass.GetTriangles() = mesh.GetTriangles();
    // Enter and Leave stand for a collision pass here, so the build meets a running pass without a
    // world.
    qxPhysicsPass::Enter();
    ASSERT_TRUE(duringPass.StartBuild());
    duringPass.FinishBuild();
    // Finishing does not force a queued build; the mesh stays unbuilt until the pass ends.
    EXPECT_FALSE(duringPass.IsBuilt());
    // Leave tells whether the queued edits are to be run now, and the one who left the pass then
    // runs them.
    if (qxPhysicsPass::Leave())
        qxPhysicsPass::RunQueued();
    EXPECT_TRUE(duringPass.IsBuilt());
    EXPECT_TRUE(qxPhysicsWorld::CollidePair(nullptr, duringPass, box));
}

TEST(PhysicsWorld, ForceReportShowsTheWeightOfARestingCrate)
{
    auto world = MakeWorld(-9.81f);
    qxPhysicsTriMesh ground;
    BuildGroundQuad(ground, 10.0f);
    ground.AddToWorld(*world);
    Crate crate(*world, {0, 0.6f, 0}, 10.0f);
    crate.body.Enable();
    float supportY = 0.0f;
    int reports = 0;
    crate.owner.On(qxPhysicsForce, [&](void* p) {
        auto& force = As<qxPhysicsForcePayload>(p);
        EXPECT_FLOAT_EQ(force.step, kStep);
        ++reports;
        // The crate can be either body of the joint, so the force is taken from its side. Each
        // contact reports its own share, and the shares are added up.
        supportY += force.joint->GetBodyA() == &crate.body ? force.forceA.y : force.forceB.y;
    });
    for (int step = 0; step < 150; ++step)
    {
        // Cleared before each step, so after 150 steps, two seconds to settle, only the last
        // step's sum is left.
        supportY = 0.0f;
        reports = 0;
        world->Collide();
        world->Step(kStep);
    }
    EXPECT_GT(reports, 0);
    // 10 x 9.81 = 98.1, with 5 percent allowed, about 4.9.
    EXPECT_NEAR(supportY, 10.0f * 9.81f, 0.05f * 10.0f * 9.81f);
}

TEST(PhysicsWorld, NoForceReportReachesARemovedBodyOrGeometry)
{
    // The two rounds remove one partner each between the pass that makes the joints and the step
    // that would report on them.
    for (const bool removeGeometry : {false, true})
    {
        auto world = MakeWorld(-9.81f);
        qxPhysicsPlane ground(0, 1, 0, 0);
        ground.AddToWorld(*world);
        auto body = std::make_unique<qxRigidBody>(*world);
        auto box = std::make_unique<qxPhysicsBox>(qxVector3(0.5f, 0.5f, 0.5f));
        TestOwner watcher;
        // An empty handler is enough to make CanHandle true for this message.
        watcher.On(qxPhysicsForce, [](void*) {});
        box->SetOwner(watcher.Receiver());
        body->AttachGeom(box.get());
        body->SetPosition({0, 0.45f, 0});
        body->Enable();
        box->AddToWorld(*world);
        world->Collide();
        ASSERT_GT(world->GetUsedJointCount(), 0);
        // Shows that someone was listed for a report; without this the count of 0 below could pass
        // for the wrong reason.
        ASSERT_FALSE(world->GetContactJoint(0).GetReceivers().empty());
        if (removeGeometry)
        {
            box.reset();
        }
        else
        {
            body.reset();
        }
        world->Step(kStep);
        EXPECT_EQ(watcher.Count(qxPhysicsForce), 0) << removeGeometry;
    }
}

TEST(PhysicsWorld, JointsBeyondThePoolAreNotMade)
{
    auto world = MakeWorld();
    Crate a(*world, {0, 0, 0});
    Crate b(*world, {0, 0.9f, 0});
    a.body.Enable();
    // Without a step in between, every pass adds joints to the same step.
    const int passes = qxPhysicsWorld::kJointPoolSize;
    for (int pass = 0; pass < passes; ++pass)
    {
        world->Collide();
    }
    // Wanted joints are counted apart from used ones, which stop at the size of the pool.
    EXPECT_GT(world->GetStatistics().jointsWanted, 0);
    EXPECT_EQ(world->GetUsedJointCount(), qxPhysicsWorld::kJointPoolSize);
    world->Step(kStep);
    EXPECT_EQ(world->GetUsedJointCount(), 0);
}

TEST(PhysicsWorld, ContactsBeyondTheFirstBlockKeepCratesOnTheGround)
{
    // Crates resting apart on a plane, four contacts each: more than one block of joint records a step.
    auto world = MakeWorld(-9.81f);
    qxPhysicsPlane ground(0, 1, 0, 0);
    ground.AddToWorld(*world);
    // 34 x 34 = 1156 crates with four contacts each want 4624 joints a step.
    constexpr int kSide = 34;
    std::vector<std::unique_ptr<Crate>> crates;
    for (int i = 0; i < kSide * kSide; ++i)
    {
        // Crates 1 wide set 1.5 apart leave gaps of 0.5, so their contacts are with the ground
        // only.
        const float x = 1.5f * static_cast<float>(i % kSide - kSide / 2);
        const float z = 1.5f * static_cast<float>(i / kSide - kSide / 2);
        crates.push_back(std::make_unique<Crate>(*world, qxVector3(x, 0.45f, z)));
        crates.back()->body.Enable();
    }
    ClearLog();
    // Long enough for a crate without contacts to fall a metre.
    int stepsDropping = 0;
    // 40 steps are 0.53 seconds, in which free fall covers about 1.4.
    for (int step = 0; step < 40; ++step)
    {
        world->Collide();
        ASSERT_GT(world->GetUsedJointCount(), qxPhysicsWorld::kJointBlockSize);
        // Counts the steps in which fewer joints were made than wanted; even one means that a
        // contact was dropped.
        stepsDropping += world->GetUsedJointCount() != world->GetStatistics().jointsWanted ? 1 : 0;
        world->Step(kStep);
    }
    EXPECT_EQ(stepsDropping, 0);
    const auto sunk = std::count_if(crates.begin(), crates.end(),
                                    [](const auto& crate) { return crate->body.GetPosition().y < 0.4f; });
    EXPECT_EQ(sunk, 0);
    EXPECT_TRUE(LoggedLines().empty());

    // Passes without a step add up to the ceiling; the first dropped contact is logged, later ones are not.
    while (world->GetUsedJointCount() < qxPhysicsWorld::kJointPoolSize)
    {
        world->Collide();
    }
    // The pool is full, so these two passes can only drop contacts; the log must still hold a
    // single line.
    world->Collide();
    world->Collide();
    EXPECT_EQ(world->GetUsedJointCount(), qxPhysicsWorld::kJointPoolSize);
    EXPECT_EQ(LoggedLines().size(), 1u);
    world->Step(kStep);
    EXPECT_EQ(world->GetUsedJointCount(), 0);
}

TEST(PhysicsWorld, RemovingBodiesKeepsTheOthersFound)
{
    auto world = MakeWorld();
    std::vector<std::unique_ptr<qxRigidBody>> bodies;
    for (int i = 0; i < 6; ++i)
    {
        bodies.push_back(std::make_unique<qxRigidBody>(*world));
    }
    // The first (the last moves into its place), the last, and one in the middle.
    for (const int removed : {0, 5, 2})
    {
        bodies[removed].reset();
    }
    for (const auto& body : bodies)
    {
        if (body != nullptr)
        {
            ASSERT_NE(world->FindBody(*body), nullptr);
            // Finding a record is not enough: after the moves it must be the one that belongs to
            // this body.
            EXPECT_EQ(world->FindBody(*body)->body, body.get());
        }
    }
}

TEST(PhysicsWorld, ObjectsInAChildSpaceCollideWithTheWorld)
{
    auto world = MakeWorld(-9.81f);
    qxPhysicsPlane ground(0, 1, 0, 0);
    ground.AddToWorld(*world);
    qxPhysicsSpace group({{}, {10, 10, 10}}, 2);
    group.AddToWorld(*world);
    qxPhysicsBox box({0.5f, 0.5f, 0.5f});
    qxRigidBody body(*world);
    body.AttachGeom(&box);
    body.SetPosition({0, 0.45f, 0});
    body.Enable();
    // The box joins the group and not the world's space, so its contact with the ground depends on
    // the pass going into the child space.
    group.AddMember(box);
    world->Collide();
    EXPECT_GT(world->GetUsedJointCount(), 0);
    EXPECT_EQ(world->GetStatistics().geometries, 2);
    // A space has no surface of its own, so a direct call with one reports no touch.
    EXPECT_FALSE(qxPhysicsWorld::CollidePair(world.get(), group, ground));

    // A body of another world makes no joint here (ODE would abort).
    auto other = MakeWorld();
    Crate stranger(*other, {0, 0.45f, 0});
    ClearLog();
    const int32_t used = world->GetUsedJointCount();
    // The shapes do touch, so the answer is true; only the joint is left out and logged.
    EXPECT_TRUE(qxPhysicsWorld::CollidePair(world.get(), stranger.box, ground));
    EXPECT_EQ(world->GetUsedJointCount(), used);
    EXPECT_EQ(LoggedLines().size(), 1u);
    // Met again at every step: counted, with a line at each thousandth.
    for (int32_t i = 0; i < 2 * qxRepeatCount::kSayEvery; ++i)
        qxPhysicsWorld::CollidePair(world.get(), stranger.box, ground);
    // Each pass drops a few contacts; thousands of drops give a line per thousand.
    EXPECT_LT(LoggedLines().size(), 16u);
    ASSERT_GE(LoggedLines().size(), 2u);
    // The last line carries the running count, which tells it from the first one.
    EXPECT_NE(LoggedLines().back().find("times so far"), std::string::npos);
    world->Step(kStep);
}

TEST(PhysicsWorld, AWorldDestroyedFirstLeavesItsObjectsUsable)
{
    auto world = MakeWorld(-9.81f);
    qxPhysicsPlane ground(0, 1, 0, 0);
    Crate crate(*world, {0, 0.45f, 0});
    ground.AddToWorld(*world);
    crate.body.Enable();
    qxPhysicsBox removed({1, 1, 1});
    removed.AddToWorld(*world);
    // Already removed when the world goes, yet it must also lose its pointer to the world, as
    // checked below.
    removed.RemoveFromWorld(*world);
    // Leaves contact joints standing, so the world is destroyed between a pass and its step.
    world->Collide();
    world.reset();
    EXPECT_EQ(crate.box.GetWorld(), nullptr);
    EXPECT_EQ(removed.GetWorld(), nullptr);
    EXPECT_EQ(crate.body.GetOdeBody(), nullptr);
    EXPECT_EQ(crate.box.GetBody(), nullptr);
    // The body has no ODE body any more, so this does nothing. The box is detached and takes its
    // own position in the next line.
    crate.body.SetPosition({1, 2, 3});
    crate.box.SetPosition({1, 0.3f, 3});
    crate.box.CollideWithWorld();
    // Two geometries can be tested without a world: the box at 0.3 reaches 0.2 below the plane.
    EXPECT_TRUE(crate.box.CollideWith(ground));
}
TEST(PhysicsWorld, TheSameDropWithTheSameSeedEndsTheSame)
{
    const auto drop = [] {
        // ODE's random numbers come from one global generator, so each drop has to start it from
        // the same seed.
        dRandSetSeed(7);
        auto world = MakeWorld(-9.81f);
        qxPhysicsPlane ground(0, 1, 0, 0);
        ground.AddToWorld(*world);
        std::vector<std::unique_ptr<Crate>> crates;
        for (int i = 0; i < 6; ++i)
        {
            // Each crate starts 0.3 further along x and 1.1 higher than the one before, so they
            // fall onto each other and the result depends on many contacts.
            crates.push_back(std::make_unique<Crate>(*world, qxVector3(0.3f * i, 1.0f + 1.1f * i, 0)));
            qxQuaternion tilt;
            // The axis (1, 0, 1) is not of unit length, so the result is normalized. The first
            // crate is not tilted, and the last by 1 radian.
            tilt.RotateAxisPost({1, 0, 1}, 0.2f * i);
            tilt.Normalize();
            crates.back()->body.SetOrientation(tilt);
            crates.back()->body.Enable();
        }
        for (int step = 0; step < 150; ++step)
        {
            world->Collide();
            world->Step(kStep);
        }
        std::vector<float> state;
        for (const auto& crate : crates)
        {
            const qxVector3 p = crate->body.GetPosition();
            const qxQuaternion q = crate->body.GetOrientation();
            state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return state;
    };
    // 6 crates x 7 numbers, compared exactly: even a difference in the last bit fails.
    EXPECT_EQ(drop(), drop());
}
TEST(PhysicsWorld, HandlersMayDestroyEitherSideOfThePairTheyAreToldAbout)
{
    struct Case
    {
        const char* name;
        int32_t message;
        // True when the mesh's owner destroys the crate, false when it destroys itself together
        // with its mesh.
        bool destroyOther;
        bool withWorld;
    };
    const Case cases[] = {
        {"cull, self", qxCollisionCull, false, true},
        {"cull, other", qxCollisionCull, true, true},
        {"collision, self", qxCollision, false, true},
        {"collision, other", qxCollision, true, true},
        {"contact, self", qxContact, false, true},
        {"contact, other", qxContact, true, true},
        {"triangle, self", qxTriangleContact, false, false},
        {"triangle, other", qxTriangleContact, true, false},
        {"triangle in a pass", qxTriangleContact, true, true},
    };
    // The owner and its geometry go together, as when a game object deletes itself.
    struct OwnedMesh
    {
        // The owner is declared first and so destroyed last: the mesh goes while its owner still
        // exists.
        TestOwner owner;
        qxPhysicsTriMesh mesh;
    };
    for (const Case& c : cases)
    {
        auto world = MakeWorld(-9.81f);
        auto owned = std::make_unique<OwnedMesh>();
        // A plain pointer, because a handler may empty owned while calls that began with the mesh
        // are still running.
        qxPhysicsTriMesh* mesh = &owned->mesh;
        BuildGroundQuad(*mesh, 5.0f);
        mesh->SetOwner(owned->owner.Receiver());
        mesh->SetProbe(true);
        mesh->AddToWorld(*world);
        auto crate = std::make_unique<Crate>(*world, qxVector3(1, 0.3f, -2));
        crate->body.Enable();
        // Lets the mesh's owner answer force reports too, so a step after its destruction would
        // show a receiver that was kept.
        owned->owner.On(qxPhysicsForce, [](void*) {});
        owned->owner.On(c.message, [&](void*) {
            if (c.destroyOther)
            {
                crate.reset();
            }
            else
            {
                owned.reset();
            }
        });
        // The cull rows need only the pass. The other rows with a world also step, so that joints
        // made before the destruction are solved after it; the rest call the pair without a world.
        if (c.withWorld && c.message == qxCollisionCull)
        {
            world->Collide();
        }
        else if (c.withWorld)
        {
            world->Collide();
            world->Step(kStep);
        }
        else
        {
            qxPhysicsWorld::CollidePair(nullptr, *mesh, crate->box);
        }
        // Shows that the handler really ran; otherwise both would still be there.
        EXPECT_TRUE(owned == nullptr || crate == nullptr) << c.name;
        // The destruction put off during the pass must be finished by now.
        EXPECT_EQ(qxPhysicsPass::QueuedCount(), 0) << c.name;
        // A second round finds whatever the first left pointing at something destroyed.
        world->Collide();
        world->Step(kStep);
    }
}
TEST(PhysicsWorld, EditsBeforeTheSpaceExistsWaitForIt)
{
    qxPhysicsWorld world;
    qxPhysicsBox added({1, 1, 1});
    qxPhysicsBox removed({1, 1, 1});
    auto destroyed = std::make_unique<qxPhysicsBox>(qxVector3(1, 1, 1));
    added.AddToWorld(world);
    removed.AddToWorld(world);
    removed.RemoveFromWorld(world);
    destroyed->AddToWorld(world);
    destroyed.reset();
    // Two for three objects: added has an entry, removed keeps one, and the destroyed box took its
    // own away.
    EXPECT_EQ(world.GetPending().size(), 2u);
    // A pass before there is a space must simply return, leaving the entries for CreateSpace.
    world.Collide();
    world.CreateSpace({{}, {10, 10, 10}}, 2);
    EXPECT_TRUE(world.GetPending().empty());
    EXPECT_EQ(dGeomGetSpace(added.GetGeom()), world.GetSpace());
    EXPECT_EQ(dGeomGetSpace(removed.GetGeom()), nullptr);
    // Only the box that was added and neither removed nor destroyed.
    EXPECT_EQ(dSpaceGetNumGeoms(world.GetSpace()), 1);
}
} // namespace
