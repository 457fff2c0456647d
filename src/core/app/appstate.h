#pragma once
// The program-wide state: folders, the two open databases, the current portfolio, the settings
// records and the lists loaded at start-up. One instance, owned by the program (or by a test) and
// passed by reference to whatever needs it.

#include "app/config.h"
#include "app/pagelists.h"
#include "app/systemsettings.h"
#include "store/database.h"
#include "store/securityparams.h"

#include <QDate>
#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kalviren::app {

inline constexpr int kMajorVersion = KALVIREN_VERSION_MAJOR;
inline constexpr char kProductName[] = "Kalviren";
inline constexpr char kDataDbFileName[] = "KalDatiV9.db";
inline constexpr char kSystemDbFileName[] = "Kalviren.db";

// "Kalviren  v9": the main window's caption and the caption of every message box.
QString appTitle();

// The per-user settings store (window placement, the initial password): section "Settings" under
// the application's title.
std::unique_ptr<QSettings> openUserSettings();

struct CurrentPortfolio {
    std::int32_t rn = 0;
    QString name;
    QString manager;
};

// The initial entries of the optimiser window, kept as the texts the window shows.
struct OptimizerDefaults {
    QString population = "100";
    QString generations = "50";
    QString crossover = "0.8";
    QString mutation = "0.01";
    QString startDate;  // today minus 4 years, "dd/mm/yyyy"
    QString endDate;    // today, "dd/mm/yyyy"
    QString capital = "3000";
    QStringList bounds = {"5", "100", "40", "90", "10", "100", "5", "200", "1", "60", "1", "300"};
    QString checkFlag = "0";
};

struct AppState {
    QString programDir;  // with a trailing "/"
    QString tempDir;
    QString commandLineArg;
    QString appTitle = app::appTitle();  // the caption of every message box

    QString dataDbPath;
    QString systemDbPath;
    std::unique_ptr<store::Database> dataDb;
    std::unique_ptr<store::Database> systemDb;

    QString metaStockDir;
    QString lastFolder;
    CurrentPortfolio currentPortfolio;

    // The security the windows work on, as the security picker returned it (0: none), and the
    // picker's description of it: Paniere + "    " + Nome + "    (" + Tipo + ")".
    std::int32_t currentSecurityRN = 0;
    QString pickedDescription;
    // The parameters of the current security, as LoadSecurityParams and the parameters window
    // leave them; every window that works on one security reads them from here.
    store::SecurityParams securityParams;
    // The analysis chart: open or not (the print command and the optimiser's redraw test it), and
    // where its previous/next buttons move: 0 the active portfolio, 1 the scanner's list, 2 the
    // alarm list; the window that opens the chart sets it.
    bool chartWindowOpen = false;
    int chartNavigationSource = 0;

    // How many windows that show or edit the data database are open; the maintenance commands
    // refuse to run while any is (ChildWindowOpen).
    int dataWindowsOpen = 0;
    bool ChildWindowOpen() const { return dataWindowsOpen > 0; }

    // Set while a batch job (an import, a download, a recomputation) runs: no other one starts,
    // the main window's timer included.
    bool batchJobRunning = false;

    ConfigSettings config;
    // The configuration file held none of the known keys (empty, binary, or not a configuration
    // file): every setting took the value of a new file, and the file is kept aside under this
    // name before the configuration is rewritten at exit. Empty when the file read normally.
    QString configSetAsidePath;
    UpdateSettings updateSettings;
    MetaStockOptions metaStockOptions;
    IntroFlags introFlags;
    QString userPassword;  // the stored form (hash)

    std::vector<PageRecord> pageListT;
    std::vector<PageRecord> pageListF;
    TickerMap tickerMap;

    QDate historyFrom;
    QDate historyTo;
    OptimizerDefaults optimizerDefaults;
    QDateTime startTime;

    // The data database file as the status bar shows it: its path without the program folder.
    QString dataDbDisplayName() const;

    // The named transitions: each changes together the fields that one event changes, so that no
    // window resets them field by field.

    // Another data database is in use (opened, or a copy of the old one): `db` opened from `path`.
    // What the old file's rows named means nothing in the new one: no portfolio is active and no
    // security chosen. A configuration that remembers the last database remembers this one.
    void dataDatabaseSwitched(std::unique_ptr<store::Database> db, const QString& path);
    // The data database was emptied: the active portfolio and the chosen security are gone with it.
    void dataDatabaseEmptied();
    // The portfolio becomes the active one, and the one the next start activates.
    void portfolioActivated(std::int32_t rn, const QString& name, const QString& manager);
    // No portfolio is active any more (closed, or deleted), nor at the next start.
    void portfolioClosed();
    // The security the windows work on (0: none).
    void securityChanged(std::int32_t rn);
    // The security chosen in the picker, with the picker's description of it.
    void securityPicked(std::int32_t rn, const QString& description);
};

// Holds AppState::batchJobRunning for as long as a batch job runs, however the job ends.
class BatchJobFlag {
public:
    explicit BatchJobFlag(AppState& state) : m_state(state) { m_state.batchJobRunning = true; }
    ~BatchJobFlag() { m_state.batchJobRunning = false; }
    BatchJobFlag(const BatchJobFlag&) = delete;
    BatchJobFlag& operator=(const BatchJobFlag&) = delete;

private:
    AppState& m_state;
};

}  // namespace kalviren::app
