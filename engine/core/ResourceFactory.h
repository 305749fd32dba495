// ResourceFactory: turns a resource's short name ("Mouse.QXT", "Menu.WAV") into the path a file source has,
// by looking in the kind's search folders, and, for the kinds that decode (textures, sounds), picks the
// decoder by the name's extension. The five factories exist for the whole run; start-up fills their folders
// and decoders on the main thread before anything resolves, after which they are only read.
#pragma once

#include "qxArray.h"
#include "qxString.h"

#include <memory>
#include <vector>

// Every decoder factory has its upper-case extensions with their dot (".WAV"); the operation that creates
// the decoder belongs to each resource kind (its arguments differ), so this base has only what the registry
// reads.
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

    // The first decoder (in the order added) with an extension the upper-cased name ends with. Null without
    // a word when the factory has no decoders; null with the line "... cannot be decoded!" when none fits.
    qxDecoderFactory* FindByExtension(const qxString& name) const;

    void AddSearchFolder(const qxString& folder) { m_folders.push_back(folder); }
    // Removes the first folder equal to the name (a folder added for one load); false when none is.
    bool RemoveSearchFolder(const qxString& folder);
    // The factory owns its decoders until it is destroyed at exit.
    void AddDecoder(std::unique_ptr<qxDecoderFactory> decoder) { m_decoders.push_back(std::move(decoder)); }

    const qxString& GetName() const { return m_name; }
    const qxString& GetKind() const { return m_kind; }
    const std::vector<qxString>& GetSearchFolders() const { return m_folders; }

  private:
    qxString m_name;
    qxString m_kind;
    std::vector<qxString> m_folders;
    std::vector<std::unique_ptr<qxDecoderFactory>> m_decoders;
};

// Textures ("Textures", "Menu"; the .QXT loader from the video device), shaders ("Shaders"), sounds ("Audio";
// the WAV then OGG loaders), models ("Models") and soft-skinned meshes (no folders). Created empty: start-up
// adds the folders and decoders. Used only once main has started.
extern ResourceFactory TextureFactory;
extern ResourceFactory ShaderFactory;
extern ResourceFactory SoundFactory;
extern ResourceFactory ModelFactory;
extern ResourceFactory SkinFactory;
