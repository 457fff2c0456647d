// Start-up without windows: the program folder, the choice and opening of the databases, the
// settings records and the lists; shutdown rewrites the configuration file.

#include "app/appstate.h"
#include "app/programdir.h"
#include "app/startup.h"
#include "app/systemsettings.h"
#include "app/password.h"
#include "store/schema.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kalviren;
using namespace kalviren::app;
using kalviren::test::TempFolder;

namespace {

const QDate kToday(2026, 12, 12);

Result<void> start(AppState& s, const QString& dir) { return StartupCore(s, {dir, QString(), kToday}); }

}  // namespace

TEST(Startup, EmptyFolderIsSeededWithEverything) {
    TempFolder tmp;
    const QString home = tmp.path() + "nuova/cartella/";
    AppState s;
    auto r = start(s, home);
    ASSERT_TRUE(r.ok()) << r.error().message;

    for (const QString& sub : programSubfolders()) EXPECT_TRUE(QDir(home + sub).exists()) << sub.toStdString();
    for (const char* f : {"Kalviren.ini", "DwnlpageT.cfg", "DwnlpageF.cfg", "TickerYT.cfg", "TickerYF.cfg",
                          "KalDatiV9.db", "Kalviren.db"})
        EXPECT_TRUE(QFile::exists(home + f)) << f;
    EXPECT_FALSE(QFile::exists(home + "KalDatiV9.db.nuovo"));

    EXPECT_EQ(s.appTitle, "Kalviren  v9");
    EXPECT_EQ(s.tempDir, home + "Temp/");
    EXPECT_EQ(s.dataDbPath, home + "KalDatiV9.db");
    EXPECT_EQ(s.dataDbDisplayName(), "KalDatiV9.db");
    ASSERT_TRUE(s.dataDb && s.systemDb);
    EXPECT_EQ(s.dataDb->columnNames("Titoli").size(), 68u);
    EXPECT_EQ(s.systemDb->rowCount("TradingSystems"), 1);
    EXPECT_GT(s.systemDb->rowCount("ToolTip"), 0);
    EXPECT_TRUE(isPasswordHash(s.userPassword)) << "the initial password is never kept in the clear";
    EXPECT_TRUE(passwordMatches(initialPassword(), s.userPassword));
    EXPECT_EQ(s.updateSettings.listaPagineT, QString(100, '0'));
    EXPECT_EQ(s.historyFrom, QDate(2021, 12, 12));
    EXPECT_EQ(s.optimizerDefaults.startDate, "12/12/2022");
    EXPECT_EQ(s.optimizerDefaults.endDate, "12/12/2026");
    EXPECT_FALSE(s.pageListT.empty());
}

TEST(Startup, SecondStartKeepsWhatIsThere) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
        s.dataDb->exec("INSERT INTO Titoli (Nome) VALUES ('ENI')");
    }
    AppState again;
    ASSERT_TRUE(start(again, tmp.path()).ok());
    EXPECT_EQ(again.dataDb->rowCount("Titoli"), 1);
}

TEST(Startup, UltimoDatabaseChoosesTheDataFile) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
    }
    QFile::copy(tmp.file("KalDatiV9.db"), tmp.file("Altro.db"));
    TempFolder elsewhere;
    QFile::copy(tmp.file("KalDatiV9.db"), elsewhere.file("Fuori.db"));
    EXPECT_EQ(chooseDataDbPath(tmp.path(), elsewhere.file("Fuori.db")), elsewhere.file("Fuori.db"));
    struct Case {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"Altro.db", "Altro.db"},
        {"ALTRO.DB", "Altro.db"},
        {"Mancante.db", "KalDatiV9.db"},
        {"", "KalDatiV9.db"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseDataDbPath(tmp.path(), c.value), tmp.file(c.expected)) << c.value;

    test::writeAll(tmp.file("Kalviren.ini"), "[Startup]\r\nUltimo Database=Mancante.db\r\n");
    AppState s;
    ASSERT_TRUE(start(s, tmp.path()).ok());
    EXPECT_EQ(s.dataDbPath, tmp.file("KalDatiV9.db"));
}

TEST(Startup, UnopenableDatabaseGivesTheWarningAndIsLeftAsItWas) {
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
    };
    QByteArray garbage(8192, '\x5a');
    garbage.replace(0, 6, "Kalvir");
    const std::vector<Case> cases = {
        {"damaged data file", "KalDatiV9.db", garbage},
        {"empty data file", "KalDatiV9.db", QByteArray()},
        {"damaged system file", "Kalviren.db", garbage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        {
            AppState s;
            ASSERT_TRUE(start(s, tmp.path()).ok());
        }
        test::writeAll(tmp.file(c.file), c.bytes);
        const QByteArray config = test::readAll(tmp.file("Kalviren.ini"));

        AppState s;
        auto r = start(s, tmp.path());
        ASSERT_FALSE(r.ok());
        const QString message = QString::fromStdString(r.error().message);
        EXPECT_TRUE(message.startsWith("Errore: ")) << message.toStdString();
        EXPECT_TRUE(message.endsWith(" Non trovo il Data Base " + tmp.file(c.file))) << message.toStdString();
        EXPECT_EQ(test::readAll(tmp.file(c.file)), c.bytes) << "the user's file is not touched";
        EXPECT_EQ(test::readAll(tmp.file("Kalviren.ini")), config);
        EXPECT_FALSE(s.dataDb && s.systemDb);
    }
}

TEST(Startup, StrangerDatabaseIsRefused) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
    }
    QFile::remove(tmp.file("KalDatiV9.db"));
    {
        store::Database other(tmp.file("KalDatiV9.db").toStdString(), store::OpenMode::Create);
        other.exec("CREATE TABLE Clienti (Nome TEXT)");
    }
    const QByteArray before = test::readAll(tmp.file("KalDatiV9.db"));
    AppState s;
    auto r = start(s, tmp.path());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("Non trovo il Data Base"), std::string::npos);
    EXPECT_EQ(test::readAll(tmp.file("KalDatiV9.db")), before);
}

TEST(Startup, UnwritableFolderIsAnError) {
    TempFolder tmp;
    test::writeAll(tmp.file("unfile"), "x");
    AppState s;
    auto r = start(s, tmp.file("unfile") + "/sotto/");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("Impossibile creare la cartella"), std::string::npos);
}

TEST(Startup, OlderDataDatabaseIsUpgraded) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
        s.dataDb->exec("DROP TABLE Titoli");
        const std::string_view missing[] = {"TSSecSogliaPercVolatilita", "GGBaseADX", "GGMediaADX",
                                            "TSSecSogliaPercADX"};
        s.dataDb->exec(store::createTableSql(*store::findTable("Titoli"), missing));
        s.dataDb->exec("INSERT INTO Titoli (Nome) VALUES ('ENI')");
    }
    AppState s;
    ASSERT_TRUE(start(s, tmp.path()).ok());
    store::Statement st(*s.dataDb, "SELECT GGBaseADX, GGMediaADX FROM Titoli");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 14);
    EXPECT_EQ(st.getInt(1), 14);
}

TEST(Startup, ShutdownRewritesTheConfigurationAndKeepsItsSpelling) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
    }
    QFile::rename(tmp.file("Kalviren.ini"), tmp.file("Kalviren.INI"));
    AppState s;
    ASSERT_TRUE(start(s, tmp.path()).ok());
    s.config.startup.ultimoPortafoglio = "Pensione";
    ASSERT_TRUE(ShutdownCore(s).ok());
    EXPECT_FALSE(s.dataDb || s.systemDb);
    EXPECT_FALSE(QFile::exists(tmp.file("Kalviren.ini")));
    EXPECT_TRUE(test::readAll(tmp.file("Kalviren.INI")).contains("Ultimo Portafoglio=Pensione"));

    AppState next;
    ASSERT_TRUE(start(next, tmp.path()).ok());
    EXPECT_EQ(next.currentPortfolio.name, "Pensione");
    EXPECT_EQ(next.currentPortfolio.rn, 0);
}

TEST(Startup, LastPortfolioIsFoundByName) {
    TempFolder tmp;
    AppState s;
    ASSERT_TRUE(start(s, tmp.path()).ok());
    s.dataDb->exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Io'), ('Rischio', 'Banca')");
    auto found = findPortfolioByName(*s.dataDb, "Rischio");
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->rn, 2);
    EXPECT_EQ(found->manager, "Banca");
    EXPECT_FALSE(findPortfolioByName(*s.dataDb, "Nessuno").ok());

    // Two portfolios of one name: the last of them in name order, as the open window leaves active.
    s.dataDb->exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Doppio', 'Primo'), ('Alfa', 'A'), "
                   "('Doppio', 'Secondo'), ('Zeta', 'Z')");
    auto twin = findPortfolioByName(*s.dataDb, "Doppio");
    ASSERT_TRUE(twin.ok());
    EXPECT_EQ(twin->rn, 5);
    EXPECT_EQ(twin->manager, "Secondo");
}
