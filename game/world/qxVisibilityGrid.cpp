// The visibility grid: blocks, the per-frame lists, the scene listener and the .QXV file.
#include "world/qxVisibilityGrid.h"

#include "base/qxFileSystem.h"
#include "base/qxFileWriter.h"
#include "base/qxLog.h"
#include "base/qxStream.h"
#include "core/qxEntityManager.h"
#include "core/qxMLP.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "core/qxVideoDevice.h"
#include "render/qxCamera.h"
#include "render/qxCheckedReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// Smallest size of one block in the file: six floats for its box and one int for its entity count.
// Newer versions add more per block, so this stays a lower bound, good for checking the block
// count against the size of the file.
constexpr int64_t kBlockRecordBytes = 24 + 4;

// Removes every occurrence and keeps the order of the rest. It compares addresses and never looks
// into the entity, which is what lets ObjectDeleted use it.
void Erase(std::vector<qxMessageReceiver*>& list, qxMessageReceiver* entity)
{
    list.erase(std::remove(list.begin(), list.end(), entity), list.end());
}

bool Contains(const std::vector<qxMessageReceiver*>& list, const qxMessageReceiver* entity)
{
    return std::find(list.begin(), list.end(), entity) != list.end();
}

} // namespace

qxVisibilityGrid::qxVisibilityGrid()
{
    // These three ids are the ones ObjectAdded and ObjectRemoved sort the scene's entities by.
    AddMessageId(qxVisTestPayload::kMessageId);
    AddMessageId(qxOcclusionDataPayload::kMessageId);
    AddMessageId(qxRender);
    m_splitCount = m_settings.splitCount;
}

qxVisibilityGrid::~qxVisibilityGrid() = default;

void qxVisibilityGrid::AddCommands(qxMLP& layer)
{
    // The layer is handed raw pointers to commands this grid owns, so a second call must not
    // create a second set.
    if (!m_commands.empty())
        return;
    m_commands.push_back(std::make_unique<Command>(*this, u"SPLITCOUNT", Command::kSplit));
    m_commands.push_back(std::make_unique<Command>(*this, u"VIEWDISTANCE", Command::kViewDistance));
    m_commands.push_back(std::make_unique<Command>(*this, u"OFFSETSCALE", Command::kOffsetScale));
    m_commands.push_back(std::make_unique<Command>(*this, u"VISCOMPILE", Command::kCompile));
    // Named, never empty: an empty name would answer the empty line Enter queues and set the angle to 0.
    m_commands.push_back(std::make_unique<Command>(*this, u"VISFOV", Command::kFieldOfView));
    for (const std::unique_ptr<Command>& command : m_commands)
        layer.AddCommand(command.get());
}

void qxVisibilityGrid::Command::Execute(const qxString& argument)
{
    qxString value = argument;
    value.Trim();
    switch (m_kind)
    {
    // Only the settings change here. Blocks already made go on being indexed with m_splitCount,
    // which takes the new value at the next Setup.
    case kSplit:
        // A split below 1 would make a grid without blocks.
        m_grid.m_settings.splitCount = std::max(1, value.ToInt());
        break;
    case kViewDistance:
        m_grid.m_settings.viewDistance = value.ToFloat();
        break;
    case kOffsetScale:
        m_grid.m_settings.offsetScale = value.ToFloat();
        break;
    case kFieldOfView:
        m_grid.m_settings.fieldOfView = value.ToFloat();
        break;
    case kCompile:
        m_grid.Compile();
        // The unmerged lists keep a name of their own beside the merged file the game loads.
        m_grid.Save(u"Maps\\UnmergedWorld.QXV", false);
        // This must come after the unmerged save: merging changes the blocks in memory too, so in
        // the other order both files would hold merged lists.
        m_grid.Save(u"Maps\\World.QXV", true);
        break;
    }
}

// The shorter side of the bounds gets the split count and the longer side gets more in proportion,
// so blocks come out nearly square. With a split of 80 and half extents of 1000 and 1500 the
// result is 80 by 120. Both counts are 0 when no grid can be made, and callers test for that.
void qxVisibilityGrid::GetBlockCounts(int32_t& nx, int32_t& nz) const
{
    nx = nz = 0;
    const float hx = m_bounds.halfExtents.x;
    const float hz = m_bounds.halfExtents.z;
    const float s = std::min(hx, hz);
    if (!(s > 0.0f) || m_splitCount <= 0)
        return;
    const float fx = static_cast<float>(m_splitCount) * hx / s;
    const float fz = static_cast<float>(m_splitCount) * hz / s;
    // A sliver of a world would ask for more blocks than memory holds.
    constexpr float kMaxBlocksPerSide = 4096.0f;
    // Negated comparisons, so a NaN extent that got past the minimum above is turned away as well.
    if (!(fx < kMaxBlocksPerSide) || !(fz < kMaxBlocksPerSide))
        return;
    // The fraction is dropped: 80.8 becomes 80 blocks. Setup and FindBlock divide the bounds by
    // the whole number, so the blocks still cover the full side.
    nx = static_cast<int32_t>(fx);
    nz = static_cast<int32_t>(fz);
}

void qxVisibilityGrid::Setup(const qxBox& bounds)
{
    ClearBlocks();
    m_splitCount = m_settings.splitCount;
    m_bounds = bounds;
    int32_t nx = 0;
    int32_t nz = 0;
    GetBlockCounts(nx, nz);
    if (nx == 0 || nz == 0)
        return;
    // Half the width of a block, since it is a half extent divided by the number of blocks: 1000
    // over 80 blocks gives 12.5, for blocks 25 wide.
    const float ex = bounds.halfExtents.x / static_cast<float>(nx);
    const float ez = bounds.halfExtents.z / static_cast<float>(nz);
    // Each block is written once, in place: a grid has thousands of them.
    m_blocks.reserve(static_cast<size_t>(nx) * static_cast<size_t>(nz));
    // The order is part of the format: z runs fastest, so block (i, j) sits at i * nz + j.
    // FindBlock, the merge in Write and the files depend on it.
    for (int32_t i = 0; i < nx; ++i)
    {
        for (int32_t j = 0; j < nz; ++j)
        {
            qxVisBlock& block = m_blocks.emplace_back();
            // Centres lie at odd multiples of the half width from the low edge. With bounds from
            // -1000 to 1000 and a half width of 12.5, the first is at -987.5 and the second at
            // -962.5.
            block.box.centre = {bounds.centre.x - bounds.halfExtents.x + ex * static_cast<float>(2 * i + 1),
                                kBlockCentreY,
                                bounds.centre.z - bounds.halfExtents.z + ez * static_cast<float>(2 * j + 1)};
            // Height ignores the bounds: with the class constants each block reaches from -5 to
            // 155.
            block.box.halfExtents = {ex, kBlockHalfHeight, ez};
        }
    }
}

void qxVisibilityGrid::ClearBlocks()
{
    m_blocks.clear();
    // The counts describe entries in the blocks, so they have to go together with them.
    m_listed.clear();
}

// Height plays no part: a point far above or below a block is still in it.
int32_t qxVisibilityGrid::FindBlock(const qxVector3& point) const
{
    int32_t nx = 0;
    int32_t nz = 0;
    GetBlockCounts(nx, nz);
    if (nx == 0 || nz == 0)
        return -1;
    const float u = point.x - (m_bounds.centre.x - m_bounds.halfExtents.x);
    const float v = point.z - (m_bounds.centre.z - m_bounds.halfExtents.z);
    // Distance from the low corner in whole block widths, so the integer part is the block's
    // position along that side.
    const float fx = u / (2.0f * m_bounds.halfExtents.x / static_cast<float>(nx));
    const float fz = v / (2.0f * m_bounds.halfExtents.z / static_cast<float>(nz));
    // The low edge belongs to the grid and the high edge does not, as it would give a position one
    // past the last block. The negated tests also reject NaN.
    if (!(fx >= 0.0f) || !(fz >= 0.0f) || fx >= static_cast<float>(nx) || fz >= static_cast<float>(nz))
        return -1;
    // With nz at 120, position (2, 5) gives 2 * 120 + 5 = 245.
    const int64_t index = static_cast<int64_t>(fx) * nz + static_cast<int64_t>(fz);
    // Bounds changed after the blocks were made must not reach past them.
    return index < static_cast<int64_t>(m_blocks.size()) ? static_cast<int32_t>(index) : -1;
}

// Keeps m_listed in step with the block entries. Code that adds an entity to a block must call
// this too, or ObjectDeleted will skip the blocks and leave a dangling pointer there.
void qxVisibilityGrid::List(qxMessageReceiver* entity, int32_t delta)
{
    if (entity == nullptr)
        return;
    int32_t& count = m_listed[entity];
    count += delta;
    if (count <= 0)
        m_listed.erase(entity);
}

void qxVisibilityGrid::AddAlwaysTested(qxMessageReceiver* entity)
{
    if (entity == nullptr)
        return;
    m_alwaysTested.push_back(entity);
    // The base sinks to the lowest nonzero handle added here. Write stores it, and Load uses the
    // difference between the two bases to shift the handles in a file.
    if (entity->GetHandle() != 0)
        m_handleBase = std::min(m_handleBase, entity->GetHandle());
}

void qxVisibilityGrid::AddVisTested(qxMessageReceiver* entity)
{
    if (entity != nullptr && !Contains(m_visTested, entity))
        m_visTested.push_back(entity);
}

void qxVisibilityGrid::RemoveVisTested(qxMessageReceiver* entity)
{
    Erase(m_visTested, entity);
}

void qxVisibilityGrid::ObjectAdded(qxMessageReceiver* object)
{
    if (object == nullptr || object->CanHandle(qxOcclusionDataPayload::kMessageId))
        return;
    // The test message takes precedence: an entity that answers both it and qxRender is drawn only
    // when found visible, and stays out of the always-rendered list.
    if (object->CanHandle(qxVisTestPayload::kMessageId))
        AddVisTested(object);
    else if (object->CanHandle(qxRender) && !Contains(m_alwaysRendered, object))
        m_alwaysRendered.push_back(object);
}

// Undoes what ObjectAdded did and no more. Block entries and the always-tested list keep the
// entity until it is deleted.
void qxVisibilityGrid::ObjectRemoved(qxMessageReceiver* object)
{
    if (object == nullptr || object->CanHandle(qxOcclusionDataPayload::kMessageId))
        return;
    if (object->CanHandle(qxVisTestPayload::kMessageId))
        Erase(m_visTested, object);
    else if (object->CanHandle(qxRender))
        Erase(m_alwaysRendered, object);
}

void qxVisibilityGrid::ObjectDeleted(qxMessageReceiver* object)
{
    // Only the address may be used: the object is being destroyed. It leaves every list that could reach it.
    Erase(m_lists.visible, object);
    Erase(m_lists.second, object);
    Erase(m_visTested, object);
    Erase(m_alwaysRendered, object);
    Erase(m_alwaysTested, object);
    // An entity deleted by another's answer is not asked after it.
    std::replace(m_walk.begin(), m_walk.end(), object, static_cast<qxMessageReceiver*>(nullptr));
    if (m_listed.erase(object) == 0)
        return;
    for (qxVisBlock& block : m_blocks)
        Erase(block.entities, object);
}

int32_t qxVisibilityGrid::SendTest(qxMessageReceiver* entity, qxVisTestPayload& test)
{
    // Preset for an entity that leaves the answer untouched: it counts as not visible. One that
    // sets only the visible flag goes to the main list. A null entry keeps these values, so it is
    // never listed.
    test.visible = 0;
    test.second = 1;
    if (entity == nullptr)
        return 0;
    return entity->Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
}

void qxVisibilityGrid::CollectVisible(qxCamera* camera, int32_t first, int32_t count, Lists* out)
{
    Lists& lists = out != nullptr ? *out : m_lists;
    // Cleared before the camera is checked, so a call without one leaves empty lists instead of
    // those of an earlier frame.
    lists.visible.clear();
    lists.second.clear();
    if (camera == nullptr)
        return;
    qxVisTestPayload test;
    test.camera = camera;
    test.first = first;
    test.count = count;
    const auto route = [&lists](qxMessageReceiver* entity, const qxVisTestPayload& answer) {
        // A nonzero second flag means the main list, and zero means the second list.
        if (answer.visible != 0)
            (answer.second != 0 ? lists.visible : lists.second).push_back(entity);
    };
    // Each list is walked from a copy (an answer may change the scene, and with it the lists); the copy keeps
    // its room from frame to frame.
    const int32_t block = FindBlock(camera->frustum.position);
    // A camera outside the grid has no block, and only the two lists below are asked.
    if (block >= 0)
    {
        m_walk.assign(m_blocks[static_cast<size_t>(block)].entities.begin(),
                      m_blocks[static_cast<size_t>(block)].entities.end());
        // A deletion during an answer turns entries of this copy into null instead of removing
        // them, so its length holds and the loop stays valid.
        for (qxMessageReceiver* entity : m_walk)
        {
            SendTest(entity, test);
            route(entity, test);
        }
    }
    m_walk.assign(m_visTested.begin(), m_visTested.end());
    for (qxMessageReceiver* entity : m_walk)
    {
        SendTest(entity, test);
        // Unlike the other two groups, these entities are dropped when their answer names the
        // second list.
        if (test.visible != 0 && test.second != 0)
            lists.visible.push_back(entity);
    }
    m_walk.assign(m_alwaysTested.begin(), m_alwaysTested.end());
    for (qxMessageReceiver* entity : m_walk)
    {
        SendTest(entity, test);
        route(entity, test);
    }
    m_walk.clear();
}

void qxVisibilityGrid::SendRender(qxRenderPayload& payload, Lists* lists)
{
    // By default this draws what the last CollectVisible left, so collecting comes before the
    // render passes. The list is walked directly, not from a copy, and has to stay unchanged while
    // qxRender is handled.
    const std::vector<qxMessageReceiver*>& visible = lists != nullptr ? lists->visible : m_lists.visible;
    for (qxMessageReceiver* entity : visible)
    {
        if (entity == nullptr)
        {
            if (m_invalidEntities.Count())
                LogPrint("Invalid entity in scene%s", m_invalidEntities.Tail());
            continue;
        }
        entity->Handle(qxRender, &payload, static_cast<int32_t>(sizeof payload), 0);
    }
    for (qxMessageReceiver* entity : m_alwaysRendered)
        entity->Handle(qxRender, &payload, static_cast<int32_t>(sizeof payload), 0);
}

bool qxVisibilityGrid::Load(const qxString& name)
{
    if (!FileExists(name))
        return false;
    std::unique_ptr<qxStream> stream = OpenFile(name);
    return stream != nullptr && Load(*stream, name);
}

bool qxVisibilityGrid::Load(qxStream& stream, const qxString& name)
{
    qxCheckedReader in(stream);
    char magic[3] = {};
    if (stream.GetSize() < 10 || !in.ReadFully(magic, 3) || magic[0] != 'Q' || magic[1] != 'X' || magic[2] != '2')
    {
        LogPrint("%s is not a visibility file", name);
        return false;
    }
    // Each version adds to the one before: 1 brings the split and bounds, 2 the handle base, 3 the
    // road nodes. For a version 0 file the split and bounds already set are used.
    const int32_t version = in.ReadInt();
    int32_t split = m_splitCount;
    qxBox bounds = m_bounds;
    int64_t offset = 0;
    if (version == 0)
        LogPrint("%s is obsolete", name);
    if (version >= 1)
    {
        split = in.ReadInt();
        bounds = in.ReadBox();
    }
    // Widened to 64 bits so the subtraction cannot overflow. A file saved with base 500 and read
    // with base 520 gives an offset of 20, and its handle 510 is looked up as 530.
    if (version >= 2)
        offset = static_cast<int64_t>(m_handleBase) - in.ReadInt();
    const int32_t count = in.ReadCount(kBlockRecordBytes);
    if (in.Failed() || version < 0)
    {
        LogPrint("%s is a damaged visibility file (header)", name);
        return false;
    }
    // Handles move with the world's base only within the range of handles: a base further off is not this
    // world's.
    if (offset < INT32_MIN || offset > INT32_MAX)
    {
        LogPrint("%s is a damaged visibility file (handle base)", name);
        return false;
    }

    // The grid these blocks describe must be the one the frame will index.
    const int32_t oldSplit = m_splitCount;
    const qxBox oldBounds = m_bounds;
    // Set before the file is accepted because GetBlockCounts works from these members; refuse puts
    // the old values back.
    m_splitCount = split;
    m_bounds = bounds;
    int32_t nx = 0;
    int32_t nz = 0;
    GetBlockCounts(nx, nz);
    // A refusal from here on also empties the grid, while the header failures above leave the old
    // blocks in place. It destroys the block being read, so callers must return at once.
    const auto refuse = [&](const char* what) {
        LogPrint("%s is a damaged visibility file (%s)", name, what);
        m_splitCount = oldSplit;
        m_bounds = oldBounds;
        ClearBlocks();
        return false;
    };
    // The test for 0 is needed on its own: bounds that allow no grid give 0 by 0, which would
    // match a file with no blocks.
    if (static_cast<int64_t>(nx) * nz != count || count == 0)
        return refuse("block count");

    ClearBlocks();
    m_blocks.resize(static_cast<size_t>(count));
    qxEntityManager* const scene = GetManager();
    std::vector<int32_t> values;
    for (qxVisBlock& block : m_blocks)
    {
        block.box = in.ReadBox();
        const int32_t entities = in.ReadCount(4);
        if (in.Failed())
            return refuse("block");
        values.resize(static_cast<size_t>(entities));
        in.ReadInts(values.data(), entities);
        block.entities.reserve(values.size());
        for (const int32_t handle : values)
        {
            const int64_t moved = handle + offset;
            qxMessageReceiver* const entity = scene != nullptr && moved >= INT32_MIN && moved <= INT32_MAX
                                                  ? scene->FindObjectByHandle(static_cast<int32_t>(moved))
                                                  : nullptr;
            // An unresolved handle still takes a place in the list as null, which List does not
            // count.
            block.entities.push_back(entity);
            List(entity, 1);
        }
        if (version >= 3)
        {
            const int32_t nodes = in.ReadCount(4);
            block.nodes.resize(static_cast<size_t>(nodes));
            in.ReadInts(block.nodes.data(), nodes);
            for (const int32_t node : block.nodes)
            {
                // The limit starts at 0, so SetRoadNodeCount has to be called before loading a
                // file that lists nodes.
                if (node < 0 || node >= m_roadNodeCount)
                    return refuse("road node");
            }
        }
        if (in.Failed())
            return refuse("block");
    }
    return true;
}

void qxVisibilityGrid::Write(qxWriter& out, bool merge)
{
    int32_t nx = 0;
    int32_t nz = 0;
    GetBlockCounts(nx, nz);
    // The neighbour arithmetic holds only if the blocks fill the present grid. If the bounds or
    // split no longer fit them, the lists are written unmerged.
    if (merge && static_cast<int64_t>(nx) * nz == static_cast<int64_t>(m_blocks.size()))
    {
        // From the lists as they stood before any block took its neighbours'.
        std::vector<std::vector<qxMessageReceiver*>> before;
        before.reserve(m_blocks.size());
        for (const qxVisBlock& block : m_blocks)
            before.push_back(block.entities);
        // Blocks on the rim lack some neighbours and keep their own lists. Road nodes are not
        // merged for any block.
        for (int32_t i = 1; i < nx - 1; ++i)
        {
            for (int32_t j = 1; j < nz - 1; ++j)
            {
                std::vector<qxMessageReceiver*>& entities = m_blocks[static_cast<size_t>(i * nz + j)].entities;
                for (int32_t di = -1; di <= 1; ++di)
                {
                    for (int32_t dj = -1; dj <= 1; ++dj)
                    {
                        if (di == 0 && dj == 0)
                            continue;
                        // Taken from the copy, so entities spread by one block only; reading the
                        // live lists would carry them on across the grid. With nz at 120, block
                        // 245 draws on 124 to 126, 244, 246 and 364 to 366.
                        for (qxMessageReceiver* entity : before[static_cast<size_t>((i + di) * nz + j + dj)])
                        {
                            if (!Contains(entities, entity))
                            {
                                entities.push_back(entity);
                                List(entity, 1);
                            }
                        }
                    }
                }
            }
        }
    }
    // The order and widths of everything written from here must match what Load reads for this
    // version.
    out.Write("QX2", 3);
    out.WriteInt(kFileVersion);
    out.WriteInt(m_splitCount);
    for (const float value : {m_bounds.centre.x, m_bounds.centre.y, m_bounds.centre.z, m_bounds.halfExtents.x,
                              m_bounds.halfExtents.y, m_bounds.halfExtents.z})
        out.WriteFloat(value);
    out.WriteInt(m_handleBase);
    out.WriteInt(static_cast<int32_t>(m_blocks.size()));
    for (const qxVisBlock& block : m_blocks)
    {
        for (const float value : {block.box.centre.x, block.box.centre.y, block.box.centre.z, block.box.halfExtents.x,
                                  block.box.halfExtents.y, block.box.halfExtents.z})
            out.WriteFloat(value);
        out.WriteInt(static_cast<int32_t>(block.entities.size()));
        for (const qxMessageReceiver* entity : block.entities)
            out.WriteInt(entity != nullptr ? entity->GetHandle() : 0);
        out.WriteInt(static_cast<int32_t>(block.nodes.size()));
        for (const int32_t node : block.nodes)
            out.WriteInt(node);
    }
}

bool qxVisibilityGrid::Save(const qxString& name, bool merge)
{
    // Opened before Write runs, so when the file cannot be opened a merging save leaves the blocks
    // as they were.
    qxFileWriter out(name);
    if (!out.IsOpen())
    {
        LogPrint("%s could not be written", name);
        return false;
    }
    Write(out, merge);
    return true;
}
