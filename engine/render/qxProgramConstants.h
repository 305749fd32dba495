// Program constants: the constant table of a program as parameter ids, the per-instance lookup of each
// constant's parameter along the block's parent chain, and the upload of what was found.
#pragma once

#include "render/qxShaderProgram.h"

#include <cstdint>
#include <string>
#include <vector>

class qxVideoBackend;
class qxVideoDevice;
class qxTexture;
struct qxShaderParam;
struct qxTranslatedShader;

struct qxProgramConstant
{
    int32_t paramId = -1;
    int32_t firstRegister = 0;
    int32_t registerCount = 0;
    int32_t type = 3;    // D3DXPARAMETER_TYPE; 1 bool, 2 int, 11-14 samplers
    std::string uniform; // bool and int constants: the integer uniform that holds them
};

// The device's backend; null for a device without one (the in-memory device), which binds nothing.
qxVideoBackend* BackendOf(qxVideoDevice* device);

// Interns the table's names in the parameter registry.
std::vector<qxProgramConstant> RegisterProgramConstants(const qxTranslatedShader& shader);

// The parameter bound to a cache word, looking it up along the chain when the word is new. A missing one is
// logged at level 2 with `what` ("VertexShader", "PixelShader"); `remember` keeps the miss so it is logged
// once per word. A null `what` looks up silently.
const qxShaderParam* FindBoundParam(qxBinding& binding, int32_t id, qxShaderParams* params, const char* what,
                                    bool remember);

// The texture a parameter carries, or null when it carries something else.
qxTexture* TextureOf(const qxShaderParam& param);
// The bytes a parameter carries for a register upload, and how many (at most `limit`).
const void* DataOf(const qxShaderParam& param, int32_t limit, int32_t& bytes);
// A bool (type 1) or int (type 2) constant's words from a parameter, 4 a register: a float set in the block
// converts (a bool is true when it is not 0), data the parameter points at is read as 32-bit integers (a
// D3D BOOL is one, an int register four; 4 type bits mean a float, so int data is given as 16 bytes). Words
// the parameter does not cover are 0.
std::vector<int32_t> IntegersOf(const qxShaderParam& param, int32_t type, int32_t registers);

// Walks the constants: registers go to the vertex or pixel bank, bool and int constants to their integer
// uniform, samplers bind their texture to the stage numbered by their register.
void UploadProgramConstants(const std::vector<qxProgramConstant>& constants, qxShaderParams* params,
                            qxBindingCache& cache, qxVideoBackend* backend, bool vertex);
