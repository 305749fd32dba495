// qxWorld: the loaded city inside the game world root: what the world file's nine loading steps build (the
// collision mesh, the path graphs, the render geometry, materials, models, static and named objects and the
// spots), the physics world everything collides in, the world renderer, the visibility grid, the environment,
// and the world-wide shader parameters every world material inherits (it is their parent block). It runs the
// fixed-step simulation and the world's render passes.
//
// The world file comes from players' folders and shared mods: every count, length and index in it is checked
// before use. A file that fails is refused with one log line naming it and what was wrong; whatever was
// loaded goes again, the remaining steps finish without reading, and the game goes on in an empty world.
#pragma once

#include "base/qxMath.h"
#include "base/qxString.h"
#include "render/qxMesh.h"
#include "render/qxShaderParams.h"
#include "world/qxLoadStep.h"
#include "world/qxWorldModel.h"
#include "world/qxWorldObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class qxAmbientSound;
class qxCamera;
class qxCheckedReader;
class qxDecalRenderer;
class qxDecoObject;
class qxDynamicObject;
class qxEngine;
class qxEntityManager;
class qxEnvironment;
class qxMessageGroup;
class qxMessageReceiver;
class qxPedShared;
class qxPhysicsSpace;
class qxPhysicsWorld;
class qxRoadGraph;
class qxStream;
class qxTLGroup;
class qxTexture;
class qxVideoDevice;
class qxVisibilityGrid;
class qxWorldGeometry;
class qxWorldHost;
class qxWorldRender;
struct qxDrawList;
struct qxRenderPayload;
struct qxWorldGlobals;

// What the world's fixed steps reach (the engine's input step and the root's two step groups), and the game
// that holds the city, whose scene, effects, camera and commands the loading steps use.
struct qxWorldLinks
{
    qxEngine* engine = nullptr;
    qxMessageGroup* update = nullptr;
    qxMessageGroup* finalUpdate = nullptr;
    qxWorldHost* host = nullptr;
};

class qxWorld : public qxShaderParams
{
  public:
    static constexpr float kGravity = -147.15f;
    static constexpr int32_t kCubeEdge = 512;

    qxWorld(qxWorldGlobals& globals, qxVideoDevice& device, const qxWorldLinks& links);
    ~qxWorld();

    qxWorld(const qxWorld&) = delete;
    qxWorld& operator=(const qxWorld&) = delete;

    // Adds the frame time (at most 1.0 s; not a number counts as 1.0 s) to the time owed, then runs fixed
    // steps of 1 / steps per second while time is owed; the last step may overrun, and the next frame pays
    // it back. Then the world geometry passes on the contact forces.
    void Simulate(float time);
    // One fixed step of h seconds: the engine's input step, the collision pass, the physics step of h x the
    // physics time factor, then qxUpdate {h} and qxFinalUpdate {h} to their groups.
    void RunStep(float h);
    // The fixed steps run: the game's own clock, which no frame rate changes.
    int64_t GetStepCount() const;
    // The nine loading steps of the world file, in order: header, collision mesh, path graphs, render
    // geometry, materials, models, static objects, named objects, spots. Each runs one part per call (the
    // counter is where it stopped) and returns its progress; exactly 1.0 ends it.
    static std::vector<qxLoadStep> LoadSteps();
    float LoadHeader(int32_t& counter);
    float LoadCollision(int32_t& counter);
    float LoadPathGraphs(int32_t& counter);
    float LoadRenderGeometry(int32_t& counter);
    float LoadMaterials(int32_t& counter);
    float LoadModels(int32_t& counter);
    float LoadStaticObjects(int32_t& counter);
    float LoadObjects(int32_t& counter);
    float LoadSpots(int32_t& counter);
    // The world file was refused: the world stayed empty.
    bool HasLoadFailed() const { return m_loadFailed != 0; }
    // Sizes the lists to the materials and gives list i the shader of material i.
    void InitMaterialLists(std::vector<qxDrawList>& lists) const;

    // "SETSTEPSIZE": a rate of 0 or below would freeze the simulation (or never end a frame): refused with a
    // log line, false.
    bool SetStepsPerSecond(int32_t steps);

    // amount x the damage table's entry for the damage kind and target kind.
    float ScaleDamage(float amount, int32_t damageKind, int32_t targetKind) const;

    // For the current camera: the sky (when asked and there is an environment), the world geometry's decals
    // in view, and the world constants.
    void PrepareRender(bool drawSky);
    // The world renderer's lists for the payload's pass, then qxRender to the visible entities.
    void RenderPass(qxRenderPayload& payload);
    // For each pass i of the range: {camera, i, 1 << i, style 0} through RenderPass. Passes outside 0..31
    // are skipped.
    void RenderPasses(qxCamera* camera, int32_t firstPass, int32_t passCount);
    // PrepareRender with the sky, RenderPasses, then the path graphs while they are shown.
    void Render(qxCamera* camera, int32_t firstPass, int32_t passCount);
    // While the show-nodes flag is set: road graph B in red, A in white, then the walk graph.
    void DrawPathGraphs();

    // "View" and "Proj" from the camera (stored transposed, as shader constants take them).
    void SetViewProjection(const qxCamera& camera);

    qxPhysicsWorld& GetPhysicsWorld() { return *m_physics; }
    qxVideoDevice& GetDevice() { return m_device; }
    const qxWorldLinks& GetLinks() const { return m_links; }
    qxVisibilityGrid& GetVisibilityGrid() { return *m_visibility; }
    qxWorldRender& GetWorldRender() { return *m_render; }
    qxWorldGlobals& GetGlobals() { return m_globals; }

    const qxString& GetFileName() const { return m_fileName; }
    void SetFileName(const qxString& name) { m_fileName = name; }
    float GetPhysicsTimeFactor() const { return m_physicsTimeFactor; }
    void SetPhysicsTimeFactor(float factor) { m_physicsTimeFactor = factor; }
    const qxBox& GetBounds() const { return m_bounds; }
    void SetBounds(const qxBox& bounds) { m_bounds = bounds; }
    qxWorldGeometry* GetWorldGeometry() const { return m_geometry; }
    void SetWorldGeometry(qxWorldGeometry* geometry) { m_geometry = geometry; }
    qxEnvironment* GetEnvironment() const { return m_environment; }
    // An environment someone else keeps; one the world owned goes.
    void SetEnvironment(qxEnvironment* environment);
    // The world keeps this one and deletes the one it owned before (the mission's sky actions replace it
    // whole).
    void TakeEnvironment(std::unique_ptr<qxEnvironment> environment);
    qxCamera* GetCurrentCamera() const { return m_camera; }
    void SetCurrentCamera(qxCamera* camera) { m_camera = camera; }
    qxDecalRenderer* GetDecalRenderer() const { return m_decals; }
    void SetDecalRenderer(qxDecalRenderer* decals) { m_decals = decals; }
    qxTexture* GetCubeTarget() const { return m_cubeTarget.get(); }
    bool GetShowNodes() const { return m_showNodes != 0; }
    void SetShowNodes(bool show) { m_showNodes = show ? 1 : 0; }

    const std::vector<qxMeshBuffers>& GetBufferSets() const { return m_bufferSets; }
    const std::vector<qxWorldMaterial>& GetMaterials() const { return m_materials; }
    const std::vector<qxWorldModel>& GetModels() const { return m_models; }
    std::vector<qxWorldObject>& GetStaticObjects() { return m_staticObjects; }
    const std::vector<std::unique_ptr<qxDynamicObject>>& GetNamedObjects() const { return m_namedObjects; }
    // Spots: named pairs of points (hookers, ambient sounds, drop points, parked cars and the missions' other
    // helpers), as model files name their helper points.
    const std::vector<qxHelperPoint>& GetSpots() const { return m_spots; }
    std::vector<qxHelperPoint>& GetSpots() { return m_spots; }
    // The pickups and the hookers the host placed for the named objects and the spots.
    const std::vector<std::unique_ptr<qxMessageReceiver>>& GetPickups() const { return m_pickups; }
    const std::vector<std::unique_ptr<qxTLGroup>>& GetTrafficLightGroups() const { return m_trafficLightGroups; }
    const std::vector<std::unique_ptr<qxDecoObject>>& GetDecoObjects() const { return m_decoObjects; }
    const std::vector<std::unique_ptr<qxMessageReceiver>>& GetHookers() const { return m_hookers; }
    // What the world's pedestrians share (the hookers, and any pedestrian made while the world lives).
    qxPedShared& GetPedShared() { return *m_pedShared; }
    const std::vector<std::unique_ptr<qxAmbientSound>>& GetAmbientSounds() const { return m_ambientSounds; }
    qxPhysicsSpace* GetObjectSpace() const { return m_objectSpace.get(); }

    // Ids of "World", "View" and "Proj", which the renderers set per object and per camera.
    int32_t GetWorldParamId() const { return m_worldParam; }
    int32_t GetViewParamId() const { return m_viewParam; }
    int32_t GetProjParamId() const { return m_projParam; }

  private:
    // The name of the refused file and what was wrong, once; then everything loaded goes and the remaining
    // steps finish without reading. Returns 1.0, the progress of a finished step.
    float Refuse(const char* what);
    // Releases everything the steps built; the path graphs are left as a file without graphs leaves them.
    void ClearLoaded();
    // True while the stream is there to read (steps after a refusal return at once).
    bool Reading() const { return m_stream != nullptr && m_loadFailed == 0; }
    bool ReadRoadGraph(qxRoadGraph& graph);
    // Null, or what did not hold together.
    const char* ReadModel(qxWorldModel& model);
    const char* ReadNamedObject();
    void FinishNamedObjects();
    bool ReadSpot(qxHelperPoint& spot);
    void PlaceSpots();
    qxEntityManager& Scene() const;

    qxWorldGlobals& m_globals;
    qxVideoDevice& m_device;
    qxWorldLinks m_links;

    qxString m_fileName;
    float m_physicsTimeFactor = 1.0f;
    qxBox m_bounds{};
    qxWorldGeometry* m_geometry = nullptr;  // made by the first loading step; the scene owns it
    qxEnvironment* m_environment = nullptr; // the one in use: the owned one, or one set from outside
    std::unique_ptr<qxEnvironment> m_ownedEnvironment;
    std::unique_ptr<qxWorldRender> m_render;
    qxCamera* m_camera = nullptr; // the root's camera entity
    // Not embedded: the physics layer's header brings ODE's, which stays out of the game's headers.
    std::unique_ptr<qxPhysicsWorld> m_physics;
    qxDecalRenderer* m_decals = nullptr; // the root's
    std::unique_ptr<qxTexture> m_cubeTarget;
    std::unique_ptr<qxVisibilityGrid> m_visibility;
    uint8_t m_showNodes = 0;

    // Loading: the world file's stream and its reader, from the first step to the last.
    std::unique_ptr<qxStream> m_stream;
    std::unique_ptr<qxCheckedReader> m_reader;
    uint8_t m_loadFailed = 0;
    // Whether the visibility file exists, asked once.
    std::optional<bool> m_visibilityFileExists;
    std::unique_ptr<qxWorldGeometry> m_ownGeometry;
    std::unique_ptr<qxPhysicsSpace> m_objectSpace;
    // The buffer sets' bytes as loaded, kept until the models have made their falling-leaf copies.
    std::vector<qxMeshBufferData> m_bufferSetData;
    std::vector<qxMeshBuffers> m_bufferSets;
    std::vector<qxWorldMaterial> m_materials;
    std::vector<qxWorldModel> m_models;
    std::vector<qxWorldObject> m_staticObjects;
    std::vector<std::unique_ptr<qxDynamicObject>> m_namedObjects;
    std::vector<qxHelperPoint> m_spots;
    std::vector<std::unique_ptr<qxDecoObject>> m_decoObjects;
    std::vector<std::unique_ptr<qxMessageReceiver>> m_pickups;
    std::vector<std::unique_ptr<qxTLGroup>> m_trafficLightGroups;
    // Outlives the hookers, which use it until they go.
    std::unique_ptr<qxPedShared> m_pedShared;
    std::vector<std::unique_ptr<qxMessageReceiver>> m_hookers;
    std::vector<std::unique_ptr<qxAmbientSound>> m_ambientSounds;
    int32_t m_recordCount = 0; // of the section the running step reads
    uint32_t m_hookerSeed = 0;

    std::unique_ptr<qxTexture> m_shadowTexture;
    std::unique_ptr<qxTexture> m_shinyTexture;
    std::unique_ptr<qxTexture> m_detailTexture;
    std::unique_ptr<qxTexture> m_rockTexture;
    int32_t m_worldParam = -1;
    int32_t m_viewParam = -1;
    int32_t m_projParam = -1;
    qxMatrix m_view;
    qxMatrix m_projection;
};
