// qxDriverDefinition: one person of the game who drives a car, read from "Players\<name>.QXC" with the folder
// "Players\<name>" beside it: the ragdoll joints between the bones of its skeleton and the fight moves it
// knows. The animated driver (qxAnimatedDriver.h) takes its body, animations, sounds and ragdoll from it.
//
// Definition files and move files come from players' folders: every count and length is checked against
// the bytes that remain, a damaged file is refused whole with one log line, and file names inside them are
// taken only as paths below the game folder.
#pragma once

#include "base/qxStream.h"
#include "base/qxString.h"
#include "base/qxWriter.h"
#include "characters/qxFightMove.h"
#include "render/qxSkeleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class qxBone;

// The ragdoll hinge between a parent bone and one of its children. Only the first limit set reaches the
// hinge; the rest is read and kept.
struct qxDriverJoint
{
    static constexpr float kDefaultMass = 10.0f;
    static constexpr int32_t kDefaultKind = 2;
    // The lightest body the ragdoll makes: ODE refuses a mass of 0 or below.
    static constexpr float kMinimumMass = 0.01f;
    static constexpr float kMaximumStop = 180.0f; // degrees: ODE's stops work within a half turn

    qxString firstBone;
    qxString secondBone;
    int32_t depth = 0; // of the parent bone (root 0); not in the file
    float mass = kDefaultMass;
    int32_t kind = kDefaultKind;
    int32_t firstEnabled = 0;
    float firstLow = 0.0f; // degrees
    float firstHigh = 0.0f;
    float firstExtra[2] = {0.0f, 0.0f};
    int32_t secondEnabled = 0;
    float secondLow = 0.0f;
    float secondHigh = 0.0f;
    float secondExtra[2] = {0.0f, 0.0f};

    // Whether every number is finite (a joint that is not cannot be made safe).
    bool IsFinite() const;
    // Brings what the hinge uses into what ODE accepts: a mass above 0, stops within a half turn with the low
    // one not above the high one. True when something had to change.
    bool MakeSafe();
};

class qxDriverDefinition
{
  public:
    // The move files and nested combos a definition reads at most, and the largest move file.
    static constexpr int32_t kMaxComboDepth = 32;
    static constexpr int32_t kMaxMoveFileBytes = 1 << 20;

    qxDriverDefinition() = default;
    qxDriverDefinition(const qxDriverDefinition&) = delete;
    qxDriverDefinition& operator=(const qxDriverDefinition&) = delete;

    // fileName is the driver's name followed by ".QXC". Loads the skeleton "Players\<name>\Body.QXSK", makes
    // a default joint per bone pair, then reads "Players\<fileName>". A missing or foreign file leaves the
    // defaults silently; a damaged one leaves them with a log line. False when the file was not taken.
    bool Load(const qxString& fileName);
    // The file part of Load, from any stream (the fuzz target reads memory). Applies nothing from a file that
    // is refused.
    bool Read(qxStream& stream);

    // The bone's upper-cased name and, for each child, a default joint {bone, child, depth}, depth first.
    void AddBoneJoints(const qxBone& bone, int32_t depth);
    // Appends the move of the file (read once per definition, then shared) to the list. A file that does not
    // exist, or a name that is not a path below the game folder, appends nothing.
    void LoadMoveFile(const qxString& fileName, std::vector<qxFightMove*>& moves);
    // Applies every attribute of every element of the move file's bytes to the move, in document order; the
    // attributes before a syntax error stay applied. False (with "<file> contains errors") on such an error.
    bool ReadMove(qxFightMove& move, const std::vector<uint8_t>& bytes, const qxString& fileName);
    // The joint between the two bones (names compared exactly), or null.
    qxDriverJoint* FindJoint(const qxString& first, const qxString& second);
    // Index of the upper-cased name among the bone names, or -1.
    int32_t FindBoneName(const qxString& upperName) const;
    const std::map<qxString, std::unique_ptr<qxFightMove>>& GetMoveCache() const { return m_moveCache; }
    qxSkeleton* GetSkeleton() const { return m_skeleton.get(); }

    int32_t nameHash = 0;
    qxString name;
    qxString folder;
    std::vector<qxDriverJoint> joints;
    std::vector<qxString> boneNames;
    std::vector<qxString> moveFiles;
    // Not owned: the cache owns every move.
    std::vector<qxFightMove*> moves;

  private:
    void ApplyMoveAttribute(qxFightMove& move, const qxString& attribute, const qxString& value);

    std::map<qxString, std::unique_ptr<qxFightMove>> m_moveCache;
    std::unique_ptr<qxSkeleton> m_skeleton;
    int32_t m_parseDepth = 0;
};

// The top-level bone whose tree holds the skeleton's animated root (the first top-level bone when there is
// no animated root); null for a skeleton without bones. The definition's joints and the ragdoll both start
// here, so that they cover every bone the animations move.
const qxBone* GetRagdollRoot(const qxSkeleton& skeleton);

// The definition file of the joints and (version 2 and above) the move files, in the layout Read takes: per
// joint its two names and 10 four-byte values, 12 from version 1 on.
void WriteDriverDefinitionFile(qxWriter& out, int32_t version, const std::vector<qxDriverJoint>& joints,
                               const std::vector<qxString>& moveFiles);

// Whether a name from a data file is a relative path below the game folder: not empty, not absolute (no
// leading separator, no drive), and no "." or ".." component.
bool IsGamePath(const qxString& path);
