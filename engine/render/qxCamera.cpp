// Camera matrices (left-handed, row vectors, depth 0..1 as the device expects before its own clip
// conversion), the frustum corners and point projection.
#include "render/qxCamera.h"
#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Turns position, orientation, scale and lens settings into a view matrix, a projection matrix,
// frustum planes and eight world-space corners. The setters leave those results alone; Update
// rebuilds them in one pass, and each later step reads the matrices made before it. ProjectPoint
// and ProjectBox use the stored matrices too, so after a setting changes they answer for the old
// view until Update runs.
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
} // namespace

qxCamera::qxCamera()
{
    // SetDefaults calls the virtual SetFov; during construction that call reaches this class's
    // version, not a derived override.
    SetDefaults();
}

// The aspect, viewport and orthographic sizes keep their values.
void qxCamera::SetDefaults()
{
    m_near = 1.0f;
    SetFar(8192.0f);
    SetFov(75.0f * kDegree);
    frustum.position = {};
    orientation = {};
    scale = {1.0f, 1.0f, 1.0f};
    m_flags &= ~1u;
}

void qxCamera::SetFov(float fov)
{
    // The half-angle stays between 0.5 and 75 degrees, where the sine that BuildProjectionMatrix
    // divides by is above zero.
    m_fov = Clamp(fov, kDegree, 150.0f * kDegree);
}

void qxCamera::SetFar(float farDistance)
{
    m_far = farDistance;
    // The default far distance of 8192 gives 3072, 2730.67, 2048, 1365.33 and 1024.
    m_derived[0] = farDistance * 0.375f;
    m_derived[1] = farDistance * (1.0f / 3.0f);
    m_derived[2] = farDistance * 0.25f;
    m_derived[3] = farDistance * (1.0f / 6.0f);
    m_derived[4] = farDistance * 0.125f;
}

void qxCamera::SetViewportRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    m_viewport = {x0, y0, x1, y1};
    if (y1 != y0)
        m_aspect = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
}

void qxCamera::SetOrthographic(bool on, float width, float height)
{
    m_flags = on ? (m_flags | 1u) : (m_flags & ~1u);
    m_orthoWidth = width;
    m_orthoHeight = height;
}

void qxCamera::Update()
{
    BuildViewMatrix();
    BuildProjectionMatrix();
    frustum.Build(m_view, m_projection);
    ComputeFrustumCorners();
}

void qxCamera::BuildViewMatrix()
{
    qxMatrix view;
    view.Scale(scale);
    view.Translate(frustum.position.Negated());
    view *= orientation.ToMatrix();
    // The closing half turn about y negates the x and z axes of view space.
    view.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
    m_view = view;
}

void qxCamera::BuildProjectionMatrix()
{
    qxMatrix p(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (IsOrthographic())
    {
        // The sizes are full extents: a view x of m_orthoWidth / 2 lands on clip x 1. Depth is z /
        // far, so the near distance takes no part.
        p.m[0][0] = 2.0f / m_orthoWidth;
        p.m[1][1] = 2.0f / m_orthoHeight;
        p.m[2][2] = 1.0f / m_far;
        p.m[3][3] = 1.0f;
    }
    else
    {
        // The cotangent of the half-angle, about 1.303 at 75 degrees.
        const float c = std::cos(m_fov / 2.0f) / std::sin(m_fov / 2.0f);
        p.m[0][0] = c / m_aspect;
        p.m[1][1] = c;
        p.m[2][2] = m_far / (m_far - m_near);
        // This cell copies view z into w, so the later division is by depth. With it, z = near
        // gives depth 0 and z = far gives depth 1.
        p.m[2][3] = 1.0f;
        p.m[3][2] = -m_near * m_far / (m_far - m_near);
    }
    m_projection = p;
}

void qxCamera::ComputeFrustumCorners()
{
    // The camera's axes are the columns of the view matrix's rotation.
    const qxVector3 right{m_view.m[0][0], m_view.m[1][0], m_view.m[2][0]};
    const qxVector3 up{m_view.m[0][1], m_view.m[1][1], m_view.m[2][1]};
    const qxVector3 forward{m_view.m[0][2], m_view.m[1][2], m_view.m[2][2]};
    // The half-extent of the near rectangle per unit of distance is the tangent of the half-angle; the
    // half-angle itself would leave the corners about 15 % inside the view at the default field of view.
    const float h = std::tan(m_fov / 2.0f);
    const qxVector3 c = forward * m_near;
    const qxVector3 r = right * (m_near * m_aspect * h);
    const qxVector3 u = up * (m_near * h);
    const qxVector3 nearCorners[4] = {c - r - u, c - r + u, c + r + u, c + r - u};
    // The side edges all meet at the camera, so scaling a near corner's offset by far / near
    // reaches the far corner. This needs a near distance other than zero.
    const float farScale = m_far / m_near;
    for (int32_t k = 0; k < 4; ++k)
    {
        m_corners[k + 4] = frustum.position + nearCorners[k] * farScale;
        m_corners[k] = frustum.position + nearCorners[k];
    }
}

qxPoint qxCamera::ProjectPoint(const qxVector3& point) const
{
    const qxMatrix combined = m_view * m_projection;
    const float in[4] = {point.x, point.y, point.z, 1.0f};
    float out[4] = {};
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4; ++i)
            out[j] += in[i] * combined.m[i][j];
    // In perspective w is the view depth; a point level with the camera has w 0 and stays
    // undivided.
    if (out[3] != 0.0f)
    {
        out[0] /= out[3];
        out[1] /= out[3];
    }
    const float width = static_cast<float>(m_viewport.right - m_viewport.left);
    const float height = static_cast<float>(m_viewport.bottom - m_viewport.top);
    // Clip y points up and pixel y down, hence the minus. In an 800 by 600 viewport, clip (0.5,
    // 0.5) becomes pixel (600, 150).
    return {(1.0f + out[0]) * width / 2.0f, (1.0f - out[1]) * height / 2.0f};
}

qxRect qxCamera::ProjectBox(const qxBox& box) const
{
    qxVector3 corners[8];
    int32_t edges[24];
    GetBoxCornersAndEdges(box, corners, edges);
    // The rectangle starts inside out, so the first corner replaces all four sides.
    qxRect result(1e8f, 1e8f, -1e8f, -1e8f);
    for (const qxVector3& corner : corners)
    {
        const qxPoint p = ProjectPoint(corner);
        result.left = std::min(result.left, p.x);
        result.top = std::min(result.top, p.y);
        result.right = std::max(result.right, p.x);
        result.bottom = std::max(result.bottom, p.y);
    }
    return result;
}
