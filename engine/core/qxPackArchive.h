// Opening the zip pack through minizip over the engine's own file functions: 64-bit offsets, read only, and
// a short read reported as an error. minizip takes a short read that its error test does not confirm for a
// clean end of file and goes on with whatever the read left, so a truncated pack would open as an empty or
// garbled one instead of failing.
#pragma once

#include <minizip/unzip.h>
#include <string>

// Null when the file is missing or is not a readable zip archive.
unzFile OpenPackArchive(const std::string& osPath);
