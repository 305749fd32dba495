// Stand-in for the vehicles' pickups, until pickups are built: the four pickups the world's "BONUS" objects
// become (respect, repair, cash and random), each an entity that keeps its world object. They do not spin,
// collide or give anything yet.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

class qxWorldObject;

class qxBonus : public qxMessageReceiver
{
  public:
    // The world object the pickup stands on; the world keeps it.
    qxWorldObject* worldObject = nullptr;
};

#define QX_STAND_IN_BONUS(Class)                                                                                       \
    class Class : public qxBonus                                                                                       \
    {                                                                                                                  \
        QX_DECLARE_CLASS(Class)                                                                                        \
        QX_DECLARE_MESSAGE_MAP(Class, qxMessageReceiver)                                                               \
    };

QX_STAND_IN_BONUS(qxRespectBonus)
QX_STAND_IN_BONUS(qxRepairBonus)
QX_STAND_IN_BONUS(qxCashBonus)
QX_STAND_IN_BONUS(qxRandomBonus)

#undef QX_STAND_IN_BONUS
