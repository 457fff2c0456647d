#pragma once
// The configuration file "Kalviren.INI" of the program folder: start-up options and every colour,
// style and layout setting of the charts. Read once at start-up into ConfigSettings, which the
// application state owns; windows change it in memory; rewritten whole at shutdown.
//
// One key table (configKeys) drives both the reader and the writer. A written entry is the key
// with its "=", the value, a fixed run of blanks and a comment, in six sections:
//
//   [Startup]
//   Connessione Internet=1                                   ;scaricamento dei dati da internet
//   ...
//   Valore Euro=1936.27                                       ;valore di cambio euro/lira
//   ...
//   [Grafico Analisi Tecnica]
//   Colore Griglia AT Titoli=192,192,192                                     ;colore rgb della griglia
//   ...
//
// Reading ignores the section headers and matches keys wherever they stand, without regard to
// case or to the blanks around key and value; a value ends at the first ";"; a key given twice
// takes the last value; a value that does not convert leaves its field as it was. The program
// reads the file over the settings of a new file (LoadConfig), so that a key that is absent or
// does not read keeps the value a new file has rather than zero (black on black charts); the
// bare reading rules (parseConfig) work over value-initialised settings. Numbers use "." as
// decimal separator whatever the locale.

#include "base/dates.h"
#include "base/result.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <span>
#include <variant>

namespace kalviren::app {

// The name the program gives the file; an existing file is found whatever its case on disk.
inline constexpr char kConfigFileName[] = "Kalviren.ini";

// A colour as the file holds it: red, green, blue, each meant to lie in 0..255. Values are kept as
// read; drawing code clamps them.
struct Rgb {
    std::int16_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// "[Startup]". Flags and integers are 16-bit integers here: a flag reads back the integer written
// in the file (5 stays 5) and is written as "1" when not 0.
struct StartupSettings {
    std::int16_t connessioneInternet = 0;          // flag: download the quote pages before importing
    std::int16_t cancellaPagine = 0;               // flag
    QString ultimoPortafoglio;                     // the current portfolio
    float valoreEuro = 0;                          // euro/lira rate, written with two decimals
    std::int16_t attivazioneTB = 0;                // 1: real-time update commands shown
    QString fileExcelImport;                       // path of the polled spreadsheet
    std::int16_t intervalloAggiornamentoExcel = 0;      // seconds
    std::int16_t intervalloAggiornamentoVuvez = 0;      // seconds
    std::int16_t intervalloAggiornamentoScansione = 0;  // seconds
    std::int16_t intervalloAggiornamentoGrafico = 0;    // seconds
    std::int16_t apriUltimoPortafoglio = 0;        // 1: reopen the last portfolio at start
    QString ultimoDatabase;                        // relative to the program folder; empty: default
    std::int16_t scambiaImpostazioniInternazionali = 0;  // 1: regional swap at start and exit

    bool operator==(const StartupSettings&) const = default;
};

// One colour set of the analysis chart ("... AT Titoli=" or "... AT Fondi="). Style fields hold a
// line style name ("CONTINUA", "TRATTEGGIATA", "PUNTEGGIATA", "TRATTO PUNTO", "TRATTO PUNTO PUNTO").
struct AnalysisChartSet {
    Rgb coloreGriglia;
    QString stileGriglia;
    Rgb coloreBordo;
    Rgb coloreValore;
    Rgb coloreValoreCandelaPositiva;
    Rgb coloreValoreCandelaNegativa;
    Rgb coloreMM1;
    QString stileMM1;
    Rgb coloreMM2;
    QString stileMM2;
    Rgb coloreMM3;
    QString stileMM3;
    Rgb coloreIndicatore;
    Rgb coloreMMIndicatore;
    QString stileMMIndicatore;
    Rgb coloreVolume;
    Rgb coloreMMVolume;
    Rgb coloreSfondo;
    Rgb coloreEquityLine;

    bool operator==(const AnalysisChartSet&) const = default;
};

// "[Grafico Analisi Tecnica]": the securities set, then the funds set.
struct AnalysisChartColours {
    AnalysisChartSet titoli;
    AnalysisChartSet fondi;

    bool operator==(const AnalysisChartColours&) const = default;
};

// "[Grafici Lineari]": frame, legend, axes and grid of every linear chart.
struct LinearChartFrame {
    Rgb coloreBordoGrafico;
    QString tipoLineaBordoGrafico;        // "NESSUNA", "SINGOLA", "DOPPIA"
    std::int16_t spessoreLineaBordoGrafico = 0;
    Rgb coloreStitoloGrafico;
    QString posizioneLegenda;             // "ALTO A SINISTRA" ... "BASSO A DESTRA"
    Rgb coloreBordoLegenda;
    QString tipoLineaBordoLegenda;
    std::int16_t spessoreLineaBordoLegenda = 0;
    Rgb coloreStitoloLegenda;
    std::int16_t spessoreLineaAsseX = 0;
    Rgb coloreAsseX;
    bool giustificazioneEtichettaAsseX = false;
    QString estensioneLineeAsseX;         // "NESSUNA", "CENTRATA", "INTERNA", "ESTERNA"
    std::int16_t spessoreLineaAsseY = 0;
    Rgb coloreAsseY;
    bool giustificazioneEtichettaAsseY = false;
    QString estensioneLineeAsseY;
    bool grigliaOrizzontale = false;
    bool grigliaVerticale = false;
    Rgb coloreLineePrincipaliGrigliaX;
    Rgb coloreLineePrincipaliGrigliaY;
    Rgb coloreLineeSecondarieGrigliaY;

    bool operator==(const LinearChartFrame&) const = default;
};

// The first eleven keys of each of the three linear charts (in "[Studio Grafico 2]" with " 2"
// added to the key, in "[Grafico Multiplo]" with " 3").
struct LinearChartAxes {
    bool legenda = false;
    std::int16_t valoriPerEtichettaAsseX = 0;
    std::int16_t valoriPerLineaAsseX = 0;
    std::int16_t valoriPerEtichettaAsseY = 0;
    std::int16_t valoriPerLineaAsseY = 0;
    bool scalaAsseYAutomatica = false;
    float valoreMassimoScalaAsseY = 0;
    float valoreMinimoScalaAsseY = 0;
    std::int16_t numeroDivisioniPrincipaliAsseY = 0;
    std::int16_t numeroDivisioniSecondarieAsseY = 0;
    bool operazioni = false;              // portfolio buy operations marked

    bool operator==(const LinearChartAxes&) const = default;
};

// What the two linear study charts share: the axes and the one security line.
struct StudyChartSettings : LinearChartAxes {
    QString gestoreTitolo;
    QString nomeTitolo;
    QDate dataInizio = base::zeroDate();        // on reading: today minus four years when the key is present
    QDate dataFine = base::zeroDate();          // on reading: today when the key is present
    QString dato;                         // "VALORE", ...
    QString mancanti;                     // "INTERPOLATI", ...
    QString estremiLineaTitolo;           // "SQUADRATI", "ARROTONDATI", "APPUNTITI"
    Rgb coloreLineaTitolo;
    QString stileLineaTitolo;
    std::int16_t spessoreLineaTitolo = 0;

    bool operator==(const StudyChartSettings&) const = default;
};

// "[Studio Grafico 1]": the shared part, then operation markers, statistic lines and three
// moving averages.
struct StudyChart1Settings : StudyChartSettings {
    QString simboloOperazioni;            // "CROCE", "X", ..., "TRIANGOLO PIENO"
    Rgb coloreSimboliOperazioni;
    std::int16_t spessoreSimboliOperazioni = 0;
    std::int16_t dimensioneSimboliOperazioni = 0;
    bool lineaMedia = false;
    QString stileLineaMedia;
    bool lineaRegressione = false;
    QString stileLineaRegressione;
    bool lineaMassimo = false;
    QString stileLineaMassimo;
    bool lineaMinimo = false;
    QString stileLineaMinimo;
    bool lineaDeviazione = false;
    QString stileLineaDeviazione;
    Rgb coloreLineeStatisticheSTD;
    std::int16_t spessoreLineeStatisticheSTD = 0;
    bool lineaMediaMobile1 = false;
    std::int16_t numeroGiorniMediaMobile1 = 0;
    Rgb coloreMediaMobile1;
    QString stileMediaMobile1;
    std::int16_t spessoreMediaMobile1 = 0;
    bool lineaMediaMobile2 = false;
    std::int16_t numeroGiorniMediaMobile2 = 0;
    Rgb coloreMediaMobile2;
    QString stileMediaMobile2;
    std::int16_t spessoreMediaMobile2 = 0;
    bool lineaMediaMobile3 = false;
    std::int16_t numeroGiorniMediaMobile3 = 0;
    Rgb coloreMediaMobile3;
    QString stileMediaMobile3;
    std::int16_t spessoreMediaMobile3 = 0;

    bool operator==(const StudyChart1Settings&) const = default;
};

// "[Studio Grafico 2]": the shared part only.
struct StudyChart2Settings : StudyChartSettings {
    bool operator==(const StudyChart2Settings&) const = default;
};

// One of the twelve securities of the multiple chart ("Gestore Titolo M1=" ... "M12=").
struct MultipleChartSecurity {
    QString gestore;
    QString nome;
    Rgb colore;

    bool operator==(const MultipleChartSecurity&) const = default;
};

// "[Grafico Multiplo]".
struct MultipleChartSettings : LinearChartAxes {
    QDate dataInizio = base::zeroDate();        // "Data Inizio Grafico Multiplo="
    QDate dataFine = base::zeroDate();          // "Data Fine Grafico Multiplo="
    QString dato;
    QString mancanti;
    QString stileLineaTitoli;             // one style, width and line end for every security line
    std::int16_t spessoreLineaTitoli = 0;
    QString estremiLineaTitoli;
    std::array<MultipleChartSecurity, 12> titoli;

    bool operator==(const MultipleChartSettings&) const = default;
};

// Everything the file holds. A value-initialised record is what an absent key leaves: colours
// black, texts empty, flags false, numbers 0, dates zeroDate().
struct ConfigSettings {
    StartupSettings startup;
    AnalysisChartColours analysis;
    LinearChartFrame linear;
    StudyChart1Settings study1;
    StudyChart2Settings study2;
    MultipleChartSettings multiple;

    bool operator==(const ConfigSettings&) const = default;
};

// ---- The key table -----------------------------------------------------------------------------

enum class ConfigSection : std::uint8_t {
    Startup,                // "[Startup]"
    GraficoAnalisiTecnica,  // "[Grafico Analisi Tecnica]"
    GraficiLineari,         // "[Grafici Lineari]"
    StudioGrafico1,         // "[Studio Grafico 1]"
    StudioGrafico2,         // "[Studio Grafico 2]"
    GraficoMultiplo,        // "[Grafico Multiplo]"
};

enum class ConfigKind : std::uint8_t {
    Flag,       // written "1"/"0"; read as an integer, set when not 0
    Integer,    // 16-bit; read as the leading number rounded half to even
    Number,     // float; written as the shortest "." decimal text that reads back the same
    Amount,     // float written with two decimals ("Valore Euro=")
    Text,       // the trimmed value
    Colour,     // "r,g,b", see parseColourText
    StartDate,  // written "dd/mm/yy"; read as today minus four years, whatever the value
    EndDate,    // written "dd/mm/yy"; read as today, whatever the value
};

using ConstConfigField =
    std::variant<const bool*, const std::int16_t*, const float*, const QString*, const Rgb*, const QDate*>;

struct ConfigKey {
    ConfigSection section;
    const char* key;      // as written, with its "="
    ConfigKind kind;
    int blanks;           // blanks between the value and the comment
    const char* comment;  // UTF-8, starting with ";"
    ConstConfigField (*field)(const ConfigSettings&);
};

// Every key in file order: section by section, each section's keys in the order they are written.
std::span<const ConfigKey> configKeys();
QString configSectionHeader(ConfigSection section);  // "[Startup]", ...

// ---- Reading and writing -----------------------------------------------------------------------

// The colour rule: the first "," closes red, the second closes green, further commas are skipped
// and the rest is blue ("1,2,3,4" gives blue 34). Each part is read as an integer (rounded half to
// even); an empty part, or one that holds no number, is 0. A value without any digit is not a
// colour: the reader leaves its field as it was.
Rgb parseColourText(QStringView text);

// The colour rule of the configuration file ("r,g,b"); see parseColourText.
Rgb ParseColour(QStringView text);

// A colour value as the platform packs it (0 to 16777215): red in bits 0-7, green in bits 8-15,
// blue in bits 16-23; higher bits are ignored.
Rgb ColourToRgb(std::uint32_t colour);


// Settings read from the text of a file over value-initialised ones. `today` sets the date keys.
ConfigSettings parseConfig(const QString& text, QDate today);

// The file at `path` (UTF-8, else Windows-1252) read over defaultConfigSettings(today).
struct LoadedConfig {
    ConfigSettings settings;
    bool found = false;  // the file is there
    int knownKeys = 0;   // lines that name a known key, whether or not their value reads
    // Empty, binary, or not a configuration file at all: nothing in it was used.
    bool unreadable() const { return found && knownKeys == 0; }
};
LoadedConfig readConfigFile(const QString& path, QDate today);

// The settings of readConfigFile: a missing file gives the settings of a new one.
ConfigSettings LoadConfig(const QString& path, QDate today);

// The whole file: UTF-8, CR LF line ends.
QByteArray formatConfig(const ConfigSettings& settings);

// Rewrites the file at `path` whole, through a temporary file renamed over it: when the save fails
// the old file is kept and the error says why.
Result<void> SaveConfig(const QString& path, const ConfigSettings& settings);

// The configuration file of `programDir`: an existing "Kalviren.INI" whatever its case, else
// "Kalviren.ini".
QString configFilePath(const QString& programDir);

// The settings of a new user: readable chart colours, common layouts, dates today minus four
// years and today. The seeded file of a new program folder is formatConfig of these.
ConfigSettings defaultConfigSettings(QDate today);

}  // namespace kalviren::app
