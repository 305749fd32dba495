// qxScriptClassRegistry: the game's 56 script classes, in the order of the game's list.
#include "script/machinery/qxScriptClassRegistry.h"

#include "script/actions/qxCompareTrigger.h"
#include "script/actions/qxControlItem.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxCreateAIDriver.h"
#include "script/actions/qxCreateCamera.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxCreateCharacter.h"
#include "script/actions/qxCreateHumanDriver.h"
#include "script/actions/qxCreatePed.h"
#include "script/actions/qxCreateSound.h"
#include "script/actions/qxCreateTextMessage.h"
#include "script/actions/qxCutSceneBars.h"
#include "script/actions/qxDelayTrigger.h"
#include "script/actions/qxDestroyAIDriver.h"
#include "script/actions/qxDestroyEntity.h"
#include "script/actions/qxDestroySound.h"
#include "script/actions/qxDisableTrigger.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxEnableTrigger.h"
#include "script/actions/qxEndGame.h"
#include "script/actions/qxEnterEvent.h"
#include "script/actions/qxEntityCache.h"
#include "script/actions/qxEntityKilledEvent.h"
#include "script/actions/qxGiveItem.h"
#include "script/actions/qxHUDLink.h"
#include "script/actions/qxHurtEntity.h"
#include "script/actions/qxKeyTrigger.h"
#include "script/actions/qxLeaveEvent.h"
#include "script/actions/qxLoadSky.h"
#include "script/actions/qxModifyCharacter.h"
#include "script/actions/qxModifyPed.h"
#include "script/actions/qxPlayMusic.h"
#include "script/actions/qxRandomTrigger.h"
#include "script/actions/qxResetTrigger.h"
#include "script/actions/qxScreenImage.h"
#include "script/actions/qxScriptClean.h"
#include "script/actions/qxScriptLink.h"
#include "script/actions/qxShowModel.h"
#include "script/actions/qxSpawnBoss.h"
#include "script/actions/qxSpawnPedestrians.h"
#include "script/actions/qxSpawnTraffic.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTextNote.h"
#include "script/actions/qxTimeScalar.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/actions/qxVolumeTrigger.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptParameter.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxTriggerTarget.h"
#include "script/multiplayer/qxMPAction.h"
#include "script/multiplayer/qxMPCreateCar.h"
#include "script/multiplayer/qxMPScoreMenu.h"
#include "script/race/qxCheckpoint.h"
#include "script/race/qxFinish.h"
#include "script/rush/qxRushCreatePlayer.h"
#include "script/rush/qxRushEndGame.h"
#include "script/rush/qxRushStart.h"

namespace
{
// Keeps the one list of factories that lets a reader turn the class ids in a dump into empty
// objects. A pack of class types is expanded into one factory each, in the order written, and the
// list is filled on the first request and kept from then on. Priming a reader goes through the
// same filling step, so its callers need not register the classes first. The reader gets plain
// pointers, while the registry goes on owning the factories.
template <typename... Classes> void AddFactories(std::vector<std::unique_ptr<qxScriptClassFactory>>& factories)
{
    (factories.push_back(std::make_unique<qxScriptClassFactoryOf<Classes>>()), ...);
}
} // namespace

void qxScriptClassRegistry::RegisterScriptClasses()
{
    // PrimeReader comes through here for each reader, so a filled list has to stay as it is:
    // without this return the second reader would be handed 112 factories, two for each class id.
    if (!m_factories.empty())
        return;
    // Sits behind the guard, so a registry names the messages once, along with its first fill.
    RegisterScriptMessageNames();
    // The comma fold in AddFactories runs from left to right, so the order here is the order of
    // GetFactories and of priming. The 56 types match kClassCount, and adding or removing one
    // means changing that constant too. Each type needs a kTypeId and a constructor taking the
    // services pointer, or its factory does not compile.
    AddFactories<qxCreateAIDriver, qxCreateCamera, qxCreateCar, qxCreateHumanDriver, qxCreatePed, qxCreateSound,
                 qxDestroyAIDriver, qxDestroyEntity, qxResetTrigger, qxEnableTrigger, qxDisableTrigger, qxCountTrigger,
                 qxDummyTrigger, qxKeyTrigger, qxVolumeTrigger, qxRandomTrigger, qxDelayTrigger, qxTimeTrigger,
                 qxCreateTextMessage, qxEndGame, qxDestroySound, qxStartTrigger, qxEnterEvent, qxLeaveEvent,
                 qxEntityKilledEvent, qxCutSceneBars, qxScreenImage, qxTriggerTarget, qxGiveItem, qxControlItem,
                 qxHUDLink, qxShowModel, qxScriptLink, qxScriptClean, qxTimeScalar, qxHurtEntity, qxModifyPed,
                 qxCreateCharacter, qxModifyCharacter, qxCompareTrigger, qxTextNote, qxSpawnTraffic, qxSpawnPedestrians,
                 qxPlayMusic, qxLoadSky, qxSpawnBoss, qxScriptParameter, qxMPCreateCar, qxMPScoreMenu, qxMPAction,
                 qxEntityCache, qxCheckpoint, qxFinish, qxRushCreatePlayer, qxRushEndGame, qxRushStart>(m_factories);
}

void qxScriptClassRegistry::PrimeReader(qxSerializeLoad& reader)
{
    RegisterScriptClasses();
    // get() lends the factory without giving it up, so the pointer is good only as long as this
    // registry lives.
    for (const std::unique_ptr<qxScriptClassFactory>& factory : m_factories)
        reader.RegisterFactory(factory.get());
}
