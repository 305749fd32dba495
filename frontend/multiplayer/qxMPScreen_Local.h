// qxMPScreen_Local: the local network's host list. It listens for the announcements every LAN host sends
// once a second, keeps one entry per announcing server, drops servers that stay silent, joins a listed or
// typed address (without waiting in a frame for the host's answer), and hosts a game on the local network.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "frontend/multiplayer/qxMPHostList.h"

#include <memory>

class qxClientRouter;
class qxNetClient;
struct qxServerMessage;

class qxMPScreen_Local : public qxTypedObject, public qxMessageReceiver, public qxMPHostList
{
    QX_DECLARE_CLASS(qxMPScreen_Local)
    QX_DECLARE_MESSAGE_MAP(qxMPScreen_Local, qxMessageReceiver)

  public:
    qxMPScreen_Local(qxMPScreen& screen, const qxMPNetConfig& config);
    ~qxMPScreen_Local() override;

    void Update(float step) override;
    void Refresh() override;
    void Join(const qxString& address, int32_t port) override;
    void JoinEntry(int32_t index) override;
    void Host() override;

    // Null once the client went to the lobby.
    qxNetClient* GetClient() const { return m_client.get(); }
    // A join waits this long (seconds of frames) for the host to answer; the frames go on meanwhile.
    static constexpr float kJoinWait = 3.0f;
    bool IsJoining() const { return m_joining; }

  private:
    // Moves a join under way on; it hands the session to the lobby once connected.
    void PollJoin(float step);
    void OnServerMessage(const qxServerMessage& message, const qxMessageContext& context);
    // Back to browsing after a join or host that failed: the failed connect closed the browse socket.
    void Listen();

    std::unique_ptr<qxNetClient> m_client;
    std::unique_ptr<qxClientRouter> m_router;
    bool m_joining = false;
    qxString m_joinAddress;
    int32_t m_joinPort = 0;
    float m_joinWait = 0.0f;
};
