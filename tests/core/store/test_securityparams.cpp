// The securities archive as the windows read and write it: the current-security record, the typed
// Titoli row written field by field, the archive order, the optimiser's last run, the parameter
// model files, the chart model names, the ticker lists and the Yahoo quote page.

#include "base/dates.h"
#include "store/parametermodels.h"
#include "store/schema.h"
#include "store/securities.h"
#include "store/securityparams.h"
#include "support/testsupport.h"

#include <QDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <variant>

using namespace kalviren;
using namespace kalviren::store;
using kalviren::test::TempFolder;

namespace {

// This helper returns a value, so it uses EXPECT_TRUE rather than ASSERT_TRUE.
Database dataDb() {
    Database db(":memory:", OpenMode::Create);
    EXPECT_TRUE(createDataSchema(db).ok());
    return db;
}

// Returns 0 after a failed creation, with the failure recorded, so the test keeps running.
std::int32_t addSecurity(Database& db, const QString& nome, const QString& paniere = "S&P/MIB",
                         const QString& tipo = "TITOLO") {
    NewSecurity s;
    s.nome = nome;
    s.paniere = paniere;
    s.tipo = tipo;
    auto rn = CreateSecurity(db, s);
    EXPECT_TRUE(rn.ok());
    return rn.ok() ? *rn : 0;
}

// The day is stored as a serial from toDaySerial. Chiusura is fixed at 1, since only the dates are
// read back.
void addValue(Database& db, std::int32_t rn, QDate day) {
    Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, ?2, 1)");
    st.bind(1, rn).bind(2, base::toDaySerial(day)).execute();
}

// A record in which every field holds a value of its own, different from the defaults; `flip`
// inverts every switch, so that two records together show each switch both ways.
SecurityRecord distinctRecord(bool flip) {
    // n counts every Titoli field, texts and switches included, so each numeric field gets a
    // number no other field has. Worked: the 3rd field, if Integer, gets 103, and the 10th gets
    // -10; a Single 7th field gets "7.1".
    SecurityRecord r;
    int n = 0;
    int flags = 0;
    int texts = 0;
    for (const FieldDef& f : findTable("Titoli")->fields) {
        ++n;
        switch (f.type) {
        case FieldType::Integer:  // 101, 102, ...; every tenth negative
            EXPECT_TRUE(setParameterFromText(r, f.name, QString::number(n % 10 == 0 ? -n : 100 + n))) << f.name;
            break;
        case FieldType::Single:  // n + 0.1: not a whole number, and no double holds it exactly
            EXPECT_TRUE(setParameterFromText(r, f.name, QString::number(n) + ".1")) << f.name;
            break;
        default: break;
        }
    }
    bool* switches[] = {&r.AttivazioneMM1, &r.AttivazioneMM2,   &r.AttivazioneMM3, &r.AttivazioneTSPr,
                        &r.TipoTSPr,       &r.AttivazioneTSSec, &r.AllarmeTSPr,    &r.AllarmeTSSec,
                        &r.AllarmePerfUp,  &r.AllarmePerfDown,  &r.AllarmeSL,      &r.AllarmeTP,
                        &r.FlagTrading};
    // Switches alternate true, false, true and so on from the first. flip inverts the pattern, so
    // each switch is seen both ways over the two records.
    for (bool* f : switches) *f = ((flags++ % 2) == 0) != flip;
    QString* textFields[] = {&r.nome,    &r.paniere, &r.tipo,    &r.commento,  &r.ticker1,          &r.ticker2,
                             &r.ticker3, &r.ticker4, &r.ticker5, &r.ticker6,   &r.aux1,             &r.noteBreve,
                             &r.operativitaBreve,    &r.noteLungo,             &r.operativitaLungo};
    // Each text is numbered and holds a non-ASCII "è", so a round trip also checks the encoding.
    // flip adds "!", so the two records differ in every text.
    for (QString* t : textFields) *t = QString("testo %1 è%2").arg(++texts).arg(flip ? "!" : "");
    r.PreferenzaTS = QString("testo %1 è%2").arg(++texts).arg(flip ? "!" : "").toStdString();
    return r;
}

// Every record field except RN, the key, which a write refuses.
std::set<std::string> allWritableFields() {
    std::set<std::string> all;
    for (std::string_view name : securityRecordFields())
        if (name != "RN") all.insert(std::string(name));
    return all;
}

}  // namespace

// Only this security's Valori rows count. Its first and last dates are 2003-12-31 and 2004-03-05
// whatever the insert order, while Enel's dates lie outside them on both sides. A security with no
// values gives invalid dates, and an unknown RN gives an error.
TEST(SecurityParams, LoadTakesTheValueDatesOfThisSecurityOnly) {
    Database db = dataDb();
    const auto eni = addSecurity(db, "Eni");
    const auto other = addSecurity(db, "Enel");
    addValue(db, other, QDate(2001, 1, 2));  // before and after Eni's: must not count
    addValue(db, eni, QDate(2004, 3, 5));
    addValue(db, eni, QDate(2003, 12, 31));
    addValue(db, eni, QDate(2004, 1, 7));
    addValue(db, other, QDate(2009, 6, 30));

    auto p = LoadSecurityParams(db, eni);
    ASSERT_TRUE(p.ok()) << p.error().message;
    EXPECT_EQ(p->firstValueDate, QDate(2003, 12, 31));
    EXPECT_EQ(p->lastValueDate, QDate(2004, 3, 5));
    EXPECT_EQ(p->rn, eni);
    EXPECT_EQ(p->name, "Eni");
    EXPECT_EQ(p->group, "S&P/MIB");
    EXPECT_EQ(p->GGBaseADX, 14) << "the parameters come from the row";
    EXPECT_FALSE(p->cumulativeEquity);

    const auto empty = addSecurity(db, "Senza Valori");
    auto none = LoadSecurityParams(db, empty);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->firstValueDate.isValid());
    EXPECT_FALSE(none->lastValueDate.isValid());

    EXPECT_FALSE(LoadSecurityParams(db, 999).ok()) << "a key no row has";
}

// displayCode is the trimmed Ticker1, or the trimmed Ticker3 when Ticker1 is empty or blank.
// chartModel is Aux1 cut to 30 characters but not trimmed, so a stored blank stays " ".
TEST(SecurityParams, DisplayCodeAndChartModel) {
    struct Case {
        const char* name;
        QString ticker1, ticker3, aux1;
        QString displayCode, chartModel;
    };
    const QString longModel = "Analisi Candlestick 6 Mesi con Bollinger";  // 40 characters
    const std::vector<Case> cases = {
        {"Ticker1 wins", "ENI", "ENI.MI", "Analisi Lineare 1 Anno", "ENI", "Analisi Lineare 1 Anno"},
        {"empty Ticker1 gives Ticker3", "", "ENI.MI", "", "ENI.MI", ""},
        {"a stored blank is empty", " ", " ENI.MI ", " ", "ENI.MI", " "},
        {"the model is cut to 30", "X", "", longModel, "X", longModel.left(30)},
    };
    Database db = dataDb();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rn = addSecurity(db, c.name);
        SecurityRecord r;
        r.ticker1 = c.ticker1;
        r.ticker3 = c.ticker3;
        r.aux1 = c.aux1;
        // Only the three listed fields are written; the rest of the row keeps what CreateSecurity
        // put there.
        ASSERT_TRUE(writeSecurityFields(db, rn, r, {"Ticker1", "Ticker3", "Aux1"}).ok());
        auto p = LoadSecurityParams(db, rn);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p->displayCode, c.displayCode);
        EXPECT_EQ(p->chartModel, c.chartModel);
    }
}

TEST(SecurityRecord, EveryFieldRoundTripsThroughWriteAndRead) {
    Database db = dataDb();
    const auto rn = addSecurity(db, "Eni");
    // The loop runs twice so every switch is written both true and false.
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "switches inverted" : "switches as built");
        SecurityRecord edited = distinctRecord(flip);
        edited.rn = rn;
        auto written = writeSecurityFields(db, rn, edited, allWritableFields());
        ASSERT_TRUE(written.ok()) << written.error().message;
        auto read = readSecurityRecord(db, rn);
        ASSERT_TRUE(read.ok()) << read.error().message;
        // operator== covers the whole record; the loop below repeats the check field by field so a
        // failure names the field.
        EXPECT_TRUE(*read == edited);
        // Field by field, so that a failure names the field.
        for (std::string_view name : securityRecordFields()) {
            if (auto text = parameterText(edited, name)) {
                EXPECT_EQ(parameterText(*read, name), text) << name;
            }
        }
        EXPECT_EQ(read->nome, edited.nome);
        EXPECT_EQ(read->operativitaLungo, edited.operativitaLungo);
        EXPECT_EQ(read->TSSecSogliaPercADX, edited.TSSecSogliaPercADX) << "a Single comes back as the same float";
    }
    // The record has 68 fields, RN included.
    EXPECT_EQ(securityRecordFields().size(), 68u);
}

// writeSecurityFields writes only the named columns. A window saving from a stale copy therefore
// does not overwrite fields another window changed meanwhile.
TEST(SecurityRecord, AWindowWritesOnlyWhatItEditedAndKeepsAnotherWritersWork) {
    Database db = dataDb();
    const auto rn = addSecurity(db, "Eni");
    // Two windows open on the same security, each with its own copy of the row.
    SecurityRecord archive = *readSecurityRecord(db, rn);
    SecurityRecord parameters = *readSecurityRecord(db, rn);

    parameters.GGBaseRSI = 21;
    parameters.aux1 = "Analisi Lineare 1 Anno";
    ASSERT_TRUE(writeSecurityFields(db, rn, parameters, {"GGBaseRSI", "Aux1"}).ok());

    archive.nome = "ENI SpA";
    archive.ticker3 = "ENI.MI";
    ASSERT_TRUE(writeSecurityFields(db, rn, archive, {"Nome", "Ticker3"}).ok());

    auto now = readSecurityRecord(db, rn);
    ASSERT_TRUE(now.ok());
    EXPECT_EQ(now->GGBaseRSI, 21) << "the archive window's save kept the parameters window's work";
    EXPECT_EQ(now->aux1, "Analisi Lineare 1 Anno");
    EXPECT_EQ(now->nome, "ENI SpA");
    EXPECT_EQ(now->ticker3, "ENI.MI");
}

TEST(SecurityRecord, WritingRefusesUnknownFieldsTheKeyAndAMissingRow) {
    Database db = dataDb();
    const auto rn = addSecurity(db, "Eni");
    SecurityRecord r = *readSecurityRecord(db, rn);
    r.nome = "Cambiato";
    r.rn = 77;
    // Each of these names, including the key and one carrying SQL text, must fail the whole write
    // with the name in the message. Nome, listed first, must not be written either.
    for (const char* bad : {"NonEsiste", "RN", "Nome; DROP TABLE Titoli"}) {
        SCOPED_TRACE(bad);
        auto w = writeSecurityFields(db, rn, r, {"Nome", bad});
        ASSERT_FALSE(w.ok());
        EXPECT_NE(w.error().message.find(bad), std::string::npos);
    }
    EXPECT_EQ(readSecurityRecord(db, rn)->nome, "Eni") << "nothing of a refused write is stored";
    // A key with no row is an error, while an empty field set succeeds.
    EXPECT_FALSE(writeSecurityFields(db, rn + 1, r, {"Nome"}).ok()) << "no row with that key";
    EXPECT_TRUE(writeSecurityFields(db, rn, r, {}).ok());
    EXPECT_FALSE(readSecurityRecord(db, rn + 1).ok());
}

// CreateSecurityRecord stores the typed texts as given, a lone blank in Ticker6 included. The
// parameters, however, come from the defaults, so GGBaseRSI comes back as 14, not 99.
TEST(SecurityRecord, CreateFromTheArchiveWindowKeepsTheDefaultsAndTheTypedCodes) {
    Database db = dataDb();
    SecurityRecord typed;
    typed.nome = "Eni";
    typed.tipo = "TITOLO";
    typed.paniere = "S&P/MIB";
    typed.commento = "energia";
    typed.ticker3 = "ENI.MI";
    typed.ticker6 = " ";
    typed.GGBaseRSI = 99;  // not the window's to set: the defaults win
    auto rn = CreateSecurityRecord(db, typed);
    ASSERT_TRUE(rn.ok()) << rn.error().message;
    auto r = readSecurityRecord(db, *rn);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->nome, "Eni");
    EXPECT_EQ(r->commento, "energia");
    EXPECT_EQ(r->ticker3, "ENI.MI");
    EXPECT_EQ(r->ticker6, " ");
    EXPECT_EQ(r->GGBaseADX, 14);
    EXPECT_EQ(r->GGMediaADX, 14);
    EXPECT_EQ(r->GGBaseRSI, 14);
}

// Securities are ordered by Tipo, then Paniere, then Nome, all without case: FONDO, INDICE,
// TITOLO. Within TITOLO, Midex comes before S&P/MIB. Within S&P/MIB, alfa comes before Bravo, even
// though Bravo is written s&p/mib and titolo.
TEST(SecurityList, OrderIsTipoPaniereNome) {
    Database db = dataDb();
    const auto c = addSecurity(db, "Zeta", "Midex", "TITOLO");
    const auto a = addSecurity(db, "Dax", "Indici", "INDICE");
    const auto d = addSecurity(db, "alfa", "S&P/MIB", "TITOLO");
    const auto b = addSecurity(db, "Beta", "Fondi", "FONDO");
    const auto e = addSecurity(db, "Bravo", "s&p/mib", "titolo");  // case does not count
    auto list = listSecurities(db);
    ASSERT_TRUE(list.ok());
    std::vector<std::int32_t> order;
    for (const auto& s : *list) order.push_back(s.rn);
    EXPECT_EQ(order, (std::vector<std::int32_t>{b, a, c, d, e}));
    EXPECT_EQ(list->front().nome, "Beta");
    EXPECT_EQ(list->front().tipo, "FONDO");
}

// lastOptimiserRun returns the newest DataElaborazione among this security's DatiGenetico rows:
// with true, among those with TipoTSPr -1; with false, among those with 0. An invalid date means
// no matching run, as for Enel with false.
TEST(SecurityParams, LastOptimiserRunIsTheNewestOfTheKind) {
    Database db = dataDb();
    const auto rn = addSecurity(db, "Eni");
    const auto other = addSecurity(db, "Enel");
    auto run = [&](std::int32_t security, int tipo, QDate day, const char* what) {
        Statement st(db, "INSERT INTO DatiGenetico (RNTitolo, TipoTSPr, DataElaborazione, Descrizione) "
                         "VALUES (?1, ?2, ?3, ?4)");
        st.bindAll(security, tipo, base::toDaySerial(day), what).execute();
    };
    EXPECT_FALSE(lastOptimiserRun(db, rn, true)->isValid()) << "no runs";
    run(rn, -1, QDate(2006, 5, 1), "a");
    run(rn, -1, QDate(2006, 9, 12), "b");
    run(rn, 0, QDate(2007, 1, 3), "c");
    run(other, -1, QDate(2008, 1, 1), "d");
    EXPECT_EQ(*lastOptimiserRun(db, rn, true), QDate(2006, 9, 12));
    EXPECT_EQ(*lastOptimiserRun(db, rn, false), QDate(2007, 1, 3));
    EXPECT_FALSE(lastOptimiserRun(db, other, false)->isValid());
}

// Every numeric field reads a point decimal. Integer fields take a whole value written with a
// sign, ".0" or an exponent, and refuse a fraction, 40000 and empty text. A refused text leaves
// the field as it was (14 or 2). Nome and AttivazioneMM1 have no parameter text at all.
TEST(ParameterText, NumbersWithAPointWhateverTheField) {
    struct Case {
        const char* field;
        const char* text;
        bool ok;
        const char* after;  // the field's text afterwards
    };
    const std::vector<Case> cases = {
        {"GGBaseRSI", " 21 ", true, "21"},
        {"GGBaseRSI", "21.0", true, "21"},
        {"GGBaseRSI", "+7", true, "7"},
        {"GGBaseRSI", "-3", true, "-3"},
        {"GGBaseRSI", "14.5", false, "14"},
        {"GGBaseRSI", "40000", false, "14"},
        {"GGBaseRSI", "", false, "14"},
        {"GGBaseRSI", "1e1", true, "10"},
        {"NSTDDEVBollinger", "2.5", true, "2.5"},
        {"NSTDDEVBollinger", "2,5", false, "2"},
        {"NSTDDEVBollinger", "abc", false, "2"},
        {"NSTDDEVBollinger", "inf", false, "2"},
        {"TSPrSogliaRSI", "0.1", true, "0.1"},
        {"Nome", "1", false, nullptr},
        {"AttivazioneMM1", "1", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- \"" + c.text + "\"");
        SecurityParameters p;
        p.GGBaseRSI = 14;
        p.NSTDDEVBollinger = 2;
        EXPECT_EQ(setParameterFromText(p, c.field, QString(c.text)), c.ok);
        const auto after = parameterText(p, c.field);
        if (c.after) {
            ASSERT_TRUE(after);
            EXPECT_EQ(*after, c.after);
        } else {
            EXPECT_FALSE(after);
        }
    }
    SecurityParameters p;
    p.TSPrSogliaRSI = 0.1f;
    // parameterText writes 0.1f in a form that reads back as the identical float.
    ASSERT_TRUE(setParameterFromText(p, "TSPrSogliaRSI", *parameterText(p, "TSPrSogliaRSI")));
    EXPECT_EQ(p.TSPrSogliaRSI, 0.1f) << "the shortest text reads back as the same float";
}

// The PrimarySystem model is six CRLF-ended lines in a fixed field order. Fields outside it, like
// GGBaseRSI here, are neither saved nor changed on load.
TEST(ParameterModels, PrimarySystemModelRoundTripsWithItsSixLines) {
    TempFolder tmp;
    SecurityParameters p;
    p.TSPrGGBaseRSI = 14;
    p.TSPrSogliaRSI = 52.5f;
    p.TSPrGGBaseROC = 10;
    p.TSPrGGMediaMROC = 9;
    p.TSPrGGMediaM1 = 20;
    p.TSPrGGMediaM2 = 50;
    p.GGBaseRSI = 33;  // not part of the model
    const QString path = tmp.file("rsi.mpt");
    ASSERT_TRUE(saveParameterModel(path, ParameterModel::PrimarySystem, p).ok());
    EXPECT_EQ(test::readAll(path), QByteArray("14\r\n52.5\r\n10\r\n9\r\n20\r\n50\r\n"));

    SecurityParameters loaded;
    auto r = loadParameterModel(path, ParameterModel::PrimarySystem, loaded);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->filled.size(), 6u);
    EXPECT_TRUE(r->warnings.empty());
    SecurityParameters expected;
    expected.TSPrGGBaseRSI = 14;
    expected.TSPrSogliaRSI = 52.5f;
    expected.TSPrGGBaseROC = 10;
    expected.TSPrGGMediaMROC = 9;
    expected.TSPrGGMediaM1 = 20;
    expected.TSPrGGMediaM2 = 50;
    EXPECT_TRUE(loaded == expected) << "only the six fields of the model change";
}

TEST(ParameterModels, IndicatorModelFollowsItsOrderAndAShortFileFillsOnlyItsLines) {
    TempFolder tmp;
    // Every indicator field a value of its own, in the model's order.
    SecurityParameters p;
    int n = 0;
    // The Indicators model has 20 fields in its own order. NSTDDEVBollinger, the 17th, gets a
    // fraction since it is a Single.
    for (std::string_view f : parameterModelFields(ParameterModel::Indicators))
        ASSERT_TRUE(setParameterFromText(p, f, QString::number(++n) + (f == "NSTDDEVBollinger" ? ".5" : "")));
    ASSERT_EQ(n, 20);
    const QString full = tmp.file("tutti.mpi");
    ASSERT_TRUE(saveParameterModel(full, ParameterModel::Indicators, p).ok());
    EXPECT_EQ(test::readAll(full), QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n"
                                              "14\r\n15\r\n16\r\n17.5\r\n18\r\n19\r\n20\r\n"));
    EXPECT_EQ(p.GGMediaM1, 1);
    EXPECT_EQ(p.GGBaseBollinger, 16);
    EXPECT_EQ(p.NSTDDEVBollinger, 17.5f);
    EXPECT_EQ(p.GGMediaVolume, 18);
    EXPECT_EQ(p.GGMediaADX, 20);

    // Four lines, LF ends, the third not a number: fields 1, 2 and 4 change, 3 and 5..20 stay.
    const QString shortFile = tmp.file("corto.mpi");
    test::writeAll(shortFile, " 30 \n40\ncinquanta\n7");
    SecurityParameters loaded = p;
    auto r = loadParameterModel(shortFile, ParameterModel::Indicators, loaded);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->filled, (std::vector<std::string>{"GGMediaM1", "GGMediaM2", "GGBaseRSI"}));
    ASSERT_EQ(r->warnings.size(), 1u);
    EXPECT_NE(r->warnings[0].find("riga 3"), std::string::npos) << r->warnings[0];
    EXPECT_NE(r->warnings[0].find("GGMediaM3"), std::string::npos);
    SecurityParameters expected = p;
    expected.GGMediaM1 = 30;
    expected.GGMediaM2 = 40;
    expected.GGBaseRSI = 7;
    EXPECT_TRUE(loaded == expected);

    SecurityParameters untouched = p;
    // A missing file is an error and changes no field.
    EXPECT_FALSE(loadParameterModel(tmp.file("manca.mpi"), ParameterModel::Indicators, untouched).ok());
    EXPECT_TRUE(untouched == p) << "a missing file leaves the fields as they were";
}

// The old file is longer than the new content, and the test requires no trace of it left and no
// temporary file beside the model. A default SecurityParameters saves six zeros.
TEST(ParameterModels, SavingOverAModelReplacesIt) {
    TempFolder tmp;
    const QString path = tmp.file("m.mpt");
    test::writeAll(path, "vecchio contenuto molto più lungo del nuovo\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
    SecurityParameters p;
    ASSERT_TRUE(saveParameterModel(path, ParameterModel::PrimarySystem, p).ok());
    EXPECT_EQ(test::readAll(path), QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"m.mpt"}) << "no temporary file left";
}

// Models are the files in the modelli subfolder whose last extension is mgr in any case, listed
// without it and sorted without case. So "e.f.mgr" gives "e.f", while a folder named sotto.mgr and
// "vecchio.mgr.bak" are left out. A folder without modelli gives an empty list.
TEST(ChartModels, EveryMgrFileWhateverTheCaseSorted) {
    TempFolder tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.file("modelli/sotto.mgr")));  // a folder is no model
    for (const char* name : {"b Lineare.mgr", "A Candele.MGR", "c.Mgr", "note.txt", "vecchio.mgr.bak", "d.mpi",
                             "e.f.mgr"})
        test::writeAll(tmp.file(QString("modelli/") + name), "x");
    EXPECT_EQ(chartModelNames(tmp.path()), (QStringList{"A Candele", "b Lineare", "c", "e.f"}));
    TempFolder none;
    EXPECT_TRUE(chartModelNames(none.path()).isEmpty());
}

// Lines are trimmed and blank ones dropped. findTickerLine looks, from the given index and without
// case, only in the first 25 characters, the name column. tickerCodeOfLine gives the code after
// that column, or "" when the line has none.
TEST(TickerLists, SearchLooksAtTheNameColumnsOnly) {
    TempFolder tmp;
    test::writeAll(tmp.file("TickerYT.cfg"), "  ENI                           ENI.MI\r\n"
                                             "\r\n"
                                             "ENEL                          ENEL.MI\r\n"
                                             "TERNA                         TRN.MI\r\n"
                                             "X                             ENIX.MI\r\n");
    auto lines = readTickerList(tmp.file("TickerYT.cfg"));
    ASSERT_TRUE(lines.ok());
    ASSERT_EQ(lines->size(), 4) << "trimmed, blank lines left out";
    EXPECT_TRUE((*lines)[0].startsWith("ENI "));
    EXPECT_EQ(findTickerLine(*lines, "en", 0), 0);
    EXPECT_EQ(findTickerLine(*lines, "en", 1), 1);
    EXPECT_EQ(findTickerLine(*lines, "en", 2), -1) << "\"ENIX.MI\" lies beyond the first 25 characters";
    EXPECT_EQ(findTickerLine(*lines, "ERN", 0), 2);
    EXPECT_EQ(tickerCodeOfLine((*lines)[0]), "ENI.MI");
    EXPECT_EQ(tickerCodeOfLine("NOME BREVE"), "");
    EXPECT_FALSE(readTickerList(tmp.file("TickerYF.cfg")).ok());
}

// The code is trimmed, then fully percent-encoded as the value of key s, so "&", "+", "=" and
// blanks cannot break the query. Decoding s gives back the trimmed code, including the empty one.
TEST(YahooQuotePage, TheTrimmedCodeGoesEncodedIntoKeyS) {
    struct Case {
        QString code;
        const char* address;
    };
    const std::vector<Case> cases = {
        {"^FTSEMIB", "https://it.finance.yahoo.com/q?s=%5EFTSEMIB"},
        {"  ENI.MI ", "https://it.finance.yahoo.com/q?s=ENI.MI"},
        {"A&B+C D=E", "https://it.finance.yahoo.com/q?s=A%26B%2BC%20D%3DE"},
        {"", "https://it.finance.yahoo.com/q?s="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const QUrl url = yahooQuotePageUrl(c.code);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), c.address);
        EXPECT_EQ(QUrlQuery(url).queryItemValue("s", QUrl::FullyDecoded), c.code.trimmed());
    }
}
