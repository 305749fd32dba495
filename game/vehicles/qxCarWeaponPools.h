// The weapon givers and the pools behind them: one pool per weapon kind, keyed by the kind's type id. A
// giver takes the kind's last released weapon (or makes one), stores the script flag and the car, registers
// it under the handle it is given (the host's handle on a peer, so fire records find it on every machine)
// and hands it to the car. Weapons are never freed while the pools live.
#pragma once

#include "effects/qxEntityPool.h"
#include "vehicles/qxCarWeapon.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class qxCar;
class qxEntityManager;

class qxCarWeaponPools
{
  public:
    using Factory = std::function<std::unique_ptr<qxCarWeapon>()>;

    // Weapons are registered in this manager (the game world's).
    explicit qxCarWeaponPools(qxEntityManager& manager) : m_manager(&manager) {}

    qxCarWeaponPools(const qxCarWeaponPools&) = delete;
    qxCarWeaponPools& operator=(const qxCarWeaponPools&) = delete;

    // A kind the givers can make; a second call for the same type id keeps the first.
    void AddKind(int32_t typeId, Factory factory);

    // The giver of the kind: the weapon under the handle, given to the car when there is one (qxCar::SetWeapon).
    // Null, with a log line, for an unknown kind or a handle that is 0 or taken; the weapon then stays idle.
    qxCarWeapon* Give(int32_t typeId, qxCar* car, uint8_t scriptFlag, int32_t handle);
    // The same under a fresh handle of the manager.
    qxCarWeapon* GiveNewHandle(int32_t typeId, qxCar* car, uint8_t scriptFlag);

    // Null for a kind not added.
    qxEntityPool<qxCarWeapon>* GetPool(int32_t typeId) const;

  private:
    qxEntityManager* m_manager;
    std::map<int32_t, std::unique_ptr<qxEntityPool<qxCarWeapon>>> m_pools;
};
