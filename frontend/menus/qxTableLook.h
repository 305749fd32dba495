// The look the front end's tables share: the high scores, the network browser and the lobby's players.
#pragma once

#include "ui/qxNewTable.h"

// A dark glass behind the rows, a steel band under the headers and the list boxes' orange for the selected row: the
// widget kit's own colours are placeholders, and its magenta reads as a missing picture.
inline void ApplyFrontEndTableLook(qxNewTable& table)
{
    table.Frame().color = {0.04f, 0.06f, 0.14f, 0.85f};
    // The scroll view's own veil (a white at 40%) would grey the glass.
    table.Background().color = {0.0f, 0.0f, 0.0f, 0.0f};
    table.HeaderBackground().color = {0.2f, 0.3f, 0.5f, 1.0f};
    table.Highlight().color = {0.78f, 0.47f, 0.08f, 1.0f};
}
