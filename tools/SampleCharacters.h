// The sample character on foot: "Player\<name>\" with its skinned body, skeleton, the animation set a
// character loads, its sounds and its camera view, and the shared models and textures characters use.
#pragma once

#include "render/qxAnimation.h"
#include "render/qxBone.h"
#include "render/qxMeshData.h"
#include "vehicles/qxCamMode.h"

#include <vector>

// A figure of two blocks, legs (bone 0) and body (bone 1), 16 units tall with its feet at the origin (the
// game draws it 1.61 times as large), drawn with "qxPlayerSkin.QXS" (skinned in the vertex program, in render
// pass 1, which the character's pass 21 reaches) on "Body.QXT".
qxMeshData SamplePlayerMesh();
std::vector<qxBone> SamplePlayerBones();
// The bones the animations drive, in their order.
std::vector<qxString> SamplePlayerAnimationBones();
// Keys that bend the body to and fro by the angle (radians) over the period, and carry the hips forward (+z)
// by travel per period: the root motion runs and jumps have and idles do not.
std::vector<qxAnimKey> SamplePlayerAnimation(float bend, float period, float travel);
// The view: behind and above the figure, looking at its chest, 70 degrees.
qxCamMode SamplePlayerView();

// "Player\<name>\": Body.QXM, Body.QXSK, every animation of the set ("Idle_Idle.QXA" ... "DieB.QXA" and
// "Attack1.QXA"), the sounds "RunF.WAV", "RunB.WAV", "RunLR.WAV", "Jump.WAV", "get_out.WAV",
// "gun_fire_loop.WAV", "gun_fire_end.WAV", "Attack1.WAV", with withHitSounds "Hit1.WAV" and "Hit2.WAV",
// and "1.CAM".
bool WriteSamplePlayer(const qxString& name, bool withHitSounds = true);
// "Player\Sample" and the shared muzzle flash "Models\PlayerFlame.QXM" (the shadow's "PedShadow.QXT" is
// among the sample textures).
bool WriteSamplePlayers();
