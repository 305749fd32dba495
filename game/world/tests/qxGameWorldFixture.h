// A game world root on the headless engine of the engine's tests: a language with the game's texts, the
// recording video device, scripted input, a recording front end and a font factory that notes what it is
// asked for. Probe entities note the game's messages in one journal.
#pragma once

#include "core/tests/qxEngineFixture.h"

#include "base/qxMemoryWriter.h"
#include "core/qxEntityManager.h"
#include "core/qxFixedFont.h"
#include "core/qxLanguage.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "core/qxTypedObject.h"
#include "effects/qxGameMessages.h"
#include "script/machinery/qxScriptMessages.h"
#include "session/qxGameFrontEnd.h"
#include "session/qxGameWorld.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Notes "<name> <message> <float payload>" for the frame's messages and "<name> <message> <byte>" for the
// scene reset's, and runs a test's action on every message.
class qxProbeEntity : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxProbeEntity)
    QX_DECLARE_MESSAGE_MAP(qxProbeEntity, qxMessageReceiver)

  public:
    qxProbeEntity(std::vector<std::string>& journal, std::string name) : m_journal(journal), m_name(std::move(name))
    {
        QX_REGISTER_MESSAGE(qxUserInput, OnUserInput);
        QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
        QX_REGISTER_MESSAGE(qxFinalUpdate, OnFinalUpdate);
        QX_REGISTER_MESSAGE(qxRender, OnRender);
        QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
        QX_REGISTER_MESSAGE(qxTriggerDestroy::kMessageId, OnTriggerDestroy);
    }

    std::function<void(const std::string& message)> onMessage;

  private:
    void Note(const std::string& message, const std::string& value)
    {
        m_journal.push_back(m_name + " " + message + " " + value);
        if (onMessage)
            onMessage(message);
    }
    void OnUserInput(const qxUserInputPayload& input, const qxMessageContext&)
    {
        Note("qxUserInput", std::to_string(input.value));
    }
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&)
    {
        Note("qxUpdate", std::to_string(step.seconds));
    }
    void OnFinalUpdate(const qxStepPayload& step, const qxMessageContext&)
    {
        Note("qxFinalUpdate", std::to_string(step.seconds));
    }
    void OnRender(const qxRenderPayload& render, const qxMessageContext&)
    {
        Note("qxRender", std::to_string(render.passMask));
    }
    void OnGameReset(const qxGameReset& reset, const qxMessageContext&)
    {
        Note("qxGameReset", std::to_string(reset.reason));
    }
    void OnTriggerDestroy() { Note("qxTriggerDestroy", ""); }

    std::vector<std::string>& m_journal;
    std::string m_name;
};

class qxGameWorldTest : public qxEngineTest
{
  protected:
    void SetUp() override
    {
        WriteLanguage(u"No blood");
        qxEngineTest::SetUp();
        if (!HasFatalFailure())
            MakeWorld();
    }

    void TearDown() override
    {
        engine.SetMLP(nullptr, false);
        probes.clear();
        world.reset();
        qxEngineTest::TearDown();
    }

    // The game's face names and the blood text, in the file the engine loads as "English".
    void WriteLanguage(const qxString& bloodText)
    {
        const std::map<int32_t, qxString> texts = {
            {kNoBloodTextKey, bloodText}, {555661, u"Digits Face"}, {555662, u"Menu Face"}};
        qxMemoryWriter out;
        qxLanguage::Save(out, texts, qxLanguage::kNarrowTexts);
        folder.Write("Misc/English.QXL", out.Bytes());
    }

    // testSwitch: "-TEST", the developer keys and commands.
    void MakeWorld(bool testSwitch = false)
    {
        qxGameWorldServices services;
        services.engine = &engine;
        services.video = video;
        services.frontEnd = &frontEnd;
        services.testSwitch = testSwitch;
        services.driverControls = driverControls;
        services.fonts = [this](const qxGameFontSpec& spec, const qxString& face) {
            fontRequests.push_back(NarrowString(face) + " " + std::to_string(spec.size));
            return std::make_unique<qxFixedFont>(8.0f, spec.size, face);
        };
        world.reset();
        world = std::make_unique<qxGameWorld>(services);
    }

    // A probe registered with the world's scene (and so joining every group whose messages it takes).
    qxProbeEntity& AddProbe(const std::string& name)
    {
        probes.push_back(std::make_unique<qxProbeEntity>(probeJournal, name));
        world->GetEntityManager().AddObject(probes.back().get());
        return *probes.back();
    }

    // The probe journal lines that contain the text.
    std::vector<std::string> Noted(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : probeJournal)
        {
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

    qxHeadlessFrontEnd frontEnd;
    // Null: the world's default keyboard controls. A fixture sets it in its constructor.
    qxDriverControls* driverControls = nullptr;
    std::vector<std::string> fontRequests;
    std::vector<std::string> probeJournal;
    std::vector<std::unique_ptr<qxProbeEntity>> probes;
    std::unique_ptr<qxGameWorld> world;
};
