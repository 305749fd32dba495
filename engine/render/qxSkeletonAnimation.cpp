// The skeleton's animation layers: registration, playing, the per-update clocks, fades, posing, blending
// and root motion.
#include "render/qxSkeleton.h"
#include "render/qxSpatial.h"
#include <algorithm>
#include <cmath>

// Plays animations as a list of layers and turns them into bone matrices and root motion. An
// animation must be added after the skeleton is loaded, which maps its bones to matrix slots; the
// play calls skip an animation without such a binding. Update steps the clocks, sets the weights,
// drops replaced layers, poses the rest, blends them from oldest to newest and converts the result
// to matrices that carry rest-pose points. Layers refer to bindings by index, so adding a binding
// does not disturb them.
void qxSkeleton::AddAnimation(const qxAnimation* animation)
{
    if (animation == nullptr)
        return;
    qxAnimBinding binding;
    binding.animation = animation;
    binding.bones.assign(static_cast<size_t>(animation->GetBoneCount()), nullptr);
    const auto walk = [&binding, animation](const qxBone& bone, auto&& self) -> void {
        const int32_t j = animation->FindBone(bone.name);
        if (j >= 0)
            binding.bones[static_cast<size_t>(j)] = &bone;
        for (const qxBone& child : bone.children)
            self(child, self);
    };
    for (const qxBone& bone : m_bones)
        walk(bone, walk);
    // The reverse map, from slot to animation bone. If animation bones 0 and 1 sit in slots 3 and
    // 5, animBone[3] is 0, animBone[5] is 1 and the other slots stay -1.
    binding.animBone.assign(m_boneMatrices.size(), -1);
    for (size_t j = 0; j < binding.bones.size(); ++j)
    {
        const qxBone* bone = binding.bones[j];
        if (bone != nullptr && binding.animBone[static_cast<size_t>(bone->matrixIndex)] < 0)
            binding.animBone[static_cast<size_t>(bone->matrixIndex)] = static_cast<int32_t>(j);
    }
    m_bindings.push_back(std::move(binding));
}

int32_t qxSkeleton::FindBinding(const qxAnimation* animation) const
{
    for (size_t i = 0; i < m_bindings.size(); ++i)
    {
        if (m_bindings[i].animation == animation)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The reference points into m_layers and holds only until a layer is added or removed. Poses are
// sized here, one per matrix slot, because PoseBone and Blend index them without a check.
qxAnimLayer& qxSkeleton::AppendLayer(int32_t binding)
{
    qxAnimLayer& layer = m_layers.emplace_back();
    layer.binding = binding;
    layer.poses.assign(m_boneMatrices.size(), qxBonePose());
    return layer;
}

void qxSkeleton::SetRootTravel(qxAnimLayer& layer) const
{
    if (m_animatedRoot == nullptr)
        return;
    const qxAnimBinding& binding = m_bindings[static_cast<size_t>(layer.binding)];
    const int32_t j = binding.animBone[static_cast<size_t>(m_animatedRoot->matrixIndex)];
    if (j < 0)
        return;
    qxVector3 first;
    qxVector3 last;
    binding.animation->GetBoneEndpoints(j, first, last);
    // The travel of one whole loop; PoseBone multiplies it by the loops done.
    layer.rootTravel = last - first;
    qxQuaternion unused;
    // The reference is the root's place at key 0, time 0, whatever start time the layer has.
    binding.animation->SampleBone(j, 0, 0.0f, layer.referenceRootPosition, unused, false);
}

void qxSkeleton::PlayAnimation(const qxAnimation* animation, float startTime, int32_t loops, float fadeIn, float speed)
{
    const int32_t binding = FindBinding(animation);
    if (binding < 0)
        return;
    qxAnimLayer& layer = AppendLayer(binding);
    // The key stays 0 and the first StepClock finds the right one: with keys of 0.5 and a start of
    // 1.2, it moves to key 2 with 0.2 left, if that is not the last key.
    layer.time = layer.timeInKey = startTime;
    layer.loopsRemaining = loops;
    layer.fadeInRemaining = layer.fadeInDuration = fadeIn;
    layer.speed = speed;
    SetRootTravel(layer);
}

void qxSkeleton::PlayAnimationFaded(const qxAnimation* animation, float fadeIn, float fadeOut, float speed)
{
    const int32_t binding = FindBinding(animation);
    if (binding < 0)
        return;
    qxAnimLayer& layer = AppendLayer(binding);
    layer.loopsRemaining = 1;
    layer.fadeInRemaining = layer.fadeInDuration = fadeIn;
    layer.fadeOutRemaining = layer.fadeOutDuration = fadeOut;
    layer.speed = speed;
    layer.oneShot = 1;
}

void qxSkeleton::PlayAnimationSet(const std::vector<qxAnimSetEntry>& entries)
{
    m_layers.clear();
    for (const qxAnimSetEntry& entry : entries)
    {
        const int32_t binding = FindBinding(entry.animation);
        if (binding < 0)
            continue;
        qxAnimLayer& layer = AppendLayer(binding);
        layer.time = layer.timeInKey = entry.time;
        layer.loopsRemaining = 1;
        layer.weight = entry.weight;
        // A fixed weight is left alone by UpdateWeight, and the layer does not count as one that
        // replaces those before it.
        layer.fixedWeight = 1;
        SetRootTravel(layer);
    }
}

void qxSkeleton::StepClock(qxAnimLayer& layer, float step) const
{
    const qxAnimation& animation = *m_bindings[static_cast<size_t>(layer.binding)].animation;
    const int32_t keyCount = animation.GetKeyCount();
    // A single key, or keys that add up to no time, would step forever (or past the only key): such a layer
    // holds its pose.
    const float loopLength = animation.GetLength(true);
    if (keyCount >= 2 && loopLength > 0.0f && layer.loopsRemaining != 0)
    {
        while (layer.timeInKey >= animation.GetKey(layer.key).duration)
        {
            layer.timeInKey -= animation.GetKey(layer.key).duration;
            ++layer.key;
            // Reaching the last key ends the loop, so its own duration is not played: with 4 keys,
            // keys 0 to 2 are the intervals.
            if (layer.key < keyCount - 1)
                continue;
            // -1 is tested first and so is not counted down. With 2 loops, the first end leaves 1
            // and restarts; the second leaves 0 and stops on the last key, where later updates
            // skip this search.
            if (layer.loopsRemaining == -1 || --layer.loopsRemaining > 0)
            {
                layer.loopsDone += 1.0f;
                layer.key = 0;
                layer.time = 0.0f;
                // Whole loops at once: keys far shorter than the step would otherwise cost a pass each.
                if (layer.loopsRemaining == -1 && layer.timeInKey >= loopLength)
                {
                    // With a loop length of 1 and 3.25 left, three loops are added and 0.25
                    // remains.
                    layer.loopsDone += std::floor(layer.timeInKey / loopLength);
                    layer.timeInKey = std::fmod(layer.timeInKey, loopLength);
                }
                continue;
            }
            break;
        }
    }
    // Added after the key search, so time beyond the key's end moves to the next key in the
    // following update. A finished layer's time also keeps growing, which holds UpdateWeight in
    // its fade-out branch.
    const float scaled = step * layer.speed;
    layer.time += scaled;
    layer.timeInKey += scaled;
}

void qxSkeleton::UpdateWeight(qxAnimLayer& layer, float step) const
{
    if (layer.fixedWeight != 0)
        return;
    const auto fadeIn = [&layer, step] {
        layer.fadeInRemaining = std::max(layer.fadeInRemaining - step, 0.0f);
        // A zero duration means full weight at once and avoids dividing by zero. With a duration
        // of 0.5, a first step of 0.1 leaves 0.4 and gives weight 0.2.
        layer.weight = layer.fadeInDuration == 0.0f ? 1.0f : 1.0f - layer.fadeInRemaining / layer.fadeInDuration;
    };
    if (layer.oneShot == 0 || layer.fadeInRemaining > 0.0f)
    {
        fadeIn();
        return;
    }
    const qxAnimation& animation = *m_bindings[static_cast<size_t>(layer.binding)].animation;
    // The start of the fade-out follows the layer's clock, which includes its speed, but the fade
    // then runs down by the plain step. With length 2 and duration 0.5 it starts once the time
    // passes 1.5.
    if (animation.GetLength(false) - layer.time < layer.fadeOutDuration)
    {
        layer.fadeOutRemaining = std::max(layer.fadeOutRemaining - step, 0.0f);
        layer.weight = layer.fadeOutDuration == 0.0f ? 1.0f : layer.fadeOutRemaining / layer.fadeOutDuration;
    }
    else
        layer.weight = 1.0f;
}

void qxSkeleton::DropReplacedLayers()
{
    // A one-shot layer whose fade-out has run out weighs nothing any more; left in place, every move the
    // character ever played would stay in the list.
    std::erase_if(m_layers, [](const qxAnimLayer& layer) {
        // A one-shot layer with no fade-out is not removed here; it keeps full weight until a
        // later lasting layer replaces it.
        return layer.oneShot != 0 && layer.fixedWeight == 0 && layer.fadeInRemaining <= 0.0f &&
               layer.fadeOutDuration > 0.0f && layer.fadeOutRemaining <= 0.0f;
    });
    // A lasting layer at full weight hides those before it in Blend, so they go. From A, B, C with
    // B fully faded in, A is dropped, and the scan resumes at C because B is now the front.
    for (size_t i = 1; i < m_layers.size(); ++i)
    {
        const qxAnimLayer& layer = m_layers[i];
        if (layer.fixedWeight == 0 && layer.oneShot == 0 && layer.fadeInRemaining <= 0.0f)
        {
            m_layers.erase(m_layers.begin(), m_layers.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        }
    }
}

void qxSkeleton::PoseBone(qxAnimLayer& layer, const qxAnimBinding& binding, const qxBone& bone, const qxMatrix& parent)
{
    const size_t slot = static_cast<size_t>(bone.matrixIndex);
    const int32_t j = binding.animBone[slot];
    qxBonePose& pose = layer.poses[slot];
    qxVector3 position;
    qxQuaternion rotation;
    const qxMatrix3 restFrame = bone.GetRestFrame();
    const qxVector3 pivot = bone.GetPivot();
    qxMatrix posed;
    if (&bone == m_animatedRoot && rootMotion != 0)
    {
        if (j >= 0)
            binding.animation->SampleBone(j, layer.key, layer.timeInKey, position, rotation, false);
        // Adding the finished loops keeps the root from jumping back when the clock wraps: a
        // travel of 2, two loops done and a sampled 0.5 give 4.5.
        layer.rootPosition = position + layer.rootTravel * layer.loopsDone;
        // The root turns about its own pivot and stays where it is: its travel is reported as root motion
        // instead of moving the mesh.
        posed = qxMatrix(rotation, pivot - pivot.TransformPoint(qxMatrix(rotation, {})));
    }
    else
    {
        if (j >= 0)
            binding.animation->SampleBone(j, layer.key, layer.timeInKey, position, rotation, layer.loopsRemaining != 0);
        posed = qxMatrix(rotation, position) * parent;
    }
    pose.matrix = posed;
    // Blend mixes pivot positions and rotations rather than matrices. The rotation includes the
    // rest frame, which RestFramePass takes out again.
    pose.position = pivot.TransformPoint(posed);
    qxMatrix3 frame = restFrame;
    qxMatrix rest(frame, {});
    pose.rotation.SetMatrix3(rest * posed);
    for (const qxBone& child : bone.children)
        PoseBone(layer, binding, child, posed);
}

void qxSkeleton::PoseLayer(qxAnimLayer& layer)
{
    const qxAnimBinding& binding = m_bindings[static_cast<size_t>(layer.binding)];
    // Without keys there is nothing to sample, so the layer keeps the poses that AppendLayer gave
    // it.
    if (binding.animation->GetKeyCount() == 0)
        return;
    PoseBone(layer, binding, *m_animatedRoot, qxMatrix());
}

// Needs at least one layer, which Update ensures. The first layer is the base and its weight is
// not used here; each later one is mixed over the result so far. Weights of 1/2 and 1/3 on the
// second and third layers therefore give three equal shares of position.
void qxSkeleton::Blend()
{
    for (size_t i = 0; i < m_boneMatrices.size(); ++i)
    {
        qxVector3 position = m_layers.front().poses[i].position;
        qxQuaternion rotation = m_layers.front().poses[i].rotation;
        for (size_t l = 1; l < m_layers.size(); ++l)
        {
            const qxBonePose& pose = m_layers[l].poses[i];
            position = LerpVector3(position, pose.position, m_layers[l].weight);
            rotation = SlerpQuaternionClamped(rotation, pose.rotation, m_layers[l].weight);
        }
        m_boneMatrices[i] = qxMatrix(rotation, position);
    }
}

// Rewrites each blended matrix in place, so it must run once per Blend. Removing the rest frame
// leaves the turn from rest to pose, and the translation is chosen so that the rest pivot lands on
// the blended position: without a turn, pivot (0, 1, 0) and position (0, 3, 0) give (0, 2, 0).
void qxSkeleton::RestFramePass(const qxBone& bone)
{
    for (const qxBone& child : bone.children)
        RestFramePass(child);
    qxMatrix& m = m_boneMatrices[static_cast<size_t>(bone.matrixIndex)];
    qxQuaternion q;
    q.SetMatrix3(m);
    qxQuaternion rest;
    rest.SetMatrix3(bone.GetRestFrame());
    const qxQuaternion turned = rest.Conjugate() * q;
    const qxVector3 t{m.m[3][0], m.m[3][1], m.m[3][2]};
    const qxVector3 pivot = bone.GetPivot().TransformPoint(qxMatrix(turned, {}));
    m = qxMatrix(turned, t - pivot);
}

void qxSkeleton::Update(float step)
{
    for (qxAnimLayer& layer : m_layers)
        StepClock(layer, step);
    for (qxAnimLayer& layer : m_layers)
        UpdateWeight(layer, step);
    DropReplacedLayers();
    // With nothing to pose, the bone matrices and the root displacement keep their last values.
    if (m_layers.empty() || m_animatedRoot == nullptr)
        return;
    for (qxAnimLayer& layer : m_layers)
        PoseLayer(layer);
    m_rootDisplacement = {};
    // Measured from the reference set by the last TakeRootMotion, so the travel of several updates
    // without a take adds up.
    for (const qxAnimLayer& layer : m_layers)
        m_rootDisplacement += (layer.rootPosition - layer.referenceRootPosition) * Clamp(layer.weight, 0.0f, 1.0f);
    Blend();
    RestFramePass(*m_animatedRoot);
}

// Moves the references but does not clear the displacement: a second call before the next Update
// returns the same vector.
qxVector3 qxSkeleton::TakeRootMotion()
{
    for (qxAnimLayer& layer : m_layers)
        layer.referenceRootPosition = layer.rootPosition;
    return {m_rootDisplacement.x, 0.0f, m_rootDisplacement.z};
}

const qxAnimation* qxSkeleton::GetCurrentAnimation() const
{
    // The newest layer counts as current, even while it is still fading in.
    return m_layers.empty() ? nullptr : m_bindings[static_cast<size_t>(m_layers.back().binding)].animation;
}

float qxSkeleton::GetCurrentAnimationTime() const
{
    return m_layers.empty() ? 0.0f : m_layers.back().time;
}
