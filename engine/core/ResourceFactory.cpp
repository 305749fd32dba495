// ResourceFactory: name resolution through search folders and loader lookup by extension.
#include "core/ResourceFactory.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "core/qxSoundLoader.h"
#include "core/qxTextureLoader.h"

// Models and skins are left to the default constructor, so their log lines read "ResourceFactory:
// Resource ...".
qxResourceFactories::qxResourceFactories()
    : textures(u"TextureFactory", u"Texture"), shaders(u"ShaderFactory", u"Shader"), sounds(u"SoundFactory", u"Sound")
{
}

// Here, where the loader types are complete.
qxResourceFactories::~qxResourceFactories() = default;

ResourceFactory::ResourceFactory() : ResourceFactory(u"ResourceFactory", u"Resource")
{
}

ResourceFactory::ResourceFactory(const qxString& name, const qxString& kind) : m_name(name), m_kind(kind)
{
}

// Takes out one entry per call, from the front, while Resolve searches from the back: with A, B,
// A, removing A leaves B, A, and A is still looked in first.
bool ResourceFactory::RemoveSearchFolder(const qxString& folder)
{
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it)
    {
        if (*it == folder)
        {
            m_folders.erase(it);
            return true;
        }
    }
    return false;
}

qxString ResourceFactory::Resolve(const qxString& name, bool warn) const
{
    if (SourceHasFile(name))
        return name;
    for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
    {
        // "Textures" and "Mouse.QXT" are looked up as "Textures\Mouse.QXT" and returned as
        // "TEXTURES\MOUSE.QXT".
        qxString path = FormatString("%s\\%s", *folder, name);
        if (SourceHasFile(path))
            return path.ToUpper();
    }
    // Warn affects only the log; the empty string is the caller's sign of failure either way.
    if (warn)
        LogPrint("%s: %s ^1%s^7 not found!", m_name, m_kind, name);
    return qxString();
}

// The caller upper-cases the name first, as FindByExtension does; a loader without extensions
// matches nothing.
bool ResourceFactory::HasExtension(const qxString& upperName, const qxDecoderFactory& loader)
{
    for (const qxString& extension : loader.extensions)
    {
        if (upperName.EndsWith(extension))
            return true;
    }
    return false;
}

void ResourceFactory::ReportUndecodable(const qxString& name) const
{
    LogPrint("%s: %s %s cannot be decoded!", m_name, m_kind, name);
}
