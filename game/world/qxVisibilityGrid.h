// qxVisibilityGrid: the city's ground plan cut into blocks, each listing the entities and road nodes that can
// be seen from anywhere inside it (computed offline by "VISCOMPILE" with occlusion queries and kept in a .QXV
// file beside the world file). Every frame it asks the entities of the camera's block, plus those tested one
// by one, whether they are in view (qxVisTest), and sends qxRender to the visible ones in each render pass.
// As a listener of the scene it lists by itself the entities that come and go: those that answer qxVisTest
// are tested every frame, those that only draw are always drawn; occluders (entities that answer
// qxOcclusionData) are listed explicitly.
//
// Block lists hold receivers: an entity deleted while listed leaves every block, so nothing ever reaches a
// deleted entity. A .QXV file comes from players' folders: its block count must match the grid over the
// world's bounds, every count must fit the file, and a handle that names no entity becomes an empty entry
// that is never sent anything.
#pragma once

#include "base/qxHash.h"
#include "base/qxMath.h"
#include "base/qxRepeatCount.h"
#include "base/qxString.h"
#include "core/qxConsoleCommand.h"
#include "core/qxEntityListener.h"
#include "effects/qxVisibilityMessages.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class qxCamera;
class qxMLP;
class qxMessageReceiver;
class qxStream;
class qxWorld;
class qxWriter;
struct qxRenderPayload;

struct qxVisBlock
{
    qxBox box{};
    std::vector<qxMessageReceiver*> entities; // null: a handle the .QXV file named but the scene lacks
    std::vector<int32_t> nodes;               // road graph A
};

// The settings a compile uses; the console commands change them.
struct qxVisCompileSettings
{
    int32_t splitCount = 80;
    float viewDistance = 10000.0f;
    float fieldOfView = 100.0f; // degrees
    float offsetScale = 0.8f;
};

class qxVisibilityGrid : public qxEntityListener
{
  public:
    static constexpr int32_t kInitialHandleBase = 10000000;
    static constexpr int32_t kFileVersion = 3;
    static constexpr float kBlockCentreY = 75.0f;
    static constexpr float kBlockHalfHeight = 80.0f;

    qxVisibilityGrid();
    ~qxVisibilityGrid() override;

    // The world whose physics, geometry, road graph and parameters a compile uses (null: no compile).
    void SetWorld(qxWorld* world) { m_world = world; }
    // "SPLITCOUNT", "VIEWDISTANCE", "OFFSETSCALE" and "VISCOMPILE" on the layer (the test start's commands).
    void AddCommands(qxMLP& layer);

    // The empty blocks over the bounds.
    void Setup(const qxBox& bounds);
    // Reads a .QXV file; the scene the grid listens to resolves its handles. False, with one log line naming
    // the file, for a damaged one; false without a line for a file that is missing or not a visibility file.
    bool Load(const qxString& name);
    bool Load(qxStream& stream, const qxString& name);
    // Writes version 3; with merge, every interior block first takes the entities of its eight neighbours.
    bool Save(const qxString& name, bool merge);
    void Write(qxWriter& out, bool merge);
    // Recomputes every block's lists with occlusion queries on the video device (needs SetWorld).
    void Compile();

    void AddAlwaysTested(qxMessageReceiver* entity);
    void AddVisTested(qxMessageReceiver* entity);
    void RemoveVisTested(qxMessageReceiver* entity);

    // Visible and second-visible lists of a caller that collects for itself (a car light).
    struct Lists
    {
        std::vector<qxMessageReceiver*> visible;
        std::vector<qxMessageReceiver*> second;
    };
    // Fills the grid's lists (or the given ones) for the camera: its block's entities, the vis-tested list,
    // then the always-tested list.
    void CollectVisible(qxCamera* camera, int32_t first, int32_t count, Lists* out = nullptr);
    // qxRender to the visible list (the grid's or the given one's), then to the always-rendered list.
    void SendRender(qxRenderPayload& payload, Lists* lists = nullptr);
    // The outline of every block in the camera's frustum: red when it lists nothing, else white.
    void DrawBlocks(qxCamera& camera);

    // The block the point lies in, or -1 outside the grid.
    int32_t FindBlock(const qxVector3& point) const;
    // Blocks along x and z of the current split count over the bounds.
    void GetBlockCounts(int32_t& nx, int32_t& nz) const;
    // Forgets every block (the world it described is going).
    void ClearBlocks();

    // Road node indices in a .QXV file must be below this (road graph A's node count).
    void SetRoadNodeCount(int32_t count) { m_roadNodeCount = count; }
    int32_t GetHandleBase() const { return m_handleBase; }
    void SetHandleBase(int32_t handle) { m_handleBase = handle; }
    const qxBox& GetBounds() const { return m_bounds; }
    void SetBounds(const qxBox& bounds) { m_bounds = bounds; }
    int32_t GetSplitCount() const { return m_splitCount; }
    qxVisCompileSettings& GetSettings() { return m_settings; }
    const std::vector<qxVisBlock>& GetBlocks() const { return m_blocks; }
    std::vector<qxVisBlock>& GetBlocks() { return m_blocks; }
    const Lists& GetLists() const { return m_lists; }
    const std::vector<qxMessageReceiver*>& GetAlwaysTested() const { return m_alwaysTested; }
    const std::vector<qxMessageReceiver*>& GetVisTested() const { return m_visTested; }
    const std::vector<qxMessageReceiver*>& GetAlwaysRendered() const { return m_alwaysRendered; }

    void ObjectAdded(qxMessageReceiver* object) override;
    void ObjectRemoved(qxMessageReceiver* object) override;
    void ObjectDeleted(qxMessageReceiver* object) override;

  private:
    class Command : public qxConsoleCommand
    {
      public:
        enum Kind
        {
            kSplit,
            kViewDistance,
            kOffsetScale,
            kCompile,
            kFieldOfView
        };
        Command(qxVisibilityGrid& grid, const char16_t* name, Kind kind)
            : qxConsoleCommand(name), m_grid(grid), m_kind(kind)
        {
        }
        void Execute(const qxString& argument) override;

      private:
        qxVisibilityGrid& m_grid;
        Kind m_kind;
    };

    void List(qxMessageReceiver* entity, int32_t delta);
    int32_t SendTest(qxMessageReceiver* entity, qxVisTestPayload& test);

    qxWorld* m_world = nullptr;
    Lists m_lists;
    std::vector<qxVisBlock> m_blocks;
    std::vector<qxMessageReceiver*> m_alwaysTested;
    std::vector<qxMessageReceiver*> m_visTested;
    std::vector<qxMessageReceiver*> m_alwaysRendered;
    std::vector<qxMessageReceiver*> m_walk; // the list being collected from
    // How many block entries name each entity, so a deletion scans the blocks only for a listed one.
    std::unordered_map<qxMessageReceiver*, int32_t> m_listed;
    qxBox m_bounds{};
    qxVisCompileSettings m_settings;
    qxRepeatCount m_invalidEntities; // met every frame while listed: said once, then counted
    int32_t m_splitCount = 80;
    int32_t m_handleBase = kInitialHandleBase;
    int32_t m_roadNodeCount = 0;
    std::vector<std::unique_ptr<Command>> m_commands;
};
