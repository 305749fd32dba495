// qxLensFlare: the sun's lens flare, five additive screen sprites on the line from the sun's projected point
// through the centre of the screen. Whether the sun is hidden is asked of the card: every so often a small
// box is drawn at the sun inside an occlusion query, and its answer arrives a few frames later. The flare
// fades in quickly while the sun is seen and out more slowly while it is hidden. The game world adds one to
// its scene when it starts loading; the sun's direction comes from the sky.
#pragma once

#include "base/qxPoint.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxOcclusionQuery.h"
#include "core/qxTypedObject.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class qxCamera;
class qxMeshInstance;
class qxSpriteBatch;
class qxTexture;
class qxVideoDevice;
struct qxRenderPayload;
struct qxStepPayload;

// What the flare draws with. The device must outlive the flare; the others may be null (no box, so no
// query; no sprites).
struct qxLensFlareServices
{
    qxVideoDevice* video = nullptr;
    qxSpriteBatch* sprites = nullptr;
    // "Models\UnitBox.QXM", a box one unit wide around its origin.
    qxMeshInstance* unitBox = nullptr;
    // The unit vector towards the sun; false while there is no sky.
    std::function<bool(qxVector3& direction)> sunDirection;
};

class qxLensFlare : public qxMessageReceiver, public qxOcclusionQuery
{
    QX_DECLARE_CLASS(qxLensFlare)
    QX_DECLARE_MESSAGE_MAP(qxLensFlare, qxMessageReceiver)

  public:
    static constexpr int32_t kRenderPass = 28;
    static constexpr int32_t kSprites = 5;
    static constexpr float kSunDistance = 10000.0f;
    // How far outside a frustum plane the sun may lie and still be tried.
    static constexpr float kMargin = 10.0f;
    static constexpr float kProxyScale = 10.0f;
    // The proxy box never covers fewer pixels across than this, or it would fall between pixel centres and
    // the sun would always read as hidden.
    static constexpr float kProxyMinPixels = 4.0f;
    // Frames between a result and the next query.
    static constexpr int32_t kQueryInterval = 10;
    // Alpha per second.
    static constexpr float kFadeIn = 10.0f;
    static constexpr float kFadeOut = 5.0f;
    // Sprite anchors: centred both ways on the position; the screen anchor flags the sprites are drawn with.
    static constexpr uint32_t kSpriteAnchor = 0x12;
    static constexpr uint32_t kScreenAnchor = 9;

    // Loads "vlare0.QXT" .. "vlare4.QXT" and takes a query of the device. The sprites are drawn with the
    // batcher's additive material ("qxSprite_Add.QXS", whose parameters the batcher sets).
    explicit qxLensFlare(qxLensFlareServices services);
    ~qxLensFlare() override;

    void OnQueryResult(bool occluded) override;

    // Alpha towards visible (0.1 s for a full fade) or hidden (0.2 s).
    void Update(float dt);
    // Pass 28 only: the query box when one may be issued, then the sprites while alpha is above 0.
    void Draw(const qxRenderPayload& payload);

    // The five sprite centres for a sun seen at that screen point on a back buffer of that size.
    static std::array<qxPoint, kSprites> SpritePositions(const qxPoint& sun, int32_t width, int32_t height);
    // The proxy box's scale for the camera: kProxyScale, or more when that would cover too few pixels.
    static float ProxyScale(const qxCamera& camera);

    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    bool IsOccluded() const { return m_occluded != 0; }
    qxTexture* GetTexture(int32_t i) const { return m_textures[static_cast<size_t>(i)].get(); }

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void DrawSprites(const qxCamera& camera, const qxVector3& sun);

    qxLensFlareServices m_services;
    uint8_t m_occluded = 0;
    float m_alpha = 0.0f;
    std::array<std::unique_ptr<qxTexture>, kSprites> m_textures;
};
