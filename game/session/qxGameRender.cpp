// The game world's render pass and its screen effects: the scene through the world's numbered passes, the
// overlays drawn over it, the sky reflection in the world's cube target and the motion blur, which keeps a
// history of the first sixteen passes in a render target and shows it in place of drawing them again.
#include "session/qxGameWorld.h"

#include "base/qxMatrix3.h"
#include "core/qxConsoleCommand.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxFont.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "render/qxCamera.h"
#include "script/machinery/qxScriptMessages.h"
#include "session/qxGameEditorView.h"
#include "session/qxGameFrontEnd.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"
#include "world/qxSkyCube.h"
#include "world/qxVisibilityGrid.h"

#include <numbers>

namespace
{

// At or below this the blur is on; 1.0 is off.
constexpr float kBlurOnAmount = 0.99f;
// The whole scene; the passes the blur keeps in its history; the passes drawn over the history.
constexpr int32_t kScenePasses[2] = {1, 31};
// Each pair is a first pass and a count: {1, 16} covers passes 1 to 16 and {17, 15} covers 17 to
// 31, together the same 31 passes as kScenePasses. Changing one pair means changing the others, or
// a pass is dropped or drawn twice while the blur is on.
constexpr int32_t kBlurredPasses[2] = {1, 16};
constexpr int32_t kOverBlurPasses[2] = {17, 15};
constexpr int32_t kEditorPasses = 32;
// "PAUSED", centred 64 pixels above the middle of the screen.
constexpr int32_t kPauseTextKey = 9900606;
constexpr float kPauseTextRise = 64.0f;

// The two vectors of a row are perpendicular and of length one. CubeFaceOrientation relies on
// this: their cross product completes the three axes of a rotation matrix without any normalising.
constexpr qxCubeFaceBasis kFaceBases[kCubeFaces] = {
    {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}, {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},  {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
};

// Takes the image size, not the surface size. For the blur targets OnDeviceReset sets both to the
// back buffer's size, so the rectangle spans the whole frame.
qxRect WholeImage(const qxTexture& texture)
{
    return {0.0f, 0.0f, static_cast<float>(texture.GetImageWidth()), static_cast<float>(texture.GetImageHeight())};
}

// Keeps a reference to the world, which owns the command through m_renderCommands, so the command
// does not outlive what it refers to.
class qxMotionBlurCommand : public qxConsoleCommand
{
  public:
    explicit qxMotionBlurCommand(qxGameWorld& world) : qxConsoleCommand(u"MOTIONBLUR"), m_world(world) {}
    void Execute(const qxString& argument) override { m_world.SetMotionBlurAmount(argument.ToFloat()); }

  private:
    qxGameWorld& m_world;
};

} // namespace

// An index outside the table falls back on face 0 instead of reading past the array: -1 and
// kCubeFaces both give kFaceBases[0].
qxCubeFaceBasis CubeFaceBasis(int32_t face)
{
    return kFaceBases[face >= 0 && face < kCubeFaces ? face : 0];
}

// Builds the face's axes as matrix rows, turns them by half a turn and then by the game camera's
// rotation, and converts the product to a quaternion. The right axis is up cross forward: up (0,
// 1, 0) and forward (0, 0, 1) give right (1, 0, 0).
qxQuaternion CubeFaceOrientation(const qxQuaternion& game, int32_t face)
{
    const qxCubeFaceBasis basis = CubeFaceBasis(face);
    const qxVector3 right = basis.up.Cross(basis.forward);
    const qxMatrix3 faceRows(right.x, right.y, right.z, basis.up.x, basis.up.y, basis.up.z, basis.forward.x,
                             basis.forward.y, basis.forward.z);
    qxMatrix3 gameRotation;
    gameRotation.SetQuaternion(game);
    qxMatrix3 halfTurn;
    // With w as the last component this is 180 degrees about Y: it negates x and z and leaves y
    // alone.
    halfTurn.SetQuaternion(qxQuaternion(0.0f, -1.0f, 0.0f, 0.0f));
    qxQuaternion orientation;
    // Matrix products do not commute, so the order of the three factors is part of the result.
    orientation.SetMatrix3(gameRotation * halfTurn * faceRows);
    return orientation;
}

// Safe to call again: once the list is filled nothing more is registered. The list owns the
// commands, while AddCommand is handed plain pointers to them.
void qxGameWorld::AddRenderCommands()
{
    if (!m_renderCommands.empty())
        return;
    m_renderCommands.push_back(std::make_unique<qxMotionBlurCommand>(*this));
    for (const std::unique_ptr<qxConsoleCommand>& command : m_renderCommands)
        AddCommand(command.get());
}

// With the blur on, the history stands in for passes 1 to 16 and there is no PrepareScene here,
// hence no clear; SetMotionBlur or AccumulateMotionBlur must have filled the history before.
// Without a sprite batch the history cannot be shown, so the whole scene is drawn instead.
void qxGameWorld::Render()
{
    if (m_camera == nullptr)
        return;
    qxSpriteBatch* const batch = m_engine.GetSpriteBatch();
    if (IsMotionBlurOn() && batch != nullptr)
    {
        // Drawn at full alpha, so the history replaces what the back buffer held. The blending by
        // blur amount has already happened in AccumulateMotionBlur.
        batch->DrawSprite(m_blurHistory.get(), WholeImage(*m_blurHistory), {0.0f, 0.0f},
                          qxColor(1.0f, 1.0f, 1.0f, 1.0f), batch->GetAlphaShader());
        RenderScenePasses(kOverBlurPasses[0], kOverBlurPasses[1]);
    }
    else
    {
        PrepareScene();
        RenderScenePasses(kScenePasses[0], kScenePasses[1]);
    }
    // Drawn straight to the back buffer on both paths and never into the history, so the pause
    // text and debug views leave no trails.
    DrawOverlays();
}

// Callers pass the depth and stencil flags; the colour flag is added here when no sky model will
// paint the background.
void qxGameWorld::ClearUnderSky(uint32_t flags)
{
    // The sky covers the colour only where there is a sky model: the default environment has none, and
    // without a clear every frame would be drawn over whatever the last one (or the driver) left.
    const qxEnvironment* const environment = m_world.GetEnvironment();
    if (environment == nullptr || environment->GetSkyModel() == nullptr)
        flags |= qxClearTarget;
    // The colour takes effect only with the target flag set. Using the fog colour lets geometry
    // that has faded fully into the fog merge with the cleared background.
    const qxColor colour = environment != nullptr ? environment->fog.colour : qxColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_video.Clear(flags, colour, 1.0f, 0);
}

// The order matters: the camera is updated before its matrices go to the world, and the world has
// its view before PrepareRender runs. It draws into whichever target is set, so the blur methods
// set theirs first.
void qxGameWorld::PrepareScene()
{
    const qxIntPoint size = m_video.GetBackBufferSize();
    m_video.SetViewport(&m_world, qxIntRect(0, 0, size.x, size.y).ToRect(), 0.0f, 1.0f);
    if (m_camera != nullptr)
        m_camera->Update();
    // In wireframe the sky's triangles leave gaps too, so the colour is cleared even when there is
    // a sky model.
    if ((m_video.GetCaps() & qxCapsWireframe) != 0)
        m_video.Clear(qxClearTarget | qxClearDepth | qxClearStencil, qxColor(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    else
        ClearUnderSky(qxClearDepth | qxClearStencil);
    if (m_camera != nullptr)
        m_world.SetViewProjection(*m_camera);
    m_world.PrepareRender(true);
}

void qxGameWorld::RenderScenePasses(int32_t firstPass, int32_t passCount)
{
    if (m_camera == nullptr)
        return;
    // Set again here because the blurred path of Render skips PrepareScene, and RenderSkyCubeMap
    // leaves the view of its last face in the world.
    m_world.SetViewProjection(*m_camera);
    m_world.RenderPasses(m_camera, firstPass, passCount);
}

void qxGameWorld::DrawOverlays()
{
    if (m_camera == nullptr)
        return;
    m_world.SetViewProjection(*m_camera);
    m_world.DrawPathGraphs();

    qxSpriteBatch* const batch = m_engine.GetSpriteBatch();
    // The pause amount fades veil and text together: at 1 the screen is covered with black at half
    // alpha and the text is opaque, at 0.5 the veil has alpha 0.25 and the text 0.5.
    if (m_pauseAmount != 0.0f && batch != nullptr)
    {
        const qxIntPoint size = m_video.GetBackBufferSize();
        batch->FillRect(qxIntRect(0, 0, size.x, size.y).ToRect(), qxColor(0.0f, 0.0f, 0.0f, 0.5f * m_pauseAmount),
                        batch->GetAlphaShader());
        // GetFont gives null when the world has no font factory; the veil is then drawn without
        // the text.
        if (qxFont* const font = GetFont(qxGameFont::Large45))
        {
            const qxString& text = m_engine.GetLanguages().GetText(kPauseTextKey);
            const float width = font->GetTextWidth(text);
            // The anchor puts the start of the text at the screen's centre, so it is moved left by
            // half its width: a text 200 pixels wide starts at -100.
            batch->DrawTextAligned(text, font, 0, {-width / 2.0f, -kPauseTextRise}, qxAnchorVCentre | qxAnchorHCentre,
                                   qxColor(1.0f, 1.0f, 1.0f, m_pauseAmount), batch->GetAlphaShader(), true);
        }
    }

    if (m_globals.visDebugView != 0)
        m_world.GetVisibilityGrid().DrawBlocks(*m_camera);

    if (qxEntityManager* const scene = m_editorView != nullptr ? m_editorView->GetActiveScriptScene() : nullptr)
    {
        // One message for each pass from 0 to 31, so an object can draw in the pass it belongs to.
        // The message lives on the stack for one round of the loop, so a receiver must not keep
        // its address.
        for (int32_t pass = 0; pass < kEditorPasses; ++pass)
        {
            qxTriggerRender render(m_camera, pass);
            scene->Broadcast(qxTriggerRender::kMessageId, &render, static_cast<int32_t>(sizeof render), 0);
        }
    }
}

// Draws the sky once per cube face with a camera of its own, taking only the far distance and the
// orientation from the game camera. Without a cube target it returns before any render target is
// changed.
void qxGameWorld::RenderSkyCubeMap(const qxCamera& camera)
{
    qxTexture* const cube = m_world.GetCubeTarget();
    if (cube == nullptr)
        return;
    qxSpriteBatch* const batch = m_engine.GetSpriteBatch();
    qxEnvironment* const environment = m_world.GetEnvironment();
    for (int32_t face = 0; face < kCubeFaces; ++face)
    {
        qxTexture* const target = cube->GetCubeFace(face);
        if (target == nullptr)
            continue;
        qxCamera view;
        // A right angle of view on a square viewport makes the faces meet at their edges without
        // gap or overlap.
        view.SetFov(std::numbers::pi_v<float> / 2.0f);
        view.SetViewportRect(0, 0, qxWorld::kCubeEdge, qxWorld::kCubeEdge);
        view.SetNear(1.0f);
        view.SetFar(camera.GetFar());
        // The view sits at the origin, so the reflection depends on where the camera looks and not
        // on where it stands.
        view.frustum.position = {0.0f, 0.0f, 0.0f};
        view.orientation = CubeFaceOrientation(camera.orientation, face);
        view.Update();

        m_world.SetViewProjection(view);
        m_video.SetRenderTarget(target);
        m_video.BeginScene();
        ClearUnderSky(qxClearDepth | qxClearStencil);
        if (environment != nullptr)
            environment->DrawSky(view);
        // Black at half alpha halves the sky's brightness in the reflection: a value of 0.8
        // becomes 0.4.
        if (batch != nullptr)
            batch->FillRect(view.GetViewportRect().ToRect(), qxColor(0.0f, 0.0f, 0.0f, 0.5f), batch->GetAlphaShader());
        m_video.EndScene();
    }
    m_video.SetRenderTarget(nullptr);
}

// Checks the targets as well as the amount, so losing them in OnDeviceLost switches the blur off
// while m_blurAmount keeps its value. An amount of 0.99 still counts as on.
bool qxGameWorld::IsMotionBlurOn() const
{
    return m_blurAmount <= kBlurOnAmount && m_blurTarget != nullptr && m_blurHistory != nullptr;
}

// When the option is off or a target is missing or invalid, the request is dropped and the old
// amount stays.
void qxGameWorld::SetMotionBlur(float amount)
{
    if (m_frontEnd->GetMotionBlurOption() == 0 || m_blurTarget == nullptr || m_blurHistory == nullptr ||
        !m_blurTarget->IsValid() || !m_blurHistory->IsValid())
        return;
    // Only the step from off to on fills the history: 1.0 to 0.8 renders it, 0.8 to 0.6 or back to
    // 1.0 just stores the amount. The test needs the old amount, which is why the new one is
    // assigned last.
    if (m_blurAmount > kBlurOnAmount && amount <= kBlurOnAmount && m_camera != nullptr)
    {
        // The history starts as this frame, so the first blurred frames do not fade in from an old one.
        m_video.SetRenderTarget(m_blurHistory.get());
        m_video.BeginScene();
        PrepareScene();
        RenderScenePasses(kBlurredPasses[0], kBlurredPasses[1]);
        m_video.EndScene();
        m_video.SetRenderTarget(nullptr);
    }
    m_blurAmount = amount;
}

// Renders passes 1 to 16 into the blur target, then blends that image over the history with the
// blur amount as alpha. At 0.25, a history value of 0.8 and a new value of 0.4 give 0.7, so a
// lower amount means longer trails.
void qxGameWorld::AccumulateMotionBlur()
{
    if (!IsMotionBlurOn() || m_camera == nullptr)
        return;
    m_video.SetRenderTarget(m_blurTarget.get());
    m_video.BeginScene();
    PrepareScene();
    RenderScenePasses(kBlurredPasses[0], kBlurredPasses[1]);
    m_video.EndScene();

    m_video.SetRenderTarget(m_blurHistory.get());
    // There is no clear here: the history's old contents are the other half of the blend.
    m_video.BeginScene();
    if (qxSpriteBatch* const batch = m_engine.GetSpriteBatch())
        batch->DrawSprite(m_blurTarget.get(), WholeImage(*m_blurTarget), {0.0f, 0.0f},
                          qxColor(1.0f, 1.0f, 1.0f, m_blurAmount), batch->GetAlphaShader());
    m_video.EndScene();
    m_video.SetRenderTarget(nullptr);
}
