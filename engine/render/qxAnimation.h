// qxAnimation: a keyed bone animation from a .QXA file: bone names and keys, each key a duration and one
// position and rotation per bone. Skeletons play animations as layers; the animation itself is read-only.
#pragma once
#include "base/qxMath.h"
#include "base/qxStream.h"
#include "base/qxString.h"
#include <cstdint>
#include <vector>

struct qxBoneKey
{
    qxVector3 position;
    qxQuaternion rotation;
};

struct qxAnimKey
{
    float duration = 0.0f; // seconds from this key to the next
    std::vector<qxBoneKey> poses;
};

class qxAnimation
{
  public:
    qxAnimation() = default;
    // Loads "<name without its four-character extension>.QXA"; missing or bad files give an empty animation.
    qxAnimation(const qxString& name, bool warn);

    // Either layout; false (and an empty animation) on a file that is not an animation or is damaged.
    bool Load(qxStream& stream, const qxString& name, bool warn);

    // Exact comparison; -1 when absent.
    int32_t FindBone(const qxString& name) const;
    // The loop length (every duration but the last) when loop is set, else the total length.
    float GetLength(bool loop) const { return loop ? m_loopLength : m_totalLength; }
    // Interpolates key k toward the next key (wrapping to key 0 when wrap is set, else holding the last).
    void SampleBone(int32_t bone, int32_t key, float timeInKey, qxVector3& position, qxQuaternion& rotation,
                    bool wrap) const;
    void GetBoneEndpoints(int32_t bone, qxVector3& first, qxVector3& last) const;

    int32_t GetKeyCount() const { return static_cast<int32_t>(m_keys.size()); }
    int32_t GetBoneCount() const { return static_cast<int32_t>(m_boneNames.size()); }
    const std::vector<qxString>& GetBoneNames() const { return m_boneNames; }
    const qxAnimKey& GetKey(int32_t k) const { return m_keys[static_cast<size_t>(k)]; }

  private:
    bool ReadCurrent(class qxCheckedReader& in);
    bool ReadOlder(class qxCheckedReader& in);
    // The keys that follow the bone names in either layout; also the lengths.
    bool ReadKeys(class qxCheckedReader& in, bool older);
    void Clear();

    std::vector<qxString> m_boneNames;
    float m_totalLength = 0.0f;
    float m_loopLength = 0.0f;
    std::vector<qxAnimKey> m_keys;
};
