// Sample language files: English and German in 8-bit texts, Czech in UTF-16 texts.
#include "SampleBuilder.h"

#include "qxFileWriter.h"
#include "qxLanguage.h"
#include "qxMemoryWriter.h"

namespace
{

struct KeyedText
{
    int32_t key;
    const char16_t* english;
    const char16_t* czech;
    const char16_t* german;
};

// Keys 32768-32791 name the inputs: none, a key, the eight mouse buttons, the six mouse directions, then the
// word for a game controller, its six axis directions and the word for its buttons; 32792-32795 the directions
// of its two sliders. 555661 and 555662 are the HUD's font faces: 555662, the engine's own HUD font, is the
// face of "Fonts\\HUD Font.TTF". 170 is the keyboard's entry in the controller list, 50310 and 50311 the
// default player and server names of a new profile.
constexpr KeyedText kTexts[] = {
    {555661, u"Arial", u"Arial", u"Arial"},
    {555662, u"DejaVu Sans Condensed", u"DejaVu Sans Condensed", u"DejaVu Sans Condensed"},
    {666, u"Blood", u"Krev", u"Blut"},
    {9900606, u"PAUSED", u"POZASTAVENO", u"PAUSE"},
    {1000, u"New game", u"Nová hra", u"Neues Spiel"},
    {1001, u"Options", u"Nastavení", u"Einstellungen"},
    {1002, u"Quit", u"Konec", u"Beenden"},
    {170, u"Keyboard", u"Klávesnice", u"Tastatur"},
    // The driver HUD's gear: reverse, neutral, then the suffixes of gears 1, 2, 3 and 4 and up.
    {60040, u"R", u"R", u"R"},
    {60041, u"N", u"N", u"N"},
    {60042, u"st", u".", u"."},
    {60043, u"nd", u".", u"."},
    {60044, u"rd", u".", u"."},
    {60045, u"th", u".", u"."},
    {50310, u"Player", u"Hráč", u"Spieler"},
    {50311, u"Morvane server", u"Server Morvane", u"Morvane-Server"},
    {32768, u"None", u"Žádný", u"Keine"},
    {32769, u"Key", u"Klávesa", u"Taste"},
    {32770, u"Mouse Left", u"Myš vlevo", u"Maus links"},
    {32771, u"Mouse Right", u"Myš vpravo", u"Maus rechts"},
    {32772, u"Mouse Middle", u"Myš uprostřed", u"Maus Mitte"},
    {32773, u"Mouse Button 4", u"Tlačítko myši 4", u"Maustaste 4"},
    {32774, u"Mouse Button 5", u"Tlačítko myši 5", u"Maustaste 5"},
    {32775, u"Mouse Button 6", u"Tlačítko myši 6", u"Maustaste 6"},
    {32776, u"Mouse Button 7", u"Tlačítko myši 7", u"Maustaste 7"},
    {32777, u"Mouse Button 8", u"Tlačítko myši 8", u"Maustaste 8"},
    {32778, u"Mouse X-", u"Myš X-", u"Maus X-"},
    {32779, u"Mouse X+", u"Myš X+", u"Maus X+"},
    {32780, u"Mouse Y-", u"Myš Y-", u"Maus Y-"},
    {32781, u"Mouse Y+", u"Myš Y+", u"Maus Y+"},
    {32782, u"Wheel Up", u"Kolečko nahoru", u"Mausrad hoch"},
    {32783, u"Wheel Down", u"Kolečko dolů", u"Mausrad runter"},
    {32784, u"Joystick ", u"Joystick ", u"Joystick "},
    {32785, u"X-", u"X-", u"X-"},
    {32786, u"X+", u"X+", u"X+"},
    {32787, u"Y-", u"Y-", u"Y-"},
    {32788, u"Y+", u"Y+", u"Y+"},
    {32789, u"Z-", u"Z-", u"Z-"},
    {32790, u"Z+", u"Z+", u"Z+"},
    {32791, u"Button", u"Tlačítko", u"Knopf"},
    {32792, u"Slider 1-", u"Posuvník 1-", u"Schieber 1-"},
    {32793, u"Slider 1+", u"Posuvník 1+", u"Schieber 1+"},
    {32794, u"Slider 2-", u"Posuvník 2-", u"Schieber 2-"},
    {32795, u"Slider 2+", u"Posuvník 2+", u"Schieber 2+"},
};

enum class Language
{
    English,
    Czech,
    German,
};

qxLanguageTable Table(Language language)
{
    qxLanguageTable table;
    for (const KeyedText& text : kTexts)
    {
        const char16_t* const words = language == Language::English ? text.english
                                      : language == Language::Czech ? text.czech
                                                                    : text.german;
        table.emplace(text.key, words);
    }
    return table;
}

std::vector<uint8_t> Encode(const qxLanguageTable& table, int32_t kind)
{
    qxMemoryWriter out;
    qxLanguage::Save(out, table, kind);
    return out.Bytes();
}

bool WriteFile(const qxString& name, const std::vector<uint8_t>& bytes)
{
    qxFileWriter out(name);
    out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    return out.IsOpen();
}

} // namespace

std::vector<uint8_t> SampleEnglishLanguage(int32_t edition)
{
    qxLanguageTable english = Table(Language::English);
    // Hand-made files keep stray trailing blanks; the loader trims them.
    english[1002] = u"Quit  ";
    if (edition > 0)
        english[1000] = u"New game (packed edition)";
    return Encode(english, qxLanguage::kNarrowTexts);
}

std::vector<uint8_t> SampleGermanLanguage()
{
    qxLanguageTable german = Table(Language::German);
    german[1003] = u"Größe ändern";
    return Encode(german, qxLanguage::kNarrowTexts);
}

bool WriteSampleLanguages()
{
    return WriteFile(u"Misc\\English.QXL", SampleEnglishLanguage(0)) &&
           WriteFile(u"Misc\\Czech.QXL", Encode(Table(Language::Czech), qxLanguage::kWideTexts));
}
