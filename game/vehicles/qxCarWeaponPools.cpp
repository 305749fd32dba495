// The weapon givers.
#include "vehicles/qxCarWeaponPools.h"

#include "base/qxLog.h"
#include "core/qxEntityManager.h"
#include "vehicles/qxCar.h"

void qxCarWeaponPools::AddKind(int32_t typeId, Factory factory)
{
    // The new pool is built before the lookup; for a type id already present it is discarded, and
    // pointers to the first pool stay valid.
    m_pools.try_emplace(typeId, std::make_unique<qxEntityPool<qxCarWeapon>>(*m_manager, std::move(factory)));
}

qxCarWeapon* qxCarWeaponPools::Give(int32_t typeId, qxCar* car, uint8_t scriptFlag, int32_t handle)
{
    qxEntityPool<qxCarWeapon>* const pool = GetPool(typeId);
    if (pool == nullptr)
    {
        LogPrint("qxCarWeapons: no weapon of the kind %d; nothing is given", typeId);
        return nullptr;
    }
    qxCarWeapon* const weapon = pool->Take();
    // Set at each giving and before registering, so that a release through Attach with null finds
    // its way back to this pool.
    weapon->SetPool(pool);
    weapon->scriptFlag = scriptFlag;
    weapon->SetCar(car);
    if (!pool->AddWithHandle(weapon, handle))
    {
        weapon->SetCar(nullptr);
        LogPrint("qxCarWeapons: the handle %d is not free; no weapon is given", handle);
        return nullptr;
    }
    // Comes last, so that the car is handed a weapon already registered under its handle.
    if (car != nullptr)
        car->SetWeapon(weapon);
    return weapon;
}

qxCarWeapon* qxCarWeaponPools::GiveNewHandle(int32_t typeId, qxCar* car, uint8_t scriptFlag)
{
    return Give(typeId, car, scriptFlag, m_manager->AllocateHandle());
}

qxEntityPool<qxCarWeapon>* qxCarWeaponPools::GetPool(int32_t typeId) const
{
    const auto found = m_pools.find(typeId);
    return found != m_pools.end() ? found->second.get() : nullptr;
}
