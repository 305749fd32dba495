// qxSpriteBatch: the shared sprite shaders.
#include "qxSpriteBatch.h"

qxShader* qxSpriteBatch::s_solidShader = nullptr;
qxShader* qxSpriteBatch::s_alphaShader = nullptr;
qxShader* qxSpriteBatch::s_addShader = nullptr;
