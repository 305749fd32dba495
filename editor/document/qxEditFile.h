// Saving a file the user named so that a failure never costs the file that was there: the bytes go into a new
// private file beside it, are flushed to the disk, and only then take the old file's place in one rename. A
// symbolic link keeps pointing at the file it named, which is the one replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// osPath: an operating-system path. False with the reason in error (the path and the system's words) when any
// step fails; the old file is then untouched and no temporary file is left behind.
bool ReplaceFileSafely(const std::string& osPath, const std::vector<uint8_t>& bytes, std::string& error);
