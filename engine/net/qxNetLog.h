// Log lines of the network code, all with the "qxNet:" prefix. One seam so the component's lines stay alike.
#pragma once

#include "qxString.h"

// Level 1 (warning): a peer or server sent something this side refuses, or a socket failed.
void NetWarning(const qxString& text);
