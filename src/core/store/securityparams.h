#pragma once
// The securities archive as the windows and the analysis read it: one Titoli row as a typed record
// (SecurityRecord), the parameter record of the current security (SecurityParams, filled by
// LoadSecurityParams), the list of securities in archive order, and the small look-ups the archive
// windows show (value dates, last optimiser run, the Yahoo quote page). Callers own what they get.
//
// Writing is field by field: a window writes back only the fields it edited, so two windows open on
// the same security never overwrite each other's work. For instance, with the parameters window
// and the archive window both on "Eni", the first writes {"GGBaseRSI"} and the second {"Nome"}:
//   writeSecurityFields(db, rn, edited, {"GGBaseRSI"});
// leaves Nome as the other window saved it.

#include "base/result.h"
#include "store/database.h"
#include "store/parametertable.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalviren::store {

// One Titoli row, every field typed. A null text reads as an empty text, a null number as 0.
struct SecurityRecord : SecurityParameters {
    std::int32_t rn = 0;
    QString nome;
    QString paniere;
    QString tipo;
    QString commento;
    QString ticker1;
    QString ticker2;
    QString ticker3;
    QString ticker4;
    QString ticker5;
    QString ticker6;
    QString aux1;
    QString noteBreve;
    QString operativitaBreve;
    QString noteLungo;
    QString operativitaLungo;

    QString& ticker(int n);  // 1 to 6
    const QString& ticker(int n) const;

    bool operator==(const SecurityRecord&) const = default;
};

// The oldest and newest day of a security's values; both invalid when it has none.
struct SecurityValueDates {
    QDate first;
    QDate last;
};

// The record of the current security that the analysis windows share.
struct SecurityParams : SecurityParameters {
    std::int32_t rn = 0;
    QString name;   // Nome
    QString group;  // Paniere
    QDate firstValueDate;  // invalid: no values (shown blank)
    QDate lastValueDate;
    QString displayCode;  // Ticker1, or Ticker3 when Ticker1 is empty (both trimmed)
    QString chartModel;   // the first 30 characters of Aux1
    // The cumulative equity line: a program-wide switch kept only in memory, off at start. Nothing
    // here reads or writes it from the database; whoever keeps the record carries it across loads.
    bool cumulativeEquity = false;
};

inline constexpr int kChartModelLength = 30;

// The current-security record from a Titoli row and its value dates (cumulativeEquity false).
SecurityParams securityParamsFrom(const SecurityRecord& record, const SecurityValueDates& dates);

// Reads the row `rn` and its value dates. An Error when no security has that key.
Result<SecurityParams> LoadSecurityParams(Database& db, std::int32_t rn);

// MIN and MAX of Valori.Data for the security, each a seek on the key "kdt".
Result<SecurityValueDates> readValueDates(Database& db, std::int32_t rn);

// The whole row `rn`. An Error when no security has that key.
Result<SecurityRecord> readSecurityRecord(Database& db, std::int32_t rn);

// Writes the fields named in `changedFields` (Titoli field names, as the schema spells them) from
// `edited` into row `rn`, as they are (callers apply DbText where a field wants it), in one
// statement. An empty set writes nothing. An Error for a name that is not a writable Titoli field
// (RN included), for a Nome that is empty or blank, and when no row has key `rn`.
Result<void> writeSecurityFields(Database& db, std::int32_t rn, const SecurityRecord& edited,
                                 const std::set<std::string>& changedFields);

// Makes `model` the default chart model of security `rn`: Aux1 takes its first 30 characters
// through the database-text rule (a blank when `model` is empty, which removes the default).
// Returns the text stored, as SecurityParams::chartModel holds it.
Result<QString> writeDefaultChartModel(Database& db, std::int32_t rn, const QString& model);

// Adds a security typed in the archive window: Nome, Tipo and Paniere with the new-security
// defaults (CreateSecurity), then Commento and Ticker1..Ticker6 from `typed`, as they are, all in
// one transaction. Returns the new RN. An Error, and nothing added, when Nome is empty or blank.
Result<std::int32_t> CreateSecurityRecord(Database& db, const SecurityRecord& typed);

// Every Titoli field name the record carries, in the schema's order.
std::span<const std::string_view> securityRecordFields();

// The numeric parameter `field` (a period, threshold, cost or Bollinger factor) written with "."
// ("14", "2.5"); nullopt for a name that is not one of them.
std::optional<QString> parameterText(const SecurityParameters& params, std::string_view field);
// Sets that parameter from such a text (blanks around it ignored). A period takes a whole number
// from -32768 to 32767, the others any finite number; false, with the field left as it was, for
// anything else or a name that is not a numeric parameter.
bool setParameterFromText(SecurityParameters& params, std::string_view field, QStringView text);

// The values a numeric parameter may take (its row's range); nullopt for a name that is not a
// numeric parameter.
std::optional<ParameterRange> parameterRange(std::string_view field);
// What the range asks for, to follow "deve essere": "un numero intero da 1 a 32767",
// "un numero da 0 a 100".
QString parameterRangeText(const ParameterRange& range);
// The first of `fields` (in the order of the set) whose value in `params` lies outside its range;
// nullopt when all of them fit. Names that are not numeric parameters are skipped.
std::optional<std::string> parameterOutOfRange(const SecurityParameters& params, const std::set<std::string>& fields);

// One security of the archive list.
struct SecurityListEntry {
    std::int32_t rn = 0;
    QString nome;
    QString paniere;
    QString tipo;
};

// Every security in the order of the archive windows: Tipo, Paniere, Nome (then RN).
Result<std::vector<SecurityListEntry>> listSecurities(Database& db);

// The newest DataElaborazione of the optimiser results of the security for the kind of primary
// system (true: RSI and ROC, stored as -1; false: moving averages, 0); invalid when there is none.
Result<QDate> lastOptimiserRun(Database& db, std::int32_t rn, bool tipoTSPr);

// The quote page of a security on the Italian Yahoo finance site: https, path "/q", the trimmed
// code percent-encoded in the query key "s" ("^FTSEMIB" gives ".../q?s=%5EFTSEMIB").
QUrl yahooQuotePageUrl(const QString& ticker3);

}  // namespace kalviren::store
