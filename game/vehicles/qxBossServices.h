// What the bosses are built on: the physics world they live in, the devices they sound and draw through, the
// network role they ask at each step, and the world's smoke, rockets and damage table. Any may be null: a
// boss without audio is silent, without video it has no model, without a network it plays alone.
#pragma once

class qxAudioDevice;
class qxGuidedProjectilePool;
class qxParticleGroup;
class qxPhysicsWorld;
class qxScriptNetwork;
class qxShaderParams;
class qxVideoDevice;
struct qxWorldGlobals;

struct qxBossServices
{
    qxPhysicsWorld* physics = nullptr;
    qxAudioDevice* audio = nullptr;
    qxVideoDevice* video = nullptr;
    qxShaderParams* params = nullptr; // the models' shader-parameter parent
    qxScriptNetwork* network = nullptr;
    qxParticleGroup* smoke = nullptr;
    qxGuidedProjectilePool* rockets = nullptr;
    const qxWorldGlobals* globals = nullptr; // the damage table
};
