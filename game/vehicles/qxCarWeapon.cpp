// The car weapons' base: attachment, release to the pool, and the relay of fire records.
#include "vehicles/qxCarWeapon.h"

#include "core/qxEntityManager.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxScriptNetwork.h"

qxCarWeapon::qxCarWeapon(qxScriptNetwork* network) : m_network(network)
{
}

qxCarWeapon::~qxCarWeapon()
{
    // A weapon already released has a null m_car, so no car is told of its deletion.
    if (m_car != nullptr)
        m_car->ForgetDeleted(this);
}

void qxCarWeapon::Attach(qxCar* car, bool)
{
    m_car = car;
    if (car != nullptr)
        return;
    // A pooled weapon is given out again later, so the console mark must not outlive this release.
    consoleFlag = 0;
    if (m_pool != nullptr)
        m_pool->Release(this);
    else if (qxEntityManager* const manager = GetManager())
        manager->RemoveObject(this);
}

void qxCarWeapon::Control(bool, bool, bool, bool)
{
}

void qxCarWeapon::SendFire(int32_t messageId, void* payload, int32_t size)
{
    if (m_network != nullptr && m_network->HasServerRouter())
        m_network->SendToPeers(GetHandle(), messageId, payload, size);
    // The extra of 0 is the value AcceptsFire lets through.
    Handle(messageId, payload, size, 0);
}
