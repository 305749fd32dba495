// qxWorld: the loaded city inside the game world root: the physics world everything collides in, the world
// renderer, the visibility grid, the environment, and the world-wide shader parameters every world material
// inherits (it is their parent block). It runs the fixed-step simulation and the world's render passes.
#pragma once

#include "core/qxMath.h"
#include "core/qxString.h"
#include "render/qxShaderParams.h"

#include <cstdint>
#include <memory>

class qxCamera;
class qxDecalRenderer;
class qxEngine;
class qxEnvironment;
class qxMessageGroup;
class qxPhysicsWorld;
class qxTexture;
class qxVideoDevice;
class qxVisibilityGrid;
class qxWorldGeometry;
class qxWorldRender;
struct qxRenderPayload;
struct qxWorldGlobals;

// What the world's fixed steps reach: the engine's input step and the root's two step groups.
struct qxWorldLinks
{
    qxEngine* engine = nullptr;
    qxMessageGroup* update = nullptr;
    qxMessageGroup* finalUpdate = nullptr;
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
    // "SETSTEPSIZE": a rate of 0 or below would freeze the simulation (or never end a frame): refused with a
    // log line, false.
    bool SetStepsPerSecond(int32_t steps);

    // amount x the damage table's entry for the damage kind and target kind.
    float ScaleDamage(float amount, int32_t damageKind, int32_t targetKind) const;

    // Sky, the world geometry's decals and the world constants for the current camera: they come with the
    // environment, the world geometry and world rendering; nothing is prepared yet.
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

    qxPhysicsWorld& GetPhysicsWorld() { return *m_physics; }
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
    void SetEnvironment(qxEnvironment* environment) { m_environment = environment; }
    qxCamera* GetCurrentCamera() const { return m_camera; }
    void SetCurrentCamera(qxCamera* camera) { m_camera = camera; }
    qxDecalRenderer* GetDecalRenderer() const { return m_decals; }
    void SetDecalRenderer(qxDecalRenderer* decals) { m_decals = decals; }
    qxTexture* GetCubeTarget() const { return m_cubeTarget.get(); }
    bool GetShowNodes() const { return m_showNodes != 0; }
    void SetShowNodes(bool show) { m_showNodes = show ? 1 : 0; }

    // Ids of "World", "View" and "Proj", which the renderers set per object and per camera.
    int32_t GetWorldParamId() const { return m_worldParam; }
    int32_t GetViewParamId() const { return m_viewParam; }
    int32_t GetProjParamId() const { return m_projParam; }

  private:
    qxWorldGlobals& m_globals;
    qxVideoDevice& m_device;
    qxWorldLinks m_links;

    qxString m_fileName;
    float m_physicsTimeFactor = 1.0f;
    qxBox m_bounds{};
    qxWorldGeometry* m_geometry = nullptr;  // made by the first loading step; the scene owns it
    qxEnvironment* m_environment = nullptr; // set from outside
    std::unique_ptr<qxWorldRender> m_render;
    qxCamera* m_camera = nullptr; // the root's camera entity
    // Not embedded: the physics layer's header brings ODE's, which stays out of the game's headers.
    std::unique_ptr<qxPhysicsWorld> m_physics;
    qxDecalRenderer* m_decals = nullptr; // the root's
    std::unique_ptr<qxTexture> m_cubeTarget;
    std::unique_ptr<qxVisibilityGrid> m_visibility;
    uint8_t m_showNodes = 0;

    std::unique_ptr<qxTexture> m_shadowTexture;
    std::unique_ptr<qxTexture> m_shinyTexture;
    std::unique_ptr<qxTexture> m_detailTexture;
    std::unique_ptr<qxTexture> m_rockTexture;
    int32_t m_worldParam = -1;
    int32_t m_viewParam = -1;
    int32_t m_projParam = -1;
};
