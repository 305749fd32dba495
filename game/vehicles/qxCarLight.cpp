// qxCarLight: the lamp's pose and its pass over the world: which cars light for the Video option, the lamp's
// camera, the shadow map drawn from it and the light added over what the game camera sees.
#include "vehicles/qxCarLight.h"

#include "base/qxLog.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "render/qxCamera.h"
#include "render/qxShaderDefinition.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarHost.h"
#include "vehicles/qxCarType.h"
#include "world/qxWorld.h"

#include <numbers>

namespace
{

constexpr int32_t kTextureParam = 4;

// The Video option's values.
constexpr int32_t kOptionOwnCarSimple = 1;
constexpr int32_t kOptionEveryCar = 3;

// What the shadow map holds where nothing was drawn: the farthest distance, so nothing there is in shadow.
const qxColor kFarthest(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

qxCarLight::qxCarLight(qxCar& car, const qxCarServices& services)
    : m_car(car), m_city(*services.city), m_host(*services.host), m_video(services.video),
      m_fov(std::numbers::pi_v<float> / 4.0f), m_camera(std::make_unique<qxCamera>())
{
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    m_genShadowStyle = ShaderStyleId(u"GenShadow");
    m_carLightStyle = ShaderStyleId(u"CarLight");
    m_carLightSimpleStyle = ShaderStyleId(u"CarLightSimple");
    if (m_video != nullptr)
    {
        // Clamped: outside the lamp's cone (and past its range) the pictures' edge texels, black, are what
        // the lookups find.
        m_lightTexture.reset(m_video->GetTexture(u"CarLight.QXT"));
        m_fadeTexture.reset(m_video->GetTexture(u"CarLightFade.QXT"));
        for (qxTexture* texture : {m_lightTexture.get(), m_fadeTexture.get()})
        {
            if (texture == nullptr)
                continue;
            texture->SetAddressU(qxAddressClamp);
            texture->SetAddressV(qxAddressClamp);
        }
    }
    qxWorld& scene = m_city;
    m_lightParam = scene.AddParam(u"CarLight", kTextureParam, true);
    m_fadeParam = scene.AddParam(u"CarLightFade", kTextureParam, true);
    m_mapParam = scene.AddParam(u"LightMap", kTextureParam, true);
    scene.InitMaterialLists(m_shadowLists);
    scene.InitMaterialLists(m_lightLists);
}

qxCarLight::~qxCarLight()
{
    // The world's parameters must not keep this light's textures: another light sets its own before drawing.
    qxWorld& scene = m_city;
    scene.SetTexture(m_lightParam, nullptr);
    scene.SetTexture(m_fadeParam, nullptr);
}

void qxCarLight::Follow(const qxMatrix& body, bool on)
{
    const std::vector<qxLightMount>& mounts = m_car.GetType().headlights;
    qxVector3 lamp;
    for (const qxLightMount& mount : mounts)
        lamp += mount.position;
    if (!mounts.empty())
        lamp = lamp * (1.0f / static_cast<float>(mounts.size()));
    lamp.z = 0.0f;
    m_position = lamp.TransformPoint(body);
    m_orientation.SetMatrix3(body);
    m_fov = std::numbers::pi_v<float> / 4.0f;
    m_on = on ? 1 : 0;
}

bool qxCarLight::IsWanted(int32_t option) const
{
    if (m_video == nullptr || (m_video->GetCaps() & qxCapsRenderTargetDepth) == 0 || option <= 0)
        return false;
    if (option >= kOptionEveryCar)
        return true;
    return m_host.GetLocalPlayerCar() == &m_car;
}

bool qxCarLight::MakeShadowMap()
{
    qxShadowMapTarget& map = m_city.GetWorldRender().GetShadowMap();
    if (map.colour == nullptr)
    {
        qxTextureDesc desc;
        desc.format = qxFormatA8R8G8B8;
        desc.imageWidth = desc.surfaceWidth = kShadowMapSize;
        desc.imageHeight = desc.surfaceHeight = kShadowMapSize;
        desc.levels = 1;
        desc.renderTarget = true;
        map.colour.reset(m_video->CreateTexture(desc));
        if (map.colour != nullptr)
        {
            map.colour->SetName(u"ShadowMap");
            // The map holds distances split over two channels: a blend of neighbours would mean nothing.
            map.colour->SetFiltering(false);
            map.colour->SetAddressU(qxAddressClamp);
            map.colour->SetAddressV(qxAddressClamp);
            map.depth.reset(
                m_video->CreateDepthStencil({kShadowMapSize, kShadowMapSize}, qxFormatD24S8, false, map.colour.get()));
        }
        if (map.colour == nullptr || map.depth == nullptr)
            LogPrint("qxCarLight: no shadow map: the device cannot make a %d x %d target with its depth",
                     kShadowMapSize, kShadowMapSize);
    }
    return map.colour != nullptr && map.colour->IsValid() && map.depth != nullptr;
}

bool qxCarLight::FindLit()
{
    qxVisibilityGrid& grid = m_city.GetVisibilityGrid();
    qxVisTestPayload test;
    test.camera = m_camera.get();
    test.first = 0;
    test.count = 1;
    test.styleId = static_cast<int32_t>(m_carLightStyle);
    const auto ask = [&test](qxMessageReceiver* entity) {
        test.visible = 0;
        test.second = 0;
        entity->Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0);
    };
    m_lit.clear();
    bool needed = false;
    // Copies: an answer may change the scene, and with it the lists.
    m_walk = grid.GetLists().visible;
    for (qxMessageReceiver* entity : m_walk)
    {
        if (entity == nullptr)
            continue;
        ask(entity);
        if (test.visible != 0 && test.second != 0)
            m_lit.push_back(entity);
    }
    m_walk = grid.GetLists().second;
    for (qxMessageReceiver* entity : m_walk)
    {
        if (entity == nullptr)
            continue;
        ask(entity);
        needed = needed || test.visible != 0;
    }
    m_walk.clear();
    return needed || !m_lit.empty();
}

void qxCarLight::DrawShadowMap(const qxRenderPayload& pass)
{
    qxWorld& scene = m_city;
    qxWorldRender& render = scene.GetWorldRender();
    qxShadowMapTarget& map = render.GetShadowMap();
    render.SetCurrentLists(&m_shadowLists);
    render.ClearFrameLists();
    scene.GetVisibilityGrid().CollectVisible(m_camera.get(), pass.pass, 1, &m_shadowVisible);
    render.StreamDynamicGeometry();
    scene.SetViewProjection(*m_camera);
    render.SetShaderConstants(*m_camera);

    const qxRect viewport = m_video->GetViewport();
    m_video->PushRenderTarget(map.colour.get());
    m_video->PushDepthStencil(map.depth.get());
    // The lamp's view covers a quarter of the map: the light's lookups take it there.
    m_video->SetViewport(nullptr, {0.0f, 0.0f, static_cast<float>(kViewportSize), static_cast<float>(kViewportSize)},
                         0.0f, 1.0f);
    m_video->Clear(qxClearTarget | qxClearDepth, kFarthest, 1.0f, 0);
    qxRenderPayload shadow{m_camera.get(), pass.pass, pass.passMask, static_cast<int32_t>(m_genShadowStyle)};
    render.RenderLists(shadow);
    scene.GetVisibilityGrid().SendRender(shadow, &m_shadowVisible);
    m_video->PopDepthStencil();
    m_video->PopRenderTarget();
    // Taking a target back gives its whole surface as the viewport; the game's view may be a part of it.
    m_video->SetViewport(nullptr, viewport, 0.0f, 1.0f);
}

void qxCarLight::DrawLight(const qxRenderPayload& pass, bool shadow)
{
    qxWorld& scene = m_city;
    qxWorldRender& render = scene.GetWorldRender();
    // The pass's camera is the game world's camera the frame draws with.
    qxCamera* const camera = pass.camera;
    render.SetCurrentLists(&m_lightLists);
    render.StreamDynamicGeometry();
    scene.SetViewProjection(*camera);
    render.SetShaderConstants(*camera);
    scene.SetTexture(m_lightParam, m_lightTexture.get());
    scene.SetTexture(m_fadeParam, m_fadeTexture.get());
    scene.SetTexture(m_mapParam, render.GetShadowMap().colour.get());
    const uint32_t style = shadow ? m_carLightStyle : m_carLightSimpleStyle;
    qxRenderPayload light{camera, pass.pass, pass.passMask, static_cast<int32_t>(style)};
    render.RenderLists(light);
    m_litVisible.visible = m_lit;
    scene.GetVisibilityGrid().SendRender(light, &m_litVisible);
}

void qxCarLight::OnRender(const qxRenderPayload& pass, const qxMessageContext&)
{
    // Its own passes reach it too (the light is in the scene): they carry a style and are not for it.
    if (m_on == 0 || pass.styleId != 0 || pass.pass != kRenderPass || pass.camera == nullptr)
        return;
    const int32_t option = m_host.GetCarLightOption();
    if (!IsWanted(option))
        return;
    const bool shadow = option != kOptionOwnCarSimple;
    if (shadow && !MakeShadowMap())
        return;

    m_camera->frustum.position = m_position;
    m_camera->orientation = m_orientation.Conjugate();
    m_camera->SetFov(m_fov);
    m_camera->SetViewportRect(0, 0, kViewportSize, kViewportSize);
    m_camera->SetNear(kNear);
    m_camera->SetFar(kFar);
    m_camera->Update();

    qxWorld& scene = m_city;
    qxWorldRender& render = scene.GetWorldRender();
    // A world loaded since the last pass may have other materials.
    if (m_lightLists.size() != render.GetDrawLists().size())
    {
        scene.InitMaterialLists(m_shadowLists);
        scene.InitMaterialLists(m_lightLists);
    }
    render.SetCurrentLists(&m_lightLists);
    render.ClearFrameLists();
    if (FindLit())
    {
        // The car must not shadow its own light, nor be lit by it.
        m_car.SetHiddenFromOwnLight(true);
        render.SetShadowMatrices(m_camera->GetView(), m_camera->GetProjection());
        render.SetLightRange(kFar);
        if (shadow)
            DrawShadowMap(pass);
        DrawLight(pass, shadow);
        m_car.SetHiddenFromOwnLight(false);
    }
    render.SetCurrentLists(nullptr);
}
