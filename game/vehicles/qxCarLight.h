// qxCarLight: a car's projected headlight. It is an entity of the scene that draws nothing of its own: in the
// game's pass 6 it lights the city a second time, through the lamp's picture, its fall-off with distance and
// (by the Video option) a shadow map that it first draws from the lamp into the world renderer's shared
// 512 x 512 target. The car owns it (made on scene entry when the car's spotlight flag is set, destroyed on
// scene exit) and moves it with the body every step.
#pragma once

#include "base/qxMath.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCamera;
class qxCar;
class qxCarHost;
class qxWorld;
struct qxCarServices;
class qxTexture;
class qxVideoDevice;
struct qxRenderPayload;

class qxCarLight : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCarLight)
    QX_DECLARE_MESSAGE_MAP(qxCarLight, qxMessageReceiver)

  public:
    static constexpr int32_t kRenderPass = 6;
    static constexpr int32_t kShadowMapSize = 512;
    static constexpr int32_t kViewportSize = 256;
    static constexpr float kNear = 0.1f;
    static constexpr float kFar = 500.0f;

    // The world must outlive the light; without a video device there is no shadow map and nothing is drawn.
    qxCarLight(qxCar& car, const qxCarServices& services);
    ~qxCarLight() override;

    // The car's step: the lamp sits at the mean of the type's headlight mounts (brought to the body's z = 0)
    // under the body matrix and looks the body's way; it shines only while `on`.
    void Follow(const qxMatrix& body, bool on);

    // The lamp's camera as the last pass drew with it.
    const qxCamera& GetLightCamera() const { return *m_camera; }
    const qxVector3& GetPosition() const { return m_position; }
    const qxQuaternion& GetOrientation() const { return m_orientation; }
    float GetFieldOfView() const { return m_fov; }
    bool IsOn() const { return m_on != 0; }
    qxCar& GetCar() const { return m_car; }

  private:
    void OnRender(const qxRenderPayload& pass, const qxMessageContext& context);
    // Whether this light draws at all for the Video option and the device.
    bool IsWanted(int32_t option) const;
    // qxVisTest with the lamp's camera to what the game camera saw; true when something there is lit.
    bool FindLit();
    void DrawShadowMap(const qxRenderPayload& pass);
    void DrawLight(const qxRenderPayload& pass, bool shadow);
    // The world's shared shadow map, made on first use; false when the device cannot make it.
    bool MakeShadowMap();

    qxCar& m_car;
    qxWorld& m_city;
    qxCarHost& m_host;
    qxVideoDevice* m_video;

    std::vector<qxDrawList> m_shadowLists;
    std::vector<qxDrawList> m_lightLists;
    std::vector<qxMessageReceiver*> m_lit;
    // What the lamp's camera collects for the shadow map, and what the light's draw sends qxRender to.
    qxVisibilityGrid::Lists m_shadowVisible;
    qxVisibilityGrid::Lists m_litVisible;
    std::vector<qxMessageReceiver*> m_walk;
    uint32_t m_genShadowStyle = 0;
    uint32_t m_carLightStyle = 0;
    uint32_t m_carLightSimpleStyle = 0;
    std::unique_ptr<qxTexture> m_lightTexture;
    std::unique_ptr<qxTexture> m_fadeTexture;
    int32_t m_lightParam = -1;
    int32_t m_fadeParam = -1;
    int32_t m_mapParam = -1;

    qxVector3 m_position;
    qxQuaternion m_orientation;
    float m_fov = 0.0f;
    uint8_t m_on = 0;
    std::unique_ptr<qxCamera> m_camera;
};
