/*
 * Keeps every style table as a constexpr array of name and code pairs and gives each one two entry
 * points: a name-to-code function that runs the shared lookup over it, and an accessor that hands
 * out the whole array as a span for listing. The line widths are reached by index rather than by
 * name, so they hold bare codes. All the tables live for the whole run, so a returned span never
 * dangles.
 */
#include "app/styles.h"

#include <QLatin1String>
#include <QString>

#include <array>

namespace kalviren::app {

namespace {

constexpr StyleName kBorderTypes[] = {
    {"NESSUNA", 0}, {"SINGOLA", 1}, {"DOPPIA", 2}, {"SOTTILE E GROSSA", 3}, {"GROSSA E SOTTILE", 4},
};

// Indexed by the stored value, not searched: LineWidthCode(8) reads the ninth entry, 90.
constexpr std::array<int, 9> kLineWidths = {0, 10, 30, 40, 50, 60, 70, 80, 90};

constexpr StyleName kLegendPositions[] = {
    {"ALTO A SINISTRA", 0}, {"ALTO", 1},          {"ALTO A DESTRA", 2},  {"SINISTRA", 3},       {"DESTRA", 4},
    {"BASSO A SINISTRA", 5}, {"BASSO", 6},        {"BASSO A DESTRA", 7}, {"PERSONALIZZATA", 8},
};

constexpr StyleName kTickExtensions[] = {{"NESSUNA", 0}, {"CENTRATA", 1}, {"INTERNA", 2}, {"ESTERNA", 3}};

constexpr StyleName kLineEnds[] = {{"SQUADRATI", 0}, {"ARROTONDATI", 1}, {"APPUNTITI", 2}};

constexpr StyleName kLineStyles[] = {
    {"CONTINUA", 1},          {"TRATTEGGIATA", 2},      {"PUNTEGGIATA", 3},
    {"TRATTO PUNTO", 4},      {"TRATTO PUNTO PUNTO", 5}, {"QUADRATINI", 6},
    {"TRATTO QUADRATINO", 7}, {"TRATTO QUADRATINO QUADRATINO", 8},
};

constexpr StyleName kMarkers[] = {
    {"LINEA", 0},         {"CROCE", 1},           {"X", 2},
    {"STELLA", 3},        {"CERCHIO", 4},         {"QUADRATO", 5},
    {"ROMBO", 6},         {"TRIANGOLO", 7},       {"TRIANGOLO GIRATO", 8},
    {"CERCHIO PIENO", 9}, {"QUADRATO PIENO", 10}, {"ROMBO PIENO", 11},
    {"TRIANGOLO PIENO", 12}, {"TRIANGOLO PIENO GIRATO", 13}, {"SFERA TRIDIMENSIONALE", 14},
};

// The code of the whole name compared in upper case; 0, every table's default, when none matches.
int lookup(std::span<const StyleName> table, QStringView name) {
    // Upper-casing the copy once makes each comparison exact: "tratteggiata" becomes
    // "TRATTEGGIATA" and finds 2 in kLineStyles. No blanks are trimmed.
    const QString upper = name.toString().toUpper();
    for (const StyleName& s : table) {
        // Names within each table are distinct, so the first match is the only one.
        if (upper == QLatin1String(s.name)) return s.code;
    }
    return 0;
}

}  // namespace

int BorderTypeCode(QStringView name) { return lookup(kBorderTypes, name); }
std::span<const StyleName> borderTypeNames() { return kBorderTypes; }

int LineWidthCode(int index) {
    // The bounds are checked before indexing: 8 gives 90, while -1 and 9 both give 0, the same
    // code as index 0.
    return index >= 0 && index < static_cast<int>(kLineWidths.size()) ? kLineWidths[static_cast<std::size_t>(index)]
                                                                      : 0;
}
std::span<const int> lineWidthCodes() { return kLineWidths; }

int LegendPositionCode(QStringView name) { return lookup(kLegendPositions, name); }
std::span<const StyleName> legendPositionNames() { return kLegendPositions; }

int TickExtensionCode(QStringView name) { return lookup(kTickExtensions, name); }
std::span<const StyleName> tickExtensionNames() { return kTickExtensions; }

int LineEndCode(QStringView name) { return lookup(kLineEnds, name); }
std::span<const StyleName> lineEndNames() { return kLineEnds; }

int LineStyleCode(QStringView name) { return lookup(kLineStyles, name); }
std::span<const StyleName> lineStyleNames() { return kLineStyles; }

int MarkerCode(QStringView name) { return lookup(kMarkers, name); }
std::span<const StyleName> markerNames() { return kMarkers; }

}  // namespace kalviren::app
