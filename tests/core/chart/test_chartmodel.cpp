// Chart models: the 21-line ".mgr" format line by line, the reading rules (short files, view mode,
// background, switches), reading and writing files, the folder listing and the default-model entry.

#include "chart/chartmodel.h"

#include "app/programdir.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kalviren::app {
// Gives gtest a way to print an Rgb in failure messages as "r,g,b", found through the Rgb's own
// namespace.
static void PrintTo(const Rgb& c, std::ostream* os) { *os << c.r << ',' << c.g << ',' << c.b; }
}  // namespace kalviren::app

namespace kalviren::chart {
namespace {

using test::readAll;
using test::TempFolder;
using test::writeAll;

// 21 lines joined with CR LF, each line ended.
QString fileText(const QStringList& lines) {
    QString text;
    // Every line gets its own CR LF, the last one included; for example {"a", "b"} gives
    // "a\r\nb\r\n", which is the exact text the writer is expected to produce.
    for (const QString& l : lines) text += l + "\r\n";
    return text;
}

// A model whose lines are all "0" but the given ones.
QStringList zeroLines(const std::vector<std::pair<int, QString>>& set = {}) {
    // Line numbers in `set` count from 1, so {{3, "1"}} sets lines[2]; a number outside 1 to 21
    // would index past the list.
    QStringList lines(21, "0");
    for (const auto& [line, value] : set) lines[line - 1] = value;
    return lines;
}

DisplaySwitches allOff() {
    DisplaySwitches s;
    s.griglia = s.entita = s.perforazione = s.fibRitracciamenti = s.fibFan = s.fibFanIncrociati = false;
    s.slTpOn = s.slTpOff = false;
    return s;
}

// ---- Colours -----------------------------------------------------------------------------------

TEST(ChartModelColour, NumberIsRedPlusGreenAndBlueShifted) {
    struct Case {
        app::Rgb colour;
        std::int64_t number;
    };
    // The number is r + 256·g + 65 536·b. Each case is checked both ways, colour to number and
    // number to colour, so both mappings must agree on every listed value.
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0},
        {{255, 255, 255}, 16777215},
        {{255, 0, 0}, 255},
        {{0, 255, 0}, 65280},     // 256 · 255
        {{0, 0, 255}, 16711680},  // 65 536 · 255
        {{1, 2, 3}, 197121},      // 1 + 512 + 196 608
        {{10, 20, 30}, 1971210},  // 10 + 5 120 + 1 966 080
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colourNumber(c.colour), c.number);
        EXPECT_EQ(colourFromNumber(c.number), c.colour);
    }
    // Out-of-range components are clamped when writing: 255 + 0 + 65 536 · 255.
    EXPECT_EQ(colourNumber({300, -5, 256}), 16711935);
}

// ---- The format --------------------------------------------------------------------------------

// Each switch line turns on exactly its own switch, reading and writing.
TEST(ChartModelFormat, EachSwitchHasItsLine) {
    // `line` is the 1-based line the switch occupies, `caption` names the case in a failure, and
    // `set` turns on the one switch expected from that line.
    struct Case {
        int line;
        const char* caption;
        std::function<void(DisplaySwitches&)> set;
    };
    const std::vector<Case> cases = {
        {4, "Trendline e Entità Grafiche", [](DisplaySwitches& s) { s.entita = true; }},
        {5, "Simboli di Perforazione Trendline", [](DisplaySwitches& s) { s.perforazione = true; }},
        {6, "SL/TP On", [](DisplaySwitches& s) { s.slTpOn = true; }},
        {7, "TS Primario", [](DisplaySwitches& s) { s.tsPrimario = true; }},
        {8, "TS Secondario", [](DisplaySwitches& s) { s.tsSecondario = true; }},
        {9, "Equity Line del TS", [](DisplaySwitches& s) { s.equityLine = true; }},
        {10, "Bollinger Bands", [](DisplaySwitches& s) { s.bollinger = true; }},
        {12, "Griglia del Grafico", [](DisplaySwitches& s) { s.griglia = true; }},
        {13, "Simboli delle Operazioni", [](DisplaySwitches& s) { s.operazioni = true; }},
        {14, "SL/TP Off", [](DisplaySwitches& s) { s.slTpOff = true; }},
        {15, "Linee SL/TP estese", [](DisplaySwitches& s) { s.slTpEstese = true; }},
        {16, "Equity Line Long + Short", [](DisplaySwitches& s) { s.equityLongShort = true; }},
        {17, "Indicatore rappr. a Barre", [](DisplaySwitches& s) { s.indicatoreBarre = true; }},
        {18, "Ritracciamenti di Fibonacci", [](DisplaySwitches& s) { s.fibRitracciamenti = true; }},
        {19, "Fan di Fibonacci", [](DisplaySwitches& s) { s.fibFan = true; }},
        {20, "Fan di Fibonacci Incrociati", [](DisplaySwitches& s) { s.fibFanIncrociati = true; }},
        {21, "Parabolic SAR", [](DisplaySwitches& s) { s.sar = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        DisplaySwitches expected = allOff();
        c.set(expected);
        // Every line of this file reads "0" except the case's own line, which reads "1", so any
        // other switch coming on would fail the comparison.
        const QStringList lines = zeroLines({{c.line, "1"}});
        EXPECT_EQ(parseChartModel(fileText(lines)).switches, expected);

        ChartModel model;
        model.period = model.chartType = "0";
        model.viewMode = 0;
        model.switches = expected;
        // Writing must give back the very text that was read, so each switch is tied to its line
        // in both directions.
        EXPECT_EQ(chartModelText(model), fileText(lines));
    }
}

// "Allarmi scattati" is a 22nd line: a model of 21 lines (the SAR on in its last) leaves it off,
// a model with it on has 22 lines, and one with it off keeps its 21.
TEST(ChartModelFormat, TheAlarmMarksAreAnOptionalLine22) {
    QStringList lines = zeroLines({{21, "1"}});
    EXPECT_FALSE(parseChartModel(fileText(lines)).switches.allarmi) << "line 21 is not repeated into it";
    EXPECT_TRUE(parseChartModel(fileText(lines)).switches.sar);

    ChartModel model = parseChartModel(fileText(lines));
    model.switches.allarmi = true;
    QStringList withMarks = lines;
    withMarks << "1";
    // With the alarm marks on, the writer adds a 22nd line "1" after the 21 lines, each line
    // ending in CR LF.
    EXPECT_EQ(chartModelText(model), fileText(withMarks));
    EXPECT_TRUE(parseChartModel(chartModelText(model)).switches.allarmi);
    model.switches.allarmi = false;
    // Switching the alarm marks back off drops the 22nd line again, rather than writing it as "0".
    EXPECT_EQ(chartModelText(model), fileText(lines)) << "off: the file is what it was";
}

TEST(ChartModelFormat, WrittenLinesOfAWholeModel) {
    ChartModel m;
    m.period = " 3 Mesi ";
    m.chartType = "Barre 1 Sett.";
    m.viewMode = 0;
    m.background = app::Rgb{10, 20, 30};
    m.switches = DisplaySwitches{};  // the start-up switches
    m.switches.sar = true;
    const QStringList lines = {"3 Mesi", "Barre 1 Sett.", "0", "1", "1", "1", "0", "0", "0", "0",
                               "1971210", "1", "0", "1", "0", "0", "0", "1", "1", "1", "1"};
    EXPECT_EQ(chartModelText(m), fileText(lines));

    // Nothing known: view mode "1", background 0.
    ChartModel blank;
    blank.switches = allOff();
    EXPECT_EQ(chartModelText(blank), fileText(zeroLines({{1, ""}, {2, ""}, {3, "1"}})));
}

TEST(ChartModelFormat, TextRoundTrip) {
    ChartModel m;
    m.period = "10 Anni";
    m.chartType = "Candlestick 1 Mese";
    m.viewMode = 1;
    m.background = app::Rgb{255, 255, 255};
    m.switches.griglia = false;
    m.switches.operazioni = true;
    m.switches.equityLongShort = true;
    m.switches.fibFan = false;
    // The whole model must survive a write followed by a read, including the white background
    // (16777215) and view mode 1.
    EXPECT_EQ(parseChartModel(chartModelText(m)), m);
}

// ---- Reading rules -----------------------------------------------------------------------------

TEST(ChartModelFormat, ShortFilesRepeatTheirLastLine) {
    // 14 lines: line 14 ("SL/TP Off") stands for lines 15 to 21.
    QStringList fourteen = zeroLines({{1, "1 Anno"}, {2, "Lineare"}, {3, "1"}, {11, "255"}});
    // Only the first 14 lines are kept, so the file ends with the "SL/TP Off" line.
    fourteen = fourteen.mid(0, 14);
    fourteen[13] = "1";
    const ChartModel on = parseChartModel(fileText(fourteen));
    EXPECT_EQ(on.period, "1 Anno");
    EXPECT_EQ(on.chartType, "Lineare");
    EXPECT_EQ(on.viewMode, 1);
    // A background line of "255" is red only: 255 + 256·0 + 65 536·0.
    EXPECT_EQ(on.background, (app::Rgb{255, 0, 0}));
    DisplaySwitches expected = allOff();
    expected.slTpOff = expected.slTpEstese = expected.equityLongShort = expected.indicatoreBarre = true;
    expected.fibRitracciamenti = expected.fibFan = expected.fibFanIncrociati = expected.sar = true;
    EXPECT_EQ(on.switches, expected);

    fourteen[13] = "0";
    // With the last line "0", the repeated lines are all off too.
    EXPECT_EQ(parseChartModel(fileText(fourteen)).switches, allOff());

    // One line: it is also the chart type; nothing after it is a number or "1".
    const ChartModel one = parseChartModel("6 Mesi\r\n");
    EXPECT_EQ(one.period, "6 Mesi");
    EXPECT_EQ(one.chartType, "6 Mesi");
    EXPECT_EQ(one.viewMode, std::nullopt);
    EXPECT_EQ(one.background, std::nullopt);
    EXPECT_EQ(one.switches, allOff());

    // Empty: empty lines, every switch off, nothing else set.
    const ChartModel empty = parseChartModel("");
    EXPECT_EQ(empty.period, "");
    EXPECT_EQ(empty.chartType, "");
    EXPECT_EQ(empty.viewMode, std::nullopt);
    EXPECT_EQ(empty.background, std::nullopt);
    EXPECT_EQ(empty.switches, allOff());

    // Lines after the 21st are ignored.
    QStringList longer = zeroLines({{21, "1"}});
    longer << "0" << "junk";
    EXPECT_TRUE(parseChartModel(fileText(longer)).switches.sar);
}

TEST(ChartModelFormat, ViewModeBackgroundAndSwitchValues) {
    struct ViewCase {
        const char* line;
        std::optional<int> mode;
    };
    // The line is trimmed, read as a number and rounded half to even. "0.4" and "0.5" give 0,
    // "1.4" gives 1, and "1.5" rounds to 2, which is refused just like "2" and "-1". Text that is
    // not a number gives no mode.
    const std::vector<ViewCase> views = {
        {"1", 1},  {"0", 0},  {" 1 ", 1},  {"0.4", 0},  {"1.4", 1},  {"0.5", 0},  // half to even
        {"1.5", std::nullopt}, {"2", std::nullopt}, {"-1", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
    };
    for (const ViewCase& c : views) {
        // The failing line is printed in quotes so that blank and padded values stay visible.
        EXPECT_EQ(parseChartModel(fileText(zeroLines({{3, c.line}}))).viewMode, c.mode) << '"' << c.line << '"';
    }

    struct BackgroundCase {
        const char* line;
        std::optional<app::Rgb> colour;
    };
    // After trimming, a background must be a whole number from 0 to 16777215. "16777216", one past
    // white, is refused, as are "-1", words and empty lines.
    const std::vector<BackgroundCase> backgrounds = {
        {"16777215", app::Rgb{255, 255, 255}}, {" 1971210 ", app::Rgb{10, 20, 30}}, {"65280", app::Rgb{0, 255, 0}},
        {"0", app::Rgb{0, 0, 0}},              {"bianco", std::nullopt},             {"", std::nullopt},
        {"-1", std::nullopt},                  {"16777216", std::nullopt},
    };
    for (const BackgroundCase& c : backgrounds) {
        EXPECT_EQ(parseChartModel(fileText(zeroLines({{11, c.line}}))).background, c.colour) << '"' << c.line << '"';
    }

    // A switch is on only when its trimmed line is exactly "1".
    const std::vector<std::pair<const char*, bool>> switches = {
        {"1", true}, {"1 ", true}, {" 1\t", true}, {"2", false}, {"01", false}, {"-1", false}, {"on", false}, {"", false},
    };
    for (const auto& [line, on] : switches) {
        EXPECT_EQ(parseChartModel(fileText(zeroLines({{12, line}}))).switches.griglia, on) << '"' << line << '"';
    }
}

TEST(ChartModelFormat, FundsOnAWhiteBackground) {
    const ChartModel m = parseChartModel(fileText(zeroLines({{1, "1 Anno"}, {2, "Lineare"}, {3, "0"}, {11, "16777215"}})));
    EXPECT_EQ(m.viewMode, 0);
    EXPECT_EQ(m.background, (app::Rgb{255, 255, 255}));
    // The period and chart type read from the file are names that periodIndex and chartTypeIndex
    // find, here at 10 and 1.
    EXPECT_EQ(periodIndex(m.period), 10);
    EXPECT_EQ(chartTypeIndex(m.chartType), 1);
}

// ---- Files -------------------------------------------------------------------------------------

TEST(ChartModelFile, WriteThenReadGivesTheModelBack) {
    TempFolder dir;
    const QString path = dir.file("Prova.mgr");
    // The 500 bytes are longer than any model text. Comparing the whole file afterwards shows that
    // nothing of the old content is left past the new end.
    writeAll(path, QByteArray(500, 'x'));  // an older, longer file is replaced whole

    ChartModel m;
    m.period = "2 Anni";
    m.chartType = "Candlestick 1 Anno";
    m.viewMode = 0;
    m.background = app::Rgb{12, 34, 56};
    m.switches.bollinger = true;
    m.switches.slTpOn = false;
    ASSERT_TRUE(writeChartModel(path, m).ok());
    // The bytes on disk are exactly the UTF-8 of chartModelText for the same model.
    EXPECT_EQ(readAll(path), chartModelText(m).toUtf8());

    const Result<ChartModel> back = readChartModel(path);
    // On failure, the reader's own error message is shown.
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, m);
}

TEST(ChartModelFile, ReadsLfAndWindows1252Files) {
    TempFolder dir;
    const QString path = dir.file("vecchio.mgr");
    // LF line ends, a Windows-1252 byte in the chart type (no such type: it is kept as read).
    writeAll(path, QByteArray("6 Mesi\nLineare \xe0\n0\n1\n"));
    const Result<ChartModel> m = readChartModel(path);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->period, "6 Mesi");
    // The byte is read as Windows-1252, giving "à", and the text is not changed to match a known
    // chart type.
    EXPECT_EQ(m->chartType, QString::fromUtf8("Lineare à"));
    EXPECT_EQ(m->viewMode, 0);
    EXPECT_TRUE(m->switches.entita);
    EXPECT_TRUE(m->switches.sar);  // line 4 repeated to the end
}

TEST(ChartModelFile, MissingFileIsReported) {
    TempFolder dir;
    // A missing file, a folder and an empty path all fail with the same message.
    for (const QString& path : {dir.file("nessuno.mgr"), dir.path(), QString()}) {
        const Result<ChartModel> m = readChartModel(path);
        ASSERT_FALSE(m.ok()) << path.toStdString();
        EXPECT_EQ(m.error().message, "File Modello mancante !!!   Operazione annullata.");
    }
}

TEST(ChartModelFile, WriteIntoAMissingFolderFails) {
    TempFolder dir;
    // Writing into a folder that does not exist fails.
    EXPECT_FALSE(writeChartModel(dir.file("manca/Prova.mgr"), ChartModel{}).ok());
    // The failed write leaves no file behind.
    EXPECT_FALSE(QFile::exists(dir.file("manca/Prova.mgr")));
}

// ---- Folder and default model ------------------------------------------------------------------

TEST(ChartModelFolder, ListsModelFilesInNameOrder) {
    TempFolder dir;
    // mkpath also creates "Modelli", and "e.mgr" inside it is a folder, so it must not be listed.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Modelli/e.mgr"));  // a folder, not a model
    // Only "b.MGR", "A.mgr" and "g .mgr" have the .mgr extension in any case. "mgr" has no
    // extension and "x.mgr.bak" ends in ".bak".
    for (const char* name : {"c.txt", "b.MGR", "A.mgr", "g .mgr", "mgr", "x.mgr.bak"}) {
        writeAll(dir.file(QString("Modelli/") + name), "6 Mesi\r\n");
    }
    // Names are listed without the extension and trimmed ("g .mgr" gives "g"), in name order.
    EXPECT_EQ(listChartModels(dir.path()), (QStringList{"A", "b", "g"}));

    // The path of a listed name finds its file whatever the case of its extension.
    EXPECT_EQ(chartModelPath(dir.path(), "b").value(), dir.file("Modelli/b.MGR"));
    EXPECT_TRUE(readChartModel(chartModelPath(dir.path(), "b").value()).ok());
    // A name with no file yet gets "Modelli/<name>.mgr", so a new model can be saved under it.
    EXPECT_EQ(chartModelPath(dir.path(), "Nuovo").value(), dir.file("Modelli/Nuovo.mgr"));
}

TEST(ChartModelFolder, MissingOrDifferentlyCasedFolder) {
    TempFolder none;
    // A program folder with no models folder lists nothing and does not fail.
    EXPECT_TRUE(listChartModels(none.path()).isEmpty());

    TempFolder lower;
    // A models folder named "modelli" in lower case is found too, and the paths built use it as it
    // is spelled on disk.
    ASSERT_TRUE(QDir(lower.path()).mkpath("modelli"));
    writeAll(lower.file("modelli/Base.mgr"), "");
    EXPECT_EQ(listChartModels(lower.path()), (QStringList{"Base"}));
    EXPECT_EQ(chartModelPath(lower.path(), "Base").value(), lower.file("modelli/Base.mgr"));
}

// A model's file lies in "Modelli/" and nowhere else: a name that is not a plain file name is
// refused before any path is made of it.
TEST(ChartModelFolder, OnlyPlainFileNamesAreModelNames) {
    struct Case {
        QString name;
        QString accepted;  // empty: refused
    };
    // Accepted names are trimmed before use. A name is refused when it is empty or blank, is "."
    // or "..", or contains either path separator, a colon, "*", "?", a double quote, "<" or ">",
    // "|", a line break or a NUL character.
    const std::vector<Case> cases = {
        {"Breve", "Breve"},
        {"  Analisi Candlestick 6 Mesi ", "Analisi Candlestick 6 Mesi"},
        {"a.b", "a.b"},
        {"Città e Paesi", "Città e Paesi"},
        {"", ""},
        {"   ", ""},
        {".", ""},
        {"..", ""},
        {"../x", ""},
        {"..\\x", ""},
        {"sotto/x", ""},
        {"/tmp/x", ""},
        {"C:x", ""},
        {"x*", ""},
        {"x?", ""},
        {"a\"b", ""},
        {"<x>", ""},
        {"x|y", ""},
        {"riga\nnuova", ""},
        {QString("nul") + QChar(0) + "x", ""},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Result<QString> checked = checkedModelName(c.name);
        const Result<QString> path = chartModelPath(dir.path(), c.name);
        // checkedModelName and chartModelPath must accept and refuse the same names.
        ASSERT_EQ(checked.ok(), !c.accepted.isEmpty());
        ASSERT_EQ(path.ok(), !c.accepted.isEmpty());
        if (checked.ok()) {
            EXPECT_EQ(*checked, c.accepted);
            // An accepted name's path is always "Modelli/<trimmed name>.mgr" under the program
            // folder.
            EXPECT_EQ(*path, dir.file("Modelli/" + c.accepted + ".mgr"));
        } else {
            // Every refusal carries a message that starts with the name in quotes.
            EXPECT_TRUE(QString::fromStdString(checked.error().message).startsWith("Il nome del Modello \""))
                << checked.error().message;
        }
    }
}

TEST(ChartModelFolder, SavingWritesOnlyIntoTheModelsFolder) {
    TempFolder dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Modelli"));
    // Both folders exist, so a refused save fails because of where it points, not because a folder
    // is missing.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Altro"));
    ChartModel model;
    model.period = "1 Anno";

    // The dialog's own path, with or without the extension.
    EXPECT_EQ(saveChartModel(dir.path(), dir.file("Modelli/Annuale.mgr"), model).value(), "Annuale");
    EXPECT_EQ(saveChartModel(dir.path(), dir.file("Modelli/Senza"), model).value(), "Senza");
    EXPECT_EQ(readChartModel(dir.file("Modelli/Senza.mgr")).value().period, "1 Anno");

    // A name typed as "../x", another folder, a folder's name: refused, nothing written.
    for (const QString& chosen : {dir.file("Modelli/../Fuori.mgr"), dir.file("Altro/Fuori.mgr"),
                                  dir.file("Modelli/../Modelli/../Fuori"), dir.file("Modelli/..")}) {
        SCOPED_TRACE(chosen.toStdString());
        const Result<QString> saved = saveChartModel(dir.path(), chosen, model);
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(QString::fromStdString(saved.error().message).startsWith("Un Modello del Grafico si salva nella cartella"))
            << saved.error().message;
    }
    EXPECT_FALSE(QFile::exists(dir.file("Fuori.mgr")));
    EXPECT_FALSE(QFile::exists(dir.file("Fuori")));
    EXPECT_FALSE(QFile::exists(dir.file("Altro/Fuori.mgr")));
    // Only the two accepted saves ended up in the models folder.
    EXPECT_EQ(listChartModels(dir.path()), (QStringList{"Annuale", "Senza"}));
}

// The importers give new securities "Analisi Candlestick 6 Mesi" (funds "Analisi Lineare 1 Anno")
// as their default model: a new program folder has both, a model the user changed is kept, and
// one that was deleted comes back at the next start.
TEST(ChartModelSeed, ANewProgramFolderHasTheImportersDefaultModels) {
    TempFolder dir;
    // Seeding an empty program folder creates the models folder with the two default models.
    ASSERT_TRUE(app::seedProgramDir(dir.path()).ok());
    EXPECT_EQ(listChartModels(dir.path()), (QStringList{"Analisi Candlestick 6 Mesi", "Analisi Lineare 1 Anno"}));

    const ChartModel candles = readChartModel(chartModelPath(dir.path(), "Analisi Candlestick 6 Mesi").value()).value();
    EXPECT_EQ(candles.period, "6 Mesi");
    EXPECT_EQ(candles.chartType, "Candlestick");
    EXPECT_EQ(candles.viewMode, 1);
    EXPECT_EQ(candles.background, (app::Rgb{255, 255, 255}));
    // Both defaults carry the switches a default-constructed DisplaySwitches has.
    EXPECT_EQ(candles.switches, DisplaySwitches{}) << "the switches the chart starts with";
    const ChartModel funds = readChartModel(chartModelPath(dir.path(), "Analisi Lineare 1 Anno").value()).value();
    EXPECT_EQ(funds.period, "1 Anno");
    EXPECT_EQ(funds.chartType, "Lineare");
    EXPECT_EQ(funds.viewMode, 0) << "the funds colour set";
    EXPECT_EQ(funds.switches, DisplaySwitches{});
    for (const ChartModel& m : {candles, funds}) {
        // Both defaults name a period and a chart type that the index lookups find.
        EXPECT_GE(periodIndex(m.period), 0);
        EXPECT_GE(chartTypeIndex(m.chartType), 0);
    }

    ChartModel mine = candles;
    mine.period = "1 Mese";
    ASSERT_TRUE(writeChartModel(dir.file("Modelli/Analisi Candlestick 6 Mesi.mgr"), mine).ok());
    // One default is changed and the other is deleted before seeding again.
    ASSERT_TRUE(QFile::remove(dir.file("Modelli/Analisi Lineare 1 Anno.mgr")));
    const auto again = app::seedProgramDir(dir.path());
    ASSERT_TRUE(again.ok());
    // A second seeding returns only the files it wrote: the deleted model comes back, and the
    // changed one is left untouched.
    EXPECT_EQ(*again, QStringList{"Modelli/Analisi Lineare 1 Anno.mgr"});
    EXPECT_EQ(readChartModel(dir.file("Modelli/Analisi Candlestick 6 Mesi.mgr")).value().period, "1 Mese");
    // The restored model equals the one the first seeding wrote.
    EXPECT_EQ(readChartModel(dir.file("Modelli/Analisi Lineare 1 Anno.mgr")).value(), funds);
}

TEST(ChartModelFolder, DefaultEntryByTheFirstThirtyCharacters) {
    // Both long names share their first 30 characters, "Titoli bancari italiani - lung".
    const QStringList entries = {" ", "Breve", "Titoli bancari italiani - lungo periodo",
                                 "Titoli bancari italiani - lungo termine", "breve"};
    // The cases depend on entries 2 and 3 sharing their first 30 characters.
    ASSERT_EQ(entries[2].left(30), entries[3].left(30));
    struct Case {
        const char* name;
        QString aux1;
        int entry;
    };
    // The answer is the index in `entries` whose first 30 characters equal those of aux1, and the
    // first such entry wins, so entry 3's full name finds 2. The match is case-sensitive ("breve"
    // gives 4). A blank or empty aux1 gives -1 even though entry 0 is blank. "Titoli bancari"
    // gives -1 because it is shorter than the 30-character prefix and so matches no entry.
    const std::vector<Case> cases = {
        {"short name", "Breve", 1},
        {"case matters", "breve", 4},
        {"first listed of two sharing 30 characters", entries[3].left(30), 2},
        {"the whole long name", entries[3], 2},
        {"no such model", "Nessuno", -1},
        {"blank: no default", " ", -1},
        {"empty", "", -1},
        {"a prefix shorter than the name", "Titoli bancari", -1},
    };
    // The case name is printed on failure.
    for (const Case& c : cases) EXPECT_EQ(defaultModelEntry(entries, c.aux1), c.entry) << c.name;
}

}  // namespace
}  // namespace kalviren::chart
