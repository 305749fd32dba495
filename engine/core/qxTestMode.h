// TestMode: 1 once the command line asked for the test start ("-TEST"); never cleared. The game world and the
// front end read it.
#pragma once

#include <cstdint>

extern uint8_t TestMode;
