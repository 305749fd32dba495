// The texture names a mesh material binds: the suffix variant of a texture ("<base><suffix>.QXT") when the
// texture factory has it, and the shininess companion ("<base>_S.QXT"), base being the stored name without
// its four-character extension.
#pragma once
#include "base/qxString.h"
#include "core/ResourceFactory.h"

// The variant's name when the texture factory finds it, else the stored name unchanged.
qxString ResolveTextureVariant(const ResourceFactory& textures, const qxString& file, const qxString& suffix);
// The resolved companion's name, or "" when there is none.
qxString ResolveShininessTexture(const ResourceFactory& textures, const qxString& file);
