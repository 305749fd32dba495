// Computing the visibility grid's lists: every block's surroundings drawn from four points inside it, with an
// occlusion query per occluder and per road node; and the debug outlines of the blocks.
#include "world/qxVisibilityGrid.h"

#include "base/qxLog.h"
#include "base/qxThread.h"
#include "core/qxDepthStencil.h"
#include "core/qxMessageReceiver.h"
#include "core/qxOcclusionQuery.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"
#include "world/qxWorld.h"
#include "world/qxWorldGeometry.h"
#include "world/qxWorldGlobals.h"
#include "world/qxWorldHost.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

// Works out which entities and road nodes can be seen from each block of the grid. Compile
// collects the occluders once, then takes the blocks in turn: a probe skips those the city does
// not touch, occluders overlapping the block are listed outright, and the others must pass an
// occlusion query in one of four off-screen views. The views' results are merged into the block's
// lists, while the queries live for one view only. DrawBlocks shows the outcome, colouring a block
// by whether its entity list is empty.
constexpr int32_t kTargetEdge = 512;
// Bounds the wait for one view: up to 99 sleeps of 1 ms lie between the polls, so a device that
// never answers costs about a tenth of a second plus the polls themselves.
constexpr int32_t kMaxPolls = 100;
constexpr float kPollSleep = 0.001f;
constexpr float kProbeExtraHeight = 10000.0f;
// Squared distances: nodes count between 1000 and 4000 units from the camera.
constexpr float kNodeNearSq = 1000000.0f;
constexpr float kNodeFarSq = 16000000.0f;
constexpr float kNodeBoxScale = 20.0f;
constexpr float kPi = 3.14159265358979f;

// Notes whether the block's probe touched the city, and refuses every contact.
class qxBlockProbe : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxBlockProbe)
    QX_DECLARE_MESSAGE_MAP(qxBlockProbe, qxMessageReceiver)

  public:
    qxBlockProbe() { QX_REGISTER_MESSAGE(qxContact, OnContact); }
    bool hit = false;

  private:
    void OnContact(qxContactPayload& contact, const qxMessageContext&)
    {
        // Stays set until Compile clears it, which it must do before each block's collision.
        hit = true;
        contact.keep = 0;
    }
};

// One query of a view: an occluder's or a road node's. Its result is kept here; the queries are released
// after the polling, never from inside it, while the device walks its list.
class qxVisQuery : public qxOcclusionQuery
{
  public:
    void OnQueryResult(bool occludedResult) override
    {
        occluded = occludedResult;
        done = 1;
    }
    // A query has either an entity or a node: a node's query leaves entity null, and that is how
    // Compile tells the two apart when it reads the results.
    qxMessageReceiver* entity = nullptr;
    int32_t node = -1;
    uint8_t done = 0;
    bool occluded = true;
};

// An occluder's answer, kept for all blocks. The box is in the entity's own space and the matrix
// places it in the world; worldCentre and radius are derived from them for the quick sphere tests.
// The radius comes from the unplaced half extents, so it encloses the box only while the matrix
// does not enlarge it.
struct qxOccluder
{
    qxMessageReceiver* entity = nullptr;
    qxBox box{};
    qxVector3 worldCentre;
    float radius = 0.0f;
    qxMatrix matrix;
    float weight = 0.0f;
};

// The separating-axis test of an oriented box (its rows the axes, in world space) against an axis-aligned
// one.
bool OrientedBoxOverlaps(const qxVector3& centre, const qxMatrix& matrix, const qxVector3& half, const qxBox& box)
{
    const qxVector3 axes[3] = {{matrix.m[0][0], matrix.m[0][1], matrix.m[0][2]},
                               {matrix.m[1][0], matrix.m[1][1], matrix.m[1][2]},
                               {matrix.m[2][0], matrix.m[2][1], matrix.m[2][2]}};
    const qxVector3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const qxVector3 d = centre - box.centre;
    const auto separated = [&](const qxVector3& axis) {
        // Parallel edges give a cross product of almost zero, which has no usable direction; the
        // face axes already cover that case.
        if (axis.LengthSq() < 1e-12f)
            return false;
        const float a = std::fabs(axes[0].Dot(axis)) * half.x + std::fabs(axes[1].Dot(axis)) * half.y +
                        std::fabs(axes[2].Dot(axis)) * half.z;
        const float b = std::fabs(axis.x) * box.halfExtents.x + std::fabs(axis.y) * box.halfExtents.y +
                        std::fabs(axis.z) * box.halfExtents.z;
        // Axes need no normalising, since both sides grow with the axis length. Boxes that just
        // touch overlap: reaches of 5 and 10 along a unit axis separate at a distance of 16 but
        // not at 15.
        return std::fabs(d.Dot(axis)) > a + b;
    };
    for (const qxVector3& axis : world)
    {
        if (separated(axis))
            return false;
    }
    for (const qxVector3& axis : axes)
    {
        if (separated(axis))
            return false;
    }
    // With the six face axes these nine edge pairs make the fifteen axes of the full test; without
    // them, boxes that pass each other edge to edge would count as overlapping.
    for (const qxVector3& a : axes)
    {
        for (const qxVector3& b : world)
        {
            if (separated(a.Cross(b)))
                return false;
        }
    }
    return true;
}

} // namespace

// Blocks the caller until all views are answered or given up, and opens its own scenes on the
// device, so it must not be called inside one.
void qxVisibilityGrid::Compile()
{
    if (m_world == nullptr)
        return;
    qxWorld& world = *m_world;
    qxVideoDevice& device = world.GetDevice();
    qxPhysicsWorld& physics = world.GetPhysicsWorld();
    qxWorldGeometry* const geometry = world.GetWorldGeometry();
    const qxRoadGraph& roads = world.GetGlobals().roadGraphA;
    qxMeshInstance* const unitBox =
        world.GetLinks().host != nullptr ? world.GetLinks().host->GetCityUnitBox() : nullptr;

    Setup(world.GetBounds());

    qxTextureDesc desc;
    desc.format = qxFormatX8R8G8B8;
    desc.imageWidth = desc.imageHeight = desc.surfaceWidth = desc.surfaceHeight = kTargetEdge;
    desc.renderTarget = true;
    const std::unique_ptr<qxTexture> target(device.CreateTexture(desc));
    const std::unique_ptr<qxDepthStencil> depth(
        device.CreateDepthStencil({kTargetEdge, kTargetEdge}, qxFormatD24S8, false, target.get()));
    device.SetRenderTarget(target.get());
    device.SetDepthStencil(depth.get());

    std::vector<qxOccluder> occluders;
    // A copy, so changes to the member while entities answer cannot disturb this walk.
    const std::vector<qxMessageReceiver*> candidates = m_alwaysTested;
    for (qxMessageReceiver* entity : candidates)
    {
        qxOcclusionDataPayload data;
        // An entity that does not answer the message is no occluder, so none of the lists built
        // below can contain it.
        if (entity == nullptr ||
            entity->Handle(qxOcclusionDataPayload::kMessageId, &data, static_cast<int32_t>(sizeof data), 0) == 0)
            continue;
        qxOccluder& occluder = occluders.emplace_back();
        occluder.entity = entity;
        occluder.box = {data.centre, data.halfExtents};
        occluder.matrix = data.matrix;
        occluder.worldCentre = data.centre.TransformPoint(data.matrix);
        occluder.radius = data.halfExtents.Length();
        occluder.weight = data.weight;
    }

    // Declared before the probe that points to it, and therefore destroyed after it.
    qxBlockProbe probeOwner;
    qxPhysicsBox probe({1.0f, 1.0f, 1.0f});
    probe.SetOwner(&probeOwner);
    probe.SetProbe(true);

    const int32_t blockCount = static_cast<int32_t>(m_blocks.size());
    // Points into occluders, which must not grow from here on or these pointers would dangle.
    std::vector<qxOccluder*> pending;
    std::vector<std::unique_ptr<qxVisQuery>> queries;
    for (int32_t index = 0; index < blockCount; ++index)
    {
        qxVisBlock& block = m_blocks[static_cast<size_t>(index)];
        // Takes the listed entities back before the list that remembers them is emptied.
        for (qxMessageReceiver* entity : block.entities)
            List(entity, -1);
        block.entities.clear();
        block.nodes.clear();

        probeOwner.hit = false;
        probe.SetHalfExtents(
            {block.box.halfExtents.x, block.box.halfExtents.y + kProbeExtraHeight, block.box.halfExtents.z});
        probe.SetPosition(block.box.centre);
        // Without geometry no probe ever touches anything, so all blocks are skipped and end up
        // with empty lists.
        if (geometry != nullptr)
            qxPhysicsWorld::CollidePair(&physics, probe, *geometry);
        if (!probeOwner.hit)
        {
            LogPrint("Ignoring block");
            continue;
        }
        const qxBox probeBox{block.box.centre, probe.GetHalfExtents()};
        const float blockRadius = block.box.halfExtents.Length();
        const auto addEntity = [&](qxMessageReceiver* entity) {
            auto& list = block.entities;
            const auto found = std::find(list.begin(), list.end(), entity);
            // An entity seen again moves to the end instead of appearing twice. The -1 cancels its
            // earlier +1, so an entity seen in all four views still counts once for this block.
            if (found != list.end())
            {
                list.erase(found);
                List(entity, -1);
            }
            list.push_back(entity);
            List(entity, 1);
        };

        pending.clear();
        for (qxOccluder& occluder : occluders)
        {
            const float reach = occluder.radius + blockRadius;
            // The sphere test spares most distant occluders the axis test. One that overlaps the
            // block needs no query and stays out of pending, so the views below do not draw it and
            // it hides nothing there.
            if ((occluder.worldCentre - block.box.centre).LengthSq() <= reach * reach &&
                OrientedBoxOverlaps(occluder.worldCentre, occluder.matrix, occluder.box.halfExtents, probeBox))
                addEntity(occluder.entity);
            else
                pending.push_back(&occluder);
        }

        const qxVector3& h = block.box.halfExtents;
        const float corners[4][2] = {{-h.x, h.z}, {h.x, h.z}, {h.x, -h.z}, {-h.x, -h.z}};
        for (int32_t view = 0; view < 4; ++view)
        {
            queries.clear();
            queries.reserve((pending.size() + static_cast<size_t>(roads.GetCount())) * 4);
            // The camera starts at the block's centre, moved towards one corner at the same
            // height.
            qxCamera camera;
            camera.frustum.position = block.box.centre + qxVector3{corners[view][0] * m_settings.offsetScale, 0.0f,
                                                                   corners[view][1] * m_settings.offsetScale};
            // Half the turn, as a quaternion needs. View 0 turns -45 degrees, so t is -22.5
            // degrees and the quaternion about (0, 0.383, 0, 0.924); each further view adds 90
            // degrees.
            const float t = (static_cast<float>(view) * 90.0f - 45.0f) * kPi / 180.0f / 2.0f;
            camera.SetRotation(qxQuaternion(0.0f, -std::sin(t), 0.0f, std::cos(t)));
            camera.SetNear(1.0f);
            camera.SetFar(m_settings.viewDistance);
            camera.SetViewportRect(0, 0, 1, 1);
            camera.SetFov(m_settings.fieldOfView * kPi / 180.0f);
            camera.Update();
            world.SetViewProjection(camera);

            device.BeginScene();
            device.Clear(qxClearTarget | qxClearDepth | qxClearStencil, qxColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
            std::vector<qxOccluder*> inView;
            for (qxOccluder* occluder : pending)
            {
                // The weight scales how far away the entity still matters: 0.5 with a view
                // distance of 1000 and a radius of 20 gives a reach of 520.
                const float reach = occluder->weight * m_settings.viewDistance + occluder->radius;
                if ((occluder->worldCentre - camera.frustum.position).LengthSq() > reach * reach ||
                    !camera.frustum.IntersectsBox(TransformBox(occluder->box, occluder->matrix)))
                    continue;
                inView.push_back(occluder);
                qxOcclusionRenderPayload fill{&camera, 0, 1};
                occluder->entity->Handle(qxOcclusionRenderPayload::kMessageId, &fill, static_cast<int32_t>(sizeof fill),
                                         0);
            }
            // A second pass, begun only when all occluders in view have been drawn. Querying while
            // drawing would let an entity pass as visible although one drawn after it covers it.
            for (qxOccluder* occluder : inView)
            {
                // Each query is its own heap object, so the address the device is given stays the
                // same when the vector grows.
                qxVisQuery& query = *queries.emplace_back(std::make_unique<qxVisQuery>());
                query.entity = occluder->entity;
                device.AcquireOcclusionQuery(&query);
                device.BeginOcclusionQuery(&query);
                qxOcclusionRenderPayload test{&camera, 1, 2};
                occluder->entity->Handle(qxOcclusionRenderPayload::kMessageId, &test, static_cast<int32_t>(sizeof test),
                                         0);
                device.EndOcclusionQuery(&query);
            }
            // Without the unit box no node is queried, and the node lists stay empty.
            for (int32_t node = 0; node < roads.GetCount() && unitBox != nullptr; ++node)
            {
                const qxVector3& position = roads[node].position;
                const float distanceSq = (position - camera.frustum.position).LengthSq();
                if (!(distanceSq > kNodeNearSq && distanceSq < kNodeFarSq))
                    continue;
                qxVisQuery& query = *queries.emplace_back(std::make_unique<qxVisQuery>());
                query.node = node;
                device.AcquireOcclusionQuery(&query);
                device.BeginOcclusionQuery(&query);
                qxMatrix placement;
                placement.Scale({kNodeBoxScale, kNodeBoxScale, kNodeBoxScale});
                placement.Translate(position);
                unitBox->Render(placement, 1, 0);
                device.EndOcclusionQuery(&query);
            }
            device.EndScene();
            device.PollOcclusionQueries(false);

            // True for an empty list as well, so a view without queries ends at the first poll.
            const auto allDone = [&queries] {
                return std::all_of(queries.begin(), queries.end(),
                                   [](const std::unique_ptr<qxVisQuery>& query) { return query->done != 0; });
            };
            for (int32_t poll = 1; poll <= kMaxPolls; ++poll)
            {
                device.PollOcclusionQueries(true);
                if (allDone())
                {
                    LogInfo("Occlusion completed after %d runs", poll);
                    break;
                }
                // Giving up is not fatal: unanswered queries count as unseen in this view, and
                // another view may still list the same entity or node.
                if (poll == kMaxPolls)
                    LogPrint("Occlusion test missed!!");
                else
                    SleepSeconds(kPollSleep);
            }
            for (const std::unique_ptr<qxVisQuery>& query : queries)
            {
                if (query->done != 0 && !query->occluded)
                {
                    // Views can see the same node, so the search keeps it from being listed twice.
                    if (query->entity != nullptr)
                        addEntity(query->entity);
                    else if (std::find(block.nodes.begin(), block.nodes.end(), query->node) == block.nodes.end())
                        block.nodes.push_back(query->node);
                }
                // Released whether answered or not, and before the clear below destroys the object
                // the device was given.
                device.ReleaseOcclusionQuery(query.get());
            }
            queries.clear();
            LogInfo("Sector %d / %d", index + 1, blockCount);
        }
        LogInfo("Block has %d visible entities", static_cast<int32_t>(block.entities.size()));
        LogInfo("Block has %d visible nodes", static_cast<int32_t>(block.nodes.size()));
    }

    // Unbinds both surfaces before their owners destroy them at the end of the function.
    device.SetRenderTarget(nullptr);
    device.SetDepthStencil(nullptr);
}

void qxVisibilityGrid::DrawBlocks(qxCamera& camera)
{
    if (m_world == nullptr)
        return;
    qxVideoDevice& device = m_world->GetDevice();
    for (const qxVisBlock& block : m_blocks)
    {
        if (!camera.frustum.IntersectsBox(block.box))
            continue;
        // Red marks a block without entities, either skipped by Compile or with nothing seen from
        // it.
        const qxColor colour =
            block.entities.empty() ? qxColor(1.0f, 0.0f, 0.0f, 1.0f) : qxColor(1.0f, 1.0f, 1.0f, 1.0f);
        const qxVector3& c = block.box.centre;
        const qxVector3& h = block.box.halfExtents;
        // Bit 0 of k picks the side in x, bit 1 in y and bit 2 in z: corner 5 is +x, -y, +z.
        const auto corner = [&](int32_t k) {
            return c + qxVector3{(k & 1) != 0 ? h.x : -h.x, (k & 2) != 0 ? h.y : -h.y, (k & 4) != 0 ? h.z : -h.z};
        };
        // The twelve edges: corners that differ in one bit.
        for (int32_t a = 0; a < 8; ++a)
        {
            for (const int32_t bit : {1, 2, 4})
            {
                // Drawing only from the corner whose bit is clear gives each edge once: corner 5
                // has just bit 2 clear and draws the edge to corner 7.
                if ((a & bit) == 0)
                    device.DrawLine(corner(a), corner(a | bit), colour);
            }
        }
    }
}
