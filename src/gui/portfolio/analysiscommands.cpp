// The portfolio and security analysis commands.

#include "portfolio/analysiscommands.h"

#include "app/appstate.h"
#include "app/mainwindow.h"
#include "portfolio/compositionwindow.h"
#include "portfolio/operations.h"
#include "portfolio/portfoliocommands.h"
#include "portfolio/returnswindow.h"
#include "portfolio/securityanalysiswindows.h"
#include "store/securitypicker.h"

#include <QDate>
#include <QDir>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVariant>

namespace kalviren::gui {

namespace {

// True at once when a portfolio is active (a nonzero rn). Otherwise the main window's
// PortfolioCommands child is asked to require one, and the result is false when there is no such
// child or it still refuses. Each portfolio command shows the no-portfolio message when this
// returns false.
bool gate(MainWindow& main, app::AppState& state) {
    if (state.currentPortfolio.rn != 0) return true;
    auto* commands = main.findChild<PortfolioCommands*>();
    return commands && commands->requireActivePortfolio();
}

// Takes a window's print registration back when the window is closed (closing its frame closes
// it first), unless a later window of the same kind has taken it over meanwhile. Nothing is sent
// while the main window itself is being destroyed.
class PrintRegistration : public QObject {
public:
    // The registration is a child of the window, so it is destroyed with it. The main-window
    // property stores which window now holds `id`, so a newer window of the same kind overwrites
    // the older one's claim.
    PrintRegistration(MainWindow& main, QWidget* window, QString id)
        : QObject(window), m_main(main), m_id(std::move(id)) {
        window->installEventFilter(this);
        m_main.setProperty(holderKey().constData(), QVariant::fromValue(static_cast<QObject*>(window)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only Close events of the watched window count. When the property names some other
        // window, a later window has taken the print id over and this one leaves it alone.
        if (watched != parent() || event->type() != QEvent::Close) return false;
        if (m_main.property(holderKey().constData()).value<QObject*>() != watched) return false;
        m_main.clearPrintableWindow(m_id);
        m_main.setProperty(holderKey().constData(), QVariant());
        // Returning false lets the close continue; the filter only observes it.
        return false;
    }

private:
    // One property name per print id; for example, id "performance" gives
    // "kalvirenPrintable_performance".
    QByteArray holderKey() const { return "kalvirenPrintable_" + m_id.toLatin1(); }

    MainWindow& m_main;
    QString m_id;
};

// Opens `window` as a child and lets the print command `id` print it while it is open.
template <typename W>
void openPrintable(MainWindow& main, W* window, const QString& id) {
    QMdiSubWindow* sub = main.addChildWindow(window);
    // The print callback holds a QPointer, so once the window has been destroyed a print request
    // does nothing instead of reaching a deleted widget.
    main.setPrintableWindow(id, [w = QPointer<W>(window)](QPrinter& printer) {
        if (w) w->print(printer);
    });
    // This is created after setPrintableWindow, so the property that marks this window as holder
    // is set only once its print callback is in place. The subwindow is shown last.
    new PrintRegistration(main, window, id);
    sub->show();
}

// The callback the analysis windows use to switch to another security, using the same picker mode
// as the commands. It passes on whatever the picker returns, 0 included, and keeps `main` by
// reference.
SecurityChooser chooser(MainWindow& main) {
    return [&main] { return static_cast<std::int32_t>(main.picker().pick(kPickAnalysis, &main)); };
}

}  // namespace

void runReturnsCommand(MainWindow& main, app::AppState& state, Prompter& prompter) {
    // The `return` hands back the void result of message, ending the command without opening a
    // window.
    if (!gate(main, state))
        return prompter.message(&main, Prompter::Icon::Critical, app::appTitle(), portfolio::noPortfolioMessage());
    auto* window = new ReturnsWindow(state, prompter, QDate::currentDate());
    window->setCompositionAction([&main, &state, &prompter](const portfolio::PortfolioReturns& returns) {
        // Every use of the composition action goes through the tipper's check first. Each accepted
        // use opens a new composition window under the print id "composizione", which takes print
        // registration from any older one.
        if (!main.tipper().check(2, "06.02.01.00", &main)) return;
        openPrintable(main, new CompositionWindow(state, prompter, returns), QStringLiteral("composizione"));
    });
    openPrintable(main, window, QStringLiteral("rendimentiPortafoglio"));
}

void runOperationsExportCommand(MainWindow& main, app::AppState& state, Prompter& prompter) {
    if (!gate(main, state))
        return prompter.message(&main, Prompter::Icon::Critical, app::appTitle(), portfolio::noPortfolioMessage());
    // The export folder sits under the program folder. mkpath creates every missing level, and its
    // result is not checked, so a folder that cannot be made shows up as per-file write failures.
    const QString dir = state.programDir + QStringLiteral("Export/Ascii/");
    QDir().mkpath(dir);
    // The busy state brackets the synchronous export and is ended before any message appears.
    main.busy().BeginBusy("Elaborazione Rendimenti delle Operazioni del Portafoglio ...");
    auto report = portfolio::ElabRendOpe(*state.dataDb, state.currentPortfolio.rn, dir, QDate::currentDate());
    main.busy().EndBusy();
    if (!report) return prompter.error(&main, app::appTitle(), report.error(), kDataErrorLead);
    // The files written are those listed minus those that failed; for example, 12 files with 2
    // failures gives 10.
    const int written = static_cast<int>(report->files.size()) - report->failures();
    if (report->failures() == 0) {
        prompter.message(&main, Prompter::Icon::Information, app::appTitle(),
                         QStringLiteral("Elaborazione completata: %1 file scritti nella cartella %2")
                             .arg(written)
                             .arg(QDir::toNativeSeparators(dir)));
        return;
    }
    QString text = QStringLiteral("Elaborazione terminata con errori: %1 file scritti, %2 non scritti:")
                       .arg(written)
                       .arg(report->failures());
    // The message lists at most ten failed files. The eleventh failure appends "..." and stops the
    // list, so 15 failures show 10 paths followed by "...".
    int listed = 0;
    for (const auto& f : report->files) {
        if (f.written) continue;
        if (++listed > 10) {
            text += QStringLiteral("\n...");
            break;
        }
        text += QLatin1Char('\n') + QDir::toNativeSeparators(f.path) + QStringLiteral(": ") + f.error;
    }
    prompter.message(&main, Prompter::Icon::Critical, app::appTitle(), text);
}

void runLotReturnsCommand(MainWindow& main, app::AppState& state, Prompter& prompter) {
    if (!gate(main, state))
        return prompter.message(&main, Prompter::Icon::Critical, app::appTitle(), portfolio::noPortfolioMessage());
    const std::int32_t rn = main.picker().pick(kPickAnalysis, &main);
    // A zero from the picker ends the command without opening a window.
    if (rn == 0) return;
    auto* window = new LotReturnsWindow(state, prompter, chooser(main), rn, QDate::currentDate());
    openPrintable(main, window, QStringLiteral("rendimentiQuote"));
}

void runPerformanceCommand(MainWindow& main, app::AppState& state, Prompter& prompter) {
    // This command has no portfolio gate, because the performance analysis concerns one security
    // only.
    const std::int32_t rn = main.picker().pick(kPickAnalysis, &main);
    if (rn == 0) return;
    auto* window = new PerformanceWindow(state, prompter, &main.calendar(), chooser(main), rn, QDate::currentDate());
    openPrintable(main, window, QStringLiteral("performance"));
}

void registerAnalysisCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    // The command keys match the print ids that openPrintable uses for the same windows, so each
    // print command prints the window opened by the menu command of the same name.
    main.setCommandHandler("rendimentiPortafoglio", [&main, &state, &prompter] { runReturnsCommand(main, state, prompter); });
    main.setCommandHandler("rendimentiOperazioni",
                           [&main, &state, &prompter] { runOperationsExportCommand(main, state, prompter); });
    main.setCommandHandler("rendimentiQuote", [&main, &state, &prompter] { runLotReturnsCommand(main, state, prompter); });
    main.setCommandHandler("performance", [&main, &state, &prompter] { runPerformanceCommand(main, state, prompter); });
    // The composition window has no menu command of its own: it opens from the return analysis.
    main.announcePrintableWindow("composizione");
}

}  // namespace kalviren::gui
