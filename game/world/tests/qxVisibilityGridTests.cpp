// The visibility grid without a video device: blocks over the bounds, the camera's block, the listener's
// lists, collecting with its routing, and the .QXV file read back, merged, offset and refused.
#include "base/tests/qxLogCapture.h"
#include "world/tests/qxGameWorldFixture.h"

#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "world/qxVisibilityGrid.h"

#include "render/qxCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Answers qxVisTest as told (visible, and whether it clears second) and notes the tests and renders.
class qxVisProbe : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxVisProbe)
    QX_DECLARE_MESSAGE_MAP(qxVisProbe, qxMessageReceiver)

  public:
    qxVisProbe()
    {
        QX_REGISTER_MESSAGE(qxVisTestPayload::kMessageId, OnVisTest);
        QX_REGISTER_MESSAGE(qxRender, OnRender);
    }
    uint8_t visible = 1;
    uint8_t clearSecond = 0;
    int32_t tests = 0;
    int32_t renders = 0;

  private:
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
    {
        ++tests;
        test.visible = visible;
        if (clearSecond != 0)
            test.second = 0;
    }
    void OnRender() { ++renders; }
};

// Draws without a visibility test.
class qxDrawOnly : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDrawOnly)
    QX_DECLARE_MESSAGE_MAP(qxDrawOnly, qxMessageReceiver)

  public:
    qxDrawOnly() { QX_REGISTER_MESSAGE(qxRender, OnRender); }

  private:
    void OnRender() {}
};

// An occluder that would also take tests.
class qxOccluderProbe : public qxVisProbe
{
    QX_DECLARE_CLASS(qxOccluderProbe)
    QX_DECLARE_MESSAGE_MAP(qxOccluderProbe, qxVisProbe)

  public:
    qxOccluderProbe() { QX_REGISTER_MESSAGE(qxOcclusionDataPayload::kMessageId, OnData); }

  private:
    void OnData() {}
};

class qxVisibilityGridTest : public qxGameWorldTest
{
  protected:
    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        grid.GetSettings().splitCount = 4;
        world->GetEntityManager().AddListener(&grid);
    }
    void TearDown() override
    {
        world->GetEntityManager().RemoveListener(&grid);
        entities.clear();
        qxGameWorldTest::TearDown();
    }

    template <typename T> T& Add()
    {
        auto owned = std::make_unique<T>();
        T& entity = *owned;
        entities.push_back(std::move(owned));
        world->GetEntityManager().AddObject(&entity);
        return entity;
    }

    std::vector<uint8_t> Saved(bool merge)
    {
        qxMemoryWriter out;
        grid.Write(out, merge);
        return out.Bytes();
    }

    bool LoadBytes(qxVisibilityGrid& target, const std::vector<uint8_t>& bytes)
    {
        qxMemoryStream stream(u"Maps\\World.QXV", bytes);
        return target.Load(stream, u"Maps\\World.QXV");
    }

    qxVisibilityGrid grid;
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};

qxCamera CameraAt(const qxVector3& position)
{
    qxCamera camera;
    camera.frustum.position = position;
    camera.Update();
    return camera;
}

} // namespace

TEST(qxVisibilityGrid, BlocksFollowTheSplitCountAlongTheShorterSide)
{
    struct Case
    {
        qxVector3 half;
        int32_t split;
        int32_t nx;
        int32_t nz;
    };
    for (const Case& c :
         {Case{{1000, 100, 500}, 80, 160, 80}, Case{{1000, 100, 1000}, 80, 80, 80}, Case{{300, 10, 600}, 3, 3, 6}})
    {
        qxVisibilityGrid grid;
        grid.GetSettings().splitCount = c.split;
        grid.Setup({{100, 0, -50}, c.half});
        int32_t nx = 0;
        int32_t nz = 0;
        grid.GetBlockCounts(nx, nz);
        EXPECT_EQ(nx, c.nx);
        EXPECT_EQ(nz, c.nz);
        ASSERT_EQ(grid.GetBlocks().size(), static_cast<size_t>(c.nx * c.nz));
        // Block (1, 2) of the x-major array: x from the minimum edge, 75 up, 80 high.
        const qxBox& box = grid.GetBlocks()[static_cast<size_t>(1 * c.nz + 2)].box;
        const float ex = c.half.x / static_cast<float>(c.nx);
        const float ez = c.half.z / static_cast<float>(c.nz);
        EXPECT_FLOAT_EQ(box.centre.x, 100 - c.half.x + 3 * ex);
        EXPECT_FLOAT_EQ(box.centre.z, -50 - c.half.z + 5 * ez);
        EXPECT_FLOAT_EQ(box.centre.y, 75.0f);
        EXPECT_FLOAT_EQ(box.halfExtents.y, 80.0f);
    }
}

TEST(qxVisibilityGrid, TheMinimumEdgeIsInsideAndTheMaximumEdgeOutside)
{
    qxVisibilityGrid grid;
    grid.GetSettings().splitCount = 4;
    grid.Setup({{0, 0, 0}, {1000, 100, 1000}});
    EXPECT_EQ(grid.FindBlock({-1000, 0, 0}), 2);
    EXPECT_EQ(grid.FindBlock({1000, 0, 0}), -1);
    EXPECT_EQ(grid.FindBlock({999, 0, 999}), 15);
    EXPECT_EQ(grid.FindBlock({0, 0, -1001}), -1);
    // Bounds that grew after the blocks were made never reach past them.
    grid.SetBounds({{0, 0, 0}, {1000, 100, 4000}});
    EXPECT_EQ(grid.FindBlock({900, 0, 3900}), -1);
}

TEST_F(qxVisibilityGridTest, TheSceneFillsTheTestedAndAlwaysDrawnLists)
{
    // The root's particle groups draw every frame from the start.
    const std::vector<qxMessageReceiver*> shared = grid.GetAlwaysRendered();
    EXPECT_FALSE(shared.empty());
    qxVisProbe& tested = Add<qxVisProbe>();
    qxDrawOnly& drawn = Add<qxDrawOnly>();
    qxOccluderProbe& occluder = Add<qxOccluderProbe>();
    EXPECT_EQ(grid.GetVisTested(), (std::vector<qxMessageReceiver*>{&tested}));
    std::vector<qxMessageReceiver*> withDrawn = shared;
    withDrawn.push_back(&drawn);
    EXPECT_EQ(grid.GetAlwaysRendered(), withDrawn);
    (void)occluder;
    world->GetEntityManager().RemoveObject(&tested);
    world->GetEntityManager().RemoveObject(&drawn);
    EXPECT_TRUE(grid.GetVisTested().empty());
    EXPECT_EQ(grid.GetAlwaysRendered(), shared);
}

TEST_F(qxVisibilityGridTest, CollectingRoutesAnswersBySecondAndRenderSkipsEmptyEntries)
{
    grid.Setup({{0, 0, 0}, {1000, 100, 1000}});
    qxVisProbe& first = Add<qxVisProbe>();
    qxVisProbe& second = Add<qxVisProbe>();
    second.clearSecond = 1;
    qxVisProbe& hidden = Add<qxVisProbe>();
    hidden.visible = 0;
    // Vis-tested answers that clear second are dropped; always-tested ones go to the second list.
    qxVisProbe& movingSecond = Add<qxVisProbe>();
    movingSecond.clearSecond = 1;
    auto alwaysOwned = std::make_unique<qxVisProbe>();
    qxVisProbe& always = *alwaysOwned;
    always.clearSecond = 1;
    entities.push_back(std::move(alwaysOwned));
    grid.AddAlwaysTested(&always);
    for (qxVisProbe* probe : {&first, &second, &hidden})
        grid.RemoveVisTested(probe);
    std::vector<qxVisBlock>& blocks = grid.GetBlocks();
    const int32_t block = grid.FindBlock({10, 0, 10});
    blocks[static_cast<size_t>(block)].entities = {&first, nullptr, &second, &hidden};

    qxCamera camera = CameraAt({10, 50, 10});
    grid.CollectVisible(&camera, 1, 31);
    EXPECT_EQ(grid.GetLists().visible, (std::vector<qxMessageReceiver*>{&first}));
    EXPECT_EQ(grid.GetLists().second, (std::vector<qxMessageReceiver*>{&second, &always}));
    EXPECT_EQ(hidden.tests, 1);
    EXPECT_EQ(movingSecond.tests, 1);

    // An entry the file named but the scene lacks is reported, never sent to.
    grid.GetBlocks()[static_cast<size_t>(block)].entities.push_back(nullptr);
    qxVisibilityGrid::Lists lists;
    lists.visible = {&first, nullptr};
    qxLogCapture log(0);
    qxRenderPayload payload;
    grid.SendRender(payload, &lists);
    EXPECT_EQ(first.renders, 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Invalid entity in scene");
    // Met at every frame while it is listed: counted, with a line at each thousandth.
    for (int32_t frame = 1; frame < 2 * qxRepeatCount::kSayEvery; ++frame)
        grid.SendRender(payload, &lists);
    EXPECT_EQ(first.renders, 2 * qxRepeatCount::kSayEvery);
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[2].text, "Invalid entity in scene (2000 times so far)");
}

TEST_F(qxVisibilityGridTest, AnEntityDestroyedAfterTheCollectIsNotDrawnFromTheFrameLists)
{
    // A layer over the game (the credits fading in) has the game drawn without its update: the lists of the last
    // collect are drawn again, and a mission replaced from the console meanwhile has destroyed what they name.
    grid.Setup({{0, 0, 0}, {1000, 100, 1000}});
    qxVisProbe& kept = Add<qxVisProbe>();
    auto* const gone = new qxVisProbe;
    world->GetEntityManager().AddObject(gone);
    qxCamera camera = CameraAt({10, 50, 10});
    grid.CollectVisible(&camera, 1, 31);
    ASSERT_EQ(grid.GetLists().visible.size(), 2u);

    gone->Destroy();
    EXPECT_EQ(grid.GetLists().visible, (std::vector<qxMessageReceiver*>{&kept}));
    EXPECT_EQ(grid.GetVisTested(), (std::vector<qxMessageReceiver*>{&kept}));
    qxRenderPayload payload;
    grid.SendRender(payload);
    EXPECT_EQ(kept.renders, 1);
}

TEST_F(qxVisibilityGridTest, SavedFilesLoadBackMergedWithTheirHandlesMovedByTheBase)
{
    grid.Setup({{0, 0, 0}, {1000, 100, 1000}});
    std::vector<qxVisProbe*> probes;
    for (int32_t i = 0; i < 16; ++i)
        probes.push_back(&Add<qxVisProbe>());
    grid.SetHandleBase(probes[0]->GetHandle());
    for (int32_t i = 0; i < 16; ++i)
    {
        grid.GetBlocks()[static_cast<size_t>(i)].entities = {probes[static_cast<size_t>(i)]};
        grid.GetBlocks()[static_cast<size_t>(i)].nodes = {i % 3};
    }
    grid.SetRoadNodeCount(3);

    // Unmerged: the same lists come back.
    qxVisibilityGrid same;
    same.SetHandleBase(grid.GetHandleBase());
    same.SetRoadNodeCount(3);
    world->GetEntityManager().AddListener(&same);
    ASSERT_TRUE(LoadBytes(same, Saved(false)));
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(same.GetBlocks()[i].entities, grid.GetBlocks()[i].entities);
        EXPECT_EQ(same.GetBlocks()[i].nodes, grid.GetBlocks()[i].nodes);
        EXPECT_FLOAT_EQ(same.GetBlocks()[i].box.centre.x, grid.GetBlocks()[i].box.centre.x);
    }

    // Merged: the ring keeps its own lists; an interior block holds its eight neighbours' as well.
    const std::vector<uint8_t> merged = Saved(true);
    for (const int32_t ring : {0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15})
        EXPECT_EQ(grid.GetBlocks()[static_cast<size_t>(ring)].entities.size(), 1u) << ring;
    EXPECT_EQ(grid.GetBlocks()[5].entities.size(), 9u);

    // A file compiled when the handles began one earlier names every entity one further on.
    qxVisibilityGrid shifted;
    shifted.SetHandleBase(grid.GetHandleBase() + 1);
    shifted.SetRoadNodeCount(3);
    world->GetEntityManager().AddListener(&shifted);
    ASSERT_TRUE(LoadBytes(shifted, Saved(false)));
    EXPECT_EQ(shifted.GetBlocks()[0].entities[0], probes[1]);
    EXPECT_EQ(shifted.GetBlocks()[15].entities[0], nullptr);

    // An entity deleted while listed leaves every block.
    entities.erase(entities.begin() + 5);
    for (const qxVisBlock& block : grid.GetBlocks())
        EXPECT_EQ(std::count(block.entities.begin(), block.entities.end(), probes[5]), 0);
    world->GetEntityManager().RemoveListener(&same);
    world->GetEntityManager().RemoveListener(&shifted);
}

TEST_F(qxVisibilityGridTest, ObsoleteAndDamagedFilesAreNamedOnce)
{
    grid.Setup({{0, 0, 0}, {1000, 100, 1000}});
    const std::vector<uint8_t> good = Saved(false);
    ASSERT_EQ(good.size(), 3u + 4 + 4 + 24 + 4 + 4 + 16 * (24 + 4 + 4));

    // Version 0: the block count follows the version; the grid over the current bounds must match it.
    qxMemoryWriter old;
    old.Write("QX2", 3);
    old.WriteInt(0);
    old.Write(good.data() + 39, static_cast<int32_t>(good.size() - 39));
    {
        qxVisibilityGrid target;
        target.GetSettings().splitCount = 4;
        target.Setup({{0, 0, 0}, {1000, 100, 1000}});
        qxLogCapture log(0);
        EXPECT_FALSE(LoadBytes(target, old.Bytes()));
        ASSERT_GE(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].text, "Maps\\World.QXV is obsolete");
    }

    struct Damage
    {
        size_t offset;
        int32_t value;
        const char* line;
    };
    for (const Damage& d :
         {Damage{39, 15, "block count"}, Damage{39, 1 << 20, "header"}, Damage{43 + 24, 1 << 20, "block"},
          Damage{43 + 24 + 4, 0, "road node"}, Damage{7, 8, "block count"}, Damage{35, INT32_MIN, "handle base"}})
    {
        std::vector<uint8_t> bytes = good;
        if (d.line == std::string("road node"))
        {
            // One node index in the first block, out of road graph A.
            bytes[43 + 24 + 4] = 1;
            bytes.insert(bytes.begin() + 43 + 24 + 8, {9, 0, 0, 0});
        }
        else
            std::memcpy(bytes.data() + d.offset, &d.value, 4);
        qxVisibilityGrid target;
        qxLogCapture log(0);
        EXPECT_FALSE(LoadBytes(target, bytes)) << d.line;
        ASSERT_EQ(log.Lines().size(), 1u) << d.line;
        EXPECT_EQ(log.Lines()[0].text, std::string("Maps\\World.QXV is a damaged visibility file (") + d.line + ")");
        EXPECT_TRUE(target.GetBlocks().empty());
    }
    // Not a visibility file at all, empty or short: named too.
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{'Q', 'X', '2', 3, 0, 0, 0, 0, 0},
          std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 2, 3, 4, 5, 6, 7, 8}})
    {
        qxLogCapture log(0);
        qxVisibilityGrid target;
        EXPECT_FALSE(LoadBytes(target, bytes));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].text, "Maps\\World.QXV is not a visibility file");
    }
}
