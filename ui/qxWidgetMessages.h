// The messages section-menu widgets send to the panel that owns them, synchronously, and their payloads.
#pragma once

#include "base/qxHash.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t qxItemClicked = HashName("qxItemClicked");
inline constexpr int32_t qxItemDoubleClicked = HashName("qxItemDoubleClicked");
inline constexpr int32_t qxItemStateChanged = HashName("qxItemStateChanged");
inline constexpr int32_t qxKeyDownMessage = HashName("qxKeyDownMessage");
inline constexpr int32_t qxKeyPressedMessage = HashName("qxKeyPressedMessage");
inline constexpr int32_t qxKeyUpMessage = HashName("qxKeyUpMessage");

// qxItemClicked and qxItemDoubleClicked.
struct qxItemPayload
{
    int32_t widgetId;
};

// qxItemStateChanged: the row for lists and tables (else 0); the flag for edit fields and text boxes
// (1 Enter, 0 the edit ended otherwise).
struct qxItemStatePayload
{
    int32_t widgetId;
    int32_t index;
    uint8_t flag;
};

// The key-watch messages.
struct qxKeyPayload
{
    int32_t widgetId;
    int32_t code;
};

static_assert(sizeof(qxItemPayload) == 4);
static_assert(sizeof(qxItemStatePayload) == 12 && offsetof(qxItemStatePayload, flag) == 8);
static_assert(sizeof(qxKeyPayload) == 8);
