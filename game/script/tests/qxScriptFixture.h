// The script tests' kit: a scene with the script services, a fake network role that records what the host
// sends to its peers (and can deliver it into a peer's scene through the peers' allow-list), probe receivers
// that note the trigger messages they get, and a writer of dump bytes for the files the project's writer never
// makes (older versions, damaged files).
#pragma once

#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "core/qxTypedObject.h"
#include "net/qxNetAllowList.h"
#include "net/qxServerRouter.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qxFakeNetwork : public qxScriptNetwork
{
  public:
    enum class Role
    {
        Single,
        Host,
        Client
    };
    struct Sent
    {
        int32_t handle;
        int32_t id;
        std::vector<uint8_t> payload;
    };

    qxFakeNetwork() { AllowScriptMessages(peerAllowList); }

    bool HasServerRouter() const override { return role == Role::Host; }
    bool HasClientRouter() const override { return role == Role::Client; }
    void SendUnreliable(int32_t handle, int32_t id, const void* payload, int32_t size, int32_t) override
    {
        SendToPeers(handle, id, payload, size);
    }
    void SendToPeers(int32_t handle, int32_t id, const void* payload, int32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        sent.push_back({handle, id, std::vector<uint8_t>(bytes, bytes + size)});
        // As a peer's client router would: only what its allow-list takes, as bytes off the wire.
        if (peer == nullptr || !peerAllowList.Accepts(id, size))
            return;
        std::vector<uint8_t> wire(bytes, bytes + size);
        if (qxMessageReceiver* const object = peer->FindObjectByHandle(handle))
            object->Handle(id, wire.data(), size, 0);
    }

    Role role = Role::Single;
    std::vector<Sent> sent;
    qxEntityManager* peer = nullptr;
    qxNetAllowList peerAllowList;
};

// Notes "<name> <message> [<sender>]" for the trigger messages it gets and runs a test's action on a trigger.
class qxProbe : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxProbe)
    QX_DECLARE_MESSAGE_MAP(qxProbe, qxMessageReceiver)

  public:
    qxProbe(std::vector<std::string>& journal, std::string name) : m_journal(journal), m_name(std::move(name))
    {
        QX_ON_MESSAGE(OnTrigger);
        QX_ON_MESSAGE(OnAlternate);
        QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
        QX_REGISTER_MESSAGE(qxTriggerEnable::kMessageId, OnEnable);
        QX_REGISTER_MESSAGE(qxTriggerDisable::kMessageId, OnDisable);
    }

    std::function<void(int32_t sender)> onTrigger;

  protected:
    void Note(const std::string& text) { m_journal.push_back(m_name + " " + text); }

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
    {
        const int32_t sender = message != nullptr ? message->sender : 0;
        Note("trigger " + std::to_string(sender));
        if (onTrigger)
            onTrigger(sender);
    }
    void OnAlternate(const qxTriggerAlternateMessage& message, const qxMessageContext&)
    {
        Note("alternate " + std::to_string(message.sender));
    }
    void OnReset() { Note("reset"); }
    void OnEnable() { Note("enable"); }
    void OnDisable() { Note("disable"); }

    std::vector<std::string>& m_journal;
    std::string m_name;
};

// A probe that answers qxTriggerDelay, so firings reach it in their second pass.
class qxDelayedProbe : public qxProbe
{
    QX_DECLARE_CLASS(qxDelayedProbe)
    QX_DECLARE_MESSAGE_MAP(qxDelayedProbe, qxProbe)

  public:
    qxDelayedProbe(std::vector<std::string>& journal, std::string name) : qxProbe(journal, std::move(name))
    {
        QX_REGISTER_MESSAGE(qxTriggerDelay::kMessageId, OnDelay);
    }

  private:
    void OnDelay() { Note("delay"); }
};

// Dump bytes written field by field. Indices are numbered as the format numbers them, nulls included.
class qxDumpBytes
{
  public:
    explicit qxDumpBytes(int32_t version = 35, int32_t rootCount = 1, int32_t kind = 5)
    {
        bytes = {'Q', 'X', '2'};
        Int(0).Int(kind).Int(version).Int(rootCount);
    }

    qxDumpBytes& Int(int32_t value)
    {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
        return *this;
    }
    qxDumpBytes& Float(float value)
    {
        int32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return Int(bits);
    }
    qxDumpBytes& Byte(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    // A dump string of the bytes given.
    qxDumpBytes& Str(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // The first appearance of an object: its fresh index (returned) and its class id; its fields follow.
    int32_t Object(int32_t classId)
    {
        const int32_t index = nextIndex++;
        Int(index).Int(classId);
        return index;
    }
    qxDumpBytes& Ref(int32_t index) { return Int(index); }
    qxDumpBytes& Null()
    {
        Int(nextIndex++);
        return Int(0);
    }
    // The qxTrigger part's node rectangle and target count; the targets' references follow.
    qxDumpBytes& Base(int32_t targetCount, int32_t rectValue = 0)
    {
        Int(rectValue).Int(rectValue).Int(rectValue).Int(rectValue);
        return Int(targetCount);
    }

    std::vector<uint8_t> bytes;
    int32_t nextIndex = 0;
};

class qxScriptTest : public testing::Test
{
  protected:
    static constexpr const char16_t* kScriptName = u"Scripts\\Test.qxScript";

    qxScriptTest()
    {
        services.network = &network;
        scene.SetNextHandle(1000);
    }

    ~qxScriptTest() override { DestroyScript(scene); }

    // What every mission load does first, then whatever did not go with it (classes that do not answer
    // qxTriggerDestroy).
    static void DestroyScript(qxEntityManager& manager)
    {
        qxTriggerDestroy destroy;
        manager.Broadcast(qxTriggerDestroy::kMessageId, &destroy, sizeof(destroy), 0);
        std::vector<qxMessageReceiver*> left;
        manager.CollectHandlers(left, qxSerializeSave::kMessageId);
        for (qxMessageReceiver* const object : left)
        {
            manager.RemoveObject(object);
            delete object;
        }
    }

    // A script object of the scene, which owns it until the script is destroyed.
    template <typename T> T& Add()
    {
        T* const object = new T(&services);
        scene.AddObject(object);
        return *object;
    }
    qxProbe& AddProbe(const std::string& name)
    {
        probes.push_back(std::make_unique<qxProbe>(journal, name));
        scene.AddObject(probes.back().get());
        return *probes.back();
    }
    qxDelayedProbe& AddDelayedProbe(const std::string& name)
    {
        auto probe = std::make_unique<qxDelayedProbe>(journal, name);
        qxDelayedProbe& added = *probe;
        probes.push_back(std::move(probe));
        scene.AddObject(&added);
        return added;
    }

    std::vector<int32_t> Load(const std::vector<uint8_t>& bytes, bool fullLoad = true)
    {
        return LoadInto(scene, services, bytes, fullLoad);
    }
    static std::vector<int32_t> LoadInto(qxEntityManager& manager, qxScriptServices& scriptServices,
                                         const std::vector<uint8_t>& bytes, bool fullLoad = true)
    {
        qxMemoryStream stream(kScriptName, bytes);
        qxSerializeLoad reader(&manager, &scriptServices);
        scriptServices.registry.PrimeReader(reader);
        std::vector<int32_t> roots;
        reader.ReadDump(stream, roots, fullLoad);
        return roots;
    }
    std::vector<uint8_t> Save(const std::vector<int32_t>& roots) { return SaveFrom(scene, roots); }
    static std::vector<uint8_t> SaveFrom(qxEntityManager& manager, const std::vector<int32_t>& roots)
    {
        qxMemoryWriter out(kScriptName);
        qxSerializeSave(&manager).WriteDump(out, roots);
        return out.Bytes();
    }

    template <typename T> T* Get(int32_t handle) { return scene.Find<T>(handle); }

    // Sends qxTriggerMessage {sender} to a handle of the scene, as a firing would.
    void Trigger(int32_t handle, int32_t sender)
    {
        qxTriggerMessage message(sender);
        if (qxMessageReceiver* const object = scene.FindObjectByHandle(handle))
            object->Handle(qxTriggerMessage::kMessageId, &message, sizeof(message), 0);
    }

    qxFakeNetwork network;
    qxScriptServices services;
    qxServerRouter scene;
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<qxProbe>> probes;
};
