// Texture variant and shininess names, looked up without the factory's not-found warning.
#include "qxMeshTextureNames.h"
#include "ResourceFactory.h"

namespace
{
// A name shorter than an extension has nothing to cut: the whole name is the base.
qxString Base(const qxString& file)
{
    return file.Length() >= 4 ? file.Substring({0, file.Length() - 4}) : file;
}
} // namespace

qxString ResolveTextureVariant(const qxString& file, const qxString& suffix)
{
    const qxString variant = Base(file) + suffix + qxString(".QXT");
    return TextureFactory.Resolve(variant, false).IsEmpty() ? file : variant;
}

qxString ResolveShininessTexture(const qxString& file)
{
    return TextureFactory.Resolve(Base(file) + qxString("_S.QXT"), false);
}
