#pragma once
// The rows of the system database that the program reads and writes while it runs: the one row of
// TradingSystems (the options of the internet updates and the user password), the one row of
// Preferenze (help levels and the MetaStock update options), and the ToolTip rows of the command
// tips. The application layer (app/systemsettings.h, app/commandtips.h) keeps the rules above them.

#include "base/result.h"
#include "store/database.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kalviren::store {

struct UpdateSettings {
    std::int16_t minutiIntAgg = 0;
    std::int16_t importa = 0;
    std::int16_t creaTitoli = 0;
    std::int16_t testAllarmi = 0;
    std::int16_t cancellaTXT = 0;
    // DwnldYahooM30, Mid, MNM, Mib, DAX, CAC, FTS, NAS, DJI in this order.
    std::array<std::int16_t, 9> dwnldYahoo{};
    QString listaPagineT;
    QString listaPagineF;
    QString buy1;  // eight comma-separated fields
    QString sell1;
    int sell1Value() const;  // "Sell1" read as its integer value
};

struct IntroFlags {
    std::int16_t flagIntro = 0;
    std::int16_t flagLivello1 = 0;
    std::int16_t flagLivello2 = 0;
    std::int16_t flagLivello3 = 0;
};

struct MetaStockOptions {
    QString dirMs;
    std::int16_t flagWindowMS = 0;
    std::int16_t flagImportAll = 0;  // -1 all data of all securities, 0 only the most recent
    QString numPeriodiAgg;
    std::int16_t flagVerSplit = 0;
    std::int16_t flagCreaNuovi = 0;
};

struct SystemSettings {
    UpdateSettings update;
    QString userPassword;  // field "Default": the stored form
    IntroFlags intro;
    MetaStockOptions metaStock;
};

// Both one-row tables; an empty one is an Error naming it.
Result<SystemSettings> readSystemSettings(Database& systemDb);
Result<void> writeUpdateSettings(Database& systemDb, const UpdateSettings& s);
Result<void> writeIntroFlags(Database& systemDb, const IntroFlags& flags);
Result<void> writeMetaStockOptions(Database& systemDb, const MetaStockOptions& o);
Result<void> writeUserPassword(Database& systemDb, const QString& storedForm);

// The ToolTip row of a command code.
struct CommandTipRow {
    bool show = false;  // Flag: still to be shown
    QString title;      // Descrizione
    QString message;    // Messaggio
};
// nullopt when the code has no row.
Result<std::optional<CommandTipRow>> readCommandTip(Database& systemDb, const QString& code);
Result<void> writeCommandTipFlag(Database& systemDb, const QString& code, bool show);
// Sets Flag true in every ToolTip row.
Result<void> showAllCommandTips(Database& systemDb);

}  // namespace kalviren::store
