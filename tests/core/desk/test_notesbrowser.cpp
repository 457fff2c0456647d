// The trading notes pages as a real browser reads them: the local page of a small portfolio, made
// from the seeded templates, is loaded by headless Chromium and its rendered DOM read back: the
// title, one table per group in the order of the rows, the names as the browser shows them (what
// the user typed stays text), the row count and the mark pictures. Without a browser that starts,
// the test is skipped and says why.

#include "desk/notesexport.h"

#include "app/programdir.h"
#include "store/schema.h"
#include "support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kalviren;
using namespace kalviren::desk;
using kalviren::test::TempFolder;

namespace {

// A text of the serialised DOM as the browser shows it.
QString shownText(QString serialised) {
    serialised.replace("&nbsp;", QString(QChar(0xA0)));
    serialised.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'");
    return serialised.replace("&amp;", "&");
}

struct Dom {
    QString text;
    std::string skipReason;  // not empty: no browser could read the page
};

// The DOM of `page` after Chromium has parsed and laid it out. The browser runs with its own
// profile and home in `scratch`, and with every host name unresolvable: the page needs no network.
Dom renderedDom(const QString& page, const QString& scratch) {
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty()) return {{}, "no chromium on this machine (scripts/install-deps installs it)"};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", scratch);
    env.insert("XDG_CONFIG_HOME", scratch + "config");
    env.insert("XDG_CACHE_HOME", scratch + "cache");
    p.setProcessEnvironment(env);
    p.start(browser, {"--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + scratch + "profile",
                      "--no-first-run", "--disable-background-networking", "--disable-component-update",
                      "--disable-sync", "--host-resolver-rules=MAP * ~NOTFOUND", "--dump-dom",
                      QUrl::fromLocalFile(page).toString()});
    if (!p.waitForStarted(30000)) return {{}, "chromium did not start: " + p.errorString().toStdString()};
    // A safety net for a browser that hangs, not a measure of speed.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {{}, "chromium did not finish reading the page within two minutes"};
    }
    const QString dom = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !dom.contains("<html"))
        return {{}, "chromium could not read the page (exit " + std::to_string(p.exitCode()) + "): " +
                        QString::fromUtf8(p.readAllStandardError()).right(400).toStdString()};
    return {dom, {}};
}

}  // namespace

TEST(NotesInBrowser, TheLocalPageReadsBackWithItsGroupsNamesRowsAndMarks) {
    TempFolder tmp;
    const QString home = tmp.path() + "Kalviren/";
    ASSERT_TRUE(app::seedProgramDir(home).ok());
    store::Database db(":memory:", store::OpenMode::Create);
    ASSERT_TRUE(store::createDataSchema(db).ok());
    const QString fundName = R"(Fondo <Alfa> & "Beta" l'uno)";
    store::Statement st(db, "INSERT INTO Titoli (RN, Nome, Paniere, Tipo, Ticker1, OperativitaBreve, NoteBreve, "
                            "OperativitaLungo, NoteLungo) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'nota', ?7, 'nota')");
    st.bindAll(1, fundName, QString("Gestore & Co."), QString("FONDO"), QString("F1"), QString("Compra <subito>"),
               QString("Tieni"))
        .execute();
    st.reset();
    st.bindAll(2, QString("Indice Più"), QString("Milano"), QString("INDICE"), QString("x');alert(1);('"),
               QString("Attendi"), QString(""))
        .execute();
    st.reset();
    st.bindAll(3, QString("Senza note"), QString("Milano"), QString("INDICE"), QString("S"), QString(""), QString(""))
        .execute();
    const std::vector<NotesRow> rows = {
        {1, {Mark::Buy, Mark::None, Mark::Sell, Mark::None}, Mark::Buy},
        {2, {Mark::None, Mark::None, Mark::None, Mark::None}, Mark::Sell},
        {3, {Mark::None, Mark::Buy, Mark::None, Mark::None}, Mark::None},
    };
    const auto files = exportTradingNotes(db, home, "Alfa", QDate(2026, 12, 13), rows);
    ASSERT_TRUE(files.ok()) << files.error().message;

    const Dom dom = renderedDom(files->localPage, tmp.path());
    if (!dom.skipReason.empty()) GTEST_SKIP() << dom.skipReason;
    const QString& d = dom.text;

    EXPECT_TRUE(d.contains("<title>Note di Trading</title>"));
    // One table per group, each after its heading, in the order of the rows.
    const QRegularExpression group(R"RE(<h2>([^<]*)</h2>\s*<table class="note">(.*?)</table>)RE",
                                   QRegularExpression::DotMatchesEverythingOption);
    QStringList headings;
    QList<int> dataRows;
    QStringList names;
    for (auto m = group.globalMatch(d); m.hasNext();) {
        const auto g = m.next();
        headings << g.captured(1);
        const QString table = g.captured(2);
        dataRows << static_cast<int>(table.count("<td"));
        const QRegularExpression name(R"RE(face="Arial">([^\n]*?)<br>)RE");
        for (auto n = name.globalMatch(table); n.hasNext();) names << shownText(n.next().captured(1));
        EXPECT_TRUE(table.contains("<th>Operatività a breve</th>")) << "the page is read as UTF-8";
    }
    EXPECT_EQ(headings, QStringList({"Fondi", "Indici"}));
    EXPECT_EQ(dataRows, QList<int>({11, 22})) << "eleven cells a row: one row of funds, two of indices";
    EXPECT_EQ(names, QStringList({fundName, "Indice Più", "Senza note"}));
    EXPECT_EQ(d.count("<table"), 2);
    EXPECT_FALSE(d.contains("<alfa>") || d.contains("<subito>")) << "typed text never becomes markup";
    EXPECT_TRUE(d.contains("Compra &lt;subito&gt;"));

    // The mark pictures, row by row: buy RSI, sell MACD, primary buy; primary sell; buy ROC.
    QStringList marks;
    const QRegularExpression mark(R"RE(src="images/(so_[a-z0-9]+\.gif)")RE");
    for (auto m = mark.globalMatch(d); m.hasNext();) marks << m.next().captured(1);
    EXPECT_EQ(marks, QStringList({"so_tss1.gif", "so_tss2.gif", "so_tsa1.gif", "so_tsv1.gif", "so_tss1.gif"}));

    // The chart links: the fund's two pictures, the index's sanitised ticker, none without a text.
    QStringList links;
    const QRegularExpression link(R"RE(<a href="([^"]*)")RE");
    for (auto m = link.globalMatch(d); m.hasNext();) links << shownText(m.next().captured(1));
    EXPECT_EQ(links, QStringList({"javascript:Openme2('Analisi/F1_1A.gif')", "javascript:Openme2('Analisi/F1_4A.gif')",
                                  "javascript:Openme2('Analisi/xalert1_6M.gif')"}));
}
