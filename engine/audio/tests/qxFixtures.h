// The sound files the audio tests read, as bytes or as a stream over them.
#pragma once

#include "base/qxMemoryStream.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Resolves fixture names against the directory set by MORVANE_AUDIO_FIXTURES and loads a whole
// file into memory, so a stream made from it reads from those bytes and not from an open file.
inline std::filesystem::path FixturePath(const std::string& relative)
{
    return std::filesystem::path(MORVANE_AUDIO_FIXTURES) / relative;
}

inline std::vector<uint8_t> FixtureBytes(const std::string& relative)
{
    // A file that cannot be opened yields an empty vector, not an error.
    std::ifstream in(FixturePath(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::unique_ptr<qxStream> FixtureStream(const std::string& relative)
{
    return std::make_unique<qxMemoryStream>(qxString(relative.c_str()), FixtureBytes(relative));
}

inline std::unique_ptr<qxStream> BytesStream(std::vector<uint8_t> bytes)
{
    return std::make_unique<qxMemoryStream>(qxString("Bytes.WAV"), std::move(bytes));
}
