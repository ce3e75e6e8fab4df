// The demo's on-screen lines: the text identifiers of the disc's text package, translated into the
// console's language by the script library, shared by the scripts and the disc maker.
#pragma once

namespace demo {

// The score clip's movie in the disc's Flash package, with its two text fields' variables.
constexpr const char* kScoreClipFile = "DemoScore";
constexpr const char* kScoreClipLine = "Line";
constexpr const char* kScoreClipScore = "Score";

// The menu clip's movie: a panel with one row per entry, each row two text fields at the same place, the
// entry's text in white (variable "Item" and the row's number) and the chosen entry's in yellow ("Sel"
// and the number); the scripts fill one of the two and empty the other.
constexpr const char* kMenuClipFile = "DemoMenu";
// The same without the panel's inside, where the stage's text object draws the rows.
constexpr const char* kMenuFrameClipFile = "DemoMenuFrame";
constexpr const char* kMenuClipItem = "Item";
constexpr const char* kMenuClipSelected = "Sel";
// Play, the language the texts come from, the gallery of effects, the practice room and the jukebox.
constexpr int kMenuEntries = 5;
// The menu's panel on the 640 x 448 screen (pixels), framed in light blue (3 pixels wide), its inside
// dark blue-violet: low on the stage, between the pillars, about the dancer's knees; its rows close enough
// for the panel to end above the screen's bottom, where the grass in front of the dancer shows. A row's
// letters reach some 20 pixels below its place, past the row's height.
constexpr int kMenuLeft = 130, kMenuRight = 510, kMenuTop = 322, kMenuRowHeight = 18;
constexpr int kMenuBottom = kMenuTop + 22 + kMenuEntries * kMenuRowHeight;
static_assert(kMenuBottom < 448, "the menu's panel ends on the screen");
constexpr unsigned char kMenuPanelRgb[3] = {0x18, 0x10, 0x48};
constexpr unsigned char kMenuFrameRgb[3] = {0xA0, 0xC8, 0xFF};
// The score's line: on the curtain, left of the dancer's head and above its arms.
constexpr float kScoreX = 210.0f, kScoreY = 86.0f;

// The font movie of the interface's font configuration, in the disc's Flash package.
constexpr const char* kFontMovieFile = "fonts_enext_fr";

// The stage's text object that shows the lines in the disc's Latin-1 font (found by its name).
constexpr const char* kLinesObjectName = "Lines";

// One identifier's translations, in the order of the engine's text languages: English, French, Spanish,
// Italian, German, Dutch, Japanese.
constexpr int kTextLanguages = 7;
struct DemoText {
  const char16_t* id;
  const char16_t* texts[kTextLanguages];
};

constexpr DemoText kDemoTexts[] = {
    {u"ID_DEMO_READY",
     {u"Press A to dance", u"Appuie sur A pour danser", u"Pulsa A para bailar", u"Premi A per ballare",
      u"Dr\u00fccke A zum Tanzen", u"Druk op A om te dansen",
      u"A\u30dc\u30bf\u30f3\u3067\u30c0\u30f3\u30b9"}},
    {u"ID_DEMO_DANCE",
     {u"Dance!", u"Danse !", u"\u00a1Baila!", u"Balla!", u"Tanz!", u"Dansen!", u"\u30c0\u30f3\u30b9\uff01"}},
    {u"ID_DEMO_SCORE", {u"Score", u"Score", u"Puntos", u"Punti", u"Punkte", u"Score", u"\u30b9\u30b3\u30a2"}},
    {u"ID_DEMO_PLAY", {u"Play", u"Jouer", u"Jugar", u"Gioca", u"Spielen", u"Spelen", u"\u30d7\u30ec\u30a4"}},
    {u"ID_DEMO_LANGUAGE",
     {u"Language: English", u"Langue : Fran\u00e7ais", u"Idioma: Espa\u00f1ol", u"Lingua: Italiano",
      u"Sprache: Deutsch", u"Taal: Nederlands", u"\u8a00\u8a9e\uff1a\u65e5\u672c\u8a9e"}},
    {u"ID_DEMO_BEST",
     {u"Best", u"Record", u"R\u00e9cord", u"Record", u"Bestwert", u"Record", u"\u30d9\u30b9\u30c8"}},
    {u"ID_DEMO_GALLERY",
     {u"Gallery of effects", u"Galerie des effets", u"Galer\u00eda de efectos", u"Galleria degli effetti",
      u"Effektgalerie", u"Effectengalerij", u"\u30a8\u30d5\u30a7\u30af\u30c8\u30ae\u30e3\u30e9\u30ea\u30fc"}},
    {u"ID_DEMO_GALLERY_BACK",
     {u"Gallery - B: back to the menu", u"Galerie - B : retour au menu",
      u"Galer\u00eda - B: volver al men\u00fa", u"Galleria - B: torna al menu",
      u"Galerie - B: zur\u00fcck zum Men\u00fc", u"Galerij - B: terug naar het menu",
      u"\u30ae\u30e3\u30e9\u30ea\u30fc - B\uff1a\u30e1\u30cb\u30e5\u30fc\u3078"}},
    {u"ID_DEMO_PRACTICE",
     {u"Practice room", u"Salle d'entra\u00eenement", u"Sala de pr\u00e1ctica", u"Sala prove",
      u"\u00dcbungsraum", u"Oefenruimte", u"\u7df4\u7fd2\u30eb\u30fc\u30e0"}},
    // The practice room's lessons, one line each on the top of the screen.
    {u"ID_DEMO_PRACTICE_SLOW",
     {u"Watch the coach: slowly - B: menu", u"Regarde le coach : lentement - B : menu",
      u"Mira al entrenador: despacio - B: men\u00fa", u"Guarda il coach: piano - B: menu",
      u"Schau dem Trainer zu: langsam - B: Men\u00fc", u"Kijk naar de coach: langzaam - B: menu",
      u"\u30b3\u30fc\u30c1\u3092\u898b\u3066\uff1a\u3086\u3063\u304f\u308a"}},
    {u"ID_DEMO_PRACTICE_FULL",
     {u"At full speed", u"\u00c0 pleine vitesse", u"A toda velocidad", u"A piena velocit\u00e0",
      u"In vollem Tempo", u"Op volle snelheid", u"\u30d5\u30eb\u30b9\u30d4\u30fc\u30c9"}},
    {u"ID_DEMO_PRACTICE_STEP",
     {u"Frame by frame", u"Image par image", u"Fotograma a fotograma", u"Fotogramma per fotogramma",
      u"Bild f\u00fcr Bild", u"Beeld voor beeld", u"\u30b3\u30de\u9001\u308a"}},
    {u"ID_DEMO_PRACTICE_TURN",
     {u"Your turn: A, then dance the move", u"\u00c0 toi : A, puis danse le pas",
      u"Tu turno: A y baila el paso", u"Tocca a te: A, poi balla il passo",
      u"Du bist dran: A, dann tanz den Schritt", u"Jij bent: A, dan dans de pas",
      u"\u3042\u306a\u305f\u306e\u756a\uff1aA\u3067\u30c0\u30f3\u30b9"}},
    {u"ID_DEMO_PRACTICE_REPLAY",
     {u"Your move, played back", u"Ton pas, rejou\u00e9", u"Tu paso, repetido", u"Il tuo passo, rivisto",
      u"Dein Schritt als Wiederholung", u"Jouw pas, herhaald", u"\u30ea\u30d7\u30ec\u30a4"}},
    {u"ID_DEMO_PRACTICE_DONE",
     {u"Well done! B: back to the menu", u"Bravo ! B : retour au menu",
      u"\u00a1Bien hecho! B: volver al men\u00fa", u"Bravo! B: torna al menu",
      u"Gut gemacht! B: zur\u00fcck zum Men\u00fc", u"Goed gedaan! B: terug naar het menu",
      u"\u3088\u304f\u3067\u304d\u307e\u3057\u305f\uff01B\uff1a\u30e1\u30cb\u30e5\u30fc\u3078"}},
    // The question a damaged save file asks: delete it and start again (A), or play without saving (B).
    {u"ID_DEMO_SAVE_DAMAGED",
     {u"Save damaged! A: delete it  B: play without saving",
      u"Sauvegarde ab\u00eem\u00e9e ! A : effacer  B : sans sauver",
      u"Partida da\u00f1ada. A: borrar  B: jugar sin guardar",
      u"Dati danneggiati. A: cancella  B: gioca senza",
      u"Spielstand defekt. A: l\u00f6schen  B: ohne Speichern",
      u"Opslag beschadigd. A: wissen  B: niet opslaan",
      u"\u30bb\u30fc\u30d6\u304c\u58ca\u308c\u3066\u3044\u307e\u3059\u3002A\uff1a\u524a\u9664 "
      u"B\uff1a\u30bb\u30fc\u30d6\u305b\u305a\u306b\u904a\u3076"}},
    // The jukebox's menu row, and its line while it plays.
    {u"ID_DEMO_JUKEBOX",
     {u"Jukebox", u"Juke-box", u"M\u00e1quina de discos", u"Jukebox", u"Musikbox", u"Jukebox",
      u"\u30b8\u30e5\u30fc\u30af\u30dc\u30c3\u30af\u30b9"}},
    {u"ID_DEMO_JUKEBOX_BACK",
     {u"Jukebox - B: back to the menu", u"Juke-box - B : retour au menu",
      u"M\u00e1quina de discos - B: volver al men\u00fa", u"Jukebox - B: torna al menu",
      u"Musikbox - B: zur\u00fcck zum Men\u00fc", u"Jukebox - B: terug naar het menu",
      u"\u30b8\u30e5\u30fc\u30af\u30dc\u30c3\u30af\u30b9 - B\uff1a\u30e1\u30cb\u30e5\u30fc\u3078"}},
    // The screening room: its line at the top, its marquee's title and last words, and its pause screen.
    {u"ID_DEMO_SCREENING_BACK",
     {u"Screening room - +: pause, B: back", u"Projection - + : pause, B : retour",
      u"Proyecci\u00f3n - +: pausa, B: volver", u"Proiezione - +: pausa, B: indietro",
      u"Kino - +: Pause, B: zur\u00fcck", u"Filmzaal - +: pauze, B: terug",
      u"\u4e0a\u6620\u5ba4 - +\uff1a\u4e00\u6642\u505c\u6b62\u3001B\uff1a\u30e1\u30cb\u30e5\u30fc\u3078"}},
    {u"ID_DEMO_SCREENING_TITLE",
     {u"Now showing", u"\u00c0 l'affiche", u"En cartel", u"In programma", u"Jetzt im Programm", u"Nu te zien",
      u"\u4e0a\u6620\u4e2d"}},
    {u"ID_DEMO_SCREENING_END",
     {u"The end", u"Fin", u"Fin", u"Fine", u"Ende", u"Einde", u"\u304a\u308f\u308a"}},
    {u"ID_DEMO_PAUSED",
     {u"Paused - press + to go on", u"Pause - appuie sur + pour reprendre", u"Pausa - pulsa + para seguir",
      u"Pausa - premi + per riprendere", u"Pause - + dr\u00fccken zum Weitermachen",
      u"Pauze - druk op + om verder te gaan", u"\u4e00\u6642\u505c\u6b62 - +\u3067\u518d\u958b"}},
    {u"ID_DEMO_REEL", {u"Reel", u"Bobine", u"Rollo", u"Bobina", u"Rolle", u"Spoel", u"\u30ea\u30fc\u30eb"}},
};

// The stage's text object draws the letters above Latin-1 (the Japanese ones) from pages of wide letters
// after its Latin-1 page 0: wide letter i is drawn as the two letters kFirstWideCode + 2 (i % 64) and the
// code after it, on page 1 + i / 64. The wide letters are numbered in the order they first appear in
// the texts above, so the disc maker and the scripts number them alike.
constexpr char16_t kFirstWideCode = 0x80;
constexpr int kWideLettersPerPage = 64;
constexpr int kWidePages = 2;

// The wide letter's number, or -1 for a letter of Latin-1 or one the texts do not hold.
inline int WideLetterIndex(char16_t letter) {
  if (letter <= 0xFF) return -1;
  char16_t numbered[kWideLettersPerPage * kWidePages];
  int count = 0;
  for (const DemoText& t : kDemoTexts)
    for (const char16_t* text : t.texts)
      for (const char16_t* c = text; *c != 0; ++c) {
        if (*c <= 0xFF) continue;
        bool known = false;
        for (int i = 0; i < count && !known; ++i) known = numbered[i] == *c;
        if (known) continue;
        if (*c == letter) return count;
        if (count == kWideLettersPerPage * kWidePages) return -1;
        numbered[count++] = *c;
      }
  return -1;
}

}  // namespace demo
