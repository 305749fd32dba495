// qxScriptClassRegistry: the game's 56 script classes, in the order of the game's list.
#include "script/qxScriptClassRegistry.h"

#include "script/qxCheckpoint.h"
#include "script/qxCompareTrigger.h"
#include "script/qxControlItem.h"
#include "script/qxCountTrigger.h"
#include "script/qxCreateAIDriver.h"
#include "script/qxCreateCamera.h"
#include "script/qxCreateCar.h"
#include "script/qxCreateCharacter.h"
#include "script/qxCreateHumanDriver.h"
#include "script/qxCreatePed.h"
#include "script/qxCreateSound.h"
#include "script/qxCreateTextMessage.h"
#include "script/qxCutSceneBars.h"
#include "script/qxDelayTrigger.h"
#include "script/qxDestroyAIDriver.h"
#include "script/qxDestroyEntity.h"
#include "script/qxDestroySound.h"
#include "script/qxDisableTrigger.h"
#include "script/qxDummyTrigger.h"
#include "script/qxEnableTrigger.h"
#include "script/qxEndGame.h"
#include "script/qxEnterEvent.h"
#include "script/qxEntityCache.h"
#include "script/qxEntityKilledEvent.h"
#include "script/qxFinish.h"
#include "script/qxGiveItem.h"
#include "script/qxHUDLink.h"
#include "script/qxHurtEntity.h"
#include "script/qxKeyTrigger.h"
#include "script/qxLeaveEvent.h"
#include "script/qxLoadSky.h"
#include "script/qxMPAction.h"
#include "script/qxMPCreateCar.h"
#include "script/qxMPScoreMenu.h"
#include "script/qxModifyCharacter.h"
#include "script/qxModifyPed.h"
#include "script/qxPlayMusic.h"
#include "script/qxRandomTrigger.h"
#include "script/qxResetTrigger.h"
#include "script/qxRushCreatePlayer.h"
#include "script/qxRushEndGame.h"
#include "script/qxRushStart.h"
#include "script/qxScreenImage.h"
#include "script/qxScriptClean.h"
#include "script/qxScriptLink.h"
#include "script/qxScriptMessages.h"
#include "script/qxScriptParameter.h"
#include "script/qxSerializeLoad.h"
#include "script/qxShowModel.h"
#include "script/qxSpawnBoss.h"
#include "script/qxSpawnPedestrians.h"
#include "script/qxSpawnTraffic.h"
#include "script/qxStartTrigger.h"
#include "script/qxTextNote.h"
#include "script/qxTimeScalar.h"
#include "script/qxTimeTrigger.h"
#include "script/qxTriggerTarget.h"
#include "script/qxVolumeTrigger.h"

namespace
{
template <typename... Classes> void AddFactories(std::vector<std::unique_ptr<qxScriptClassFactory>>& factories)
{
    (factories.push_back(std::make_unique<qxScriptClassFactoryOf<Classes>>()), ...);
}
} // namespace

void qxScriptClassRegistry::RegisterScriptClasses()
{
    if (!m_factories.empty())
        return;
    RegisterScriptMessageNames();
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
    for (const std::unique_ptr<qxScriptClassFactory>& factory : m_factories)
        reader.RegisterFactory(factory.get());
}
