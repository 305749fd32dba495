// The select menu's car section in the sample folder: its texts (buttons, progress, ranks, the cars' figures
// and the sample cars' shown name) and the four page headings' pictures.
#include "tools/SampleCarSection.h"
#include "tools/SampleBuilder.h"

#include "base/qxFileWriter.h"
#include "core/qxLanguage.h"

namespace
{

struct SectionText
{
    int32_t key;
    const char16_t* english;
    const char16_t* czech;
    const char16_t* german;
};

// 50051, 50053, 50054 and 50210-50219 take an integer, 50060-50062 a float, 50063 and 50064 an integer.
constexpr SectionText kTexts[] = {
    {50002, u"<", u"<", u"<"},
    {50003, u">", u">", u">"},
    {50006, u"Start", u"Start", u"Start"},
    // The car flag the section hands to the mission's cars is their automatic gearbox.
    {50013, u"Automatic", u"Automatická", u"Automatik"},
    {50014, u"Manual", u"Ruční", u"Schaltung"},
    {50015, u"gearbox", u"převodovka", u"Getriebe"},
    {50050, u"Your career", u"Tvoje kariéra", u"Deine Karriere"},
    {50051, u"Money: $%d", u"Peníze: $%d", u"Geld: $%d"},
    {50052, u"Rank:", u"Hodnost:", u"Rang:"},
    {50053, u"Races won: %d", u"Vyhrané závody: %d", u"Siege: %d"},
    {50054, u"Races lost: %d", u"Prohrané závody: %d", u"Niederlagen: %d"},
    // On the HUD's scale the sample's cars top out between 100 and 160 km/h: the sheet times them to 50 and to 100.
    {50060, u"0-50 km/h: %.1f s", u"0-50 km/h: %.1f s", u"0-50 km/h: %.1f s"},
    {50061, u"0-100 km/h: %.1f s", u"0-100 km/h: %.1f s", u"0-100 km/h: %.1f s"},
    {50062, u"Top speed: %.0f km/h", u"Max. rychlost: %.0f km/h", u"Spitze: %.0f km/h"},
    {50063, u"Weight: %d kg", u"Hmotnost: %d kg", u"Gewicht: %d kg"},
    {50064, u"Class: %d", u"Třída: %d", u"Klasse: %d"},
    {50210, u"Rookie (%d)", u"Nováček (%d)", u"Neuling (%d)"},
    {50211, u"Driver (%d)", u"Řidič (%d)", u"Fahrer (%d)"},
    {50212, u"Runner (%d)", u"Kurýr (%d)", u"Kurier (%d)"},
    {50213, u"Wheelman (%d)", u"Šofér (%d)", u"Chauffeur (%d)"},
    {50214, u"Hotshot (%d)", u"Eso (%d)", u"Ass (%d)"},
    {50215, u"Veteran (%d)", u"Veterán (%d)", u"Veteran (%d)"},
    {50216, u"Road boss (%d)", u"Pán silnic (%d)", u"Straßenboss (%d)"},
    {50217, u"Street king (%d)", u"Král ulic (%d)", u"Straßenkönig (%d)"},
    {50218, u"Legend (%d)", u"Legenda (%d)", u"Legende (%d)"},
    {50219, u"Myth (%d)", u"Mýtus (%d)", u"Mythos (%d)"},
    {50300, u"Name:", u"Jméno:", u"Name:"},
    {kSampleCarNameText, u"Vandry", u"Vandry", u"Vandry"},
    {kSamplePoliceCarNameText, u"Police car", u"Policejní vůz", u"Polizeiwagen"},
    {kSampleSmallCarNameText, u"Pottle", u"Pottle", u"Pottle"},
    {kSampleSportsCarNameText, u"Skarlet", u"Skarlet", u"Skarlet"},
    // The lobby: the player table's columns, the kick button, the server's name, a car no table has, ready.
    {50150, u"Player", u"Hráč", u"Spieler"},
    {50151, u"Car", u"Vůz", u"Wagen"},
    {50152, u"State", u"Stav", u"Status"},
    {50043, u"Kick", u"Vyhodit", u"Rauswerfen"},
    {50301, u"Server:", u"Server:", u"Server:"},
    {50302, u"Unknown car", u"Neznámý vůz", u"Unbekannter Wagen"},
    {50303, u"Ready", u"Připraven", u"Bereit"},
    {50304, u"Not ready", u"Nepřipraven", u"Nicht bereit"},
    {1100400, u"%s joined the game", u"%s se připojil ke hře", u"%s ist dem Spiel beigetreten"},
    {1100401, u"%s is now called %s", u"%s se nyní jmenuje %s", u"%s heißt jetzt %s"},
};

// A heading picture: a band of the colour fading to transparent toward its right end.
std::vector<uint8_t> HeadingBand(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> texels;
    texels.reserve(static_cast<size_t>(width * height * 4));
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
            texels.insert(texels.end(), {blue, green, red, static_cast<uint8_t>(255 - 255 * x / width)});
    }
    return texels;
}

} // namespace

void AddSampleCarSectionTexts(qxLanguageTable& table, int32_t language)
{
    for (const SectionText& text : kTexts)
        table.emplace(text.key, language == 0 ? text.english : language == 1 ? text.czech : text.german);
}

bool WriteSampleCarSection()
{
    const struct
    {
        const char16_t* name;
        uint8_t red, green, blue;
    } headings[] = {
        {u"Menu\\MS_Main1.QXT", 40, 90, 160},
        {u"Menu\\MS_Main2.QXT", 160, 60, 40},
        {u"Menu\\MS_Main3.QXT", 60, 60, 60},
        {u"Menu\\MS_Main4.QXT", 40, 130, 60},
    };
    for (const auto& heading : headings)
    {
        SampleQxtImage image;
        image.width = image.imageWidth = 128;
        image.height = image.imageHeight = 16;
        image.levels.push_back(HeadingBand(128, 16, heading.red, heading.green, heading.blue));
        const std::vector<uint8_t> bytes = SampleQxt(image);
        qxFileWriter out(heading.name);
        out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (!out.IsOpen())
            return false;
    }
    return true;
}
