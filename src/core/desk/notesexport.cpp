#include "desk/notesexport.h"

#include "base/textfile.h"
#include "base/texthelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>

namespace kalviren::desk {

using store::Database;
using store::Statement;

namespace {

// The text file and the pages are written with CR LF, as our other text files.
const QString kEol = QStringLiteral("\r\n");
const QString kIndent(48, u' ');
const QString kDashes(51, u'-');

// The paragraph style of every cell.
const QString kS = QStringLiteral("margin-left: 2; margin-right: 2; margin-top: 0; margin-bottom: 0");
const QString kBorders = QStringLiteral("border-left: 1 solid #000080; border-bottom: 1 solid #000080");

// The group templates by Tipo (compared in upper case), and the end of the page.
const std::map<QString, QString>& groupTemplates() {
    static const std::map<QString, QString> templates = {
        {QStringLiteral("FONDO"), QStringLiteral("THtml1.txt")},
        {QStringLiteral("INDICE"), QStringLiteral("THtml2.txt")},
        {QStringLiteral("TITOLO"), QStringLiteral("THtml3.txt")},
        {QStringLiteral("VALUTA"), QStringLiteral("THtml5.txt")},
    };
    return templates;
}
const QString kEndTemplate = QStringLiteral("THtml4.txt");

QString quoted(const QString& value) { return u'"' + value + u'"'; }

// "   <td width=.. align=.. style=.. bgcolor=..": the opening of a cell, `after` added before ">".
QString cellOpening(const QString& width, const QString& align, const QString& background = QStringLiteral("#FFCCCC"),
                    const QString& after = {}) {
    return "   <td width=" + quoted(width) + " align=" + quoted(align) + " style=" + quoted(kBorders) +
           " bgcolor=" + quoted(background) + after + ">";
}

QString emptyCell() { return "      <p style=" + quoted(kS) + ">&nbsp;</td>"; }

// A text typed by the user as it stands in a page: escaped, its line breaks as "<br>" so that every
// line of the page keeps its place.
QString pageText(const QString& text) {
    QString out = htmlEscaped(text);
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    out.replace(u'\n', QLatin1String("<br>"));
    out.replace(u'\r', QLatin1String("<br>"));
    return out;
}

// A text of the text file as its lines, each break a line end of the file.
QStringList fileLinesOf(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

QString textParagraph(const QString& text) {
    return "      <p style=" + quoted(kS) + " align=" + quoted("left") + "><font face=" + quoted("Arial") +
           " size=" + quoted("1") + " color=" + quoted("#000080") + ">" + pageText(base::DbText(text)) + "</font>";
}

// `link` as it stands in the attribute: the caller escapes what came from outside.
QString chartCell(const QString& link) {
    if (link.isEmpty()) return emptyCell();
    return "      <p style=" + quoted(kS) + "><a href=" + quoted(link) + "><img border=" + quoted("0") +
           " src=" + quoted("images/graph1.gif") + " alt=" + quoted("Visualizza il grafico con l'Analisi") +
           " width=" + quoted("19") + " height=" + quoted("19") + "></a></td>";
}

QString markCell(Mark mark, bool primary) {
    if (mark == Mark::None) return emptyCell();
    const bool buy = mark == Mark::Buy;
    const QString picture = primary ? (buy ? "images/so_tsa1.gif" : "images/so_tsv1.gif")
                                    : (buy ? "images/so_tss1.gif" : "images/so_tss2.gif");
    const QString w = primary ? "16" : "11";
    const QString h = primary ? "16" : "12";
    return "      <p style=" + quoted(kS) + "><img border=" + quoted("0") + " src=" + quoted(picture) +
           " align=" + quoted("middle") + " width=" + quoted(w) + " height=" + quoted(h) + "></td>";
}

// What the export reads of one security.
struct Security {
    QString tipo, nome, paniere, ticker1;
    QString operativitaBreve, noteBreve, operativitaLungo, noteLungo;
};

struct Term {
    const QString& operativita;
    const QString& note;
    QString localLink, siteLink;  // empty when the term has no operating text
};

// The cells of one term: its operating text and note, then its chart cell.
void appendTerm(QStringList& local, QStringList& site, const Term& term, bool closeChart) {
    const QString lines[] = {
        cellOpening("30%", "center", "#FFCCCC", " valign=" + quoted("top")),
        textParagraph(term.operativita),
        "      <p style=" + quoted(kS) + " align=" + quoted("left") + ">&nbsp;",
        textParagraph(term.note),
        "   </td>",
        "   </center>",
        cellOpening("4%", "center", "#FFCCCC", " valign=" + quoted("middle")),
    };
    for (const QString& l : lines) {
        local << l;
        site << l;
    }
    local << chartCell(term.localLink);
    site << chartCell(term.siteLink);
    if (closeChart) {
        local << "   </center>";
        site << "   </center>";
    }
}

// The table row of one security in both pages (every line still without its 48 blanks).
void appendRow(QStringList& local, QStringList& site, const Security& s, const NotesRow& row, QDate today,
               const QString& siteAddress) {
    const QStringList head = {
        "<tr>",
        cellOpening("4%", "center"),
        "      <p style=" + quoted(kS) + ">",
        "      <font color=" + quoted("#000080") + " size=" + quoted("1") + " face=" + quoted("Arial") + ">" +
            today.toString(QStringLiteral("dd/MM")) + "</font></p>",
        "   </td>",
        cellOpening("25%", "left"),
        "      <p style=" + quoted(kS) + "><font color=" + quoted("#000080") + " size=" + quoted("1") + " face=" +
            quoted("Arial") + ">" + pageText(s.nome) + "<br>",
        "      (" + pageText(s.paniere) + ")</font></td>",
        "   </center>",
    };
    local << head;
    site << head;

    // The pictures of the folder "Analisi": half a year and two years, or one and four years for a fund.
    // The ticker keeps only characters that cannot end the script's text or the attribute; the
    // site's address is the user's text, escaped.
    const bool fund = s.tipo.trimmed().toUpper() == QLatin1String("FONDO");
    const QString ticker = linkSafeTicker(s.ticker1);
    const auto localLink = [&](const QString& suffix) {
        return ticker.isEmpty() ? QString() : "javascript:Openme2('Analisi/" + ticker + suffix + "')";
    };
    const bool shortTerm = !s.operativitaBreve.trimmed().isEmpty();
    const bool longTerm = !s.operativitaLungo.trimmed().isEmpty();
    appendTerm(local, site,
               {s.operativitaBreve, s.noteBreve, shortTerm ? localLink(fund ? "_1A.gif" : "_6M.gif") : QString(),
                shortTerm ? htmlEscaped(siteAddress) : QString()},
               true);
    appendTerm(local, site,
               {s.operativitaLungo, s.noteLungo, longTerm ? localLink(fund ? "_4A.gif" : "_2A.gif") : QString(),
                longTerm ? htmlEscaped(siteAddress) : QString()},
               false);

    QStringList marks;
    for (const Mark m : row.secondary) marks << cellOpening("3%", "center", "#C8FFFF") << markCell(m, false);
    marks << "   <td width=" + quoted("3%") + " align=" + quoted("center") + " style=" +
                 quoted("border-left: 1 solid #000080; border-right: 1 solid #000080; border-bottom: 1 solid #000080") +
                 " bgcolor=" + quoted("#BDFFBD") + " valign=" + quoted("middle") + ">"
          << markCell(row.primary, true) << "</tr>";
    local << marks;
    site << marks;
}

void appendTextBlock(QStringList& text, const Security& s) {
    // Each security under its group and name (the group alone would not say whose the notes are).
    text << fileLinesOf("----- " + s.paniere.trimmed() + "   (" + s.nome.trimmed() + ") -----");
    if (!s.operativitaBreve.trimmed().isEmpty())
        text << fileLinesOf("Operatività a Breve Termine ---> " + s.operativitaBreve.trimmed())
             << fileLinesOf("Note: " + s.noteBreve);
    if (!s.operativitaLungo.trimmed().isEmpty())
        text << fileLinesOf("Operatività a Lungo Termine ---> " + s.operativitaLungo.trimmed())
             << fileLinesOf("Note: " + s.noteLungo);
    text << QString();
}

QString joined(const QStringList& lines) {
    QString out;
    for (const QString& l : lines) out += l + kEol;
    return out;
}

Error missingFolder(const QString& programFolder, const QString& relative) {
    const QString path = programFolder + relative;
    return makeError("Manca la cartella " + QDir::toNativeSeparators(relative).toStdString() +
                         " del programma (" + QDir::toNativeSeparators(path).toStdString() +
                         "): le Note di Trading non sono state esportate.",
                     path.toStdString());
}

// The file name part of the portfolio: "/" "\" "*" "?" replaced; a name that would be hidden or
// name a folder ("..", "../x" becomes "..-x") is refused.
Result<QString> fileNamePart(const QString& portfolioName) {
    const QString name = base::CleanFileName(portfolioName.trimmed());
    if (name.isEmpty())
        return makeError("Il Portafoglio non ha un nome: le Note di Trading non sono state esportate.");
    if (name.startsWith(u'.'))
        return makeError("Il nome del Portafoglio \"" + portfolioName.trimmed().toStdString() +
                         "\" non può dare un nome di file (comincia con un punto): le Note di Trading non sono state "
                         "esportate.");
    return name;
}

}  // namespace

QString htmlEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString linkSafeTicker(const QString& ticker) {
    QString out;
    for (const QChar c : ticker) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
            u == u'_' || u == u'-')
            out += c;
    }
    return out;
}

std::vector<NotesRow> notesRows(std::span<const ExpertGridRow> grid) {
    std::vector<NotesRow> rows;
    rows.reserve(grid.size());
    for (const ExpertGridRow& g : grid) {
        NotesRow r;
        r.securityRN = g.securityRN;
        for (std::size_t i = 0; i < r.secondary.size(); ++i) r.secondary[i] = g.row.secondary[i];
        r.primary = g.row.primary;
        rows.push_back(r);
    }
    return rows;
}

Result<NotesExportFiles> exportTradingNotes(Database& db, const QString& programFolder, const QString& portfolioName,
                                            QDate today, std::span<const NotesRow> rows, const QString& siteAddress) {
    QString folder = programFolder;
    if (!folder.endsWith(u'/')) folder += u'/';
    const auto name = fileNamePart(portfolioName);
    if (!name) return name.error();
    for (const QString& relative : {QStringLiteral("Export/Txt"), QStringLiteral("Export/Html")})
        if (!QFileInfo(folder + relative).isDir()) return missingFolder(folder, relative);

    // The securities, in the order given; a row whose security is gone is skipped.
    std::vector<std::pair<const NotesRow*, Security>> found;
    auto read = store::guarded("Titoli", [&] {
        Statement st(db, "SELECT Tipo, Nome, Paniere, Ticker1, OperativitaBreve, NoteBreve, OperativitaLungo, NoteLungo "
                         "FROM Titoli WHERE RN=?1");
        for (const NotesRow& row : rows) {
            st.reset();
            st.bind(1, row.securityRN);
            if (!st.step()) continue;
            Security s;
            QString* fields[] = {&s.tipo, &s.nome, &s.paniere, &s.ticker1, &s.operativitaBreve, &s.noteBreve,
                                 &s.operativitaLungo, &s.noteLungo};
            int col = 0;
            for (QString* f : fields) {
                *f = st.isNull(col) ? QString() : st.getText(col);
                ++col;
            }
            found.emplace_back(&row, std::move(s));
        }
    });
    if (!read) return read.error();

    // Every template the pages need, read before anything is written. A group template that is
    // missing stops the export: its rows would otherwise fall into the table of the group before.
    const QString templates = folder + "Template/";
    std::map<QString, QStringList> templateLines;
    const auto load = [&](const QString& file) -> Result<void> {
        if (templateLines.contains(file)) return {};
        const QString path = base::findFileNoCase(templates, file);
        if (!QFileInfo(path).isFile())
            return makeError("Manca il modello di pagina " + QDir::toNativeSeparators("Template/" + file).toStdString() +
                                 " (" + QDir::toNativeSeparators(path).toStdString() +
                                 "): le Note di Trading non sono state esportate.",
                             path.toStdString());
        auto lines = base::readTextLines(path);
        if (!lines) return lines.error();
        templateLines[file] = *lines;
        return {};
    };
    for (const auto& [row, s] : found) {
        const auto group = groupTemplates().find(s.tipo.trimmed().toUpper());
        if (group == groupTemplates().end()) continue;
        if (auto loaded = load(group->second); !loaded) return loaded.error();
    }
    if (auto loaded = load(kEndTemplate); !loaded) return loaded.error();

    const QString link = siteAddress.trimmed().isEmpty() ? QString::fromLatin1(kDefaultSiteAddress) : siteAddress.trimmed();
    QStringList text = {kDashes, QString(), QString()};
    QStringList local, site;
    // A page has one head: the lines of a group template up to the one that opens the body are
    // written the first time only, so that a page of several groups is one document. A template
    // without such a line is copied whole every time.
    bool headWritten = false;
    const auto copyTemplate = [&](const QString& file) {
        QStringList lines = templateLines[file];
        const auto opensBody = [](const QString& l) { return l.trimmed().startsWith(QLatin1String("<body"), Qt::CaseInsensitive); };
        const auto body = std::find_if(lines.cbegin(), lines.cend(), opensBody);
        if (body != lines.cend()) {
            if (headWritten) lines.erase(lines.cbegin(), body + 1);
            headWritten = true;
        }
        local << lines;
        site << lines;
    };
    const auto indented = [](const QStringList& lines) {
        QStringList out;
        out.reserve(lines.size());
        for (const QString& l : lines) out << kIndent + l;
        return out;
    };
    // A run of one Tipo opens with its group's template; the type compares as the store compares
    // text, trimmed and without regard to case.
    std::optional<QString> previousType;
    for (const auto& [row, s] : found) {
        const QString type = s.tipo.trimmed().toUpper();
        if (type != previousType) {
            if (const auto group = groupTemplates().find(type); group != groupTemplates().end()) copyTemplate(group->second);
            previousType = type;
        }
        appendTextBlock(text, s);
        QStringList rowLocal, rowSite;
        appendRow(rowLocal, rowSite, s, *row, today, link);
        local << indented(rowLocal);
        site << indented(rowSite);
    }
    text << QString() << QString() << kDashes;
    copyTemplate(kEndTemplate);

    const QString base = *name + "_" + today.toString(QStringLiteral("yyyyMMdd"));
    NotesExportFiles files;
    files.textFile = folder + "Export/Txt/" + base + ".txt";
    files.localPage = folder + "Export/Html/" + base + ".htm";
    files.sitePage = folder + "Export/Html/" + base + "_N.htm";
    files.rows = static_cast<int>(found.size());
    const std::pair<QString, QString> outputs[] = {
        {files.textFile, joined(text)}, {files.localPage, joined(local)}, {files.sitePage, joined(site)}};
    for (const auto& [path, contents] : outputs)
        if (auto written = base::writeFileAtomically(path, contents.toUtf8()); !written) return written.error();
    return files;
}

}  // namespace kalviren::desk
