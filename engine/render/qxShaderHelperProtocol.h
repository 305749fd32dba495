// qxShaderHelperProtocol: the frames the game and its shader helper process exchange over their socket. A frame
// is a tag byte, a u32 payload length and the payload; every reader bounds the length by the tag's own limit
// before it allocates, so a helper that crashed mid-write, or bytes that are not a frame at all, give a clean
// refusal. Numbers are in this machine's byte order: both ends are the same build on the same machine.
//
//   game -> helper   'T' a program to translate    u8 stage, string source, u32 count, count x (name, value)
//                    'R' an include's content      u8 found, string content
//   helper -> game   'H' greeting, once ready      u32 protocol version
//                    'I' an include it needs        string name
//                    'A' the translation            u8 1 and the shader's fields, or u8 0 and the compiler's text
//
// Strings are a u32 length and the bytes. While a 'T' is open, the helper sends any number of 'I' (each
// answered by one 'R') and then one 'A'.
#pragma once

#include "render/qxHLSLTranslator.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qxShaderHelperProtocol
{

constexpr uint32_t kVersion = 1;

constexpr uint8_t kTranslate = 'T';
constexpr uint8_t kIncludeReply = 'R';
constexpr uint8_t kGreeting = 'H';
constexpr uint8_t kIncludeRequest = 'I';
constexpr uint8_t kAnswer = 'A';

// The largest payload of a tag (bytes), or 0 for a tag that is not part of the protocol. Program files and
// their includes are a few kilobytes; the limits only keep a broken peer from sizing memory.
uint32_t LongestPayload(uint8_t tag);

struct Request
{
    qxShaderStage stage = qxShaderStage::Vertex;
    std::string source;
    qxHLSLTranslator::Defines defines;
};

std::string EncodeRequest(const Request& request);
bool DecodeRequest(const std::string& payload, Request& request);

std::string EncodeIncludeReply(bool found, const std::string& content);
bool DecodeIncludeReply(const std::string& payload, bool& found, std::string& content);

std::string EncodeGreeting();
bool DecodeGreeting(const std::string& payload);

// The include request's payload is the name itself: one string, checked against the limit by the frame.
std::string EncodeAnswer(const qxTranslatedShader* shader, const std::string& error);
// False when the payload is malformed; otherwise `shader` is null with `error` set for a failed compile.
bool DecodeAnswer(const std::string& payload, std::shared_ptr<qxTranslatedShader>& shader, std::string& error);

// Whole frames on a file descriptor. `deadline` is a point on the steady clock in milliseconds (see NowMs), or
// a negative number to wait as long as it takes; the descriptor may be non-blocking. Writes never raise SIGPIPE.
int64_t NowMs();
bool WriteFrame(int fd, uint8_t tag, const std::string& payload, int64_t deadline);

enum class ReadResult
{
    Frame,
    Closed,   // the other end went away (or sent a frame cut short)
    TimedOut, // the deadline passed
    Invalid,  // a tag outside the protocol or a length past its limit
};
ReadResult ReadFrame(int fd, uint8_t& tag, std::string& payload, int64_t deadline);

} // namespace qxShaderHelperProtocol
