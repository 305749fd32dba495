// The target query's payload and send, and the target seeker.
#include "effects/qxTargetMessage.h"

#include "core/qxMessageIds.h"
#include "effects/qxSendToHandle.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"

qxTargetMessage::qxTargetMessage()
{
    RegisterMessageName(kMessageId, u"qxTargetMessage");
}

int32_t SendTargetMessage(qxEntityManager* manager, int32_t handle, qxTargetMessage& payload, int32_t extra)
{
    return SendToHandle(manager, handle, qxTargetMessage::kMessageId, payload, extra);
}

qxTargetSeeker::qxTargetSeeker(qxPhysicsWorld* world)
    : m_sphere(std::make_unique<qxPhysicsSphere>(1.0f)), m_world(world)
{
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    m_sphere->SetOwner(this);
    m_sphere->SetCategoryBits(kCategory);
    m_sphere->SetOneWay(true);
    m_sphere->SetProbe(true);
    m_sphere->Disable();
    if (m_world != nullptr)
        m_sphere->AddToWorld(*m_world);
}

qxTargetSeeker::~qxTargetSeeker()
{
    if (m_world != nullptr)
        m_sphere->RemoveFromWorld(*m_world);
    m_sphere->SetOwner(nullptr);
}

void qxTargetSeeker::OnContact()
{
    // No part of the game aims the seeker or reads its candidates: contacts, should one ever come, are
    // taken and not acted on.
}
