// qxCarPreview: the selectable list, the choice and the forced car, the model instance, the turning and the
// frame rendered into the preview's own target.
#include "frontend/select/qxCarPreview.h"

#include "session/qxGameWorld.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxEnvironment.h"
#include "world/qxWorld.h"
#include "world/qxWorldRender.h"

#include "base/qxMatrix.h"
#include "base/qxRect.h"
#include "core/qxDepthStencil.h"
#include "core/qxEngine.h"
#include "core/qxInputDevice.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"

#include <algorithm>
#include <cmath>

namespace
{
// The car stands this far below the camera (units), so that the view looks slightly down onto it.
constexpr float kCarDrop = 5.5f;
// The car's distance is this many times the length of its type's extents vector.
constexpr float kDistanceFactor = 4.0f;
// The drag turns by sign(dx) x dx^2 x this (radians per pixel squared): slow moves are fine, fast ones spin.
constexpr float kDragFactor = 0.001f;
// The kind code of a float shader parameter (the car models' "BoostFader").
constexpr int32_t kFloatParam = 0;
} // namespace

std::vector<int32_t> qxCarPreview::SelectableCars(const qxCarTypeTable* carTypes, const std::vector<qxString>& unlocked)
{
    std::vector<int32_t> cars;
    if (carTypes == nullptr)
        return cars;
    for (const qxString& name : unlocked)
    {
        const int32_t index = carTypes->FindCarType(name, false);
        if (index >= 0)
            cars.push_back(index);
    }
    // A list that names only cars missing here would leave nothing to choose (and index 0 of nothing to
    // select): the whole table is offered instead, as for a profile that has unlocked none.
    if (cars.empty())
    {
        for (int32_t i = 0; i < carTypes->GetCount(); ++i)
            cars.push_back(i);
    }
    return cars;
}

qxCarPreview::qxCarPreview(const qxCarSectionServices& services, const qxPoint& size,
                           const std::vector<qxString>& unlocked)
    : m_services(services), m_camera(std::make_unique<qxCamera>()), m_size(size),
      m_cars(SelectableCars(services.carTypes, unlocked))
{
    qxVideoDevice* const video = services.engine != nullptr ? services.engine->GetVideoDevice() : nullptr;
    const int32_t width = std::max(1, static_cast<int32_t>(size.x));
    const int32_t height = std::max(1, static_cast<int32_t>(size.y));
    if (video != nullptr)
    {
        qxTextureDesc desc;
        desc.format = qxFormatA8R8G8B8;
        desc.kind = qxTexture2D;
        desc.imageWidth = desc.surfaceWidth = width;
        desc.imageHeight = desc.surfaceHeight = height;
        desc.levels = 1;
        desc.renderTarget = true;
        m_target.reset(video->CreateTexture(desc));
        if (m_target != nullptr)
            m_depth.reset(video->CreateDepthStencil({width, height}, qxFormatD24S8, false, m_target.get()));
    }
    m_camera->SetFov(kFieldOfView);
    m_camera->SetViewportRect(0, 0, width, height);
    m_camera->Update();
    if (services.world != nullptr && video != nullptr)
        services.world->RenderSkyCubeMap(*m_camera);
}

qxCarPreview::~qxCarPreview() = default;

qxTexture* qxCarPreview::GetTexture() const
{
    return m_target.get();
}

void qxCarPreview::SetScreenPosition(float x, float y)
{
    m_position = {x, y};
}

const qxCarType* qxCarPreview::GetCar(int32_t i) const
{
    if (i < 0 || i >= GetCarCount() || m_services.carTypes == nullptr)
        return nullptr;
    return m_services.carTypes->GetType(m_cars[static_cast<size_t>(i)]);
}

void qxCarPreview::SelectCar(int32_t car, int32_t paint)
{
    if (IsForced() || (car == m_selectedCar && paint == m_selectedPaint))
        return;
    const qxCarType* const type = GetCar(car);
    if (type == nullptr)
        return;
    m_selectedCar = car;
    m_selectedPaint = paint;
    ShowCar(type, paint);
}

bool qxCarPreview::ForceCar(int32_t hash, int32_t paint)
{
    if (hash == m_forcedHash)
        return false;
    m_forcedHash = hash;
    if (m_services.carTypes == nullptr)
        return true;
    const int32_t index = m_services.carTypes->FindCarTypeByHash(hash, true);
    ShowCar(m_services.carTypes->GetType(index), paint);
    return true;
}

bool qxCarPreview::ReleaseForcedCar()
{
    if (!IsForced())
        return false;
    m_forcedHash = kNotForced;
    ShowCar(GetCar(m_selectedCar), m_selectedPaint);
    return true;
}

void qxCarPreview::ShowCar(const qxCarType* type, int32_t paint)
{
    m_model.reset();
    m_shownType = type;
    m_shownPaint = 0;
    if (type == nullptr)
        return;
    // The paint index may come from a peer (the lobby's colour): kept within the type's paint jobs.
    const int32_t paintJobs = static_cast<int32_t>(type->paintJobs.size());
    m_shownPaint = ClampPaint(type, paint);
    ++m_showCount;
    qxEngine* const engine = m_services.engine;
    if (engine == nullptr || engine->GetVideoDevice() == nullptr || !type->IsUsable() || type->chassisModels.empty() ||
        paintJobs == 0)
        return;
    const qxPaintJob& job = type->paintJobs[static_cast<size_t>(m_shownPaint)];
    m_model = std::make_unique<qxMeshInstance>(engine->GetVideoDevice(), type->chassisModels[0], job.suffix);
    if (m_services.world != nullptr)
        m_model->SetParent(&m_services.world->GetWorld());
    const int32_t fader = m_model->AddParam(u"BoostFader", kFloatParam, true);
    m_model->SetFloat(fader, 0.0f);
    // Making the model can take long: that time is not a frame's step (the turning would jump).
    engine->ResetTimer();
}

int32_t qxCarPreview::ClampPaint(const qxCarType* type, int32_t paint)
{
    if (type == nullptr)
        return 0;
    return std::clamp(paint, 0, std::max(static_cast<int32_t>(type->paintJobs.size()) - 1, 0));
}

void qxCarPreview::Turn(const qxPreviewMouse& mouse, float dt)
{
    if (mouse.pressed && mouse.cursor.x >= m_position.x && mouse.cursor.x <= m_position.x + m_size.x &&
        mouse.cursor.y >= m_position.y + kDragBand && mouse.cursor.y <= m_position.y + m_size.y)
        m_dragging = true;
    if (!mouse.held)
        m_dragging = false;
    if (m_dragging)
    {
        const float dx = mouse.dx;
        m_angle -= (dx < 0.0f ? -1.0f : (dx > 0.0f ? 1.0f : 0.0f)) * dx * dx * kDragFactor;
    }
    else
        m_angle += dt;
}

void qxCarPreview::Render()
{
    qxEngine* const engine = m_services.engine;
    qxVideoDevice* const video = engine != nullptr ? engine->GetVideoDevice() : nullptr;
    if (video == nullptr || m_target == nullptr)
        return;

    qxPreviewMouse mouse;
    if (qxInputDevice* const input = engine->GetInputDevice())
    {
        mouse.pressed = input->WasPressed(qxMouseButtonFirst);
        mouse.held = input->IsDown(qxMouseButtonFirst);
        const qxIntPoint cursor = input->GetCursorPosition();
        const qxIntPoint screen = video->GetBackBufferSize();
        const float sx = screen.x > 0 ? 800.0f / static_cast<float>(screen.x) : 1.0f;
        const float sy = screen.y > 0 ? 600.0f / static_cast<float>(screen.y) : 1.0f;
        mouse.cursor = {static_cast<float>(cursor.x) * sx, static_cast<float>(cursor.y) * sy};
        mouse.dx = input->GetMouseMotion().x;
    }
    Turn(mouse, engine->GetFrameStep());

    video->PushRenderTarget(m_target.get());
    video->PushDepthStencil(m_depth.get());
    video->BeginScene();
    video->Clear(qxClearTarget | qxClearDepth, qxColor(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    m_camera->SetFov(kFieldOfView);
    m_camera->SetViewportRect(0, 0, static_cast<int32_t>(m_size.x), static_cast<int32_t>(m_size.y));
    m_camera->Update();
    qxShaderParams* parent = nullptr;
    if (m_services.world != nullptr)
    {
        qxWorld& world = m_services.world->GetWorld();
        video->SetViewport(&world, qxRect(0.0f, 0.0f, m_size.x, m_size.y), 0.0f, 1.0f);
        world.SetViewProjection(*m_camera);
        world.GetWorldRender().SetShaderConstants(*m_camera);
        parent = &world;
        // The select menu's sky stands behind the car: the car turns in front of the evening it reflects.
        if (qxEnvironment* const environment = world.GetEnvironment())
            environment->DrawSky(*m_camera);
    }

    if (m_model != nullptr && m_shownType != nullptr)
    {
        // The camera stays at the origin looking along the game's forward, -z.
        const float distance = kDistanceFactor * m_shownType->bodyBox.halfExtents.Length();
        const qxMatrix placed =
            qxMatrix::FromAxisAngleAndPosition({0.0f, 1.0f, 0.0f}, m_angle, {0.0f, -kCarDrop, -distance});
        if (parent != nullptr)
            m_shownType->RenderModelAllPasses(parent, placed, *m_model);
        else
        {
            for (int32_t pass = 1; pass <= 30; ++pass)
                m_shownType->RenderModel(placed, pass, *m_model);
        }
    }

    video->EndScene();
    video->PopDepthStencil();
    video->PopRenderTarget();
}
