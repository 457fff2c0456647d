#pragma once
// The two one-row settings tables of the system database: TradingSystems (the options of the internet
// updates and the user password) and Preferenze (help levels and the MetaStock update options), and
// the command tips of the ToolTip table.

#include "base/result.h"
#include "store/database.h"
#include "store/schema.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace kalviren::app {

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

Result<SystemSettings> LoadSystemSettings(store::Database& systemDb);
Result<void> saveUpdateSettings(store::Database& systemDb, const UpdateSettings& s);
Result<void> saveIntroFlags(store::Database& systemDb, const IntroFlags& flags);
Result<void> saveMetaStockOptions(store::Database& systemDb, const MetaStockOptions& o);
Result<void> storeUserPassword(store::Database& systemDb, const QString& storedForm);

// Sets Flag true in every ToolTip row, so that every tip is shown again.
Result<void> resetAllCommandTips(store::Database& systemDb);

// The tip texts shipped with the program, one per command code, for a new system database.
std::vector<store::CommandTipText> builtInCommandTips();

}  // namespace kalviren::app
