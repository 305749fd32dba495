// Stand-in for the effects' shared object not built yet: the explosion maker with its table of kinds. The
// game world root makes it once and adds it to its scene, which fixes the handles that follow.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>

class qxEntityManager;

#define QX_STAND_IN_ENTITY(Class)                                                                                      \
    class Class : public qxMessageReceiver                                                                             \
    {                                                                                                                  \
        QX_DECLARE_CLASS(Class)                                                                                        \
        QX_DECLARE_MESSAGE_MAP(Class, qxMessageReceiver)                                                               \
    };

QX_STAND_IN_ENTITY(qxExplosionMaker)

#undef QX_STAND_IN_ENTITY

// Fills the table of explosion kinds once; the stand-in has none, so it adds no entity.
void LoadExplosionKinds(qxEntityManager& manager);

