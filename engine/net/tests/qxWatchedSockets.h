// A socket system for tests that passes everything to a real one while counting the sockets left open, and
// that can make every name lookup or stream connect slow: such a lookup or connect never finishes, and a wait on
// it returns at once as if its whole time had passed, recording how long the caller was prepared to wait.
#pragma once

#include "platform/qxSockets.h"

#include <memory>
#include <string>
#include <vector>

class qxWatchedSockets final : public qxSocketSystem
{
  public:
    explicit qxWatchedSockets(std::unique_ptr<qxSocketSystem> inner) : m_inner(std::move(inner)) {}

    int32_t OpenCount() const { return m_open; }
    // Lookups of names (not dotted addresses) start slow from now on.
    void SlowNames() { m_slowNames = true; }
    // Stream connects started from now on never complete.
    void SlowConnects() { m_slowConnects = true; }
    // The time-outs callers gave Wait on slow lookups, and the names looked up.
    std::vector<int32_t> waits;
    std::vector<std::string> names;
    // The time-outs callers gave PollConnect on slow connects.
    std::vector<int32_t> connectWaits;

    qxSocketHandle Open(qxSocketKind kind) override { return Count(m_inner->Open(kind)); }
    bool Close(qxSocketHandle& socket) override
    {
        m_open -= socket != kNoSocket ? 1 : 0;
        return m_inner->Close(socket);
    }
    bool SetNoDelay(qxSocketHandle socket, bool on) override { return m_inner->SetNoDelay(socket, on); }
    bool SetBroadcast(qxSocketHandle socket, bool on) override { return m_inner->SetBroadcast(socket, on); }
    bool SetReuseAddress(qxSocketHandle socket, bool on) override { return m_inner->SetReuseAddress(socket, on); }
    bool SetSendBufferSize(qxSocketHandle socket, int32_t bytes) override
    {
        return m_inner->SetSendBufferSize(socket, bytes);
    }
    bool Bind(qxSocketHandle socket, qxSocketAddress address) override { return m_inner->Bind(socket, address); }
    bool Listen(qxSocketHandle socket) override { return m_inner->Listen(socket); }
    bool GetLocalAddress(qxSocketHandle socket, qxSocketAddress* address) override
    {
        return m_inner->GetLocalAddress(socket, address);
    }
    qxSocketHandle Accept(qxSocketHandle socket, qxSocketAddress* peer) override
    {
        return Count(m_inner->Accept(socket, peer));
    }
    qxConnectState Connect(qxSocketHandle socket, qxSocketAddress address) override
    {
        return m_slowConnects ? qxConnectState::InProgress : m_inner->Connect(socket, address);
    }
    qxConnectState PollConnect(qxSocketHandle socket, int32_t timeoutMs) override
    {
        if (!m_slowConnects)
            return m_inner->PollConnect(socket, timeoutMs);
        connectWaits.push_back(timeoutMs);
        return qxConnectState::InProgress;
    }
    qxIoResult Send(qxSocketHandle socket, const void* data, int32_t length) override
    {
        return m_inner->Send(socket, data, length);
    }
    qxIoResult Receive(qxSocketHandle socket, void* data, int32_t capacity) override
    {
        return m_inner->Receive(socket, data, capacity);
    }
    qxIoResult SendTo(qxSocketHandle socket, const void* data, int32_t length, qxSocketAddress to) override
    {
        return m_inner->SendTo(socket, data, length, to);
    }
    qxIoResult ReceiveFrom(qxSocketHandle socket, void* data, int32_t capacity, qxSocketAddress* from) override
    {
        return m_inner->ReceiveFrom(socket, data, capacity, from);
    }
    bool Shutdown(qxSocketHandle socket, qxShutdownDirection direction) override
    {
        return m_inner->Shutdown(socket, direction);
    }
    std::unique_ptr<qxNameLookup> StartResolve(const std::string& name) override
    {
        uint32_t ip = 0;
        if (!m_slowNames || ParseIpv4(name, &ip))
            return m_inner->StartResolve(name);
        names.push_back(name);
        return std::make_unique<SlowLookup>(*this);
    }

  private:
    class SlowLookup final : public qxNameLookup
    {
      public:
        explicit SlowLookup(qxWatchedSockets& owner) : m_owner(owner) {}
        State Poll(uint32_t*) override { return State::Pending; }
        State Wait(uint32_t*, int32_t timeoutMs) override
        {
            m_owner.waits.push_back(timeoutMs);
            return State::Pending;
        }

      private:
        qxWatchedSockets& m_owner;
    };

    qxSocketHandle Count(qxSocketHandle socket)
    {
        m_open += socket != kNoSocket ? 1 : 0;
        return socket;
    }

    std::unique_ptr<qxSocketSystem> m_inner;
    int32_t m_open = 0;
    bool m_slowNames = false;
    bool m_slowConnects = false;
};
