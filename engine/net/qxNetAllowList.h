// The messages a router accepts from a peer, each with the payload sizes its wire record may have. Anything
// else arriving on a socket is hostile: in-process messages carry pointers and string objects that must never
// be filled from the network, and a payload shorter than its record would make the handler read past the
// frame. Owners add the messages they exchange; nothing is allowed by default.
#pragma once

#include <cstdint>
#include <map>

class qxNetAllowList
{
  public:
    // A fixed-size wire record.
    void Allow(int32_t messageId, int32_t size) { Allow(messageId, size, size); }
    // A variable-size record (text): any size in minSize..maxSize.
    void Allow(int32_t messageId, int32_t minSize, int32_t maxSize);
    void Forbid(int32_t messageId);
    // A new phase of the session begins (the lobby, the game): what the peers might send until now is no longer
    // handled. Such a frame may still be under way when the phase changes, so it is taken off the stream and
    // dropped without a word instead of being refused; only what the new phase allows again reaches a handler.
    void RetireAll();
    // The same for one record, when its phase ends inside a larger one (the loading inside the game's).
    void Retire(int32_t messageId);

    bool Accepts(int32_t messageId, int32_t payloadSize) const;
    // Accepted and handed to a handler (not retired).
    bool Delivers(int32_t messageId) const;

  private:
    struct Range
    {
        int32_t minSize;
        int32_t maxSize;
        bool deliver = true;
    };
    std::map<int32_t, Range> m_allowed;
};
