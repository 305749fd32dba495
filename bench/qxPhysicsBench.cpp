// Physics benchmark: crates dropped onto a triangle-mesh ground and left to settle, stepped at the game's
// 75 Hz, through the engine's world and, as the baseline in the same run, through a bare ODE loop over the
// same scene (same space, solver settings, contact count per pair and friction, no messages, no guard).
// Reports simulation steps per second, how many times faster than real time that is, the crates asleep and
// fallen through the ground at the end, and the most contacts in one step. The argument is the crate count:
// 500 lie in one layer of 25 x 20; larger counts add layers above it, which land on the ones below.
#include "physics/private/qxOdeConvert.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsLibrary.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr float kStep = 1.0f / 75.0f;
constexpr int kStepsPerRun = 300; // four seconds: the fall, the impacts and the crates going to sleep
constexpr int kLayer = 500;
constexpr float kHalf = 0.5f; // crate half extent, metres
constexpr float kMass = 20.0f;
constexpr int kCells = 40;      // ground cells a side, two triangles each
constexpr float kSize = 80.0f;  // ground side, metres
constexpr float kSlope = 0.02f; // ground height per metre of x
constexpr int kMaxPairContacts = qxPhysicsWorld::kMaxPairContacts;

float GroundHeight(float x)
{
    return kSlope * x;
}

// A gentle slope of kCells x kCells cells.
void BuildGround(std::vector<qxVector3>& vertices, std::vector<qxTriMeshTriangle>& triangles)
{
    for (int z = 0; z <= kCells; ++z)
    {
        for (int x = 0; x <= kCells; ++x)
        {
            const float px = kSize * (static_cast<float>(x) / kCells - 0.5f);
            const float pz = kSize * (static_cast<float>(z) / kCells - 0.5f);
            vertices.push_back({px, GroundHeight(px), pz});
        }
    }
    for (int z = 0; z < kCells; ++z)
    {
        for (int x = 0; x < kCells; ++x)
        {
            const int32_t corner = z * (kCells + 1) + x;
            triangles.push_back({{corner, corner + kCells + 1, corner + 1}, 0});
            triangles.push_back({{corner + 1, corner + kCells + 1, corner + kCells + 2}, 0});
        }
    }
}

// Crate i of a 25 x 20 layer, dropped tilted from staggered heights so each lands on an edge and tumbles.
void CratePlacement(int i, qxVector3& position, qxQuaternion& orientation)
{
    const int inLayer = i % kLayer;
    const int layer = i / kLayer;
    const int column = inLayer % 25;
    const int row = inLayer / 25;
    orientation = qxQuaternion();
    orientation.RotateAxisPost({0.3f, 1.0f, 0.2f}, 0.15f * static_cast<float>(1 + i % 7));
    orientation.Normalize();
    position = {(column - 12.0f) * 2.0f, 1.0f + 0.5f * static_cast<float>(i % 6) + 4.0f * static_cast<float>(layer),
                (row - 9.5f) * 2.0f};
}

bool FellThrough(const qxVector3& position)
{
    return position.y < GroundHeight(position.x) - 0.1f;
}

struct EngineScene
{
    qxPhysicsWorld world;
    qxPhysicsTriMesh ground;
    std::vector<std::unique_ptr<qxPhysicsBox>> boxes;
    std::vector<std::unique_ptr<qxRigidBody>> bodies;

    explicit EngineScene(int crates)
    {
        world.CreateSpace({{}, {200, 100, 200}}, 4);
        world.SetGravity({0, -9.81f, 0});
        BuildGround(ground.GetVertices(), ground.GetTriangles());
        ground.Build();
        ground.AddToWorld(world);
        for (int i = 0; i < crates; ++i)
        {
            auto box = std::make_unique<qxPhysicsBox>(qxVector3(kHalf, kHalf, kHalf));
            auto body = std::make_unique<qxRigidBody>(world);
            body->SetMass(kMass);
            body->SetBoxInertia({kHalf, kHalf, kHalf});
            body->AttachGeom(box.get());
            qxVector3 position;
            qxQuaternion orientation;
            CratePlacement(i, position, orientation);
            body->SetOrientation(orientation);
            body->SetPosition(position);
            body->SetGuarded(true);
            body->Enable();
            box->AddToWorld(world);
            boxes.push_back(std::move(box));
            bodies.push_back(std::move(body));
        }
    }

    ~EngineScene()
    {
        bodies.clear();
        boxes.clear();
    }

    int Step()
    {
        world.Collide();
        const int contacts = world.GetUsedJointCount();
        world.Step(kStep);
        return contacts;
    }

    void Count(int64_t& asleep, int64_t& fallen) const
    {
        for (const auto& body : bodies)
        {
            asleep += body->IsEnabled() ? 0 : 1;
            fallen += FellThrough(body->GetPosition()) ? 1 : 0;
        }
    }
};

// The same scene with ODE alone: its own sleep (one second under 1 m/s, as the engine's) in place of the
// engine's guard and sleep.
struct BareScene
{
    dWorldID world = dWorldCreate();
    dSpaceID space = nullptr;
    dJointGroupID contacts = dJointGroupCreate(0);
    dTriMeshDataID groundData = dGeomTriMeshDataCreate();
    std::vector<qxVector3> vertices;
    std::vector<qxTriMeshTriangle> triangles;
    std::vector<dBodyID> bodies;
    int made = 0;

    explicit BareScene(int crates)
    {
        const dVector3 centre = {0, 0, 0, 0};
        const dVector3 extents = {200, 100, 200, 0};
        space = dQuadTreeSpaceCreate(nullptr, centre, extents, 4);
        dWorldSetGravity(world, 0, -9.81, 0);
        dWorldSetCFM(world, 1e-8);
        dWorldSetERP(world, 0.1);
        dWorldSetQuickStepNumIterations(world, 3);
        dWorldSetAutoDisableFlag(world, 1);
        dWorldSetAutoDisableLinearThreshold(world, 1.0);
        dWorldSetAutoDisableAngularThreshold(world, 1.0);
        dWorldSetAutoDisableSteps(world, 0);
        dWorldSetAutoDisableTime(world, 1.0);
        BuildGround(vertices, triangles);
        dGeomTriMeshDataBuildSingle(groundData, vertices.data(), sizeof(qxVector3), static_cast<int>(vertices.size()),
                                    triangles.data(), static_cast<int>(3 * triangles.size()),
                                    sizeof(qxTriMeshTriangle));
        dCreateTriMesh(space, groundData, nullptr, nullptr, nullptr);
        for (int i = 0; i < crates; ++i)
        {
            dBodyID body = dBodyCreate(world);
            dMass mass;
            dMassSetBoxTotal(&mass, kMass, 2 * kHalf, 2 * kHalf, 2 * kHalf);
            dBodySetMass(body, &mass);
            qxVector3 position;
            qxQuaternion orientation;
            CratePlacement(i, position, orientation);
            dQuaternion q;
            ToOdeQuaternion(orientation, q);
            dBodySetQuaternion(body, q);
            dBodySetPosition(body, position.x, position.y, position.z);
            dGeomID box = dCreateBox(space, 2 * kHalf, 2 * kHalf, 2 * kHalf);
            dGeomSetBody(box, body);
            bodies.push_back(body);
        }
    }

    ~BareScene()
    {
        dJointGroupDestroy(contacts);
        dSpaceSetCleanup(space, 1);
        dSpaceDestroy(space);
        dGeomTriMeshDataDestroy(groundData);
        dWorldDestroy(world);
    }

    static void Near(void* data, dGeomID a, dGeomID b)
    {
        auto* scene = static_cast<BareScene*>(data);
        dBodyID bodyA = dGeomGetBody(a);
        dBodyID bodyB = dGeomGetBody(b);
        const bool awake = (bodyA != nullptr && dBodyIsEnabled(bodyA)) || (bodyB != nullptr && dBodyIsEnabled(bodyB));
        if (!awake || bodyA == bodyB)
        {
            return;
        }
        dContactGeom found[kMaxPairContacts];
        const int count = dCollide(a, b, kMaxPairContacts, found, sizeof(dContactGeom));
        for (int i = 0; i < count; ++i)
        {
            dContact contact{};
            contact.geom = found[i];
            contact.surface.mode = 0;
            contact.surface.mu = 100.0 * 100.0; // the engine's default surface on both sides
            dJointID joint = dJointCreateContact(scene->world, scene->contacts, &contact);
            dJointAttach(joint, bodyA, bodyB);
        }
        scene->made += count;
    }

    int Step()
    {
        made = 0;
        dSpaceCollide(space, this, &Near);
        dWorldQuickStep(world, kStep);
        dJointGroupEmpty(contacts);
        return made;
    }

    void Count(int64_t& asleep, int64_t& fallen) const
    {
        for (dBodyID body : bodies)
        {
            asleep += dBodyIsEnabled(body) ? 0 : 1;
            fallen += FellThrough(ToVector3(dBodyGetPosition(body))) ? 1 : 0;
        }
    }
};

template <typename Scene> void CratesSettling(benchmark::State& state)
{
    const qxPhysicsLibrary physics;
    const int crates = static_cast<int>(state.range(0));
    int64_t steps = 0;
    int64_t asleep = 0;
    int64_t fallen = 0;
    int mostContacts = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        dRandSetSeed(1);
        auto scene = std::make_unique<Scene>(crates);
        state.ResumeTiming();
        for (int step = 0; step < kStepsPerRun; ++step)
        {
            mostContacts = std::max(mostContacts, scene->Step());
        }
        steps += kStepsPerRun;
        state.PauseTiming();
        asleep = 0;
        fallen = 0;
        scene->Count(asleep, fallen);
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(steps) / 75.0, benchmark::Counter::kIsRate);
    state.counters["asleep_at_end"] = static_cast<double>(asleep);
    state.counters["fell_through"] = static_cast<double>(fallen);
    state.counters["most_contacts"] = static_cast<double>(mostContacts);
}

void CratesSettlingOnAMesh(benchmark::State& state)
{
    CratesSettling<EngineScene>(state);
}

void BareOdeCratesSettlingOnAMesh(benchmark::State& state)
{
    CratesSettling<BareScene>(state);
}

BENCHMARK(BareOdeCratesSettlingOnAMesh)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(CratesSettlingOnAMesh)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace
