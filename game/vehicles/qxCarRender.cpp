// What the car shows: the body model for its health with its wheel nodes turned and steered, the visibility
// test with the shadow quad under the car and the light halos placed at their mounts, the name tag over
// other players' cars in network games, and the visuals of the step (skid smoke, halo sizes and the brake
// glow).
#include "vehicles/qxCar.h"

#include "base/qxFormat.h"
#include "base/qxRandom.h"
#include "core/qxEngine.h"
#include "core/qxFont.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxVideoDevice.h"
#include "effects/qxCarShadow.h"
#include "effects/qxParticleMakers.h"
#include "effects/qxViewRay.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxRigidBody.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCarDamage.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarHost.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxScriptNetwork.h"
#include "world/qxVisibilityGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
// The comparison in ChooseModel is strict, so with a maximum health of 100 the undamaged model
// shows at 76 and the damaged one at exactly 75.
constexpr float kDamagedShare = 0.75f;  // of the maximum health: below it the damaged model shows
constexpr float kViewMargin = 3000.0f;  // beyond the box's half-extent length, the car is not drawn
constexpr float kWheelAirborne = 0.05f; // seconds without ground contact
// How far below an airborne wheel's corner the shadow looks for ground; past that the car has no
// shadow.
constexpr float kShadowRay = 1000.0f;
constexpr float kShadowLift = 1.0f;
constexpr int32_t kNameTagPass = 13;
constexpr float kNameTagFar = 2000.0f;
// Tied to kNameTagFar through the 0.002 in DrawNameTag: 500 units times 0.002 is 1, so the tag
// reaches full transparency just where it stops being drawn. Change the three together.
constexpr float kNameTagFade = 1500.0f;
// The world may come this close (units) in front of a car whose name still shows: its own street under it.
constexpr float kNameTagClearance = 10.0f;
constexpr float kNameTagLift = 50.0f;
constexpr float kSmokePeriod = 0.025f;
// Also the sprite size of a skid-smoke puff, so a change here alters both effects.
constexpr float kHaloSize = 5.0f;
// The halo groups of the game world: "Halo02.QXT" for headlights and rear lights, "Halo01.QXT" for brake
// lights.
constexpr int32_t kWhiteHaloGroup = 0;
constexpr int32_t kRedHaloGroup = 3;

using Frame = qxCarFrame;

// Turns a node name into a class, ignoring case. Wheel names must match in full and give 1 to 4,
// with the kFakeWheel bit added for the fake ones; damage parts match by prefix, and any other
// name gives 0.
int32_t NodeKind(const qxString& name)
{
    qxString upper = name;
    upper.ToUpper();
    for (int32_t n = 1; n <= 4; ++n)
    {
        if (upper == FormatString("WHEEL_%d", n))
            return n;
    }
    for (int32_t n = 1; n <= 4; ++n)
    {
        if (upper == FormatString("FAKEWHEEL_%d", n))
            return n | qxCar::kFakeWheel;
    }
    // Must come before the shorter DAMAGE_ test, which would match doors too and make them flaps.
    if (upper.StartsWith(u"DAMAGE_DOOR"))
        return qxCar::kDoorNode;
    if (upper.StartsWith(u"DAMAGE_"))
        return qxCar::kFlapNode;
    return 0;
}
} // namespace

// Works in two modes. With node set, the result has the spin and the visual pitch and roll taken
// out, and base is ignored; without it, the wheel is only steered, placed and multiplied by base.
// An index outside 0 to 3 is clamped to the nearest wheel.
qxMatrix qxCar::GetWheelMatrix(int32_t index, bool node, const qxMatrix& base) const
{
    const Wheel& wheel = m_wheels[static_cast<size_t>(Clamp(index, 0, 3))];
    qxMatrix w;
    if (node)
        w.RotateAxisPost({1.0f, 0.0f, 0.0f}, wheel.spinAngle);
    // Only wheels 0 and 1 steer. The drawn node takes the mean of the full and the limited angle:
    // with an angle of 0.4 and a limit of 0.5 it turns by (0.4 + 0.2) / 2 = 0.3.
    if (index < 2)
        w.RotateAxisPost({0.0f, 1.0f, 0.0f},
                         node ? Lerp(m_wheelAngle, m_steerLimit * m_wheelAngle, 0.5f) : m_wheelAngle);
    w.Translate(wheel.localPosition + qxVector3{0.0f, wheel.offset, 0.0f});
    if (!node)
        return w * base;
    w.RotateAxisPost({1.0f, 0.0f, 0.0f}, -m_visuals.GetPitch());
    w.RotateAxisPost({0.0f, 0.0f, 1.0f}, -m_visuals.GetRoll());
    return w;
}

// Picks by health, wreck first, so a car at 0 health never falls through to the damaged model. The
// result can be null, and OnRender then draws nothing, not even the name tag.
qxMeshInstance* qxCar::ChooseModel() const
{
    if (m_condition.GetHealth() == 0.0f)
        return m_wreckModel.get();
    if (m_chassis.empty())
        return nullptr;
    if (m_condition.GetHealth() > kDamagedShare * m_condition.GetMaxHealth())
        return m_chassis.front().get();
    // A car type with a single chassis model uses it for the damaged state as well.
    return m_chassis[std::min<size_t>(1, m_chassis.size() - 1)].get();
}

// The null test keeps a missing follow camera from matching a null argument.
bool qxCar::IsFollowCamera(const qxCamera* camera) const
{
    const qxEntityCamera* const follow = m_services.host->GetCamera();
    return follow != nullptr && camera == static_cast<const qxCamera*>(follow);
}

// Answers for whichever camera asks, but only the follow camera's test changes the car's own
// state: the shadow, the halos and the visible flag that ThrowSkidSmoke reads later. Other cameras
// must not touch these, or their view would decide what the player's view shows.
void qxCar::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    test.visible = 0;
    if (m_visuals.IsHiddenFromOwnLight() || test.camera == nullptr)
        return;
    const bool follow = IsFollowCamera(test.camera);
    // Seen from its own inside view, the car is not drawn at all: the camera sits in it.
    if (const qxEntityCamera* const camera = m_services.host->GetCamera();
        camera != nullptr && camera->viewCar == 0 && camera->target != 0 &&
        (camera->target == GetHandle() || camera->target == m_ownerHandle))
    {
        if (follow)
            m_visuals.SetVisible(false);
        return;
    }
    const qxBox box = m_box->GetBounds();
    // The distance limit grows with the box: a half-extent length of 5 gives 3005 units from the
    // camera to the box centre. It comes first, so a distant car skips the frustum test.
    const bool inView =
        (box.centre - test.camera->frustum.position).Length() <= box.halfExtents.Length() + kViewMargin &&
        test.camera->frustum.IntersectsBox(box);
    test.visible = inView ? 1 : 0;
    if (inView && follow && m_condition.GetHealth() != 0.0f)
    {
        AddShadowQuad();
        PlaceHalos();
    }
    if (follow)
        m_visuals.SetVisible(test.visible != 0);
}

// Builds one shadow corner per wheel and adds the quad only when all of them are found; a single
// airborne wheel with no ground below drops the whole shadow. The corner array holds four, so
// m_wheels must not grow beyond that.
void qxCar::AddShadowQuad()
{
    qxCarShadow* const shadow = m_services.shadow;
    if (shadow == nullptr)
        return;
    const qxMatrix m = GetBodyMatrix(true, true, false);
    const qxMatrix inverse = m.InverseRigid();
    const qxBox& body = m_type.bodyBox;
    qxVector3 corners[4];
    for (size_t i = 0; i < m_wheels.size(); ++i)
    {
        const Wheel& wheel = m_wheels[i];
        qxVector3 low = wheel.sphere->GetPosition();
        low.y -= m_type.wheelRadii[i];
        const qxVector3 p = low.TransformPoint(inverse);
        // In body space the corner snaps to the body box's corner on this wheel's side, while its
        // height stays that of the wheel's lowest point.
        qxVector3 corner{Frame::Sign(p.x) * body.halfExtents.x + body.centre.x, p.y,
                         Frame::Sign(p.z) * body.halfExtents.z + body.centre.z};
        // Pushes the corner outwards by a tenth of its smaller coordinate: (10, 20) gets t = 1 and
        // becomes (11, 21).
        const float t = 0.1f * std::min(std::fabs(corner.x), std::fabs(corner.z));
        corner.x += Frame::Sign(p.x) * t;
        corner.z += Frame::Sign(p.z) * t;
        corner = corner.TransformPoint(m);
        if (wheel.groundTime > kWheelAirborne)
        {
            // A wheel in the air: the shadow lies on whatever is below it, or there is none this frame.
            qxViewRay* const ray = m_services.host->GetViewRay();
            if (ray == nullptr)
                return;
            ray->Set(corner, {0.0f, -1.0f, 0.0f});
            if (!ray->CastWorld(kShadowRay, corner))
                return;
        }
        // Added after the ray cast, which overwrites the corner with the hit point, so grounded
        // and airborne corners get the same lift.
        corner.y += kShadowLift;
        corners[i] = corner;
    }
    shadow->AddQuad(corners);
}

// Works only while the model last drawn is the undamaged one. m_drawnModel is set in OnRender, so
// a car that has not been drawn yet places no halos.
void qxCar::PlaceHalos()
{
    if (m_chassis.empty() || m_drawnModel != m_chassis.front().get())
        return;
    const qxMatrix m = GetBodyMatrix(true, true, false);
    const auto place = [&m](const std::vector<qxParticle*>& halos, const std::vector<qxLightMount>& mounts) {
        // Both bounds are needed: TakeHalos stops early when its group gives no more particles, so
        // there can be fewer halos than mounts.
        for (size_t i = 0; i < halos.size() && i < mounts.size(); ++i)
        {
            halos[i]->position = mounts[i].position.TransformPoint(m);
            halos[i]->flags |= qxParticle::kVisible;
        }
    };
    place(m_headlightHalos, m_type.headlights);
    place(m_brakeHalos, m_type.brakeLights);
    place(m_rearHalos, m_type.rearLights);
}

// Remembers the model by address, so the name comparisons run once per model and not at each
// render.
void qxCar::ClassifyNodes(qxMeshInstance& model)
{
    for (qxMeshNode& node : model.nodes)
        node.classification = NodeKind(node.name);
    m_classified.push_back(&model);
}

void qxCar::OnRender(const qxRenderPayload& record, const qxMessageContext&)
{
    qxMeshInstance* const model = ChooseModel();
    if (model == nullptr)
        return;
    // Comes before the pass-mask test because the tag has a pass of its own, which the model may
    // not take part in.
    DrawNameTag(record);
    if ((model->GetPassMask(record.styleId) & record.passMask) == 0)
        return;
    for (size_t i = 0; i < m_chassis.size() && i < m_boostFaderParams.size(); ++i)
    {
        if (m_chassis[i].get() == model)
            model->SetFloat(m_boostFaderParams[i], m_visuals.GetBoostGlow());
    }
    if (std::find(m_classified.begin(), m_classified.end(), model) == m_classified.end())
        ClassifyNodes(*model);
    // The parts are physics objects: the next step makes them for the model drawn. A car that is not drawn
    // keeps the parts of the model it showed last until it is drawn again.
    m_drawnModel = model;
    const qxMatrix m = GetBodyMatrix(true, true, false);
    const qxMatrix identity;
    for (qxMeshNode& node : model->nodes)
    {
        // Strips the fake bit, so WHEEL_3 and FAKEWHEEL_3 both give wheel 2. An unclassified node
        // gives -1 and is left alone.
        const int32_t wheel = (node.classification & ~kFakeWheel) - 1;
        if (wheel >= 0 && wheel < 4)
            node.rotation = Frame::RotationOf(GetWheelMatrix(wheel, true, identity));
    }
    if (m_services.video != nullptr)
    {
        m_services.video->SetCamera(record.camera);
        m_services.video->SetObjectBounds(m_box->GetBounds());
    }
    model->Render(m, record.pass, record.styleId);
}

void qxCar::DrawNameTag(const qxRenderPayload& record)
{
    if (record.pass != kNameTagPass || record.camera == nullptr || m_services.network == nullptr ||
        !m_services.network->HasClientRouter() || m_playerName.IsEmpty())
        return;
    if (IsLocalCar())
        return;
    const qxVector3 position = GetPosition();
    const qxVector3 toCar = position - record.camera->frustum.position;
    const float d = toCar.Length();
    // Written as a negated "less than" so that a distance that is not a number also ends here.
    if (!(d < kNameTagFar))
        return;
    // A point behind the camera projects mirrored onto the screen.
    const qxVector3 forward = qxCarFrame::FromQuaternion(record.camera->orientation.Conjugate()).z.Negated();
    if (toCar.Dot(forward) <= 0.0f)
        return;
    qxFont* const font = m_services.nameTagFont;
    qxSpriteBatch* const batch = m_services.host->GetSpriteBatch();
    if (font == nullptr || batch == nullptr)
        return;
    // A name is read off the car it belongs to: one behind a house or a hill is not shown through it.
    if (qxViewRay* const ray = m_services.host->GetViewRay(); ray != nullptr && d > 0.0f)
    {
        ray->Set(record.camera->frustum.position, toCar / d);
        qxVector3 hit;
        if (ray->CastWorld(d, hit) && (hit - record.camera->frustum.position).Length() < d - kNameTagClearance)
            return;
    }
    const qxPoint s = record.camera->ProjectPoint(position);
    // Fully opaque up to 1500 units, then fading: at 1750 the share is 250 * 0.002 = 0.5, so alpha
    // is 0.5.
    const float alpha = Clamp(Lerp(1.0f, 0.0f, (d - kNameTagFade) * 0.002f), 0.0f, 1.0f);
    const qxPoint at{s.x - font->GetTextWidth(m_playerName) / 2.0f,
                     s.y - kNameTagLift + static_cast<float>(font->GetSize())};
    batch->DrawText(m_playerName, font, at, qxColor(1.0f, 1.0f, 1.0f, alpha), batch->GetAlphaShader(), false);
}

// Throws puffs for the time gathered by RunSkidSmoke, so a long step can run several rounds.
// Stopping the skid, hiding the car or having no smoke maker stops the smoke state.
void qxCar::ThrowSkidSmoke(float dt, float speed)
{
    SmokeMaker* const smoke = m_services.smoke;
    if (!IsSkidding(m_controls.steering * m_type.settings.steeringAngle, speed) || !m_visuals.IsVisible() ||
        smoke == nullptr)
    {
        m_visuals.StopSkidSmoke();
        return;
    }
    m_visuals.RunSkidSmoke(dt);
    const qxMatrix box = m_box->GetTransform();
    const qxMatrix inverse = box.InverseRigid();
    while (m_visuals.IsSkidSmokeDue())
    {
        for (size_t i = 0; i < m_wheels.size(); ++i)
        {
            const Wheel& wheel = m_wheels[i];
            if (wheel.groundTime > kWheelAirborne)
                continue;
            qxVector3 point = wheel.sphere->GetPosition();
            if (m_fullDetail)
            {
                // A full-detail car smokes from its centre line, with its rear wheel, and with its front wheel
                // only while it is not boosting.
                if (i != 0 && i != 2)
                    continue;
                if (i == 0 && m_visuals.GetBoostGlow() > 0.01f)
                    continue;
                // Goes through box space to zero the sideways offset, then back to the world,
                // which puts the puff on the centre line however the car is turned.
                point = point.TransformPoint(inverse);
                point.x = 0.0f;
                point = point.TransformPoint(box);
            }
            auto* const puff = static_cast<qxSmokeParticle*>(EmitTrailPuff(smoke, point));
            if (puff == nullptr)
                continue;
            puff->growth = 1.0f;
            puff->SetSpriteSize(kHaloSize);
        }
        // Accounts for one round after all wheels; the continues above skip a wheel only, so each
        // round gets here and the loop can end.
        m_visuals.SkidSmokeThrown(kSmokePeriod);
    }
}

// Resizes and fades the halos by view direction, distance and light state. It reads the positions
// that PlaceHalos wrote.
void qxCar::UpdateHalos(float dt)
{
    const qxEntityCamera* const camera = m_services.host->GetCamera();
    if (camera == nullptr)
        return;
    const qxVector3 c = qxCarFrame::FromQuaternion(camera->orientation.Conjugate()).z;
    const qxVector3 k = qxCarFrame::FromQuaternion(GetOrientation()).z;
    const qxVector3& e = camera->frustum.position;
    const float facing = c.Dot(k);
    // The camera looks along its negated z axis, so facing is -1 when car and camera face each
    // other: front is then sqrt(0.67), about 0.82, and back is 0. Between -0.33 and 0.33, seen
    // from the side, both are 0 and the halos shrink to nothing.
    const float front = std::sqrt(std::max(0.0f, -facing - 0.33f));
    const float back = std::sqrt(std::max(0.0f, facing - 0.33f));
    const auto update = [&](const std::vector<qxParticle*>& halos, bool on, float scale) {
        for (qxParticle* const halo : halos)
        {
            // Grows with squared distance to offset perspective: 1.5 up to about 387 units, 1.6 at
            // 400, and 6 from about 775 on.
            const float s = Clamp((e - halo->position).LengthSq() * 0.00001f, 1.5f, 6.0f) * scale;
            // A light comes up fully in 0.1 s and dies away in 0.2 s.
            halo->colour.a = Clamp(halo->colour.a + (on ? 10.0f * dt : -5.0f * dt), 0.0f, 1.0f);
            if (!halo->sprites.empty())
            {
                qxParticleSprite& sprite = halo->sprites.front();
                sprite.x = sprite.y = -5.0f * s;
                sprite.width = sprite.height = 10.0f * s;
            }
        }
    };
    update(m_headlightHalos, m_headlights, front);
    // Must run before the brake halos are updated, since they use the glow it sets. The floor of
    // 0.75 keeps a glow for brake halos that are lit by the headlights alone.
    m_visuals.FollowBrake(Clamp(m_controls.brake, 0.75f, 1.0f), 2.0f * dt);
    update(m_brakeHalos, m_headlights || m_controls.brake > 0.1f, back * m_visuals.GetBrakeGlow());
    update(m_rearHalos, m_controls.gear == -1, back);
}

// Clears the lists without releasing anything, so halos already held must go through ReturnHalos
// first. A missing group leaves its list empty.
void qxCar::TakeHalos()
{
    const auto take = [this](std::vector<qxParticle*>& halos, size_t count, int32_t groupIndex) {
        halos.clear();
        qxParticleGroupImpl* const group = m_services.GetHaloGroup(groupIndex);
        for (size_t i = 0; group != nullptr && i < count; ++i)
        {
            qxParticle* const halo = group->NewParticle(qxParticleGroup::kAlwaysNew);
            if (halo == nullptr)
                break;
            halo->sprites.clear();
            halo->AddSprite(-kHaloSize / 2.0f, -kHaloSize / 2.0f, kHaloSize, kHaloSize);
            halo->UpdateRadius();
            halo->colour.a = 0.0f;
            // Starts hidden and with alpha 0, as it has no position yet; PlaceHalos sets the
            // visible flag together with the first one.
            halo->flags = static_cast<uint16_t>((halo->flags | qxParticle::kOnce) & ~qxParticle::kVisible);
            halos.push_back(halo);
        }
    };
    take(m_headlightHalos, m_type.headlights.size(), kWhiteHaloGroup);
    take(m_brakeHalos, m_type.brakeLights.size(), kRedHaloGroup);
    take(m_rearHalos, m_type.rearLights.size(), kWhiteHaloGroup);
}

// Each list must go back to the group index TakeHalos used for it. The lists are emptied even when
// the group is gone, so no stale pointer stays behind.
void qxCar::ReturnHalos()
{
    const auto give = [this](std::vector<qxParticle*>& halos, int32_t groupIndex) {
        if (qxParticleGroupImpl* const group = m_services.GetHaloGroup(groupIndex))
        {
            for (qxParticle* const halo : halos)
                group->ReleaseParticle(halo);
        }
        halos.clear();
    };
    give(m_headlightHalos, kWhiteHaloGroup);
    give(m_brakeHalos, kRedHaloGroup);
    give(m_rearHalos, kWhiteHaloGroup);
}
