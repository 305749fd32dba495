// Stand-in for the ambient sounds, until they are built: the entity a "SOUND" spot of the world file becomes,
// with its sound name, place and distances. It plays nothing yet.
#pragma once

#include "base/qxString.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

class qxAmbientSound : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxAmbientSound)
    QX_DECLARE_MESSAGE_MAP(qxAmbientSound, qxMessageReceiver)

  public:
    // The files "Audio\Ambient\<name>*.WAV" will be its sounds.
    void SetSound(const qxString& name) { soundName = name; }

    qxString soundName;
    qxVector3 position;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
};
