// Sample language files: English and German in 8-bit texts, Czech in UTF-16 texts.
#include "tools/SampleBuilder.h"
#include "tools/SampleCarSection.h"

#include "base/qxFileWriter.h"
#include "base/qxMemoryWriter.h"
#include "core/qxLanguage.h"

namespace
{

// Keeps the sample texts of three languages side by side and turns them into language files. Table
// picks one column of kTexts, adds the car section's texts and returns a qxLanguageTable, which
// Encode runs through qxLanguage::Save into bytes. English and German are handed out as bytes,
// with a few texts changed first, while WriteSampleLanguages puts English and Czech on disk.
// WriteSampleFile at the end is the general helper that the sample driver's files go through too.
// The calls share nothing but the constant rows, so each language is built anew whenever it is
// asked for.
struct KeyedText
{
    // The same number stands for the same text in all languages, so the code that shows a text
    // needs to know only the key. Keys go beyond 16 bits, up to 9900606 here. The rows need no
    // sorting, since the texts end up in a table looked up by key: 9100 stands before 60000, and
    // 170 comes after 60203.
    int32_t key;
    // The three pointers lead to string literals, which live as long as the program, so a row owns
    // nothing and can be constexpr. Where a text holds placeholders, the other two columns hold
    // the same ones in the same order, as "%s is now called %s" does, because one call fills in
    // whichever language is loaded. A translation that swapped a %s and a %d would hand the wrong
    // argument to each.
    const char16_t* english;
    // Letters such as ě, ř and ů are missing from the Western European 8-bit code pages, which is
    // why this column is saved as wide texts. A translation need not match the English in shape:
    // the ordinal endings "st", "nd" and "rd" are all "." here.
    const char16_t* czech;
    // As the last member this is the one a short row would leave out, and the language would then
    // get a null pointer for its text, so a row has to give all three, even where they are equal,
    // as in "Vex". Long texts are split into adjacent literals, which are joined with nothing
    // between them; the blank at a break has to stand inside one of the pieces, as in "zum Abend "
    // before "werden.".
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
    // The sample mission's message: long enough that the cut-scene subtitle wraps it onto two lines.
    {9100, u"The city holds its breath. A big yellow arrow hovers over your car: watch the sky turn to evening.",
     u"Město zatajuje dech. Nad tvým autem se vznáší velká žlutá šipka: dívej se, jak se obloha mění ve večer.",
     u"Die Stadt hält den Atem an. Über deinem Auto schwebt ein großer gelber Pfeil: sieh den Himmel zum Abend "
     u"werden."},
    // Races: the gate banner, the race display, the results and the high-score screen (60022 and 60032 are
    // formats; 60042 onward are the ordinal endings by place).
    // The sample Rush's computer racers.
    {9110, u"Vex", u"Vex", u"Vex"},
    {9111, u"Orla", u"Orla", u"Orla"},
    {9112, u"Tamsin", u"Tamsin", u"Tamsin"},
    {9113, u"Jory", u"Jory", u"Jory"},
    // The Rush countdown: 60000 + the whole seconds left, then the release.
    {60000, u"1", u"1", u"1"},
    {60001, u"2", u"2", u"2"},
    {60002, u"3", u"3", u"3"},
    {60003, u"GO!", u"JEĎ!", u"LOS!"},
    {60050, u"CHECKPOINT", u"KONTROLA", u"KONTROLLPUNKT"},
    {60051, u"FINAL LAP", u"POSLEDNÍ KOLO", u"LETZTE RUNDE"},
    {60052, u"LAP RECORD", u"REKORD KOLA", u"RUNDENREKORD"},
    {60005, u"LAP", u"KOLO", u"RUNDE"},
    {60010, u"You finished first", u"Dojel jsi první", u"Du bist Erster"},
    {60011, u"You finished second", u"Dojel jsi druhý", u"Du bist Zweiter"},
    {60012, u"You finished among the field", u"Dojel jsi v poli", u"Du bist im Feld angekommen"},
    {60013, u"You finished last", u"Dojel jsi poslední", u"Du bist Letzter"},
    {60014, u"Out of time", u"Vypršel čas", u"Zeit abgelaufen"},
    {60015, u"Wrecked", u"Zničeno", u"Zerstört"},
    {60020, u"Press Enter to continue", u"Pokračuj klávesou Enter", u"Weiter mit Enter"},
    {60021, u"Waiting for the others", u"Čeká se na ostatní", u"Warte auf die anderen"},
    {60022, u"Top speed %.0f km/h", u"Nejvyšší rychlost %.0f km/h", u"Höchstgeschwindigkeit %.0f km/h"},
    {60023, u"Best lap ", u"Nejlepší kolo ", u"Beste Runde "},
    {60024, u"Total ", u"Celkem ", u"Gesamt "},
    {60030, u"out of time", u"vypršel čas", u"Zeit abgelaufen"},
    {60031, u"wrecked", u"zničeno", u"zerstört"},
    {60032, u"about %s", u"asi %s", u"etwa %s"},
    {60033, u"left", u"odešel", u"gegangen"},
    {60042, u"st", u".", u"."},
    {60043, u"nd", u".", u"."},
    {60044, u"rd", u".", u"."},
    {60200, u"Player", u"Hráč", u"Spieler"},
    {60201, u"Car", u"Auto", u"Auto"},
    {60202, u"Race", u"Závod", u"Rennen"},
    {60203, u"Lap", u"Kolo", u"Runde"},
    {1000, u"New game", u"Nová hra", u"Neues Spiel"},
    {1001, u"Options", u"Nastavení", u"Einstellungen"},
    {1002, u"Quit", u"Konec", u"Beenden"},
    {170, u"Keyboard", u"Klávesnice", u"Tastatur"},
    // The classic menus: the main menu's items 700-705, the options menu's 710-713.
    {700, u"Continue", u"Pokračovat", u"Fortsetzen"},
    {701, u"Single player", u"Hra jednoho hráče", u"Einzelspieler"},
    {702, u"Multiplayer", u"Hra více hráčů", u"Mehrspieler"},
    {703, u"Options", u"Nastavení", u"Optionen"},
    {704, u"Credits", u"Autoři", u"Mitwirkende"},
    {705, u"Quit", u"Konec", u"Beenden"},
    {710, u"Video", u"Obraz", u"Grafik"},
    {711, u"Audio", u"Zvuk", u"Ton"},
    {712, u"Controls", u"Ovládání", u"Steuerung"},
    {713, u"Back", u"Zpět", u"Zurück"},
    // The option pages' rows and lists.
    {130, u"Effects volume", u"Hlasitost efektů", u"Effektlautstärke"},
    {131, u"Music volume", u"Hlasitost hudby", u"Musiklautstärke"},
    {132, u"Back", u"Zpět", u"Zurück"},
    {140, u"Controller", u"Ovladač", u"Eingabegerät"},
    {141, u"Throttle", u"Plyn", u"Gas"},
    {142, u"Brake / reverse", u"Brzda / couvání", u"Bremse / Rückwärts"},
    {143, u"Steer left", u"Zatočit vlevo", u"Links lenken"},
    {144, u"Steer right", u"Zatočit vpravo", u"Rechts lenken"},
    {145, u"Handbrake", u"Ruční brzda", u"Handbremse"},
    {146, u"Boost", u"Turbo", u"Turbo"},
    {147, u"Gear up", u"Zařadit výš", u"Hochschalten"},
    {148, u"Gear down", u"Zařadit níž", u"Runterschalten"},
    {149, u"Lights", u"Světla", u"Licht"},
    {150, u"Car special", u"Zvláštní funkce", u"Sonderfunktion"},
    {151, u"Camera", u"Kamera", u"Kamera"},
    {152, u"Look back", u"Pohled dozadu", u"Rückblick"},
    {153, u"Direct steering", u"Přímé řízení", u"Direkte Lenkung"},
    {154, u"Force feedback", u"Silová zpětná vazba", u"Force Feedback"},
    {160, u"Back", u"Zpět", u"Zurück"},
    {520, u"Off", u"Vypnuto", u"Aus"},
    {521, u"On", u"Zapnuto", u"An"},
    {640, u"Static", u"Statické", u"Statisch"},
    {641, u"Dynamic", u"Dynamické", u"Dynamisch"},
    {650, u"Off", u"Vypnuto", u"Aus"},
    {651, u"Own car", u"Vlastní auto", u"Eigenes Auto"},
    {652, u"Own car and world", u"Vlastní auto a svět", u"Eigenes Auto und Welt"},
    {653, u"All cars", u"Všechna auta", u"Alle Autos"},
    {66400, u"Low", u"Nízké", u"Niedrig"},
    {66401, u"Medium", u"Střední", u"Mittel"},
    {66402, u"High", u"Vysoké", u"Hoch"},
    {66405, u"Adapter", u"Grafická karta", u"Grafikkarte"},
    {66406, u"Resolution", u"Rozlišení", u"Auflösung"},
    {66407, u"Texture detail", u"Detail textur", u"Texturdetails"},
    {66408, u"Shader detail", u"Detail shaderů", u"Shaderdetails"},
    {66409, u"Reflections", u"Odrazy", u"Spiegelungen"},
    {66410, u"Brightness", u"Jas", u"Helligkeit"},
    {66411, u"Contrast", u"Kontrast", u"Kontrast"},
    {66412, u"Back", u"Zpět", u"Zurück"},
    {66413, u"Car light shadows", u"Stíny světel aut", u"Schatten der Autolichter"},
    {66414, u"Motion blur", u"Rozmazání pohybem", u"Bewegungsunschärfe"},
    // The driver HUD's gear: reverse, neutral, then the suffixes of gears 1, 2, 3 and 4 and up.
    {60040, u"R", u"R", u"R"},
    {60041, u"N", u"N", u"N"},
    {60042, u"st", u".", u"."},
    {60043, u"nd", u".", u"."},
    {60044, u"rd", u".", u"."},
    {60045, u"th", u".", u"."},
    // The multiplayer browser: its table's column titles, the game mode the browsers list, its back button.
    {1100300, u"Game", u"Hra", u"Spiel"},
    {1100301, u"Mode", u"Režim", u"Modus"},
    {1100302, u"Players", u"Hráči", u"Spieler"},
    {1100317, u"Free ride", u"Volná jízda", u"Freie Fahrt"},
    // The lobby's chat announces a player's first name, and every later change of it.
    {1100400, u"%s joins the game", u"%s se připojuje ke hře", u"%s tritt dem Spiel bei"},
    {1100401, u"%s is now called %s", u"%s se nyní jmenuje %s", u"%s heißt jetzt %s"},
    // A player who leaves, in the lobby's chat and over the running game; how a joined player's game with the host
    // ended.
    {1100402, u"%s left the game", u"%s opustil hru", u"%s hat das Spiel verlassen"},
    {1100403, u"The host ended the game", u"Hostitel hru ukončil", u"Der Gastgeber hat das Spiel beendet"},
    {1100404, u"The connection to the host was lost", u"Spojení s hostitelem se ztratilo",
     u"Die Verbindung zum Gastgeber ist abgerissen"},
    // The select screen's contacts panel: its buttons and captions, the requirements, the contacts' names and
    // the respect texts by shortfall; then the sample contacts' missions, each a name and a description.
    {50004, u"Previous", u"Předchozí", u"Zurück"},
    {50005, u"Next", u"Další", u"Weiter"},
    {50010, u"Contact:", u"Kontakt:", u"Kontakt:"},
    {50011, u"Missions open: %d", u"Otevřené mise: %d", u"Offene Missionen: %d"},
    {50012, u"Missions", u"Mise", u"Missionen"},
    {50040, u"Requirements:", u"Požadavky:", u"Voraussetzungen:"},
    {50041, u"No money needed", u"Peníze nejsou potřeba", u"Kein Geld nötig"},
    {50042, u"Money needed: $%d", u"Potřebné peníze: $%d", u"Nötiges Geld: $%d"},
    {50044, u"Won already: this race pays no more.", u"Už vyhráno: tento závod už nic nevynese.",
     u"Schon gewonnen: dieses Rennen bringt nichts mehr."},
    {50100, u"Harbour", u"Přístav", u"Hafen"},
    {50101, u"Old Town", u"Staré město", u"Altstadt"},
    {50102, u"Docks", u"Doky", u"Docks"},
    {50103, u"Airfield", u"Letiště", u"Flugplatz"},
    {50104, u"Hills", u"Kopce", u"Hügel"},
    {50200, u"Respect: enough", u"Respekt: dost", u"Respekt: genug"},
    {50201, u"A little more respect is needed.", u"Chybí trochu respektu.", u"Etwas mehr Respekt ist nötig."},
    {50202, u"More respect is needed.", u"Chybí respekt.", u"Mehr Respekt ist nötig."},
    {50203, u"Much more respect is needed.", u"Chybí hodně respektu.", u"Viel mehr Respekt ist nötig."},
    {50204, u"Far more respect is needed.", u"Chybí velmi mnoho respektu.", u"Weit mehr Respekt ist nötig."},
    // A mission that waits for missions completed before it.
    {50205, u"Opens after %d more missions", u"Otevře se po dalších misích: %d", u"Offen nach %d weiteren Missionen"},
    // Enter on a locked mission.
    {50206, u"Locked: it waits for what is in red below.", u"Zamčeno: čeká na to, co je níže červeně.",
     u"Gesperrt: es wartet auf das, was unten rot steht."},
    // Why the lobby's Start does not start yet.
    {50207, u"The mission is locked", u"Mise je zamčená", u"Die Mission ist gesperrt"},
    {50208, u"Not every player is ready", u"Ne všichni hráči jsou připraveni", u"Nicht alle Spieler sind bereit"},
    {51000, u"Night Patrol", u"Noční hlídka", u"Nachtstreife"},
    {51001, u"Through four gates round the centre's blocks in 75 seconds, a car hunting you. Pays $500 and 40 respect.",
     u"Čtyřmi branami kolem bloků centra za 75 sekund, za tebou auto, které tě loví. Vynese $500 a 40 respektu.",
     u"Durch vier Tore um die Blöcke des Zentrums in 75 Sekunden, ein Wagen jagt dich. Bringt $500 und 40 Respekt."},
    {51002, u"Centre Loop", u"Okruh centrem", u"Zentrumsrunde"},
    {51003, u"Two laps round the centre block against two police cars: finish first. Pays $1500 and 30 respect, once.",
     u"Dvě kola kolem centra proti dvěma policejním autům: dojeď první. Jednou vynese $1500 a 30 respektu.",
     u"Zwei Runden um den Zentrumsblock gegen zwei Polizeiwagen: komm als Erster an. Bringt einmal $1500 und 30 "
     u"Respekt."},
    {51004, u"Borrowed Siren", u"Vypůjčená siréna", u"Geliehene Sirene"},
    {51005,
     u"The police car through six gates round the ring in two minutes, the chopper after you. Opens the Old Town; "
     u"lost, the repairs cost $500.",
     u"Policejním autem šesti branami kolem okruhu za dvě minuty, za tebou vrtulník. Otevře Staré město; prohra stojí "
     u"$500 za opravy.",
     u"Mit dem Polizeiwagen durch sechs Tore um den Ring in zwei Minuten, der Hubschrauber hinter dir. Öffnet die "
     u"Altstadt; verloren kostet die Reparatur $500."},
    {51006, u"Old Town Sprint", u"Sprint starým městem", u"Altstadtsprint"},
    {51007,
     u"Once round the blocks west of the centre in the lent Skarlet, against a Vandry and a police car: finish first. "
     u"Pays $2000, 40 respect and the Skarlet, once.",
     u"Jednou kolem bloků západně od centra v zapůjčeném Skarletu proti Vandry a policejnímu autu: dojeď první. "
     u"Jednou vynese $2000, 40 respektu a Skarlet.",
     u"Einmal um die Blöcke westlich des Zentrums im geliehenen Skarlet gegen einen Vandry und einen Polizeiwagen: "
     u"komm "
     u"als Erster an. Bringt einmal $2000, 40 Respekt und den Skarlet."},
    {51008, u"Ring Rush", u"Rush na okruhu", u"Ring-Rush"},
    {51009, u"Four cars once round the ring of streets: the first over the line wins.",
     u"Čtyři auta jednou kolem okruhu ulic: vyhrává první v cíli.",
     u"Vier Wagen einmal um den Straßenring: wer zuerst über die Linie fährt, gewinnt."},
    {51012, u"Free Drive", u"Volná jízda", u"Freie Fahrt"},
    {51013, u"Every player drives the car of their choice round the city, with no end: Esc leaves.",
     u"Každý hráč jezdí městem autem podle své volby, bez konce: Esc odchází.",
     u"Jeder fährt den Wagen seiner Wahl durch die Stadt, ohne Ende: Esc verlässt das Spiel."},
    {50000, u"Back", u"Zpět", u"Zurück"},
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
    // What a new player meets: the prologue's briefing and the select screen's first race.
    {9120,
     u"Drive north up the street and through the gate ahead. The yellow arrow at the top left of the screen "
     u"points to the next gate.",
     u"Jeď ulicí na sever a projeď bránou před sebou. Žlutá šipka vlevo nahoře na obrazovce ukazuje k další bráně.",
     u"Fahr die Straße nach Norden und durch das Tor vor dir. Der gelbe Pfeil oben links im Bild zeigt zum nächsten "
     u"Tor."},
    {51010, u"East Street Sprint", u"Sprint Východní ulicí", u"Oststraßen-Sprint"},
    {51011,
     u"Twice round the ring of streets against three racers in cars of the class below yours: finish first. Pays "
     u"$1000 and 20 respect each win.",
     u"Dvakrát kolem okruhu ulic proti třem jezdcům v autech o třídu nižších než tvoje: dojeď první. Každá výhra "
     u"vynese $1000 a 20 respektu.",
     u"Zweimal um den Straßenring gegen drei Fahrer in Wagen der Klasse unter deiner: komm als Erster an. Jeder Sieg "
     u"bringt $1000 und 20 Respekt."},
    // The career's missions: the briefings, the ends and the game over.
    {9130, u"Mission failed: out of time.", u"Mise selhala: vypršel čas.", u"Mission gescheitert: Zeit abgelaufen."},
    {9131, u"Mission failed: your car is wrecked.", u"Mise selhala: tvoje auto je zničené.",
     u"Mission gescheitert: dein Wagen ist zerstört."},
    {9132, u"Game over: your money has run out. Your career starts again from the prologue.",
     u"Konec hry: došly ti peníze. Tvoje kariéra začíná znovu od prologu.",
     u"Spiel vorbei: dein Geld ist aufgebraucht. Deine Karriere beginnt wieder beim Prolog."},
    // Each of these is shown in the cut-scene bars, whose subtitle holds two lines.
    {9133, u"Night patrol: through the four gates before the clock runs out. A car is out to wreck you.",
     u"Noční hlídka: projeď čtyřmi branami, než vyprší čas. Jedno auto tě chce zničit.",
     u"Nachtstreife: durch die vier Tore, bevor die Zeit abläuft. Ein Wagen will dich zerstören."},
    {9143, u"The arrow at the top left points to the next gate; the top right counts gates and seconds.",
     u"Šipka vlevo nahoře ukazuje k další bráně; vpravo nahoře jsou brány a sekundy.",
     u"Der Pfeil oben links zeigt zum nächsten Tor; oben rechts stehen Tore und Sekunden."},
    {9134, u"Patrol done: $500 and 40 respect.", u"Hlídka splněna: $500 a 40 respektu.",
     u"Streife erledigt: $500 und 40 Respekt."},
    {9135, u"The police car is yours for two minutes: through the six gates round the ring.",
     u"Policejní auto je tvoje na dvě minuty: projeď šesti branami kolem okruhu.",
     u"Der Polizeiwagen gehört dir für zwei Minuten: durch die sechs Tore um den Ring."},
    {9144, u"Bring it back before its owners miss it. The chopper is after you.",
     u"Vrať ho dřív, než ho majitelé pohřeší. Za tebou letí vrtulník.",
     u"Bring ihn zurück, bevor er vermisst wird. Der Hubschrauber ist hinter dir her."},
    // The races' briefings, over the game as the countdown runs.
    {9140,
     u"East Street Sprint: twice round the ring, anticlockwise, against three racers a class below you. Finish first.",
     u"Sprint Východní ulicí: dvakrát kolem okruhu proti směru hodin proti třem jezdcům o třídu níž. Dojeď první.",
     u"Oststraßen-Sprint: zweimal um den Ring gegen den Uhrzeigersinn gegen drei Fahrer eine Klasse unter dir. Komm "
     u"als "
     u"Erster an."},
    {9141, u"Centre Loop: twice round the ring, clockwise, against two police cars. Finish first.",
     u"Okruh centrem: dvakrát kolem okruhu po směru hodin proti dvěma policejním autům. Dojeď první.",
     u"Zentrumsrunde: zweimal um den Ring im Uhrzeigersinn gegen zwei Polizeiwagen. Komm als Erster an."},
    {9142,
     u"Old Town Sprint: the Skarlet is lent to you. Once round the blocks west, ahead of a Vandry and a police car.",
     u"Sprint starým městem: Skarlet máš zapůjčený. Jednou kolem bloků na západě, před Vandry a policejním autem.",
     u"Altstadtsprint: der Skarlet ist dir geliehen. Einmal um die Blöcke im Westen, vor einem Vandry und einem "
     u"Polizeiwagen."},
    {9136, u"Back unseen: $2000, 50 respect and a new contact, the Old Town (Page Down on the select screen).",
     u"Zpět bez povšimnutí: $2000, 50 respektu a nový kontakt, Staré město (Page Down na výběru misí).",
     u"Unbemerkt zurück: $2000, 50 Respekt und ein neuer Kontakt, die Altstadt (Bild ab in der Auswahl)."},
    {9137, u"Mission failed: out of time. The police car's repairs cost you $500.",
     u"Mise selhala: vypršel čas. Opravy policejního auta tě stojí $500.",
     u"Mission gescheitert: Zeit abgelaufen. Die Reparatur des Polizeiwagens kostet dich $500."},
    {9138, u"Mission failed: the police car is wrecked. Its repairs cost you $500.",
     u"Mise selhala: policejní auto je zničené. Opravy tě stojí $500.",
     u"Mission gescheitert: der Polizeiwagen ist zerstört. Die Reparatur kostet dich $500."},
    {9139, u"Through, past the bosses: $500 and 10 respect.", u"Prošel jsi kolem bossů: $500 a 10 respektu.",
     u"Durch, an den Bossen vorbei: $500 und 10 Respekt."},
};

// The order counts: Table passes the value on as a number, 0 for English, 1 for Czech and 2 for
// German. A new language belongs at the end, or the numbers of the others shift and the car
// section is asked for the wrong one.
enum class Language
{
    English,
    Czech,
    German,
};

// Gathers the texts of one language: first its column of kTexts, then the car section's. The table
// is returned by value, so a caller may change texts in its own copy, as the English and German
// samples do, without touching what the next call gives.
qxLanguageTable Table(Language language)
{
    qxLanguageTable table;
    // All the rows are taken whatever the language, so the three tables get the same keys from
    // here and differ only in the words.
    for (const KeyedText& text : kTexts)
    {
        // German is what remains after the two tests, not a test of its own. A further enumerator
        // would therefore get German texts without any complaint until it has a column and a
        // branch here.
        const char16_t* const words = language == Language::English ? text.english
                                      : language == Language::Czech ? text.czech
                                                                    : text.german;
        // Keys 60042, 60043 and 60044 stand in kTexts twice, once meant for places and once for
        // gears, with the same words both times, so it makes no difference which row the table
        // keeps. Whoever changes one of these rows has to change its twin as well, or one of the
        // two edits has no effect.
        table.emplace(text.key, words);
    }
    // The texts go into the same table and so into the same file as the rest. The language crosses
    // over as a plain number because the enum lives in this file's unnamed namespace and can't be
    // named elsewhere.
    AddSampleCarSectionTexts(table, static_cast<int32_t>(language));
    return table;
}

// Turns a table into the bytes of a language file without touching the disk. The kind is passed
// straight to qxLanguage::Save: kNarrowTexts for English and German, kWideTexts for Czech. The
// table itself says nothing about its language, so the caller has to pick the kind that can hold
// its letters.
std::vector<uint8_t> Encode(const qxLanguageTable& table, int32_t kind)
{
    // Writing to memory lets the same bytes serve two ends: WriteSampleLanguages puts them in a
    // file, and other callers of the sample functions can use them without one.
    qxMemoryWriter out;
    qxLanguage::Save(out, table, kind);
    // The bytes are taken only after Save has run, and they leave as a vector by value, so they
    // outlive the writer, which ends with this function.
    return out.Bytes();
}

} // namespace

// Gives the English file in one of two editions. With an edition of 0 or less the entry 1000 keeps
// its "New game"; any number above 0 gives the packed text, so 1 and 2 come out with the same
// texts. The changed 1002 is in both.
std::vector<uint8_t> SampleEnglishLanguage(int32_t edition)
{
    // This is a table of the function's own, so the texts replaced below reach neither kTexts nor
    // the other languages.
    qxLanguageTable english = Table(Language::English);
    // Hand-made files keep stray trailing blanks; the loader trims them.
    english[1002] = u"Quit  ";
    // Only this one text differs between the editions, so looking up key 1000 is enough to tell
    // which of two English files was loaded.
    if (edition > 0)
        english[1000] = u"New game (packed edition)";
    // The English column is plain ASCII, and so are the two texts put in above, so they fit in 8
    // bits per character.
    return Encode(english, qxLanguage::kNarrowTexts);
}

// Gives the German file as bytes only; WriteSampleLanguages doesn't save it, so a caller that
// wants it on disk has to pass the result to WriteSampleFile under a name of its choice.
std::vector<uint8_t> SampleGermanLanguage()
{
    qxLanguageTable german = Table(Language::German);
    // Key 1003 has no row in kTexts, so this text is added for German alone. It packs three
    // letters beyond ASCII into one short text: in an 8-bit code page its 12 characters take 12
    // bytes, while UTF-8 would need 15, so a reader that mixes up the two encodings shows it at
    // once.
    german[1003] = u"Größe ändern";
    // The umlauts and ß exist in the Western European 8-bit code pages, so unlike Czech this
    // language can do with narrow texts.
    return Encode(german, qxLanguage::kNarrowTexts);
}

// Writes one file of each kind, narrow English and wide Czech, so both forms of text are on disk.
// The result is true only if both writes report success.
bool WriteSampleLanguages()
{
    // Edition 0 puts the plain "New game" on disk rather than the packed wording. The && stops at
    // the first failure: if the English file can't be written, the Czech table isn't even built,
    // and when only the Czech one fails, the English file stays behind.
    return WriteSampleFile(u"Misc\\English.QXL", SampleEnglishLanguage(0)) &&
           WriteSampleFile(u"Misc\\Czech.QXL", Encode(Table(Language::Czech), qxLanguage::kWideTexts));
}

// Writes the bytes as they are, with no header or ending of its own, so the contents have to be
// complete when they come in. The name is used as given, folder included, as in
// "Misc\\English.QXL". This function makes no folder itself; WriteSampleDriver, for one, creates
// its own before the first call.
bool WriteSampleFile(const qxString& name, const std::vector<uint8_t>& bytes)
{
    qxFileWriter out(name);
    // The length goes over as an int32_t, so the bytes have to number less than 2 GB, far above
    // what the samples here need. An empty vector passes a length of 0.
    out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The answer is the writer's own IsOpen, so a file that could not be opened gives false, and
    // the && and || chains of the callers end there.
    return out.IsOpen();
}
