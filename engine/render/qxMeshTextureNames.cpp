// Texture variant and shininess names, looked up without the factory's not-found warning.
#include "render/qxMeshTextureNames.h"

namespace
{
// A name shorter than an extension has nothing to cut: the whole name is the base.
qxString Base(const qxString& file)
{
    return file.Length() >= 4 ? file.Substring({0, file.Length() - 4}) : file;
}
} // namespace

qxString ResolveTextureVariant(const ResourceFactory& textures, const qxString& file, const qxString& suffix)
{
    const qxString variant = Base(file) + suffix + qxString(".QXT");
    return textures.Resolve(variant, false).IsEmpty() ? file : variant;
}

qxString ResolveShininessTexture(const ResourceFactory& textures, const qxString& file)
{
    return textures.Resolve(Base(file) + qxString("_S.QXT"), false);
}
