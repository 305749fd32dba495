// qxPedType: one pedestrian type, built from a folder of "Pedestrians": the skinned body (and an optional
// second one), the skeleton file each pedestrian poses its own copy of, the named animations, the melee
// attacks with their sounds, the names of the sound sets, the body's size and the kind the folder's name
// gives. Pedestrians keep a pointer to their type and share its body and animations.
//
// The table keeps every type it ever made until it is cleared with the game world's globals: the load screen
// and the world loader both load the types, and the hookers and pooled pedestrians made in between keep
// pointing at the types of the first load.
#pragma once

#include "base/qxMath.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "render/qxMeshData.h"
#include "world/qxPedTypeTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class qxAnimation;
class qxMatrix;
class qxModelInstance;
class qxShaderParams;
class qxSkeleton;
class qxVideoDevice;

class qxPedType
{
  public:
    static constexpr int32_t kTerrorist = 1;
    static constexpr int32_t kHooker = 2;
    static constexpr int32_t kCop = 4;
    static constexpr int32_t kOrdinary = 8;
    static constexpr int32_t kSpecial = 16;

    static constexpr float kWalkSpeed = 20.0f;   // units per second
    static constexpr float kRunSpeed = 60.0f;    // units per second
    static constexpr float kStrafeSpeed = 20.0f; // units per second
    // Pedestrians are drawn, and their boxes sized, at this scale of their model.
    static constexpr float kModelScale = 1.08f;

    // The named animations, in the order they are loaded; the first six are reported when missing.
    enum Animation : int32_t
    {
        kWalk,
        kJump,
        kRun,
        kDieFront,
        kDieBack,
        kHit,
        kLaunch,
        kShow1,
        kShow2,
        kStandShoot,
        kWalkFShoot,
        kRunFShoot,
        kWalkLShoot,
        kWalkRShoot,
        kWave,
        kIdle,
        kPray,
        kAnimationCount
    };
    static constexpr int32_t kReportedAnimations = kHit + 1;

    // The kind flags of a folder name: every kind word the upper-cased name contains ("TERRORIST_HOOKER" is
    // both), or kOrdinary when it contains none.
    static int32_t KindFlagsOf(const qxString& folder);

    explicit qxPedType(const qxString& folder);
    ~qxPedType();
    qxPedType(const qxPedType&) = delete;
    qxPedType& operator=(const qxPedType&) = delete;

    // Loads the folder's files. False, with one log line naming the folder, when its skeleton is missing or
    // damaged, or (with a device) when its body gives no box: such a folder makes no type. Without a device
    // there are no bodies (and a zero size).
    bool Load(qxVideoDevice* video, qxShaderParams* params);

    // The mission editor's view of a pedestrian action: a skeleton of its own on the body, made on first use,
    // drawn scaled by the model scale, placed, and raised by the body's centre height twice.
    void RenderPreview(const qxMatrix& placement, int32_t pass);

    const qxAnimation* GetAnimation(Animation which) const { return animations[static_cast<size_t>(which)].get(); }
    int32_t GetHighAttackCount() const { return highAttackCount; }
    int32_t GetLowAttackCount() const { return static_cast<int32_t>(attacks.size()) - highAttackCount; }

    qxString name;
    qxString skeletonPath;
    std::unique_ptr<qxModelInstance> body;
    std::unique_ptr<qxModelInstance> body2; // null without "Body2.QXM"
    // The second body's "WorldArray[i]" parameters: each pedestrian's skeleton poses it through them.
    std::vector<int32_t> body2BoneParams;
    // The body mesh's helper points, in model space: the weapon mounts of the pedestrians.
    std::vector<qxHelperPoint> helpers;
    std::array<std::unique_ptr<qxAnimation>, kAnimationCount> animations;
    // Every "AttackH*" animation, then every "AttackL*" one (each set in name order), and one sound name per
    // attack: the animation's path with ".WAV" for ".QXA".
    std::vector<std::unique_ptr<qxAnimation>> attacks;
    std::vector<qxString> attackSounds;
    int32_t highAttackCount = 0;
    // Sound paths "Pedestrians\<type>\<file>"; only names, played by name when needed.
    std::vector<qxString> hitSounds;
    std::vector<qxString> dieSounds;
    std::vector<qxString> screamSounds;
    std::vector<qxString> shoutSounds;
    std::vector<qxString> gunFireSounds;
    std::vector<qxString> praySounds;
    // The body's box turned half round about y: its centre and full size.
    qxVector3 boundsCentre;
    qxVector3 size;
    float walkSpeed = kWalkSpeed;
    float runSpeed = kRunSpeed;
    float strafeSpeed = kStrafeSpeed;
    int32_t kindFlags = kOrdinary;

  private:
    std::unique_ptr<qxSkeleton> m_previewSkeleton;
};

// Lists the type folders "Pedestrians\*." of the loose folder and the pack (each name once, sorted with case
// ignored, so every machine lists them alike) and makes the table list one type per folder that loads. A
// folder loaded by an earlier call keeps its type (held pointers stay valid); damaged folders are left out.
void LoadPedTypes(qxPedTypeTable& table, qxVideoDevice* video, qxShaderParams* params);

// The first type whose name begins with the asked name (case ignored). An unknown name is logged and gives
// the first type; an empty table gives null, and the caller makes nothing.
qxPedType* FindPedType(const qxPedTypeTable& table, const qxString& name);
