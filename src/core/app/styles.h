#pragma once
// The style names of the configuration file turned into the drawing codes of the linear charts
// (borders, legend position, tick extension, line ends, dash styles, markers, line widths), and
// back: each table lists its names in code order, so that an options window can fill a combo box
// with them. A name matches in any case but only whole ("continua" is "CONTINUA", "CONTINUA " is not).

#include <QStringView>

#include <span>

namespace kalviren::app {

struct StyleName {
    const char* name;  // upper case, as the configuration file writes it
    int code;
};

// "Tipo Linea Bordo Grafico", "Tipo Linea Bordo Legenda": "NESSUNA" 0 ... "GROSSA E SOTTILE" 4; other 0.
int BorderTypeCode(QStringView name);
std::span<const StyleName> borderTypeNames();

// The keys that begin with "Spessore" hold an index 0..8: 0, 10, 30, 40, 50, 60, 70, 80, 90 (index 2
// is 30, there is no 20); any other index 0.
int LineWidthCode(int index);
std::span<const int> lineWidthCodes();  // by index

// "Posizione Legenda": "ALTO A SINISTRA" 0 ... "PERSONALIZZATA" 8; other 0.
int LegendPositionCode(QStringView name);
std::span<const StyleName> legendPositionNames();

// "Estensione Linee Asse X/Y": "NESSUNA" 0, "CENTRATA" 1, "INTERNA" 2, "ESTERNA" 3; other 0.
int TickExtensionCode(QStringView name);
std::span<const StyleName> tickExtensionNames();

// "Estremi Linea Titolo(/i)": "SQUADRATI" 0, "ARROTONDATI" 1, "APPUNTITI" 2; other 0.
int LineEndCode(QStringView name);
std::span<const StyleName> lineEndNames();

// The "Stile..." keys of the linear charts: "CONTINUA" 1 ... "TRATTO QUADRATINO QUADRATINO" 8;
// other 0 (a code no name has).
int LineStyleCode(QStringView name);
std::span<const StyleName> lineStyleNames();

// "Simbolo Operazioni": "LINEA" 0 ... "SFERA TRIDIMENSIONALE" 14; other 0.
int MarkerCode(QStringView name);
std::span<const StyleName> markerNames();

}  // namespace kalviren::app
