// The device programs of vertex and pixel sides, linked once per device and pair and kept for the run.
// A pair that does not link is remembered as 0, so it fails validation without linking again every frame.
#pragma once

#include "qxHLSLTranslator.h"

#include <cstdint>
#include <memory>

class qxVideoBackend;

uint32_t GetLinkedProgram(qxVideoBackend& backend, const std::shared_ptr<const qxTranslatedShader>& vertex,
                          const std::shared_ptr<const qxTranslatedShader>& pixel);
// Drops the device's programs from the table (before the device goes away).
void ForgetLinkedPrograms(qxVideoBackend* backend);
int32_t GetLinkedProgramCount();
