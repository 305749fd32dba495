// qxLensFlare: the query on the sun's proxy box, the fade and the sprites.
#include "effects/qxLensFlare.h"

#include "base/qxFormat.h"
#include "base/qxMatrix.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"

#include <algorithm>
#include <cmath>

qxLensFlare::qxLensFlare(qxLensFlareServices services) : m_services(std::move(services))
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    qxVideoDevice* const video = m_services.video;
    // Without a video device there are neither textures nor a query, and the destructor makes the
    // same test before releasing one.
    if (video == nullptr)
        return;
    for (int32_t i = 0; i < kSprites; ++i)
        m_textures[static_cast<size_t>(i)].reset(video->GetTexture(FormatString("vlare%d.QXT", i)));
    video->AcquireOcclusionQuery(this);
}

qxLensFlare::~qxLensFlare()
{
    if (m_services.video != nullptr)
        m_services.video->ReleaseOcclusionQuery(this);
}

// The result only sets the direction of the fade; Update moves the alpha there over time. Setting
// the countdown here keeps Draw from issuing another query until it is back at zero.
void qxLensFlare::OnQueryResult(bool occluded)
{
    m_occluded = occluded ? 1 : 0;
    countdown = kQueryInterval;
}

void qxLensFlare::Update(float dt)
{
    m_alpha = std::clamp(m_alpha + (m_occluded != 0 ? -kFadeOut : kFadeIn) * dt, 0.0f, 1.0f);
}

float qxLensFlare::ProxyScale(const qxCamera& camera)
{
    // One pixel at the sun's distance: the view height there over the viewport's rows.
    const float rows = static_cast<float>(camera.GetViewportRect().bottom - camera.GetViewportRect().top);
    const float yScale = camera.GetProjection().m[1][1];
    // The formula below holds for a perspective view only, and the negated tests also keep zero or
    // NaN away from the division.
    if (camera.IsOrthographic() || !(rows > 0.0f) || !(yScale > 0.0f))
        return kProxyScale;
    // The view height at distance D is 2D / yScale. With yScale 1 and 1000 rows, one pixel covers
    // 0.002 D.
    const float pixel = 2.0f * kSunDistance / (yScale * rows);
    return std::max(kProxyScale, kProxyMinPixels * pixel);
}

// The sprites lie on the line from the sun through the screen's centre to the mirrored point. For
// 800 x 600 and the sun at (100, 100), half is (150, 100) and the places are (100, 100), (250,
// 200), (400, 300), (550, 400) and (700, 500).
std::array<qxPoint, qxLensFlare::kSprites> qxLensFlare::SpritePositions(const qxPoint& sun, int32_t width,
                                                                        int32_t height)
{
    const qxPoint centre(static_cast<float>(width / 2), static_cast<float>(height / 2));
    const qxPoint half(std::trunc((centre.x - sun.x) * 0.5f), std::trunc((centre.y - sun.y) * 0.5f));
    return {sun, qxPoint(sun.x + half.x, sun.y + half.y), centre, qxPoint(centre.x + half.x, centre.y + half.y),
            qxPoint(static_cast<float>(width) - std::trunc(sun.x), static_cast<float>(height) - std::trunc(sun.y))};
}

void qxLensFlare::Draw(const qxRenderPayload& payload)
{
    if (payload.pass != kRenderPass || payload.camera == nullptr)
        return;
    // A device without queries gives no flare.
    if (device == nullptr || hardwareQuery == 0)
        return;
    qxVector3 direction;
    if (!m_services.sunDirection || !m_services.sunDirection(direction) || direction.LengthSq() == 0.0f)
        return;
    const qxCamera& camera = *payload.camera;
    // Placed relative to the camera, so moving the camera brings the sun no nearer.
    const qxVector3 sun = camera.frustum.position + direction * kSunDistance;
    for (const qxFrustumPlane& plane : camera.frustum.planes)
    {
        // The margin lets the sun's centre lie a little outside a plane before the flare is
        // dropped. Returning here skips the query as well as the sprites.
        if (plane.normal.Dot(sun) - plane.d <= -kMargin)
            return;
    }

    if (!issued && countdown == 0 && m_services.unitBox != nullptr)
    {
        const float scale = ProxyScale(camera);
        qxMatrix placement;
        placement.Scale({scale, scale, scale});
        placement.Translate(sun);
        // Begin and End enclose the box alone, so the query measures nothing else.
        Begin();
        m_services.unitBox->Render(placement, kRenderPass, 0);
        End();
    }
    if (m_alpha > 0.0f)
        DrawSprites(camera, sun);
}

void qxLensFlare::DrawSprites(const qxCamera& camera, const qxVector3& sun)
{
    qxSpriteBatch* const sprites = m_services.sprites;
    if (sprites == nullptr)
        return;
    // The square root lifts low values: full alpha gives about 0.45, and a quarter of it still
    // gives half of that, about 0.22.
    const qxColor colour(1.0f, 1.0f, 1.0f, std::sqrt(m_alpha * 0.2f));
    const qxPoint at = camera.ProjectPoint(sun);
    const qxIntPoint size = m_services.video->GetBackBufferSize();
    const std::array<qxPoint, kSprites> positions = SpritePositions(at, size.x, size.y);
    const bool onScreen =
        at.x >= 0.0f && at.y >= 0.0f && at.x < static_cast<float>(size.x) && at.y < static_cast<float>(size.y);
    // With the sun's centre off the screen, only the sprite at the sun itself is drawn, as its
    // edge may still reach into view.
    const int32_t count = onScreen ? kSprites : 1;
    for (int32_t i = 0; i < count; ++i)
    {
        qxTexture* const texture = m_textures[static_cast<size_t>(i)].get();
        if (texture == nullptr)
            continue;
        const qxRect whole(0.0f, 0.0f, static_cast<float>(texture->GetImageWidth()),
                           static_cast<float>(texture->GetImageHeight()));
        sprites->DrawSpriteAligned(texture, whole, kSpriteAnchor, positions[static_cast<size_t>(i)], kScreenAnchor,
                                   colour, sprites->GetAddShader());
    }
}

void qxLensFlare::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    Update(update.seconds);
}

void qxLensFlare::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Draw(render);
}
