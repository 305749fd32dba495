// The sample driver seated in cars: "Players\<name>.QXC" and the folder "Players\<name>\" with its skinned
// body, skeleton, steering animations, fall sound and two fight moves.
#pragma once

#include "base/qxString.h"
#include "characters/qxDriverDefinition.h"
#include "render/qxAnimation.h"
#include "render/qxBone.h"
#include "render/qxMeshData.h"

#include <cstdint>
#include <vector>

// A seated figure, about 10 units tall with its seat at the origin and facing -z: the top-level bone "Root"
// holds "Pelvis" (the animated root) with "Spine" and "Head" above it, a thigh "Leg2_Down" and an arm
// "Arm2_Hand" reaching for the wheel. Every bone but the root has a collision box.
std::vector<qxBone> SampleDriverBones();
qxMeshData SampleDriverMesh();
// The bones the steering animations drive, in their order.
std::vector<qxString> SampleDriverAnimationBones();
// Three keys half a second apart: full lock one way, straight, full lock the other way. The spine and arm
// turn by twist radians at the ends; lean bends the spine back throughout (the airborne pose).
std::vector<qxAnimKey> SampleDriverSteering(float twist, float lean);
// The joints the sample definition gives: the spine's hinge with stops, and one for a pair the skeleton does
// not have.
std::vector<qxDriverJoint> SampleDriverJoints();
// The definition file's bytes (version 0, 1 or 2; the move list only from 2).
std::vector<uint8_t> SampleDriverDefinitionBytes(int32_t version, const std::vector<qxDriverJoint>& joints,
                                                 const std::vector<qxString>& moveFiles);

// "Players\<name>.QXC" (version 2, moves "Players\<name>\Punch.xml" twice and a missing file) and its folder:
// Body.QXM, Body.QXSK, SlowSteer.QXA, Steer.QXA, JumpSteer.QXA, Fall.WAV, Punch.xml and Kick.xml (each the
// other's combo).
bool WriteSampleDriver(const qxString& name);
// The sample driver "Sample".
bool WriteSampleDrivers();
