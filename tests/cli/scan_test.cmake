# kalviren-cli scan: a program folder made by "info", three securities with 60 days of rising
# closes up to 02/03/2026 (day 46083) written with the sqlite3 shell. The scan prints them by Tipo,
# Paniere and Nome; conditions given on the command line or in a ".mfs" model narrow it; a hostile
# condition, a bad date and an unknown indicator exit 1 with one Italian line on stderr.
file(REMOVE_RECURSE "${WORK}")
find_program(SQLITE3 sqlite3 REQUIRED)
set(home "${WORK}/home")
execute_process(COMMAND "${CLI}" info --home "${home}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "info failed (${rc}): ${err}")
endif()
execute_process(COMMAND "${SQLITE3}" "${home}/KalDatiV9.db"
  "INSERT INTO Titoli (RN, Nome, Paniere, Tipo, GGBaseRSI, GGBaseROC) VALUES
     (1, 'Eni', 'Milano', 'TITOLO', 14, 10), (2, 'Enel', 'Midex', 'TITOLO', 14, 10), (3, 'Arca', 'Fondi', 'FONDO', 14, 10);
   WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59)
   INSERT INTO Valori (RNTitolo, Data, Chiusura, Volume) SELECT t.RN, 46083 - 59 + i, 10 + t.RN * i * 0.1, 1000 FROM n, Titoli t;"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 failed (${rc}): ${err}")
endif()

function(scan_rows expected)
  execute_process(COMMAND "${CLI}" scan --data 02/03/2026 ${ARGN} --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "scan ${ARGN} failed (${rc}): ${err}")
  endif()
  string(REGEX MATCHALL "\n[^,\n]+,[^,\n]+,[^,\n]+," rows "${out}")
  string(REPLACE "\n" "" rows "${rows}")
  if(NOT rows STREQUAL "${expected}")
    message(FATAL_ERROR "scan ${ARGN} gave rows ${rows} instead of ${expected}:\n${out}")
  endif()
  if(NOT out MATCHES "^Tipo,Paniere,Titolo,Data,Valore,Diff\\. %,Diff\\. % 5gg\\.,Volume,Diff\\. % Vol\\.,Indicatore\n")
    message(FATAL_ERROR "scan header: ${out}")
  endif()
endfunction()

scan_rows("FONDO,Fondi,Arca,;TITOLO,Midex,Enel,;TITOLO,Milano,Eni,")
scan_rows("TITOLO,Midex,Enel,;TITOLO,Milano,Eni," --condizione "Titoli.Paniere='Milano' Or Titoli.Paniere='Midex'")
scan_rows("TITOLO,Midex,Enel," --indicatore ROC --condizione "Titoli.Tipo='TITOLO'" --condizione "Valori.Valore>=20")
file(WRITE "${WORK}/filtri.mfs" "Titoli.Tipo='FONDO'\r\n")
scan_rows("FONDO,Fondi,Arca," --modello "${WORK}/filtri.mfs")

file(WRITE "${WORK}/ostile.mfs" "Titoli.Nome='x' OR 1=1 --\r\n")
foreach(bad "--condizione;Titoli.Nome='x' OR 1=1 --" "--modello;${WORK}/ostile.mfs" "--indicatore;Momentum" "--data;31/02/2026" "--colori;x")
  execute_process(COMMAND "${CLI}" scan --data 02/03/2026 ${bad} --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^kalviren-cli: ")
    message(FATAL_ERROR "scan ${bad}: exit ${rc}, out ${out}, err ${err}")
  endif()
endforeach()
