// Resource factories: resolution through the search folders (last added first), names that exist as asked,
// the not-found line, and decoders chosen by extension.
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "tools/SampleBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Builds a decoder that carries only its extensions, in the given order, which is all the lookup
// by extension needs.
std::unique_ptr<qxDecoderFactory> Decoder(std::initializer_list<const char16_t*> extensions)
{
    auto decoder = std::make_unique<qxDecoderFactory>();
    decoder->extensions.Resize(static_cast<int32_t>(extensions.size()));
    int32_t i = 0;
    for (const char16_t* extension : extensions)
        decoder->extensions[i++] = extension;
    return decoder;
}

TEST(ResourceFactory, ResolvesThroughFoldersLastAddedFirst)
{
    qxTestFolder folder;
    // Back.QXT exists in two folders, so the result shows which folder is searched first. Sky.qxt
    // exists only in the archive, to show that packed files are found as well.
    folder.Write("Textures/Back.QXT", "t");
    folder.Write("Menu/Back.QXT", "m");
    folder.Write("Audio/Intro.OGG", "o");
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Textures/Sky.qxt", Bytes("s"), true}}));
    MountGameFolder();

    ResourceFactory textures(u"TextureFactory", u"Texture");
    textures.AddSearchFolder(u"Textures");
    textures.AddSearchFolder(u"Menu");
    ResourceFactory sounds(u"SoundFactory", u"Sound");
    sounds.AddSearchFolder(u"Audio");

    // Created after the setup, so the line counts below cover only what Resolve logs.
    qxLogCapture log;
    // Menu was added last and wins over Textures. A name found through a search folder comes back
    // in upper case, with the folder in front.
    EXPECT_EQ(textures.Resolve(u"Back.QXT", true), qxString(u"MENU\\BACK.QXT"));
    EXPECT_EQ(textures.Resolve(u"sky.QXT", true), qxString(u"TEXTURES\\SKY.QXT"));
    // This path exists as asked, so it is returned with its spelling unchanged and without a
    // search folder in front.
    EXPECT_EQ(sounds.Resolve(u"Audio\\Intro.OGG", true), qxString(u"Audio\\Intro.OGG"));
    EXPECT_EQ(sounds.Resolve(u"Intro.OGG", true), qxString(u"AUDIO\\INTRO.OGG"));
    EXPECT_TRUE(log.Lines().empty());

    // The flag only decides whether the failure is logged. The result is an empty string either
    // way.
    EXPECT_EQ(sounds.Resolve(u"Missing.WAV", false), qxString());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(sounds.Resolve(u"Missing.WAV", true), qxString());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "SoundFactory: Sound ^1Missing.WAV^7 not found!");
    EXPECT_EQ(log.Lines()[0].level, 0);
}

TEST(ResourceFactory, FindsDecodersByExtension)
{
    qxLoaderFactory<qxDecoderFactory> sounds(u"SoundFactory", u"Sound");
    qxLogCapture log;
    EXPECT_EQ(sounds.FindByExtension(u"Intro.OGG"), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << "a factory without decoders stays silent";

    sounds.AddDecoder(Decoder({u".WAV"}));
    sounds.AddDecoder(Decoder({u".OGG", u".OGA"}));
    // Only the extension counts and case does not matter, so the folder in front and the
    // lower-case .ogg make no difference.
    qxDecoderFactory* const ogg = sounds.FindByExtension(u"Audio\\intro.ogg");
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->extensions[0], qxString(u".OGG"));
    // The second extension of the same decoder leads to the same object.
    EXPECT_EQ(sounds.FindByExtension(u"x.oga"), ogg);
    EXPECT_NE(sounds.FindByExtension(u"Menu.WAV"), nullptr);
    EXPECT_NE(sounds.FindByExtension(u"Menu.WAV"), ogg);

    // Now that decoders exist, an unknown extension is worth a line, unlike the silent lookup at
    // the start.
    EXPECT_EQ(sounds.FindByExtension(u"Theme.MP3"), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "SoundFactory: Sound Theme.MP3 cannot be decoded!");
}

TEST(ResourceFactory, TheFiveFactoriesAndTheirNames)
{
    qxTestFolder folder;
    MountGameFolder();
    qxResourceFactories factories;
    // Models and skins share the general prefix, so their log lines do not tell the two apart.
    const std::pair<ResourceFactory*, const char*> cases[] = {
        {&factories.textures, "TextureFactory: Texture"}, {&factories.shaders, "ShaderFactory: Shader"},
        {&factories.sounds, "SoundFactory: Sound"},       {&factories.models, "ResourceFactory: Resource"},
        {&factories.skins, "ResourceFactory: Resource"},
    };
    for (const auto& [factory, prefix] : cases)
    {
        // A new capture for each factory, so that exactly one line is expected every time.
        qxLogCapture log;
        EXPECT_TRUE(factory->Resolve(u"Nothing.X", true).IsEmpty());
        ASSERT_EQ(log.Lines().size(), 1u);
        // With start position 0, rfind can match only at the beginning, so this checks that the
        // line starts with the prefix.
        EXPECT_EQ(log.Lines()[0].text.rfind(prefix, 0), 0u) << log.Lines()[0].text;
    }
}

} // namespace
