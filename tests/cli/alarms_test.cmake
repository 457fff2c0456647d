# kalviren-cli alarms: a program folder made by "info", one security whose last eight closes (up to
# today, whatever today is: the days are counted back from SQLite's 'now') break an armed trend line
# upwards and fire a stop loss. The first run prints both alarms as CSV; a second run prints the
# header only (the level has fired, the line is disarmed) and still exits 0; a bad option exits 1.
file(REMOVE_RECURSE "${WORK}")
find_program(SQLITE3 sqlite3 REQUIRED)
set(home "${WORK}/home")
execute_process(COMMAND "${CLI}" info --home "${home}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "info failed (${rc}): ${err}")
endif()
set(today "CAST(julianday(date('now', 'localtime')) - julianday('1899-12-30') AS INTEGER)")
execute_process(COMMAND "${SQLITE3}" "${home}/KalDatiV9.db"
  "INSERT INTO Titoli (Nome, Paniere, Tipo, AllarmeSL, AllarmePerfUp, AllarmePerfDown) VALUES ('Eni, Spa', 'S&P/MIB', 'TITOLO', -1, -1, -1);
   WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 7)
   INSERT INTO Valori (RNTitolo, Data, Chiusura) SELECT 1, ${today} - 7 + i, CASE WHEN i = 7 THEN 17.5 ELSE 10 + i END FROM n;
   INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, Testo, Colore, Spessore, TipoVisualizzazione)
     VALUES (1, 'LINE', ${today} - 7, 10, ${today} - 3, 14, 'TRENDLINE', 255, 1, 0);
   INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) VALUES (1, '<', 20, 'sotto i 20', -1, 0);"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 failed (${rc}): ${err}")
endif()

execute_process(COMMAND "${CLI}" alarms --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "alarms failed (${rc}): ${err}")
endif()
set(day "[0-3][0-9]/[01][0-9]/20[0-9][0-9]")
set(time "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")
if(NOT out MATCHES "^Data,Ora,Tipo,Titolo,Valore,Note\n${day},${time},Stop Loss,\"Eni, Spa\",17.5,sotto i 20\n${day},${time},Cross-Up,\"Eni, Spa\",17.5,Perforazione Trendline al Rialzo\n$")
  message(FATAL_ERROR "alarms printed:\n${out}")
endif()

execute_process(COMMAND "${CLI}" alarms --giorni 3 --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "Data,Ora,Tipo,Titolo,Valore,Note\n")
  message(FATAL_ERROR "alarms, second run (${rc}): ${out}${err}")
endif()

foreach(bad "--giorni;0" "--giorni;tre" "--giorni" "--colori")
  execute_process(COMMAND "${CLI}" alarms ${bad} --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^kalviren-cli: ")
    message(FATAL_ERROR "alarms ${bad}: exit ${rc}, out ${out}, err ${err}")
  endif()
endforeach()
