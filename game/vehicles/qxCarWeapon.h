// The base of the car weapons. A weapon is an entity with its own handle, the same on every machine, and goes
// back to its kind's pool when it is released. It never spawns projectiles where it decides to fire: it sends
// a fire record to its own handle, relayed first to the peers when this machine hosts, and the handler spawns
// them, so every machine does the same from the same record.
#pragma once

#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"

#include <cstdint>

class qxCar;
class qxScriptNetwork;

class qxCarWeapon : public qxTypedObject, public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxCarWeapon)
    QX_DECLARE_MESSAGE_MAP(qxCarWeapon, qxMessageReceiver)

  public:
    // Null network: the machine plays alone.
    explicit qxCarWeapon(qxScriptNetwork* network);
    // A weapon deleted while a car holds it (its pool ended first) leaves the car unarmed.
    ~qxCarWeapon() override;

    // With a car: the weapon becomes that car's and refills (kinds reset their ammunition, then call this).
    // With null: it is taken out of its manager and back to its pool, only when it was registered, so a
    // second release never puts it into the pool twice.
    virtual void Attach(qxCar* car, bool sameKind);
    // The driver's fire control; the fourth flag is always clear.
    virtual void Control(bool held, bool pressed, bool released, bool reserved);
    // 1 full .. 0 empty; the car drops a weapon at exactly 0.
    virtual float GetAmmoFraction() const = 0;

    qxCar* GetCar() const { return m_car; }
    // The owner stored by the giver before registering, so the weapon knows its car in its qxSceneAdd.
    void SetCar(qxCar* car) { m_car = car; }
    // The pool that takes it back at release; null for a weapon kept by its maker.
    void SetPool(qxEntityPool<qxCarWeapon>* pool) { m_pool = pool; }

    // The HUD's icon texture name.
    void SetHudIcon(const qxString& name) { hudIcon = name; }

    qxString hudIcon;
    // 1: given by the script or a debug command; 0: from a pickup or the host's announcement.
    uint8_t scriptFlag = 0;
    // 1 while the weapon is one the console gave; the givers leave it clear.
    uint8_t consoleFlag = 0;

  protected:
    // Relays the record to the peers when hosting, then delivers it here.
    void SendFire(int32_t messageId, void* payload, int32_t size);
    // A fire record is acted on only from this machine or, on a client, from the host (both arrive with extra
    // 0): the host's router passes a client's connection as extra, and a client never fires the host's weapons.
    static bool AcceptsFire(int32_t extra) { return extra == 0; }

    qxScriptNetwork* GetNetwork() const { return m_network; }

  private:
    qxScriptNetwork* m_network;
    qxEntityPool<qxCarWeapon>* m_pool = nullptr;
    qxCar* m_car = nullptr;
};
