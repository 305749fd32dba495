// The world file's nine loading steps on the sample city and on fixtures: progress per call, what each step
// builds, the name rules at work, and damaged files refused without a fault.
#include "base/tests/qxLogCapture.h"
#include "tools/SamplePedestrians.h"
#include "world/tests/qxWorldLoadFixture.h"

#include "base/qxFormat.h"

#include "characters/qxAmbientPed.h"
#include "characters/qxPedType.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxParticle.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"
#include "vehicles/qxBonus.h"
#include "world/qxAmbientSound.h"
#include "world/qxDecoObject.h"
#include "world/qxDynamicObject.h"
#include "world/qxHitSoundExtension.h"
#include "world/qxLightExtension.h"
#include "world/qxTrafficLight.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldGeometry.h"
#include "world/qxWorldNameRules.h"
#include "world/qxWorldRender.h"

#include <ode/ode.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{

// A linear search: the first object of that name wins and null means none. The world owns the
// object, so the pointer is good until the world is replaced.
qxDynamicObject* FindNamed(qxWorld& world, const std::string& name)
{
    for (const std::unique_ptr<qxDynamicObject>& object : world.GetNamedObjects())
    {
        if (NarrowString(object->name) == name)
            return object.get();
    }
    return nullptr;
}

// The city keeps what its host placed as receivers; these tests know the kinds the root places.
qxBonus& PickupAt(qxWorld& world, size_t index)
{
    // A cast of a reference throws std::bad_cast when the pickup is of another kind, so a wrong
    // kind fails the test instead of giving null. The index is not checked: the tests first assert
    // the size of the list.
    return dynamic_cast<qxBonus&>(*world.GetPickups()[index]);
}

qxHookerPed& HookerAt(qxWorld& world, size_t index)
{
    return dynamic_cast<qxHookerPed&>(*world.GetHookers()[index]);
}

const qxHelperPoint* FindSpot(qxWorld& world, const std::string& name)
{
    for (const qxHelperPoint& spot : world.GetSpots())
    {
        if (NarrowString(spot.name) == name)
            return &spot;
    }
    return nullptr;
}

// The chain's links in order.
std::vector<qxObjectExtension*> Chain(const qxDynamicObject& object)
{
    std::vector<qxObjectExtension*> links;
    for (qxObjectExtension* link = object.GetChain(); link != nullptr; link = link->GetNext())
        links.push_back(link);
    return links;
}

bool InSpace(dSpaceID space, const qxPhysicsObject& object)
{
    // dSpaceQuery sees direct members alone: a box in the objects' space is not in the physics
    // world's space, though that space holds the objects' one. The geom is tested first since ODE
    // takes no null geom here.
    return object.GetGeom() != nullptr && dSpaceQuery(space, object.GetGeom()) != 0;
}

using qxWorldLoadCity = qxWorldLoadTest;

TEST_F(qxWorldLoadCity, TheSampleCityLoadsThroughTheNineStepsWithTheProgressOfEachCall)
{
    WriteWorld(SampleCity(4));
    qxLogCapture log(0);
    // One row per loading step, one value per call. The floats are compared for equality, so the
    // fractions stand as expressions and not as rounded decimals. The fourth row, with three sets,
    // reads about 0.2, 0.2, 0.433, 0.667 and 1.
    const std::vector<std::vector<float>> expected = {
        {1.0f},
        {0.1f, 0.3f, 0.5f, 0.9f, 1.0f},
        {0.4f, 0.5f, 0.7f, 1.0f},
        // Three buffer sets: 0.2, then 0.2 + 0.7 b / 3 after set b.
        {0.2f, 0.2f, 0.2f + 0.7f / 3.0f, 0.2f + 1.4f / 3.0f, 1.0f},
        {0.0f, 1.0f},
        {0.0f, 1.0f},
        {0.0f, 1.0f},
        {0.0f, 1.0f},
        {1.0f},
    };
    EXPECT_EQ(LoadAll(), expected);
    // Reaching 1.0 ends a step whether the file was taken or refused, so success has to be read
    // from this flag.
    EXPECT_FALSE(World().HasLoadFailed());
    EXPECT_EQ(log.Count("World.QXW"), 0);

    // The root drives the same steps: ten calls with the flag on the last.
    EXPECT_EQ(World().GetStaticObjects().size(), 28u);
    EXPECT_EQ(World().GetNamedObjects().size(), 10u);
    EXPECT_EQ(World().GetModels().size(), 15u);
    EXPECT_EQ(World().GetMaterials().size(), 9u);
    EXPECT_EQ(World().GetWorldRender().drawLists.size(), 9u);
    EXPECT_EQ(World().GetWorldRender().drawLists[5].shader, World().GetMaterials()[5].shader.get());
}

TEST_F(qxWorldLoadCity, ThePhysicsWorldHoldsTheMeshThePlaneAndTheNamedObjectsSpace)
{
    WriteWorld(SampleCity(4));
    LoadAll();
    qxPhysicsWorld& physics = World().GetPhysicsWorld();
    ASSERT_NE(physics.GetSpace(), nullptr);
    qxWorldGeometry* const geometry = World().GetWorldGeometry();
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(geometry->IsBuilt());
    EXPECT_TRUE(InSpace(physics.GetSpace(), *geometry));
    EXPECT_TRUE(InSpace(physics.GetSpace(), geometry->GetSafetyPlane()));
    ASSERT_NE(World().GetObjectSpace(), nullptr);
    EXPECT_TRUE(InSpace(physics.GetSpace(), *World().GetObjectSpace()));
    // The one pickup's probe sphere stands beside them.
    ASSERT_EQ(World().GetPickups().size(), 1u);
    EXPECT_TRUE(InSpace(physics.GetSpace(), PickupAt(World(), 0).GetSphere()));
    // Mesh, safety plane, the objects' space and the pickup's sphere. ODE counts a nested space as
    // one geom, so the boxes inside it do not add to the four.
    EXPECT_EQ(dSpaceGetNumGeoms(physics.GetSpace()), 4);
    EXPECT_EQ(geometry->GetCategoryBits(), 1u);
    EXPECT_EQ(geometry->GetSafetyPlane().GetCollideBits(), 0x1600u);
    EXPECT_EQ(World().GetObjectSpace()->GetCollideBits(), 0x6C0u);

    // Every named object of a physics kind other than 0 stands in the objects' space, a little larger.
    const dSpaceID objects = World().GetObjectSpace()->GetSpace();
    EXPECT_EQ(dSpaceGetNumGeoms(objects), 9);
    qxDynamicObject* const barrel = FindNamed(World(), "DYNAMIC_BARREL_WOOD01");
    ASSERT_NE(barrel, nullptr);
    EXPECT_TRUE(InSpace(objects, barrel->box));
    EXPECT_NEAR(barrel->box.GetHalfExtents().x, 4.04f, 1e-4f);
    EXPECT_NEAR(barrel->box.GetPosition().y, 6.0f, 1e-4f);
    EXPECT_EQ(barrel->box.GetCategoryBits(), 12u);
    qxDynamicObject* const wall = FindNamed(World(), "NOVIS_WALL");
    ASSERT_NE(wall, nullptr);
    // ODE pairs two geoms when either one's category meets the other's collide bits. With category
    // 0 no other mask can pick the wall, so it meets just those whose category has the 8, such as
    // the barrel with 12 = 8 + 4.
    EXPECT_EQ(wall->box.GetCategoryBits(), 0u);
    EXPECT_EQ(wall->box.GetCollideBits(), 8u);
    EXPECT_FALSE(InSpace(objects, FindNamed(World(), "BONUS_A1")->box));

    // The geometry and the renderer joined the scene; the first static object's handle is the grid's base.
    qxEntityManager& scene = world->GetEntityManager();
    EXPECT_EQ(scene.FindObjectByHandle(geometry->GetHandle()), geometry);
    EXPECT_NE(World().GetWorldRender().GetHandle(), 0);
    EXPECT_EQ(World().GetVisibilityGrid().GetHandleBase(), World().GetStaticObjects()[0].GetHandle());
    EXPECT_FALSE(World().GetVisibilityGrid().GetBlocks().empty());
}

TEST_F(qxWorldLoadCity, TheMeshBuiltBesideTheStepsGivesTheContactsOfOneBuiltInPlace)
{
    // Large enough for the worker.
    WriteWorld(SampleCity(16));
    LoadAll();
    qxWorldGeometry* const geometry = World().GetWorldGeometry();
    ASSERT_NE(geometry, nullptr);
    ASSERT_TRUE(geometry->IsBuilt());
    // A guard for the test itself: with fewer triangles the worker would not be used, and two
    // meshes built in the same way would be compared.
    ASSERT_GE(geometry->GetTriangles().size(), qxPhysicsTriMesh::kMinWorkerTriangles);
    ASSERT_NE(World().GetObjectSpace(), nullptr);
    qxPhysicsTriMesh inPlace;
    // The same vertices and triangles in the same order, so a difference in the contacts points to
    // the way the mesh was built.
    inPlace.GetVertices() = geometry->GetVertices();
    inPlace.GetTriangles() = geometry->GetTriangles();
    ASSERT_TRUE(inPlace.Build());

    // Spheres resting on the city and rays down through it, over a grid across its bounds.
    const qxBox& bounds = World().GetBounds();
    dGeomID sphere = dCreateSphere(nullptr, 3.0);
    // Both probes are made outside a space, so they are destroyed by hand below. The ray starts 50
    // above the bounds and is 4 h + 100 long, h being the half height: it ends at centre - 3 h -
    // 50, below the lowest face at centre - h.
    dGeomID ray = dCreateRay(nullptr, 4.0 * bounds.halfExtents.y + 100.0);
    int32_t touching = 0;
    for (int32_t i = 0; i < 32; ++i)
    {
        for (int32_t j = 0; j < 32; ++j)
        {
            // The factor runs from -0.97 for i = 0 to 31 / 16 - 0.97 = 0.9675 for i = 31, so the
            // probes stay a little inside the edges of the bounds.
            const float x = bounds.centre.x + bounds.halfExtents.x * (static_cast<float>(i) / 16.0f - 0.97f);
            const float z = bounds.centre.z + bounds.halfExtents.z * (static_cast<float>(j) / 16.0f - 0.97f);
            const float top = bounds.centre.y + bounds.halfExtents.y + 50.0f;
            dGeomSetPosition(sphere, x, bounds.centre.y - bounds.halfExtents.y + 2.0f, z);
            dGeomRaySet(ray, x, top, z, 0.0, -1.0, 0.0);
            for (const dGeomID probe : {sphere, ray})
            {
                dContactGeom a[16];
                dContactGeom b[16];
                const int countA = dCollide(geometry->GetGeom(), probe, 16, a, sizeof(dContactGeom));
                const int countB = dCollide(inPlace.GetGeom(), probe, 16, b, sizeof(dContactGeom));
                // This ends the test at the first difference in number: the loop below reads
                // countA entries of both arrays, and those past the smaller count were not
                // written.
                ASSERT_EQ(countA, countB) << i << ", " << j;
                touching += countA > 0 ? 1 : 0;
                for (int c = 0; c < countA; ++c)
                {
                    // The fourth value of ODE's vectors is padding that the colliders leave as it was.
                    for (int k = 0; k < 3; ++k)
                    {
                        EXPECT_EQ(a[c].pos[k], b[c].pos[k]) << i << ", " << j;
                        EXPECT_EQ(a[c].normal[k], b[c].normal[k]) << i << ", " << j;
                    }
                    EXPECT_EQ(a[c].depth, b[c].depth) << i << ", " << j;
                    EXPECT_EQ(a[c].side1, b[c].side1) << i << ", " << j;
                }
            }
        }
    }
    // The rays all reach the ground.
    EXPECT_GE(touching, 32 * 32);
    dGeomDestroy(sphere);
    dGeomDestroy(ray);
}

TEST_F(qxWorldLoadCity, NamesBecomeBehaviour)
{
    // The types have to exist before the load, because a hooker spot gets its type while loading.
    // The second one lacks the hooker flag and must not be picked.
    ASSERT_TRUE(WriteSamplePedType("Hooker"));
    ASSERT_TRUE(WriteSamplePedType("Walker"));
    WriteWorld(SampleCity(4));
    LoadAll();
    qxWorldGlobals& globals = world->GetGlobals();

    const std::vector<qxWorldObject>& statics = World().GetStaticObjects();
    EXPECT_EQ(NarrowString(statics[0].name), "Main");
    EXPECT_TRUE(statics[1].name.IsEmpty() == false);
    EXPECT_EQ(statics.back().hidden, 1);
    EXPECT_TRUE(statics.back().name.IsEmpty());

    // Hit sounds by name, a chainable light before its hit sound, the car-contact rule.
    qxDynamicObject* const barrel = FindNamed(World(), "DYNAMIC_BARREL_WOOD01");
    // Compared by address: the link is the entry of the shared table itself. Such an entry has a
    // single next pointer, so it can end several chains but not stand before a link of one object,
    // which is why the lamp's light comes first.
    EXPECT_EQ(Chain(*barrel), std::vector<qxObjectExtension*>{globals.hitSounds[0].get()});
    EXPECT_EQ(barrel->carContact, 1);
    qxDynamicObject* const cone = FindNamed(World(), "PION01");
    EXPECT_EQ(Chain(*cone), std::vector<qxObjectExtension*>{globals.hitSounds[7].get()});
    qxDynamicObject* const lamp = FindNamed(World(), "BULB01");
    const std::vector<qxObjectExtension*> lampChain = Chain(*lamp);
    ASSERT_EQ(lampChain.size(), 2u);
    EXPECT_EQ(lampChain[1], globals.hitSounds[2].get());

    // The glow lamp found the ground under it: the glow lies 1.6 above the ground, around the lamp.
    auto* const glow = dynamic_cast<qxLightExtension*>(lampChain[0]);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(lamp->hasGroundDecal, 1);
    ASSERT_TRUE(glow->HasDecal());
    qxVector3 middle;
    for (const qxVector3& corner : glow->GetDecal().corners)
        middle += corner * 0.25f;
    EXPECT_NEAR(middle.y, 1.6f, 1e-3f);
    EXPECT_NEAR(middle.x, -60.0f, 1e-3f);
    EXPECT_NEAR(middle.z, 60.0f, 1e-3f);
    const float side = (glow->GetDecal().corners[1] - glow->GetDecal().corners[0]).Length();
    EXPECT_GE(side, 300.0f);
    EXPECT_LE(side, 450.0f);
    EXPECT_EQ(glow->GetLightPoints()[0].flare, nullptr);
    auto* const flare = dynamic_cast<qxLightExtension*>(Chain(*FindNamed(World(), "BULB02"))[0]);
    ASSERT_NE(flare, nullptr);
    ASSERT_NE(flare->GetLightPoints()[0].flare, nullptr);
    EXPECT_EQ(flare->GetLightPoints()[0].flare->texture, world->GetHaloGroup(4)->GetTexture());
    EXPECT_FALSE(flare->HasDecal());
    EXPECT_EQ(globals.lights.size(), 2u);

    // One traffic-light group of two states, on the nodes of road graph A whose ids in B the lights name: those of
    // the lanes coming into the centre's crossing from the north and from the east, before it.
    ASSERT_EQ(globals.trafficLightGroups.size(), 1u);
    qxTLGroup& group = *globals.trafficLightGroups[0];
    EXPECT_EQ(NarrowString(group.key), "001");
    ASSERT_EQ(group.states.size(), 2u);
    ASSERT_EQ(group.states[1].size(), 1u);
    const int32_t fromNorth = globals.roadGraphA.FindNearestNode({25, 0, -75}, false);
    const int32_t fromEast = globals.roadGraphA.FindNearestNode({75, 0, 25}, false);
    // The addresses must match: a light refers to the graph's own node and not to a copy, so the
    // nodes of graph A must not be moved while the lights live.
    EXPECT_EQ(&group.states[0][0]->GetNode(), &globals.roadGraphA[fromNorth]);
    EXPECT_EQ(&group.states[1][0]->GetNode(), &globals.roadGraphA[fromEast]);
    EXPECT_EQ(globals.roadGraphA[fromEast].stop, 1);
    EXPECT_EQ(group.states[0][0]->GetState(), qxTrafficLightExtension::kRed);
    EXPECT_TRUE(group.states[0][0]->HasGlows());

    // A respect pickup on its object; the hidden wall; water and leaves keep their kinds; the leaves' copy.
    ASSERT_EQ(World().GetPickups().size(), 1u);
    EXPECT_NE(dynamic_cast<qxRespectBonus*>(World().GetPickups()[0].get()), nullptr);
    EXPECT_EQ(PickupAt(World(), 0).worldObject, FindNamed(World(), "BONUS_A1"));
    EXPECT_EQ(FindNamed(World(), "NOVIS_WALL")->hidden, 1);
    EXPECT_EQ(FindNamed(World(), "WATER01")->physicsKind, qxDynamicObject::kWater);
    const qxWorldModel* const leaves = FindNamed(World(), "DYNAMIC_LEAF01")->model;
    ASSERT_NE(leaves->subMeshes[0].leafBuffer, nullptr);
    EXPECT_EQ(leaves->subMeshes[0].leafBuffer->GetCount(), 12);
    EXPECT_EQ(leaves->leafWithoutBuffer, 0);

    // Spots: the ambient sounds by their names, the hooker of the one type with the hooker flag, the drop
    // point named after the static object under it, the one with a name of its own kept.
    ASSERT_EQ(World().GetAmbientSounds().size(), 2u);
    EXPECT_EQ(NarrowString(World().GetAmbientSounds()[0]->soundName), "Crickets");
    EXPECT_EQ(World().GetAmbientSounds()[0]->nearDistance, 50.0f);
    EXPECT_EQ(World().GetAmbientSounds()[0]->farDistance, 100.0f);
    EXPECT_EQ(NarrowString(World().GetAmbientSounds()[1]->soundName), "Wind");
    ASSERT_EQ(World().GetHookers().size(), 1u);
    EXPECT_EQ(NarrowString(HookerAt(World(), 0).GetType()->name), "Hooker");
    // A handle other than 0 means that the scene took the object in; deco objects that stay out of
    // it have 0.
    EXPECT_NE(World().GetHookers()[0]->GetHandle(), 0);
    EXPECT_NE(FindSpot(World(), "Main"), nullptr);
    EXPECT_NE(FindSpot(World(), "DROPPOINT Home"), nullptr);
    EXPECT_NE(FindSpot(World(), "PARKED_1"), nullptr);

    // The deco object runs its ring of four nodes in the scene.
    ASSERT_EQ(World().GetDecoObjects().size(), 1u);
    EXPECT_NE(World().GetDecoObjects()[0]->GetHandle(), 0);
    EXPECT_EQ(World().GetDecoObjects()[0]->mesh->GetParent(), &World());
}

using qxWorldLoadBatches = qxWorldLoadTest;

TEST_F(qxWorldLoadBatches, FullBatchesReturnTheirFractionAndTheNextCallFinishes)
{
    const auto named = [](SampleWorld& w, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            w.namedObjects.push_back({FormatString("POST%d", i), u"", {}, {}, 0, 0, {}, 0});
    };
    // Trace for 2500 static objects: the first call returns 0, the second reads a full batch of
    // 1000 and returns 0.9 * 1001 / 2500 = 0.36036, the third reaches 0.72036, and the fourth
    // takes the last 500 and returns 1. A batch that exactly uses up the records still returns its
    // fraction, as with 1000 models, giving 0.9009, which leaves the end to one more call.
    const struct
    {
        const char* what;
        std::function<void(SampleWorld&)> grow;
        size_t step;
        std::vector<float> progress;
    } cases[] = {
        {"10 materials",
         [](SampleWorld& w) { w.materials.resize(10, w.materials[0]); },
         4,
         {0.0f, 0.9f * (11.0f / 10.0f), 1.0f}},
        {"1000 models",
         [](SampleWorld& w) { w.models.resize(1000, w.models[0]); },
         5,
         {0.0f, 0.9f * (1001.0f / 1000.0f), 1.0f}},
        {"2500 static objects",
         [](SampleWorld& w) { w.staticObjects.resize(2500, w.staticObjects[0]); },
         6,
         {0.0f, 0.9f * (1001.0f / 2500.0f), 0.9f * (2001.0f / 2500.0f), 1.0f}},
        // Named objects count one ahead.
        {"1000 named objects",
         [&named](SampleWorld& w) { named(w, 1000); },
         7,
         {0.0f, 0.9f * (1002.0f / 1000.0f), 1.0f}},
        {"999 named objects", [&named](SampleWorld& w) { named(w, 999); }, 7, {0.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        // Each case needs a world that has not been loaded, and the new one has to be told its
        // file name again, which SetUp did for the first alone.
        MakeWorld();
        World().SetFileName(u"Maps\\World.QXW");
        SampleWorld data = SampleMinimalWorld();
        c.grow(data);
        WriteWorld(data);
        // The whole row is compared, so a batch one record too long or too short fails, as does an
        // extra call.
        EXPECT_EQ(LoadAll()[c.step], c.progress) << c.what;
        EXPECT_FALSE(World().HasLoadFailed()) << c.what;
    }
}

TEST_F(qxWorldLoadBatches, TheDrawListsAreBuiltOnTheCallThatFindsNoMaterialLeft)
{
    SampleWorld data = SampleMinimalWorld();
    data.materials.resize(10, data.materials[0]);
    WriteWorld(data);
    std::vector<qxLoadStep> steps = qxWorld::LoadSteps();
    for (size_t i = 0; i < 4; ++i)
    {
        // The counter starts at 0 for each step and is kept between its calls, as the step tracks
        // its place in it. The condition makes the calls, so the body is empty.
        for (int32_t counter = 0; steps[i](World(), counter) != 1.0f;)
        {
        }
    }
    int32_t counter = 0;
    EXPECT_EQ(steps[4](World(), counter), 0.0f);
    // Ten materials fill the batch: 0.9 * 11 / 10 = 0.99. The call returns at once, before the
    // draw lists are made.
    EXPECT_EQ(steps[4](World(), counter), 0.99f);
    EXPECT_TRUE(World().GetWorldRender().drawLists.empty());
    EXPECT_EQ(World().GetMaterials().size(), 10u);
    // With none left to read, this call makes the lists, one for each of the ten materials.
    EXPECT_EQ(steps[4](World(), counter), 1.0f);
    EXPECT_EQ(World().GetWorldRender().drawLists.size(), 10u);
}

using qxWorldLoadGraphs = qxWorldLoadTest;

TEST_F(qxWorldLoadGraphs, EmptyRoadGraphsGetANodeAndTheIdTableHoldsGraphB)
{
    SampleWorld data = SampleMinimalWorld();
    data.roadA.clear();
    data.roadB.clear();
    WriteWorld(data);
    LoadAll();
    // An empty graph still gets one node without links, so index 0 is there for whatever falls
    // back on the first node. That node is not from the file, so no id is recorded for it.
    EXPECT_EQ(world->GetGlobals().roadGraphA.GetCount(), 1);
    EXPECT_EQ(world->GetGlobals().roadGraphB.GetCount(), 1);
    EXPECT_TRUE(world->GetGlobals().roadGraphA[0].links.empty());
    EXPECT_TRUE(world->GetGlobals().roadNodeIds.empty());

    // A's ids 1 to 4 and B's 11 to 14: the table keeps B's, and a traffic light finds A's node at B's index.
    MakeWorld();
    World().SetFileName(u"Maps\\World.QXW");
    data = SampleMinimalWorld();
    for (SampleRoadNode& node : data.roadB)
        node.id += 10;
    // BOX12 names id 12, which is at index 1 of {11, 12, 13, 14}, so state 0 refers to node 1 of
    // graph A, although A's own ids stop at 4.
    data.namedObjects.push_back({u"TRAFFICLITE007STATE0BOX12", u"", {}, {}, 0, 0, {}, 0});
    data.namedObjects.push_back({u"TRAFFICLITE007STATE1BOX2", u"", {}, {}, 0, 0, {}, 0});
    WriteWorld(data);
    qxLogCapture log(0);
    LoadAll();
    EXPECT_EQ(world->GetGlobals().roadNodeIds, (std::vector<int32_t>{11, 12, 13, 14}));
    const qxTLGroup& group = *world->GetGlobals().trafficLightGroups.at(0);
    EXPECT_EQ(&group.states[0].at(0)->GetNode(), &world->GetGlobals().roadGraphA[1]);
    // Id 2 is one of A's, not B's: the first node stands in, with a line.
    EXPECT_EQ(&group.states[1].at(0)->GetNode(), &world->GetGlobals().roadGraphA[0]);
    EXPECT_EQ(log.Count("Could not find node 2 for TL TRAFFICLITE007STATE1BOX2"), 1);
    EXPECT_FALSE(World().HasLoadFailed());
}

TEST_F(qxWorldLoadGraphs, ATrafficLightWithABadStateIsLeftOutWithALineAndTheCityLoads)
{
    SampleWorld data = SampleMinimalWorld();
    data.namedObjects.push_back({u"TRAFFICLITE007STATE0BOX1", u"", {}, {}, 0, 0, {}, 0});
    data.namedObjects.push_back({u"TRAFFICLITE007STATE99BOX2", u"", {}, {}, 0, 0, {}, 0});
    data.namedObjects.push_back({u"TRAFFICLITE007STATE-1BOX3", u"", {}, {}, 0, 0, {}, 0});
    WriteWorld(data);
    qxLogCapture log(0);
    LoadAll();
    // A bad traffic light costs that light and a line in the log, unlike a bad index in the
    // records, which refuses the whole file.
    EXPECT_FALSE(World().HasLoadFailed());
    ASSERT_EQ(world->GetGlobals().trafficLightGroups.size(), 1u);
    const qxTLGroup& group = *world->GetGlobals().trafficLightGroups[0];
    // The list of states keeps size 1: a state out of range is turned down before the list is made
    // longer, or 99 would have grown it to 100 entries.
    ASSERT_EQ(group.states.size(), 1u);
    EXPECT_EQ(group.states[0].size(), 1u);
    EXPECT_EQ(log.Count("traffic light TRAFFICLITE007STATE99BOX2 has state 99, not one of 0 to 63; it is left out"), 1);
    EXPECT_EQ(log.Count("traffic light TRAFFICLITE007STATE-1BOX3 has state -1"), 1);
}

TEST_F(qxWorldLoadGraphs, DecoObjectsJoinTheSceneOnlyWithAPathOverTheDecoGraph)
{
    SampleWorld data = SampleMinimalWorld();
    // Node i links to (i + 1) % 4, so 0, 1, 2 and 3 form a ring and the last leads back to 0.
    for (int32_t i = 0; i < 4; ++i)
        data.deco.push_back({{static_cast<float>(i) * 100.0f, 50.0f, 0.0f}, 10.0f, {(i + 1) % 4}});
    // A path needs at least three nodes, each within the four of the graph: the first has two, the
    // second names 10001, and the third names 4, one past the end. The last two pass; {3, 2, 1, 0}
    // runs against the links as written, so a path need not follow them.
    data.decoObjects = {{0, {0, 1}}, {0, {0, 1, 2, 10001}}, {0, {0, 1, 2, 4}}, {1, {0, 1, 2}}, {0, {3, 2, 1, 0}}};
    WriteWorld(data);
    LoadAll();
    const auto& objects = World().GetDecoObjects();
    ASSERT_EQ(objects.size(), 5u);
    const std::vector<bool> inScene = {false, false, false, true, true};
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i]->GetHandle() != 0, inScene[i]) << i;
    EXPECT_EQ(objects[4]->path, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_FALSE(World().HasLoadFailed());
}

using qxWorldLoadLamps = qxWorldLoadTest;

TEST_F(qxWorldLoadLamps, LampsWithMoreThanThreeNeighboursLoseTheirGlows)
{
    // In a group of four each lamp has three neighbours, the most that is allowed; in a group of
    // five each has four.
    for (const int32_t lamps : {4, 5})
    {
        MakeWorld();
        World().SetFileName(u"Maps\\World.QXW");
        SampleWorld data = SampleMinimalWorld();
        // On a circle of radius 30: every pair is closer than 75.
        for (int32_t i = 0; i < lamps; ++i)
        {
            // The lamps are spread evenly over the circle, so no two are further apart than its
            // diameter, 60, which is still below 75.
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(lamps);
            data.namedObjects.push_back({FormatString("LAMP%d", i),
                                         u"-lightdecal",
                                         {30.0f * std::cos(angle), 0.0f, 30.0f * std::sin(angle)},
                                         {},
                                         0,
                                         0,
                                         {},
                                         0});
        }
        WriteWorld(data);
        LoadAll();
        const std::vector<qxLightExtension*>& lights = world->GetGlobals().lights;
        ASSERT_EQ(lights.size(), static_cast<size_t>(lamps));
        // All five lose the glow, so a lamp counts as a neighbour even when its own glow is
        // already gone. Otherwise the first loss would leave the other four with three neighbours
        // each, and they would keep theirs.
        for (const qxLightExtension* light : lights)
            EXPECT_EQ(light->HasDecal(), lamps == 4) << lamps;
        // The objects keep the mark of a glow placed under them.
        EXPECT_EQ(lights[0]->GetOwner()->hasGroundDecal, 1);
    }
}

using qxWorldLoadSpots = qxWorldLoadTest;

TEST_F(qxWorldLoadSpots, HookersTakeTheirTypesFromTheSeededGeneratorAndDropPointsTheirGround)
{
    for (const char* type : {"HookerA", "HookerB", "HookerC", "Walker"})
        ASSERT_TRUE(WriteSamplePedType(type));
    SampleWorld data = SampleMinimalWorld();
    data.spots = {{u"HOOKER_1", {0, 0, 0}, {10, 0, 0}},
                  {u"HOOKER_2", {0, 0, 50}, {10, 0, 50}},
                  {u"DROPPOINT", {0, 10, 0}, {}},
                  {u"droppoint  ", {500, 10, 0}, {}},
                  {u"DROPPOINT", {5000, 10, 0}, {}}};
    WriteWorld(data);
    LoadAll();
    // Walker has no hooker flag and is not in this list. The order must be that of the types as
    // loaded, since the pick below is an index.
    const char* const types[] = {"HookerA", "HookerB", "HookerC"};
    uint32_t seed = 0;
    ASSERT_EQ(World().GetHookers().size(), 2u);
    for (size_t i = 0; i < World().GetHookers().size(); ++i)
    {
        // The seed starts at 0 and moves on once per hooker, before the pick. This checks the
        // number and order of the draws, and that the index is taken among three types and not
        // four.
        seed = NextHookerSeed(seed);
        EXPECT_EQ(NarrowString(HookerAt(World(), i).GetType()->name), types[HookerTypeIndex(seed, 3)]);
    }
    EXPECT_EQ(HookerAt(World(), 1).endB.position.z, 50.0f);
    // Without a visibility file every static and named object and every hooker is tested on its own.
    EXPECT_EQ(World().GetVisibilityGrid().GetAlwaysTested().size(), 3u);

    // The ground's object is "GROUND", not a road: a drop point over it records nothing, nor one off the map.
    EXPECT_EQ(NarrowString(World().GetSpots()[2].name), "");
    // This spot was written in small letters with trailing blanks and still counts as a drop
    // point: its name ends up empty like that of the others.
    EXPECT_EQ(NarrowString(World().GetSpots()[3].name), "");
    EXPECT_EQ(NarrowString(World().GetSpots()[4].name), "");
}

TEST_F(qxWorldLoadSpots, ADropPointOverATriangleOfNoStaticObjectRecordsNoName)
{
    SampleWorld data = SampleMinimalWorld();
    data.staticObjects[0].name = u"ROAD_Square";
    // The second triangle names the static object count: no object.
    data.collisionTriangles[1].owner = 1;
    data.spots = {{u"DROPPOINT", {-500, 10, 100}, {}}, {u"DROPPOINT", {500, 10, -100}, {}}};
    WriteWorld(data);
    LoadAll();
    EXPECT_EQ(NarrowString(World().GetSpots()[0].name), "Square");
    EXPECT_EQ(NarrowString(World().GetSpots()[1].name), "");
}

using qxWorldLoadRefusal = qxWorldLoadTest;

// Loads the bytes; the file must be refused with the one line and leave the empty world the game goes on in.
void ExpectRefused(qxWorldLoadTest& test, qxGameWorld& root, const std::string& what, const std::string& line,
                   const std::string& file = "World.QXW")
{
    qxWorld& world = root.GetWorld();
    // Taken before the load, so the check below can tell whether something that joined the scene
    // in an early step was left there after the refusal.
    const int32_t sceneBefore = root.GetEntityManager().GetObjectCount();
    qxLogCapture log(0);
    test.LoadAllFor(world);
    EXPECT_TRUE(world.HasLoadFailed()) << what;
    // Exactly one line: the steps after the refusal are still called, but say nothing more about
    // the file.
    EXPECT_EQ(log.Count(file), 1) << what;
    EXPECT_EQ(log.Count(line), 1) << what;
    EXPECT_TRUE(world.GetStaticObjects().empty()) << what;
    EXPECT_TRUE(world.GetNamedObjects().empty()) << what;
    EXPECT_EQ(world.GetWorldGeometry(), nullptr) << what;
    EXPECT_EQ(root.GetGlobals().roadGraphA.GetCount(), 1) << what;
    EXPECT_EQ(root.GetEntityManager().GetObjectCount(), sceneBefore) << what;
    // Nothing is checked after these two calls; the point is that the empty world can be simulated
    // and drawn without a fault.
    world.Simulate(0.05f);
    world.RenderPasses(nullptr, 1, 31);
}

TEST_F(qxWorldLoadRefusal, HeadersThatAreNotWorldsAreNamedAndTheRestReadsNothing)
{
    const std::vector<uint8_t> city = SampleWorldBytes(SampleCity(2));
    std::vector<uint8_t> kind3 = city;
    // Byte 7 is the kind, and the 9-byte case below has 4 there. Nothing else is changed, so the
    // kind alone causes the refusal, which has a wording of its own.
    kind3[7] = 3;
    std::vector<uint8_t> magic = city;
    magic[2] = '3';
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"9 bytes", {'Q', 'X', '2', 0, 0, 0, 0, 4, 0}, "is not a valid world"},
        {"another magic", magic, "is not a valid world"},
        {"kind 3", kind3, "is not a world"},
    };
    for (const auto& c : cases)
    {
        MakeWorld();
        World().SetFileName(u"Maps\\World.QXW");
        folder.Write(kWorldFile, c.bytes);
        ExpectRefused(*this, *world, c.what, c.line);
    }
    MakeWorld();
    World().SetFileName(u"Maps\\Missing.QXW");
    // The name is passed too because the helper looks for the file in the log, and this world has
    // another one. A missing file gets the same words as a file with a bad header.
    ExpectRefused(*this, *world, "missing", "Missing.QXW is not a valid world", "Missing.QXW");
}

TEST_F(qxWorldLoadRefusal, TruncatedFilesAndBadCountsAreRefused)
{
    std::vector<int32_t> ends;
    const std::vector<uint8_t> city = SampleWorldBytes(SampleCity(2), &ends);
    // The list holds the offset at which each section stops, the header first, so ends[i] is also
    // where section i + 1 starts.
    ASSERT_EQ(ends.size(), static_cast<size_t>(SampleWorldSection::Count));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    // Cut short inside every section after the header, and right at its start.
    for (size_t i = 0; i + 1 < ends.size(); ++i)
    {
        // With sections ending at 10 and 50 the cuts fall at 10, where the later section is
        // missing altogether, and at 49, one byte short of its end.
        cases.push_back({"cut at " + std::to_string(ends[i]), {city.begin(), city.begin() + ends[i]}});
        cases.push_back({"cut at " + std::to_string(ends[i + 1] - 1), {city.begin(), city.begin() + ends[i + 1] - 1}});
    }
    // Every section's first count negative, and huge.
    for (size_t i = 0; i + 1 < ends.size(); ++i)
    {
        // -1 has to be refused for its sign. The largest int32_t is positive but promises far more
        // records than the bytes that follow can hold.
        for (const int32_t count : {-1, 0x7FFFFFFF})
        {
            std::vector<uint8_t> bytes = city;
            // memcpy is used because the offset need not be aligned for an int32_t. The four bytes
            // are replaced in place, so the length stays right and the count is the only damage.
            std::memcpy(bytes.data() + ends[i], &count, 4);
            cases.push_back({"count " + std::to_string(count) + " at " + std::to_string(ends[i]), bytes});
        }
    }
    for (const auto& [what, bytes] : cases)
    {
        MakeWorld();
        World().SetFileName(u"Maps\\World.QXW");
        folder.Write(kWorldFile, bytes);
        ExpectRefused(*this, *world, what, "is a damaged world");
    }
}

TEST_F(qxWorldLoadRefusal, IndicesOutsideTheirArraysAreRefused)
{
    const float nan = std::nanf("");
    // Model indices of the city: the barrel in the pool is 5, the leaves 11.
    const struct
    {
        const char* what;
        // The start of the text in brackets in the log line. It ties each case to the check that
        // must catch it, so a refusal for another reason fails the test.
        const char* reason;
        std::function<void(SampleWorld&)> damage;
    } cases[] = {
        {"triangle vertex", "collision triangle", [](SampleWorld& w) { w.collisionTriangles[3].b = 99999; }},
        {"negative triangle vertex", "collision triangle", [](SampleWorld& w) { w.collisionTriangles[0].a = -1; }},
        {"vertex not a number", "collision vertex", [nan](SampleWorld& w) { w.collisionVertices[2].y = nan; }},
        {"flat bounds", "world bounds", [](SampleWorld& w) { w.bounds.halfExtents.z = 0.0f; }},
        {"road link", "road graph",
         [](SampleWorld& w) { w.roadA[0].links.push_back(static_cast<int32_t>(w.roadA.size())); }},
        {"road pair", "road node pair",
         [](SampleWorld& w) { w.roadB[3].paired = static_cast<int32_t>(w.roadB.size()); }},
        {"walk link", "walk graph", [](SampleWorld& w) { w.walk[0].links.push_back(-1); }},
        {"deco link", "deco graph", [](SampleWorld& w) { w.deco[1].links.push_back(4); }},
        {"deco model", "deco object model", [](SampleWorld& w) { w.decoObjects[0].letter = 26; }},
        {"pool element past the vertex", "pool vertex element", [](SampleWorld& w) { w.poolElements[2].offset = 28; }},
        {"pool index", "pool index", [](SampleWorld& w) { w.poolIndices[5] = 24; }},
        {"element of a missing stream", "vertex element",
         [](SampleWorld& w) { w.bufferSets[1].elements[1].stream = 1; }},
        {"index past the set", "index value",
         [](SampleWorld& w) { w.bufferSets[0].indices[2] = w.bufferSets[0].vertexCount; }},
        {"stride", "vertex stream", [](SampleWorld& w) { w.bufferSets[2].streams[0].stride = -32; }},
        {"sub-mesh buffer set", "sub-mesh buffer set", [](SampleWorld& w) { w.models[0].subMeshes[0].bufferSet = 3; }},
        {"sub-mesh material", "sub-mesh material",
         [](SampleWorld& w) { w.models[0].subMeshes[0].material = static_cast<int32_t>(w.materials.size()); }},
        {"sub-mesh vertices", "sub-mesh range",
         [](SampleWorld& w) {
             SampleSubMesh& sub = w.models[1].subMeshes[0];
             // The vertices of a sub-mesh lie in its buffer set, or in the shared pool when the
             // set is -1; the pool is held as bytes, 32 to a vertex.
             const int32_t vertices = sub.bufferSet >= 0 ? w.bufferSets[static_cast<size_t>(sub.bufferSet)].vertexCount
                                                         : static_cast<int32_t>(w.poolVertices.size() / 32);
             // One too many: with 100 vertices and a first of 40 the count becomes 61, and 40 + 61
             // = 101 is one past the end.
             sub.vertexCount = vertices - sub.firstVertex + 1;
         }},
        {"sub-mesh indices", "sub-mesh range",
         [](SampleWorld& w) {
             // One index past the end of the buildings' set.
             SampleSubMesh& sub = w.models[2].subMeshes[0];
             sub.firstIndex = static_cast<int32_t>(w.bufferSets[1].indices.size()) - sub.indexCount + 1;
         }},
        {"pool sub-mesh indices", "pool sub-mesh index",
         [](SampleWorld& w) { w.models[5].subMeshes[0].vertexCount = 12; }},
        {"leaf indices", "leaf sub-mesh index",
         [](SampleWorld& w) {
             // Vertices 104 to 107 have to pass the range check, as the case expects the refusal
             // to name the leaf indices, which point outside these four.
             w.models[11].subMeshes[0].firstVertex = 104;
             w.models[11].subMeshes[0].vertexCount = 4;
         }},
        {"model box", "model box", [](SampleWorld& w) { w.models[3].box.halfExtents.x = -1.0f; }},
        {"static model", "static object model",
         [](SampleWorld& w) { w.staticObjects[3].model = static_cast<int32_t>(w.models.size()); }},
        {"negative static model", "static object model", [](SampleWorld& w) { w.staticObjects[0].model = -1; }},
        {"placement", "static object placement", [nan](SampleWorld& w) { w.staticObjects[1].orientation.w = nan; }},
        {"physics kind 5", "physics kind", [](SampleWorld& w) { w.namedObjects[0].physicsKind = 5; }},
        {"negative physics kind", "physics kind", [](SampleWorld& w) { w.namedObjects[0].physicsKind = -1; }},
        {"named model", "named object model", [](SampleWorld& w) { w.namedObjects[2].model = -1; }},
        {"physics box", "named object placement",
         [](SampleWorld& w) { w.namedObjects[0].physicsBox.halfExtents.y = -1.0f; }},
        {"spot", "spot)", [](SampleWorld& w) { w.spots[0].position.y = INFINITY; }},
    };
    for (const auto& c : cases)
    {
        MakeWorld();
        World().SetFileName(u"Maps\\World.QXW");
        SampleWorld data = SampleCity(2);
        c.damage(data);
        WriteWorld(data);
        // No closing bracket is added, so a reason may be just the beginning of the text; the spot
        // case brings its own bracket so that a longer reason starting with the same word does not
        // match.
        ExpectRefused(*this, *world, c.what, std::string("World.QXW is a damaged world (") + c.reason);
    }
}

} // namespace
