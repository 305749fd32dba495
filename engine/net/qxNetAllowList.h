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

    bool Accepts(int32_t messageId, int32_t payloadSize) const;

  private:
    struct Range
    {
        int32_t minSize;
        int32_t maxSize;
    };
    std::map<int32_t, Range> m_allowed;
};
