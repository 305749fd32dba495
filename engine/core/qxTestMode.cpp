// TestMode: the program-wide test-start flag.
#include "qxTestMode.h"

uint8_t TestMode = 0;
