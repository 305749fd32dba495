// qxSkeleton: a character's bone hierarchy from a .QXSK file, the bone matrices that its animation layers
// rewrite every update, and the drawing of the model instance it poses.
#pragma once
#include "base/qxMath.h"
#include "base/qxStream.h"
#include "render/qxAnimation.h"
#include "render/qxBone.h"
#include "render/qxModelInstance.h"
#include <cstdint>
#include <vector>

struct qxAnimBinding
{
    const qxAnimation* animation = nullptr;
    std::vector<const qxBone*> bones; // per animation bone name; null when the skeleton has no such bone
    std::vector<int32_t> animBone;    // per bone matrix slot: the animation bone that drives it, or -1
};

struct qxBonePose
{
    qxVector3 position;    // the bone's pivot, posed, in model space
    qxQuaternion rotation; // the rest frame carried into the pose
    qxMatrix matrix;       // the posed model-space transform
};

struct qxAnimLayer
{
    int32_t key = 0;
    float time = 0.0f;
    float timeInKey = 0.0f;
    float loopsDone = 0.0f;
    qxVector3 rootTravel;
    qxVector3 rootPosition;
    qxVector3 referenceRootPosition;
    int32_t loopsRemaining = 0; // -1: without end
    int32_t binding = 0;
    std::vector<qxBonePose> poses;
    uint8_t oneShot = 0;
    uint8_t fixedWeight = 0;
    float fadeInRemaining = 0.0f;
    float fadeInDuration = 0.0f;
    float fadeOutRemaining = 0.0f;
    float fadeOutDuration = 0.0f;
    float weight = 0.0f;
    float speed = 0.0f;
};

struct qxAnimSetEntry
{
    const qxAnimation* animation = nullptr;
    float time = 0.0f;
    float weight = 0.0f;
};

class qxSkeleton
{
  public:
    // The skinned shader's matrix array holds this many bones.
    static constexpr int32_t kMaxBones = 100;

    qxSkeleton() = default;
    // Registers the bone matrix parameters on the instance (not owned; may be null) and loads the file
    // through the file sources.
    qxSkeleton(const qxString& fileName, qxModelInstance* instance);
    qxSkeleton(const qxSkeleton&) = delete;
    qxSkeleton& operator=(const qxSkeleton&) = delete;

    // False with no bones on a file that is not a skeleton or is damaged.
    bool Load(qxStream& stream);
    void Release();

    // Case-insensitive, depth-first from the animated root (the root included).
    const qxBone* FindBone(const qxString& name) const;
    // The point (rest pose, model space) carried by the bone's current matrix; a null bone leaves it.
    void GetBonePosition(const qxBone* bone, qxVector3& point) const;
    void GetBonePositionAndAxis(const qxBone* bone, qxVector3& point, qxVector3& direction) const;

    // Adds the "WorldArray[0]" .. "WorldArray[99]" matrix parameters to the block, as local parameters, and
    // sets them there from now on. The block must outlive the skeleton or be registered over.
    void RegisterBoneParams(qxShaderParams* block);

    // Bone matrix x world for every bone (at most 100), transposed unless the instance skins on the
    // processor, set as the registered block's "WorldArray[i]", then the instance's RenderPosed. Nothing
    // happens in a pass that the instance does not draw in.
    void Render(const qxMatrix& world, int32_t pass, int32_t style);

    void AddAnimation(const qxAnimation* animation);
    void PlayAnimation(const qxAnimation* animation, float startTime, int32_t loops, float fadeIn, float speed);
    void PlayAnimationFaded(const qxAnimation* animation, float fadeIn, float fadeOut, float speed);
    void PlayAnimationSet(const std::vector<qxAnimSetEntry>& entries);
    void Update(float step);
    // (x, 0, z) of the root's travel in the last update; the next update measures from here.
    qxVector3 TakeRootMotion();
    const qxAnimation* GetCurrentAnimation() const;
    float GetCurrentAnimationTime() const;

    const std::vector<qxBone>& GetBones() const { return m_bones; }
    const std::vector<qxMatrix>& GetBoneMatrices() const { return m_boneMatrices; }
    // Replaces one bone matrix until the next update poses the bones again (a ragdoll drives the bones
    // itself); an index outside the matrices is ignored.
    void SetBoneMatrix(int32_t index, const qxMatrix& matrix);
    const qxBone* GetAnimatedRoot() const { return m_animatedRoot; }
    const std::vector<qxAnimLayer>& GetLayers() const { return m_layers; }
    qxModelInstance* GetInstance() const { return m_instance; }

    // Set after a load: the animated root's translation leaves the pose and becomes root motion.
    uint8_t rootMotion = 0;

  private:
    bool ReadBone(class qxCheckedReader& in, qxBone& bone, const qxBone* parent, int32_t depth);
    int32_t FindBinding(const qxAnimation* animation) const;
    qxAnimLayer& AppendLayer(int32_t binding);
    void SetRootTravel(qxAnimLayer& layer) const;
    void StepClock(qxAnimLayer& layer, float step) const;
    void UpdateWeight(qxAnimLayer& layer, float step) const;
    void DropReplacedLayers();
    void PoseLayer(qxAnimLayer& layer);
    void PoseBone(qxAnimLayer& layer, const qxAnimBinding& binding, const qxBone& bone, const qxMatrix& parent);
    void Blend();
    void RestFramePass(const qxBone& bone);

    qxModelInstance* m_instance = nullptr;
    // The block the matrix parameters live in (the instance unless another was registered), and their ids.
    qxShaderParams* m_paramBlock = nullptr;
    int32_t m_paramIds[kMaxBones] = {};
    std::vector<qxBone> m_bones;
    std::vector<qxMatrix> m_boneMatrices;
    const qxBone* m_animatedRoot = nullptr;
    std::vector<qxAnimBinding> m_bindings;
    std::vector<qxAnimLayer> m_layers;
    qxVector3 m_rootDisplacement;
    int32_t m_version = 0;
    int32_t m_boneCounter = 0;
    // The matrices handed to the instance and the parameters live here, so that they outlive the draw they
    // were set for.
    qxMatrix m_renderMatrices[kMaxBones];
};
