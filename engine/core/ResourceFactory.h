// ResourceFactory: turns a resource's short name ("Mouse.QXT", "Menu.WAV") into the path a file source has,
// by looking in the kind's search folders; qxLoaderFactory adds, for the kinds that decode (textures, sounds),
// the loaders of that kind, picked by the name's extension. The engine owns the run's five factories
// (qxResourceFactories) and hands them to its devices; start-up fills their folders and loaders on the main
// thread before anything resolves, after which they are only read, and the program's shutdown takes the
// loaders back.
#pragma once

#include "base/qxArray.h"
#include "base/qxString.h"

#include <cstdint>
#include <memory>
#include <vector>

// Every loader has its upper-case extensions with their dot (".WAV"); the operation that creates the
// resource belongs to each resource kind (its arguments differ), so this base has only what the factory reads.
class qxDecoderFactory
{
  public:
    virtual ~qxDecoderFactory() { extensions.Free(); }

    qxArray<qxString> extensions;
};

class ResourceFactory
{
  public:
    // Named "ResourceFactory" of kind "Resource".
    ResourceFactory();
    ResourceFactory(const qxString& name, const qxString& kind);

    // The name as asked when a source has it (letter case kept); otherwise "folder\name", upper-cased, from
    // the first folder that has it, the last added looked in first; otherwise "" and, with warn, the line
    // "<factory>: <kind> <name> not found!".
    qxString Resolve(const qxString& name, bool warn) const;

    void AddSearchFolder(const qxString& folder) { m_folders.push_back(folder); }
    // Removes the first folder equal to the name (a folder added for one load); false when none is.
    bool RemoveSearchFolder(const qxString& folder);

    const qxString& GetName() const { return m_name; }
    const qxString& GetKind() const { return m_kind; }
    const std::vector<qxString>& GetSearchFolders() const { return m_folders; }

  protected:
    // Whether the upper-cased name ends with one of the loader's extensions.
    static bool HasExtension(const qxString& upperName, const qxDecoderFactory& loader);
    // The line "<factory>: <kind> <name> cannot be decoded!".
    void ReportUndecodable(const qxString& name) const;

  private:
    qxString m_name;
    qxString m_kind;
    std::vector<qxString> m_folders;
};

// A factory whose kind decodes: it owns loaders of one type, so a caller gets that type back.
template <typename Loader> class qxLoaderFactory : public ResourceFactory
{
  public:
    using ResourceFactory::ResourceFactory;

    // The first loader (in the order added) with an extension the upper-cased name ends with. Null without
    // a word when the factory has no loaders; null with the line "... cannot be decoded!" when none fits.
    Loader* FindByExtension(const qxString& name) const
    {
        if (m_loaders.empty())
            return nullptr;
        qxString upper = name;
        upper.ToUpper();
        for (const auto& loader : m_loaders)
        {
            if (HasExtension(upper, *loader))
                return loader.get();
        }
        ReportUndecodable(name);
        return nullptr;
    }

    // The factory owns its loaders until they are cleared or it is destroyed at exit.
    void AddDecoder(std::unique_ptr<Loader> loader) { m_loaders.push_back(std::move(loader)); }
    void ClearDecoders() { m_loaders.clear(); }
    int32_t GetDecoderCount() const { return static_cast<int32_t>(m_loaders.size()); }

  private:
    std::vector<std::unique_ptr<Loader>> m_loaders;
};

class qxSoundLoader;
class qxTextureLoader;
using qxTextureFactory = qxLoaderFactory<qxTextureLoader>;
using qxSoundFactory = qxLoaderFactory<qxSoundLoader>;

// The five factories of a run: textures ("Textures", "Menu"; the .QXT loader), shaders ("Shaders"), sounds
// ("Audio"; the WAV then OGG loaders), models ("Models") and soft-skinned meshes (no folders). Created empty:
// the engine's start-up adds the folders and app/ the loaders. The engine owns the program's set and hands it
// to the devices it is given; a device made alone (tools, tests) resolves through a set of its own.
class qxResourceFactories
{
  public:
    qxResourceFactories();
    ~qxResourceFactories();

    qxResourceFactories(const qxResourceFactories&) = delete;
    qxResourceFactories& operator=(const qxResourceFactories&) = delete;

    qxTextureFactory textures;
    ResourceFactory shaders;
    qxSoundFactory sounds;
    ResourceFactory models;
    ResourceFactory skins;
};
