// The world sub-object: construction of its parameters and targets, the fixed-step simulation and the
// render passes.
#include "world/qxWorld.h"

#include "base/qxLog.h"
#include "core/qxEngine.h"
#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxCamera.h"
#include "render/qxCheckedReader.h"
#include "world/qxAmbientSound.h"
#include "world/qxDecoObject.h"
#include "world/qxDynamicObject.h"
#include "world/qxEnvironment.h"
#include "world/qxPedShared.h"
#include "world/qxTrafficLight.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldGeometry.h"
#include "world/qxWorldGlobals.h"
#include "world/qxWorldRender.h"

#include <cmath>

namespace
{

// Value kinds of the world's parameters.
constexpr int32_t kMatrixParam = 3;
constexpr int32_t kTextureParam = 4;

} // namespace

qxWorld::qxWorld(qxWorldGlobals& globals, qxVideoDevice& device, const qxWorldLinks& links)
    : m_globals(globals), m_device(device), m_links(links), m_physics(std::make_unique<qxPhysicsWorld>()),
      m_pedShared(std::make_unique<qxPedShared>())
{
    m_physics->SetGravity({0.0f, kGravity, 0.0f});
    m_globals.FillDamageTable();

    m_worldParam = AddParam(u"World", kMatrixParam, true);
    m_viewParam = AddParam(u"View", kMatrixParam, true);
    m_projParam = AddParam(u"Proj", kMatrixParam, true);
    const int32_t shadowParam = AddParam(u"ShadowTex", kTextureParam, true);
    const int32_t dirtParam = AddParam(u"DirtTex", kTextureParam, true);
    const int32_t shininessParam = AddParam(u"ShininessTex", kTextureParam, false);
    const int32_t reflectionParam = AddParam(u"ReflectionTex", kTextureParam, true);
    const int32_t rockParam = AddParam(u"RockTex", kTextureParam, true);

    m_shadowTexture.reset(device.GetTexture(u"Shadow.QXT"));
    m_shinyTexture.reset(device.GetTexture(u"Shiny.QXT"));
    m_detailTexture.reset(device.GetTexture(u"Detail.QXT"));
    m_rockTexture.reset(device.GetTexture(u"RockEffect.QXT"));

    qxTextureDesc cube;
    cube.format = qxFormatR8G8B8;
    cube.kind = qxTextureCube;
    cube.imageWidth = cube.imageHeight = cube.surfaceWidth = cube.surfaceHeight = kCubeEdge;
    cube.levels = 1;
    cube.renderTarget = true;
    m_cubeTarget.reset(device.CreateTexture(cube));

    SetTexture(shadowParam, m_shadowTexture.get());
    SetTexture(dirtParam, m_detailTexture.get());
    SetTexture(shininessParam, m_shinyTexture.get());
    SetTexture(reflectionParam, m_cubeTarget.get());
    SetTexture(rockParam, m_rockTexture.get());

    m_visibility = std::make_unique<qxVisibilityGrid>();
    m_visibility->SetWorld(this);
    m_render = std::make_unique<qxWorldRender>(*this, device);
}

// The loaded entities go first (members are released in reverse order), while the physics world, the grid
// and the root's scene they are registered with still exist; the renderer's idle bodies go before the
// physics world they live in.
qxWorld::~qxWorld()
{
    // The sky model has the world as its parameter parent: it goes while the world is whole.
    m_environment = nullptr;
    m_ownedEnvironment.reset();
    m_render->GetActiveObjects().clear();
    m_namedObjects.clear();
    m_render->GetIdleBodies().clear();
}

void qxWorld::SetEnvironment(qxEnvironment* environment)
{
    m_environment = environment;
    if (environment != m_ownedEnvironment.get())
        m_ownedEnvironment.reset();
}

void qxWorld::TakeEnvironment(std::unique_ptr<qxEnvironment> environment)
{
    // The new one is in use before the old one goes, so nothing ever sees a deleted environment.
    m_environment = environment.get();
    m_ownedEnvironment = std::move(environment);
}

void qxWorld::SetViewProjection(const qxCamera& camera)
{
    m_view = camera.GetView().Transposed();
    m_projection = camera.GetProjection().Transposed();
    SetMatrix(m_viewParam, &m_view);
    SetMatrix(m_projParam, &m_projection);
}

void qxWorld::Simulate(float time)
{
    float& owed = m_globals.simulationTime;
    owed += std::isnan(time) || time > 1.0f ? 1.0f : time;
    const float h = 1.0f / m_globals.stepsPerSecond;
    while (owed > 0.0f)
    {
        RunStep(h);
        const float left = owed - h;
        // A step too small to change the owed time would never end the frame.
        if (left == owed)
        {
            owed = 0.0f;
            break;
        }
        owed = left;
    }
    if (m_geometry != nullptr)
        m_geometry->FlushForces();
}

int64_t qxWorld::GetStepCount() const
{
    return m_globals.stepsRun;
}

void qxWorld::RunStep(float h)
{
    ++m_globals.stepsRun;
    if (m_links.engine != nullptr)
        m_links.engine->ProcessInput(h);
    // A city whose loading stopped short of the named objects may still be building its collision tree.
    if (m_geometry != nullptr)
        m_geometry->FinishBuild();
    m_physics->Collide();
    m_physics->Step(h * m_physicsTimeFactor);
    qxStepPayload step{h};
    if (m_links.update != nullptr)
        m_links.update->Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    qxStepPayload finalStep{h};
    if (m_links.finalUpdate != nullptr)
        m_links.finalUpdate->Send(qxFinalUpdate, &finalStep, static_cast<int32_t>(sizeof finalStep), 0);
}

bool qxWorld::SetStepsPerSecond(int32_t steps)
{
    if (steps <= 0)
    {
        LogPrint("qxWorld: %d steps per second would stop the game; the rate stays %.0f", steps,
                 m_globals.stepsPerSecond);
        return false;
    }
    m_globals.stepsPerSecond = static_cast<float>(steps);
    return true;
}

float qxWorld::ScaleDamage(float amount, int32_t damageKind, int32_t targetKind) const
{
    return m_globals.ScaleDamage(amount, damageKind, targetKind);
}

void qxWorld::PrepareRender(bool drawSky)
{
    if (m_camera == nullptr)
        return;
    if (drawSky && m_environment != nullptr)
        m_environment->DrawSky(*m_camera);
    if (m_geometry != nullptr)
        m_geometry->CullDecals(*m_camera);
    m_render->SetShaderConstants(*m_camera);
}

void qxWorld::RenderPass(qxRenderPayload& payload)
{
    m_render->RenderLists(payload);
    m_visibility->SendRender(payload);
}

void qxWorld::RenderPasses(qxCamera* camera, int32_t firstPass, int32_t passCount)
{
    for (int32_t i = firstPass; i < firstPass + passCount; ++i)
    {
        if (i < 0 || i > 31)
            continue;
        qxRenderPayload payload;
        payload.camera = camera;
        payload.pass = i;
        payload.passMask = static_cast<int32_t>(1u << i);
        payload.styleId = 0;
        RenderPass(payload);
    }
}

void qxWorld::Render(qxCamera* camera, int32_t firstPass, int32_t passCount)
{
    PrepareRender(true);
    RenderPasses(camera, firstPass, passCount);
    DrawPathGraphs();
}

void qxWorld::DrawPathGraphs()
{
    if (m_showNodes == 0)
        return;
    m_globals.roadGraphB.Draw(m_device, qxColor(1.0f, 0.0f, 0.0f, 1.0f));
    m_globals.roadGraphA.Draw(m_device, qxColor(1.0f, 1.0f, 1.0f, 1.0f));
    m_globals.walkGraph.Draw(m_device);
}
