// The sample pedestrian types: "Pedestrians\<name>\" with a skinned body and its skeleton (legs and arms with
// the limb bones the pedestrians fight with, and a gun mount on the hand), every named animation and the
// melee attacks, and the sound sets.
#pragma once

#include "render/qxAnimation.h"
#include "render/qxBone.h"
#include "render/qxMeshData.h"

#include <vector>

// A figure 18 units tall with its feet at the origin: legs (bone 0) and body (bone 1), drawn with
// "qxPlayerSkin.QXS" on "Body.QXT"; the helper point "GUNPOS_Arm2_Hand" at the right hand, pointing ahead.
qxMeshData SamplePedMesh();
// Body (anchor) > Hips (animated root) > Leg2_Down, and Hips > Chest > Arm2_Hand.
std::vector<qxBone> SamplePedBones();

// "Pedestrians\<name>\": Body.QXM, Body.QXSK, the seventeen named animations, "AttackH1.QXA",
// "AttackH2.QXA", "AttackL1.QXA" with their sounds, and "Hit1.WAV", "Die1.WAV", "Scream1.WAV",
// "Shout1.WAV", "gun_fire1.WAV", "Pray1.WAV".
bool WriteSamplePedType(const char* name);
// The sample's types: "Walker" (ordinary), "Hooker" and "TERRORIST_HOOKER".
bool WriteSamplePedestrians();
