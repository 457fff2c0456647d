// The trading notes export: the text file and the two pages of a portfolio, their lines, the group
// templates, the order of the rows, the escaping of what the user typed, the file names, and the
// missing folders and templates that stop it before anything is written.

#include "desk/notesexport.h"

#include "app/programdir.h"
#include "base/textfile.h"
#include "store/schema.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kalviren;
using namespace kalviren::desk;
using kalviren::test::TempFolder;
using store::Database;
using store::OpenMode;

namespace {

// A fixed day instead of the clock, so the file names and the day/month text in each row's first
// cell can be checked exactly.
const QDate kToday(2026, 12, 13);
// Every table row line of a page begins with these 48 blanks, while the copied template lines in
// these tests never do; rowLines relies on that to split the two.
const QString kBlanks(48, u' ');

// The export writes UTF-8, so the whole file is read back as UTF-8.
QString readText(const QString& path) { return QString::fromUtf8(test::readAll(path)); }

// The lines of a file written with CR LF (a lone LF would leave a CR in a line, or a line too many).
QStringList fileLines(const QString& path) {
    QString text = readText(path);
    // Every exported file must end with CR LF; checking before chopping makes a missing final line
    // end fail here instead of quietly cutting two other characters.
    EXPECT_TRUE(text.endsWith("\r\n")) << path.toStdString();
    // Dropping the last CR LF keeps split from adding an empty last item: "a\r\nb\r\n" gives [a,
    // b].
    text.chop(2);
    const QStringList lines = text.split("\r\n");
    // A stray CR or LF inside a line would mean a bare line end was written, which splitting on CR
    // LF alone would hide.
    for (const QString& l : lines) EXPECT_FALSE(l.contains(u'\n') || l.contains(u'\r')) << l.toStdString();
    return lines;
}

// Lines that begin with the 48 blanks of a table row, without them.
QStringList rowLines(const QStringList& lines) {
    QStringList out;
    // Template markers and head lines are dropped; row lines keep their text without the indent,
    // so they compare directly with a row written by hand.
    for (const QString& l : lines)
        if (l.startsWith(kBlanks)) out << l.mid(kBlanks.size());
    return out;
}

// Each test gets a temporary program folder holding both export folders and five one-line
// templates, plus an in-memory database with the data schema. tmp must stay declared before home,
// because members are initialised in declaration order and home reads tmp's path.
class NotesExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The schema has to exist before addSecurity can insert into Titoli.
        ASSERT_TRUE(store::createDataSchema(db).ok());
        // The export refuses to run without these three folders; the missing-folder test removes
        // them one at a time.
        for (const char* sub : {"Export/Txt", "Export/Html", "Template"}) ASSERT_TRUE(QDir().mkpath(home + sub));
        // Each template is one marker line, so that the pages show which were copied and where.
        for (int n = 1; n <= 5; ++n) writeTemplate(n);
    }
    // THtmlN holds only the marker <!--TN--> and CR LF, so a page's non-row lines show which
    // templates were copied and in what order.
    void writeTemplate(int n) {
        test::writeAll(home + QStringLiteral("Template/THtml%1.txt").arg(n), QStringLiteral("<!--T%1-->\r\n").arg(n).toUtf8());
    }
    // Paniere is always 'Milano' and the notes 'nb' and 'nl'; tipo picks the group template, and
    // breve and lungo are the two operating texts.
    void addSecurity(int rn, const QString& nome, const QString& tipo, const QString& ticker = "T",
                     const QString& breve = "Compra", const QString& lungo = "Tieni") {
        store::Statement st(db, "INSERT INTO Titoli (RN, Nome, Paniere, Tipo, Ticker1, OperativitaBreve, NoteBreve, "
                                "OperativitaLungo, NoteLungo) VALUES (?1, ?2, 'Milano', ?3, ?4, ?5, 'nb', ?6, 'nl')");
        st.bindAll(rn, nome, tipo, ticker, breve, lungo).execute();
    }
    // Runs the export on the fixture's folder and database for the fixed day; the portfolio and
    // site default, so most tests vary only the rows.
    Result<NotesExportFiles> run(const std::vector<NotesRow>& rows, const QString& portfolio = "Alfa",
                                 const QString& site = "segnali.htm") {
        return exportTradingNotes(db, home, portfolio, kToday, rows, site);
    }
    // Rows without marks (empty braces, primary None), so only content and order matter; their
    // mark cells come out without pictures, as the blank-row test counts.
    static std::vector<NotesRow> rowsOf(std::initializer_list<int> keys) {
        std::vector<NotesRow> rows;
        for (int k : keys) rows.push_back({k, {}, Mark::None});
        return rows;
    }
    // Both export folders together; used to show that a refused or failed export wrote nothing, or
    // that a repeat run left exactly three files.
    QStringList exportedFiles() const {
        return QDir(home + "Export/Txt").entryList(QDir::Files) + QDir(home + "Export/Html").entryList(QDir::Files);
    }

    TempFolder tmp;
    const QString home = tmp.path();
    // The in-memory database lives only as long as the fixture, so no test sees another test's
    // securities.
    Database db{":memory:", OpenMode::Create};
};

TEST_F(NotesExport, OneRowGivesTheExactLinesOfTheTextFileAndOfBothPages) {
    // Inserted by hand rather than through addSecurity to get blanks around Paniere and the
    // short-term text, and a NULL long-term note.
    store::Statement st(db, "INSERT INTO Titoli (RN, Nome, Paniere, Tipo, Ticker1, OperativitaBreve, NoteBreve, "
                            "OperativitaLungo, NoteLungo) VALUES (1, 'Eni', ' Milano ', 'TITOLO', 'ENI.MI', "
                            "' Comprare sotto 18 ', 'stop a 17', 'Tenere', NULL)");
    st.execute();
    // In the expected row, Buy becomes so_tss1.gif, Sell so_tss2.gif and None an &nbsp; cell; the
    // primary Sell becomes so_tsv1.gif in the last, green cell.
    const std::vector<NotesRow> rows = {{1, {Mark::Buy, Mark::Sell, Mark::None, Mark::Buy}, Mark::Sell}};
    // The portfolio name carries outer blanks that the file names must drop, and the site address
    // carries an & that the site page must escape.
    const auto files = run(rows, " Alfa ", "https://esempio.it/segnali.htm?a=1&b=2");
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_EQ(files->rows, 1);
    // A name is the trimmed portfolio, an underscore and the day as yyyyMMdd; the site page adds
    // _N before the extension.
    EXPECT_EQ(files->textFile, home + "Export/Txt/Alfa_20261213.txt");
    EXPECT_EQ(files->localPage, home + "Export/Html/Alfa_20261213.htm");
    EXPECT_EQ(files->sitePage, home + "Export/Html/Alfa_20261213_N.htm");

    // 51 dashes open and close the text file.
    const QString dashes(51, u'-');
    // The long term's note is null: "Note: " and nothing after it.
    const QStringList text = {dashes,
                              "",
                              "",
                              "----- Milano   (Eni) -----",
                              "Operatività a Breve Termine ---> Comprare sotto 18",
                              "Note: stop a 17",
                              "Operatività a Lungo Termine ---> Tenere",
                              "Note: ",
                              "",
                              "",
                              "",
                              dashes};
    EXPECT_EQ(fileLines(files->textFile), text);
    // A byte order mark would put three bytes ahead of the first dash.
    EXPECT_EQ(test::readAll(files->textFile).left(3), QByteArray("---")) << "UTF-8 without a byte order mark";
    // The à of Operatività must appear as its two UTF-8 bytes.
    EXPECT_TRUE(test::readAll(files->textFile).contains("Operativit\xc3\xa0")) << "UTF-8";

    // Written out by hand; {S} is the paragraph style, {B} the borders of a cell. The operating
    // texts are trimmed and an empty one is a single blank; Nome and Paniere stand as stored.
    QString expected = R"ROW(<tr>
   <td width="4%" align="center" style="{B}" bgcolor="#FFCCCC">
      <p style="{S}">
      <font color="#000080" size="1" face="Arial">13/12</font></p>
   </td>
   <td width="25%" align="left" style="{B}" bgcolor="#FFCCCC">
      <p style="{S}"><font color="#000080" size="1" face="Arial">Eni<br>
      ( Milano )</font></td>
   </center>
   <td width="30%" align="center" style="{B}" bgcolor="#FFCCCC" valign="top">
      <p style="{S}" align="left"><font face="Arial" size="1" color="#000080">Comprare sotto 18</font>
      <p style="{S}" align="left">&nbsp;
      <p style="{S}" align="left"><font face="Arial" size="1" color="#000080">stop a 17</font>
   </td>
   </center>
   <td width="4%" align="center" style="{B}" bgcolor="#FFCCCC" valign="middle">
      <p style="{S}"><a href="javascript:Openme2('Analisi/ENI.MI_6M.gif')"><img border="0" src="images/graph1.gif" alt="Visualizza il grafico con l'Analisi" width="19" height="19"></a></td>
   </center>
   <td width="30%" align="center" style="{B}" bgcolor="#FFCCCC" valign="top">
      <p style="{S}" align="left"><font face="Arial" size="1" color="#000080">Tenere</font>
      <p style="{S}" align="left">&nbsp;
      <p style="{S}" align="left"><font face="Arial" size="1" color="#000080"> </font>
   </td>
   </center>
   <td width="4%" align="center" style="{B}" bgcolor="#FFCCCC" valign="middle">
      <p style="{S}"><a href="javascript:Openme2('Analisi/ENI.MI_2A.gif')"><img border="0" src="images/graph1.gif" alt="Visualizza il grafico con l'Analisi" width="19" height="19"></a></td>
   <td width="3%" align="center" style="{B}" bgcolor="#C8FFFF">
      <p style="{S}"><img border="0" src="images/so_tss1.gif" align="middle" width="11" height="12"></td>
   <td width="3%" align="center" style="{B}" bgcolor="#C8FFFF">
      <p style="{S}"><img border="0" src="images/so_tss2.gif" align="middle" width="11" height="12"></td>
   <td width="3%" align="center" style="{B}" bgcolor="#C8FFFF">
      <p style="{S}">&nbsp;</td>
   <td width="3%" align="center" style="{B}" bgcolor="#C8FFFF">
      <p style="{S}"><img border="0" src="images/so_tss1.gif" align="middle" width="11" height="12"></td>
   <td width="3%" align="center" style="border-left: 1 solid #000080; border-right: 1 solid #000080; border-bottom: 1 solid #000080" bgcolor="#BDFFBD" valign="middle">
      <p style="{S}"><img border="0" src="images/so_tsv1.gif" align="middle" width="16" height="16"></td>
</tr>)ROW";
    // The placeholders are filled in only after the row is written out, so each long style text is
    // spelled once; the last cell spells its own borders because it adds a right border.
    expected.replace("{S}", "margin-left: 2; margin-right: 2; margin-top: 0; margin-bottom: 0");
    expected.replace("{B}", "border-left: 1 solid #000080; border-bottom: 1 solid #000080");
    const QStringList expectedRow = expected.split('\n');
    // The exporter writes each row as 37 lines; checking the count here makes a typing slip in the
    // hand-written row fail at once instead of as a vague mismatch.
    ASSERT_EQ(expectedRow.size(), 37);

    // A TITOLO row is framed by template 3 before it and the closing template 4 after it, and each
    // row line is indented with kBlanks.
    QStringList local = {"<!--T3-->"};
    for (const QString& l : expectedRow) local << kBlanks + l;
    local << "<!--T4-->";
    EXPECT_EQ(fileLines(files->localPage), local);

    // The site page differs only in its chart links: the site's address, escaped.
    QStringList site = local;
    // Only the two chart links change: both point to the site address with & written as &amp;, and
    // the picture inside each link stays the same.
    for (QString& l : site) {
        l.replace("javascript:Openme2('Analisi/ENI.MI_6M.gif')", "https://esempio.it/segnali.htm?a=1&amp;b=2");
        l.replace("javascript:Openme2('Analisi/ENI.MI_2A.gif')", "https://esempio.it/segnali.htm?a=1&amp;b=2");
    }
    EXPECT_EQ(fileLines(files->sitePage), site);
}

TEST_F(NotesExport, EachRunOfOneTipoCopiesItsGroupTemplateOnce) {
    addSecurity(1, "F1", "FONDO");
    addSecurity(2, "F2", "FONDO");
    addSecurity(3, "I1", "INDICE");
    addSecurity(4, "V1", "Valuta");  // the type is compared in upper case
    addSecurity(5, "V2", "VALUTA ");
    addSecurity(6, "X1", "AZIONE");  // no template: nothing copied
    addSecurity(7, "T1", "TITOLO");
    addSecurity(8, "F3", "FONDO");
    // In the given order the types run FONDO FONDO | INDICE | VALUTA VALUTA | AZIONE | TITOLO |
    // FONDO.
    const auto files = run(rowsOf({1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(files.ok()) << files.error().message;
    for (const QString& page : {files->localPage, files->sitePage}) {
        QStringList markers;
        for (const QString& l : fileLines(page))
            if (l.startsWith("<!--T")) markers << l;
        // Traced: the first fund run gives T1, INDICE gives T2, both currency rows together give
        // one T5, AZIONE gives nothing, TITOLO gives T3, the later fund gives T1 again, and T4
        // closes. A template is copied at each change of type, not once per type.
        EXPECT_EQ(markers, QStringList({"<!--T1-->", "<!--T2-->", "<!--T5-->", "<!--T3-->", "<!--T1-->", "<!--T4-->"}));
        const QStringList all = fileLines(page);
        EXPECT_EQ(all.first(), "<!--T1-->");
        EXPECT_EQ(all.last(), "<!--T4-->");
        // All eight rows are written, the AZIONE one too, even though its group has no template.
        EXPECT_EQ(all.count(kBlanks + "<tr>"), 8);
    }
    // The chart pictures: one and four years for a fund, half a year and two years otherwise.
    const QString local = readText(files->localPage);
    EXPECT_TRUE(local.contains("Analisi/T_1A.gif") && local.contains("Analisi/T_4A.gif"));
    EXPECT_TRUE(local.contains("Analisi/T_6M.gif") && local.contains("Analisi/T_2A.gif"));
    // Three funds each link the one-year picture, and the five other securities link the half-year
    // one.
    EXPECT_EQ(local.count("_1A.gif"), 3);
    EXPECT_EQ(local.count("_6M.gif"), 5);
}

TEST_F(NotesExport, APageOfSeveralGroupsHasOneHead) {
    // Templates with a head: its lines, up to the one opening the body, go into a page once.
    for (int n : {1, 2})
        test::writeAll(home + QStringLiteral("Template/THtml%1.txt").arg(n),
                       QStringLiteral("<!DOCTYPE html>\r\n<head><title>N</title></head>\r\n  <BODY class=\"x\">\r\n"
                                      "</table><h2>G%1</h2><table>\r\n").arg(n).toUtf8());
    addSecurity(1, "F1", "FONDO");
    addSecurity(2, "I1", "INDICE");
    addSecurity(3, "F2", "FONDO");
    const auto files = run(rowsOf({1, 2, 3}));
    ASSERT_TRUE(files.ok()) << files.error().message;
    for (const QString& page : {files->localPage, files->sitePage}) {
        QStringList copied;
        // Row lines begin with the blanks, so what is left is exactly what was copied from the
        // templates.
        for (const QString& l : fileLines(page))
            if (!l.startsWith(kBlanks)) copied << l;
        EXPECT_EQ(copied, QStringList({"<!DOCTYPE html>", "<head><title>N</title></head>", "  <BODY class=\"x\">",
                                       "</table><h2>G1</h2><table>", "</table><h2>G2</h2><table>",
                                       "</table><h2>G1</h2><table>", "<!--T4-->"}))
            << copied.join(" | ").toStdString();
    }
}

TEST_F(NotesExport, RowsFollowTheGivenOrderAndAMissingSecurityIsSkipped) {
    addSecurity(1, "Uno", "TITOLO");
    addSecurity(2, "Due", "TITOLO");
    addSecurity(3, "Tre", "TITOLO");
    // 99 matches no stored security: it is skipped, and rows counts only the three that were
    // written.
    const auto files = run(rowsOf({3, 99, 1, 2}));
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_EQ(files->rows, 3);

    QStringList headings;
    for (const QString& l : fileLines(files->textFile))
        if (l.startsWith("----- ")) headings << l;
    // The headings follow the given order 3, 1, 2, not the order of RN.
    EXPECT_EQ(headings, QStringList({"----- Milano   (Tre) -----", "----- Milano   (Uno) -----", "----- Milano   (Due) -----"}));
    for (const QString& page : {files->localPage, files->sitePage}) {
        QStringList names;
        for (const QString& l : rowLines(fileLines(page)))
            if (l.endsWith("<br>")) names << l.section("face=\"Arial\">", 1).chopped(4);
        EXPECT_EQ(names, QStringList({"Tre", "Uno", "Due"})) << page.toStdString();
    }
}

TEST_F(NotesExport, ASecurityWithoutOperatingTextsGetsABlankRowAndOnlyItsHeading) {
    // A short-term text of blanks and an empty long-term text: after trimming, both are empty.
    addSecurity(1, "Vuoto", "TITOLO", "T", "  ", "");
    const auto files = run(rowsOf({1}));
    ASSERT_TRUE(files.ok()) << files.error().message;
    const QString dashes(51, u'-');
    // Without operating texts the text file keeps only the heading and its blank lines; the
    // Operatività and Note lines disappear.
    EXPECT_EQ(fileLines(files->textFile),
              QStringList({dashes, "", "", "----- Milano   (Vuoto) -----", "", "", "", dashes}));

    // An empty text still gets a font cell holding one blank.
    const QString blankText = R"(<font face="Arial" size="1" color="#000080"> </font>)";
    // A chart cell with no link: a row without operating texts gets no chart links, even though it
    // has a ticker.
    const QString noChart = R"(      <p style="margin-left: 2; margin-right: 2; margin-top: 0; margin-bottom: 0">&nbsp;</td>)";
    for (const QString& page : {files->localPage, files->sitePage}) {
        const QStringList row = rowLines(fileLines(page));
        ASSERT_EQ(row.size(), 37);
        // Counting from the <tr> line, entries 10 and 19 hold the short- and long-term texts, and
        // 16 and 25 the two chart cells.
        EXPECT_TRUE(row[10].endsWith(blankText)) << row[10].toStdString();
        EXPECT_TRUE(row[19].endsWith(blankText)) << row[19].toStdString();
        EXPECT_EQ(row[16], noChart);
        EXPECT_EQ(row[25], noChart);
        // Seven: the two chart cells plus the five mark cells, none with a picture because the
        // rows carry no marks.
        EXPECT_EQ(row.count(noChart), 7) << "two chart cells and five marks without a picture";
        EXPECT_FALSE(readText(page).contains("<a href"));
    }
}

TEST_F(NotesExport, ASecondRunTheSameDayReplacesTheFiles) {
    addSecurity(1, "Uno", "TITOLO");
    addSecurity(2, "Due", "TITOLO");
    // The first run writes both securities; the second, on the same day for the same portfolio,
    // writes to the same three names.
    ASSERT_TRUE(run(rowsOf({1, 2})).ok());
    const auto files = run(rowsOf({2}));
    ASSERT_TRUE(files.ok()) << files.error().message;
    for (const QString& path : {files->textFile, files->localPage, files->sitePage}) {
        const QString text = readText(path);
        EXPECT_TRUE(text.contains("Due")) << path.toStdString();
        EXPECT_FALSE(text.contains("Uno")) << path.toStdString();
    }
    // Exactly one opening and one closing dash line: the text file was replaced, not appended to.
    EXPECT_EQ(fileLines(files->textFile).count(QString(51, u'-')), 2);
    // Only three files, so nothing from the first run survives beside the new ones.
    EXPECT_EQ(exportedFiles().size(), 3) << exportedFiles().join(", ").toStdString();
}

TEST_F(NotesExport, WhatTheUserTypedIsEscapedInBothPages) {
    store::Statement st(db, "INSERT INTO Titoli (RN, Nome, Paniere, Tipo, Ticker1, OperativitaBreve, NoteBreve, "
                            "OperativitaLungo, NoteLungo) VALUES (1, ?1, ?2, 'TITOLO', 'X', ?3, ?4, ?5, ?6)");
    // Each field gets characters that have a meaning in HTML: <, >, &, both quotes, and closing
    // tags that would end the cell and table.
    st.bindAll(QString(R"(A<b> & "c" 'd')"), QString("R&S <x>"), QString("<script>alert(1)</script>"),
               QString(R"(sopra "20" & 'oltre')"), QString("a > b"), QString("</font></td></tr></table>"))
        .execute();
    const auto files = run(rowsOf({1}));
    ASSERT_TRUE(files.ok()) << files.error().message;
    for (const QString& page : {files->localPage, files->sitePage}) {
        const QString text = readText(page);
        // The five characters become &lt; &gt; &amp; &quot; &#39; in names, Paniere and notes
        // alike, in both pages.
        EXPECT_TRUE(text.contains("A&lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;<br>"));
        EXPECT_TRUE(text.contains("(R&amp;S &lt;x&gt;)</font></td>"));
        EXPECT_TRUE(text.contains("&lt;script&gt;alert(1)&lt;/script&gt;</font>"));
        EXPECT_TRUE(text.contains("sopra &quot;20&quot; &amp; &#39;oltre&#39;</font>"));
        EXPECT_TRUE(text.contains(">a &gt; b</font>"));
        EXPECT_TRUE(text.contains("&lt;/font&gt;&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;</font>"));
        EXPECT_FALSE(text.contains("<script>") || text.contains("<b>") || text.contains("<x>"));
    }
    // The text file is for reading, not a page: the texts stand as typed.
    EXPECT_TRUE(readText(files->textFile).contains("Operatività a Breve Termine ---> <script>alert(1)</script>"));
}

TEST_F(NotesExport, ANoteOfSeveralLinesKeepsThemInBothKindsOfFile) {
    addSecurity(1, "Uno", "TITOLO");
    // The short-term note gets one CR LF break and one bare LF break.
    db.exec("UPDATE Titoli SET NoteBreve = 'prima riga' || char(13) || char(10) || 'seconda & ultima' || char(10) || 'terza'");
    const auto files = run(rowsOf({1}));
    ASSERT_TRUE(files.ok()) << files.error().message;
    const QStringList text = fileLines(files->textFile);
    const auto note = text.indexOf("Note: prima riga");
    ASSERT_GE(note, 0) << text.join(" | ").toStdString();
    // Both breaks become CR LF line ends in the text file, and the continuation lines get no
    // "Note: " prefix.
    EXPECT_EQ(text.mid(note, 4), QStringList({"Note: prima riga", "seconda & ultima", "terza", "Operatività a Lungo Termine ---> Tieni"}));
    for (const QString& page : {files->localPage, files->sitePage}) {
        const QStringList row = rowLines(fileLines(page));
        ASSERT_EQ(row.size(), 37);
        // Entry 12 is the short-term note: each break becomes <br>, which stays markup, while the
        // & in the text is escaped.
        EXPECT_TRUE(row[12].endsWith(">prima riga<br>seconda &amp; ultima<br>terza</font>")) << row[12].toStdString();
    }
}

TEST_F(NotesExport, TheTickerInTheScriptLinkKeepsOnlySafeCharacters) {
    struct Case {
        const char* name;
        QString ticker;
        QString kept;  // empty: no link in the local page
    };
    // Across these cases letters, digits, dot, underscore and dash are kept; blanks, quotes,
    // slashes, brackets, semicolons and the É are dropped.
    const Case cases[] = {
        {"plain", "ENI.MI", "ENI.MI"},
        {"quote ends the script's text", "x');alert(document.cookie);('", "xalertdocument.cookie"},
        {"double quote ends the attribute", "a\" onmouseover=\"b", "aonmouseoverb"},
        {"path and blanks", "../ ../etc/passwd", "....etcpasswd"},
        {"underscore and dash", "A_B-1", "A_B-1"},
        {"nothing left", "'\"<>() ", ""},
        {"not ASCII", "ÉNI", "NI"},
    };
    int rn = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function is checked on its own first, then through a full export with the same
        // ticker.
        EXPECT_EQ(linkSafeTicker(c.ticker), c.kept);
        ++rn;
        // Securities pile up in the database, but each run lists only the newest RN and overwrites
        // the same three files.
        addSecurity(rn, QString("S%1").arg(rn), "TITOLO", c.ticker);
        const auto files = run(rowsOf({rn}));
        ASSERT_TRUE(files.ok()) << files.error().message;
        const QString local = readText(files->localPage);
        if (c.kept.isEmpty()) {
            EXPECT_FALSE(local.contains("javascript:")) << "no link, as for an empty text";
            // Two chart cells without a link plus five empty mark cells all end in &nbsp;</td>.
            EXPECT_EQ(local.count("&nbsp;</td>"), 2 + 5);
        } else {
            EXPECT_TRUE(local.contains("javascript:Openme2('Analisi/" + c.kept + "_6M.gif')")) << local.toStdString();
            EXPECT_TRUE(local.contains("javascript:Openme2('Analisi/" + c.kept + "_2A.gif')"));
        }
        // The site page links to the site whatever the ticker.
        EXPECT_EQ(readText(files->sitePage).count("<a href=\"segnali.htm\">"), 2);
    }
}

TEST_F(NotesExport, ThePortfolioNameNeverLeavesTheExportFolders) {
    addSecurity(1, "Uno", "TITOLO");
    struct Case {
        QString name;
        QString fileName;  // empty: refused
    };
    // Slashes become -, * becomes + and ? becomes _, and outer blanks are trimmed. A name that
    // starts with a dot after this, or is empty, is refused; dots elsewhere are kept.
    const Case cases[] = {
        {"a/b", "a-b"},
        {R"(x\y*z?)", "x-y+z_"},
        {"  Azioni...  ", "Azioni..."},
        {"a..b", "a..b"},
        {"../x", ""},
        {"../../../../tmp/x", ""},
        {"..", ""},
        {".nascosto", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto files = run(rowsOf({1}), c.name);
        // A refused name: the error names Portafoglio and no file is written in either folder.
        if (c.fileName.isEmpty()) {
            ASSERT_FALSE(files.ok());
            EXPECT_NE(files.error().message.find("Portafoglio"), std::string::npos) << files.error().message;
            EXPECT_TRUE(exportedFiles().isEmpty()) << exportedFiles().join(", ").toStdString();
            continue;
        }
        ASSERT_TRUE(files.ok()) << files.error().message;
        EXPECT_EQ(files->textFile, home + "Export/Txt/" + c.fileName + "_20261213.txt");
        EXPECT_EQ(files->localPage, home + "Export/Html/" + c.fileName + "_20261213.htm");
        EXPECT_EQ(files->sitePage, home + "Export/Html/" + c.fileName + "_20261213_N.htm");
        for (const QString& path : {files->textFile, files->localPage, files->sitePage}) {
            EXPECT_TRUE(QFile::exists(path));
            // Removed so the next case's exportedFiles check starts from empty folders.
            QFile::remove(path);
        }
    }
    // Nothing landed in the program folder itself.
    EXPECT_TRUE(QDir(home).entryList({"*.txt", "*.htm"}, QDir::Files).isEmpty());
    // Nor in the parent of the temporary folder, where "../x" would have led.
    EXPECT_FALSE(QFile::exists(tmp.path() + "../x_20261213.txt"));
}

TEST_F(NotesExport, MissingFoldersAndTemplatesAreReportedAndNothingIsWritten) {
    addSecurity(1, "Fondo", "FONDO");
    addSecurity(2, "Titolo", "TITOLO");
    struct Case {
        const char* name;
        const char* removed;        // a folder or a template, relative to the program folder
        std::vector<NotesRow> rows;
        const char* named;          // what the message names; empty: the export goes through
    };
    // The end template is needed by every export, but a group template only when its type occurs
    // in the rows: without THtml1, a TITOLO-only export still succeeds.
    const Case cases[] = {
        {"text folder", "Export/Txt", rowsOf({2}), "Export/Txt"},
        {"pages folder", "Export/Html", rowsOf({2}), "Export/Html"},
        {"end template", "Template/THtml4.txt", rowsOf({2}), "THtml4.txt"},
        {"template of a published group", "Template/THtml1.txt", rowsOf({2, 1}), "THtml1.txt"},
        {"template of a group not published", "Template/THtml1.txt", rowsOf({2}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString removed = home + c.removed;
        // A folder is removed with its contents, a template as a single file.
        if (QFileInfo(removed).isDir())
            QDir(removed).removeRecursively();
        else
            QFile::remove(removed);
        const auto files = run(c.rows);
        // An empty named means the case expects success.
        if (*c.named) {
            ASSERT_FALSE(files.ok());
            EXPECT_NE(files.error().message.find(c.named), std::string::npos) << files.error().message;
            // Each refusal also carries the general "not exported" message, and both export
            // folders stay empty.
            EXPECT_NE(files.error().message.find("non sono state esportate"), std::string::npos);
            EXPECT_TRUE(exportedFiles().isEmpty()) << exportedFiles().join(", ").toStdString();
        } else {
            ASSERT_TRUE(files.ok()) << files.error().message;
            EXPECT_EQ(exportedFiles().size(), 3);
        }
        // Put the program folder back for the next case.
        for (const char* sub : {"Export/Txt", "Export/Html"}) QDir().mkpath(home + sub);
        for (int n = 1; n <= 5; ++n) writeTemplate(n);
        for (const QString& f : QDir(home + "Export/Txt").entryList(QDir::Files)) QFile::remove(home + "Export/Txt/" + f);
        for (const QString& f : QDir(home + "Export/Html").entryList(QDir::Files)) QFile::remove(home + "Export/Html/" + f);
    }
}

TEST_F(NotesExport, AFileThatCannotBeWrittenIsAnErrorAndLeavesNoHalfFile) {
    addSecurity(1, "Uno", "TITOLO");
    ASSERT_TRUE(run(rowsOf({1})).ok());
    const QByteArray before = test::readAll(home + "Export/Html/Alfa_20261213.htm");
    // A folder where the site page should go.
    QFile::remove(home + "Export/Html/Alfa_20261213_N.htm");
    // A folder with the site page's name makes that write fail after the text file and the local
    // page have been written.
    ASSERT_TRUE(QDir().mkpath(home + "Export/Html/Alfa_20261213_N.htm"));
    addSecurity(2, "Due", "TITOLO");
    const auto files = run(rowsOf({1, 2}));
    ASSERT_FALSE(files.ok());
    EXPECT_NE(files.error().message.find("Alfa_20261213_N.htm"), std::string::npos) << files.error().message;
    // The pages written before it are whole; no temporary file is left beside them.
    EXPECT_NE(test::readAll(home + "Export/Html/Alfa_20261213.htm"), before);
    // It still ends with the closing template, so it was written whole.
    EXPECT_TRUE(fileLines(home + "Export/Html/Alfa_20261213.htm").last() == "<!--T4-->");
    // Hidden files are listed too, so any leftover temporary file would show; the site page's name
    // is a folder and is not listed.
    EXPECT_EQ(QDir(home + "Export/Html").entryList(QDir::Files | QDir::Hidden), QStringList({"Alfa_20261213.htm"}));
}

TEST(NotesRows, TakeTheGridOrderTheFourOscillatorMarksAndThePrimaryOne) {
    std::vector<ExpertGridRow> grid(2);
    grid[0].securityRN = 7;
    // The grid row has five secondary marks; only the first four are published.
    grid[0].row.secondary = {Mark::Buy, Mark::None, Mark::Sell, Mark::Buy, Mark::Sell};
    grid[0].row.primary = Mark::Buy;
    grid[1].securityRN = 3;
    grid[1].row.secondary = {Mark::None, Mark::Sell, Mark::None, Mark::None, Mark::Buy};
    const auto rows = notesRows(grid);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].securityRN, 7);
    EXPECT_EQ(rows[0].secondary, (std::array<Mark, 4>{Mark::Buy, Mark::None, Mark::Sell, Mark::Buy}))
        << "the stochastic's mark is not published";
    EXPECT_EQ(rows[0].primary, Mark::Buy);
    EXPECT_EQ(rows[1].securityRN, 3);
    EXPECT_EQ(rows[1].secondary, (std::array<Mark, 4>{Mark::None, Mark::Sell, Mark::None, Mark::None}));
    EXPECT_EQ(rows[1].primary, Mark::None);
}

TEST(NotesTemplates, ANewProgramFolderGetsTheFiveTemplatesAndKeepsTheUsersOwn) {
    TempFolder tmp;
    const QString home = tmp.path() + "Kalviren/";
    // Seeding a fresh program folder writes the five templates and creates both export folders.
    ASSERT_TRUE(app::seedProgramDir(home).ok());
    for (int n = 1; n <= 5; ++n) {
        const QString text = readText(home + QStringLiteral("Template/THtml%1.txt").arg(n));
        SCOPED_TRACE(n);
        // Template 4 closes the page and has no head; the others are full page openings carrying
        // the script the chart links call.
        if (n == 4) {
            EXPECT_TRUE(text.contains("</table>") && text.contains("</html>"));
            continue;
        }
        EXPECT_TRUE(text.startsWith("<!DOCTYPE html>"));
        EXPECT_TRUE(text.contains(R"(<meta charset="utf-8">)"));
        EXPECT_TRUE(text.contains("function Openme2("));
        EXPECT_TRUE(text.contains("<th>Operatività a breve</th>"));
    }
    EXPECT_TRUE(readText(home + "Template/THtml1.txt").contains("<h2>Fondi</h2>"));
    EXPECT_TRUE(readText(home + "Template/THtml2.txt").contains("<h2>Indici</h2>"));
    EXPECT_TRUE(readText(home + "Template/THtml3.txt").contains("<h2>Titoli</h2>"));
    EXPECT_TRUE(readText(home + "Template/THtml5.txt").contains("<h2>Valute</h2>"));
    EXPECT_TRUE(QDir(home + "Export/Txt").exists() && QDir(home + "Export/Html").exists());

    // A template the user changed stays; one he removed comes back.
    test::writeAll(home + "Template/THtml3.txt", "mio\r\n");
    // A changed template must stay as the user left it, and a removed one must be written again by
    // the next seeding.
    QFile::remove(home + "Template/THtml4.txt");
    ASSERT_TRUE(app::seedProgramDir(home).ok());
    EXPECT_EQ(test::readAll(home + "Template/THtml3.txt"), "mio\r\n");
    EXPECT_TRUE(QFile::exists(home + "Template/THtml4.txt"));

    // The export runs on the seeded folder.
    Database db(":memory:", OpenMode::Create);
    ASSERT_TRUE(store::createDataSchema(db).ok());
    // Only name, Paniere and type are given; the other columns keep their defaults.
    db.exec("INSERT INTO Titoli (RN, Nome, Paniere, Tipo) VALUES (1, 'Eni', 'Milano', 'TITOLO')");
    // The row is a TITOLO, so the page starts with the user's own template 3.
    const auto files = exportTradingNotes(db, home, "Alfa", kToday, std::vector<NotesRow>{{1, {}, Mark::None}});
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_TRUE(readText(files->sitePage).startsWith("mio\r\n"));
}

}  // namespace
