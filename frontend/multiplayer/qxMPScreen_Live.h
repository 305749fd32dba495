// qxMPScreen_Live: the Internet's host list. It asks the master server for the running games and fills the
// browser's table from the answers, and asks it to register a game when the player hosts one; once the
// master server confirms, the local game server starts and the lobby opens as its host.
#pragma once

#include "frontend/multiplayer/qxMPHostList.h"
#include "net/qxHttpClient.h"

#include <cstdint>

// One game of the master server's list (a "GH_OK" item's unescaped data): the server id in decimal, a blank,
// the 64-byte name field (cut at its first zero, trailing blanks dropped) and the 64-byte game description. False when
// the id is missing or too long, or fewer than 128 bytes follow the blank.
bool ParseHostListItem(const uint8_t* data, int32_t length, qxMPHostEntry* entry);

class qxMPScreen_Live : public qxMPHostList
{
  public:
    qxMPScreen_Live(qxMPScreen& screen, const qxMPNetConfig& config);
    ~qxMPScreen_Live() override;

    void Update(float step) override;
    void Refresh() override;
    // Internet games are joined by their entries; a typed address is the local network's.
    void Join(const qxString& address, int32_t port) override;
    void JoinEntry(int32_t index) override;
    void Host() override;

    // One answer item of the master server.
    void OnAnswer(const qxString& code, const uint8_t* data, int32_t length);
    void OnFailure(const char* reason);
    bool IsCreatePending() const { return m_createPending; }

  private:
    class Http : public qxHttpClient
    {
      public:
        Http(qxMPScreen_Live& owner, qxSocketSystem& sockets) : qxHttpClient(sockets), m_owner(owner) {}
        void OnAnswer(const qxString& code, const uint8_t* data, int32_t length) override
        {
            m_owner.OnAnswer(code, data, length);
        }
        void OnFailure(const char* reason) override { m_owner.OnFailure(reason); }

      private:
        qxMPScreen_Live& m_owner;
    };

    bool HasMasterServer();
    void AddEntry(const uint8_t* data, int32_t length);
    void StartHosting();

    Http m_http;
    // CH_OK starts a server only as the answer to this player's own request.
    bool m_createPending = false;
};
