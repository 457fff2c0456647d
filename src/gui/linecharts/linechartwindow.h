#pragma once
// The three line-chart windows: "Studio Grafico 1 ...", "Studio Grafico 2 ..." and "Grafico Multiplo
// ...". One class with a kind: the chart builder of the core gives the lines, the scene builder puts
// them into the Qt Charts view. A drawing that fails (a name not in the archive, no value in the
// range, a range that runs backwards) says why and leaves the last picture, redrawn with the current
// frame colours. LineChartCommands, a child of the main window, owns the three windows, opens or
// redraws them and lends them to the main window's print commands while they are open.

#include "app/appstate.h"
#include "linechart/linechart.h"
#include "widgets/prompter.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QChart;
class QChartView;
class QMenu;
class QPrinter;

namespace kalviren::gui {

class LineChartOptionsDialog;
class MainWindow;

enum class LineChartKind { Study1 = 1, Study2 = 2, Multiple = 3 };

// The window ids the main window's commands and print commands use: "studio1", "studio2", "multiplo".
QString lineChartId(LineChartKind kind);

class LineChartWindow : public QWidget {
    Q_OBJECT
public:
    LineChartWindow(MainWindow& main, app::AppState& state, Prompter& prompter, LineChartKind kind,
                    QWidget* parent = nullptr);
    ~LineChartWindow() override;

    LineChartKind kind() const { return m_kind; }
    // DrawGraph: re-reads the settings and the archive and redraws. False when nothing new was drawn
    // (the reason has been said); the chart then keeps its lines, in the current frame colours.
    bool drawGraph();
    // The window's picture on the printer, with a white background and black axes for the paper;
    // the configured colours come back afterwards.
    bool print(QPrinter& printer);
    // The picture printing puts on paper: the chart redrawn white with black axes, grabbed, and
    // drawn again in the configured colours.
    QImage paperPicture();
    // "Copia negli Appunti di Windows".
    void copyToClipboard();

    QChart* chart() const { return m_chart; }
    QChartView* view() const { return m_view; }
    QMenu* commandMenu() const { return m_menu; }
    const std::optional<linechart::LineChartData>& data() const { return m_data; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw(const app::LinearChartFrame& frame);

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    LineChartKind m_kind;
    QChartView* m_view = nullptr;
    QChart* m_chart = nullptr;
    QMenu* m_menu = nullptr;
    std::optional<linechart::LineChartData> m_data;  // what the chart shows
    linechart::LineChartData m_empty;                // shown before the first drawing
    app::LinearChartFrame m_shownFrame;              // the colours the chart shows
    bool m_placing = false;
    linechart::MultipleChartBuilder m_multiple;
};

class LineChartCommands : public QObject {
    Q_OBJECT
public:
    LineChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

    // The window of `kind` if open.
    LineChartWindow* window(LineChartKind kind) const;
    // Opens the window of `kind` (which draws it), or redraws it when already open.
    LineChartWindow* open(LineChartKind kind);
    // What confirming the options does: each open chart redrawn, in the order study 1, study 2,
    // multiple; the one `request` names (2, 3, 4 as the commands set it) opened if closed.
    void redrawAfterOptions(int request);
    // What every chart command does: the options window, modal, opened for `request` (1 the
    // options alone, 2 study chart 1, 3 study chart 2, 4 the multiple chart); "&Ok" redraws.
    void openOptions(int request);
    // Tests drive the modal options window instead of waiting on it; the runner returns
    // QDialog::Accepted or QDialog::Rejected.
    void setOptionsRunner(std::function<int(LineChartOptionsDialog&)> runner) { m_runOptions = std::move(runner); }

private:
    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    QPointer<LineChartWindow> m_windows[3];
    std::function<int(LineChartOptionsDialog&)> m_runOptions;
};

LineChartCommands& registerLineChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
