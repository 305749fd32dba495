// qxShaderHelperServer: the shader helper process's side of the protocol in qxShaderHelperProtocol.h. The helper
// is a small program of its own, so that a compiler crash on a damaged program file ends the helper, not the game.
#pragma once

#include "render/qxHLSLTranslator.h"

#include <functional>
#include <memory>
#include <string>

using qxShaderHelperTranslate = std::function<std::shared_ptr<const qxTranslatedShader>(
    qxShaderStage stage, const std::string& source, const qxHLSLTranslator::Defines& defines,
    const qxHLSLTranslator::Includer& includer, std::string& error)>;

// Greets the game, readies the compiler (its built-in tables are built on the first program of each stage,
// and that cost belongs before the game asks), then translates every program the game sends on `fd`, asking
// the game for includes as the compiler meets them. Returns 0 when the game closes the channel, 1 when it
// sends something outside the protocol or the channel fails.
int ServeShaderTranslations(int fd, const qxShaderHelperTranslate& translate);
