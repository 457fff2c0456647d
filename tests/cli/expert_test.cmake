# kalviren-cli expert: a program folder made by "info", a portfolio "Alfa" with two securities (NP 2
# then 1) and 300 days of values up to 02/03/2026 written with the sqlite3 shell. The CSV has the
# header, one row per security in NP order with its identity, date and value cells; a missing
# portfolio, a bad date and an unknown option exit 1 with one Italian line on stderr.
file(REMOVE_RECURSE "${WORK}")
find_program(SQLITE3 sqlite3 REQUIRED)
set(home "${WORK}/home")
execute_process(COMMAND "${CLI}" info --home "${home}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "info failed (${rc}): ${err}")
endif()
# 02/03/2026 is day 46083.
execute_process(COMMAND "${SQLITE3}" "${home}/KalDatiV9.db"
  "INSERT INTO Portafogli (RN, Nome, Gestore) VALUES (1, 'Alfa', 'Io');
   INSERT INTO Titoli (RN, Nome, Paniere, Tipo, GGBaseRSI, GGMediaMRSI, GGBaseROC, GGMediaMROC, GGMediaMMACD, GGPistaC,
     GGMediaPistaC, GGBaseStocastico, GGMediaStocastico, GGMediaM1, GGMediaM2)
     VALUES (1, 'Eni', 'Milano', 'TITOLO', 14, 9, 10, 10, 9, 20, 10, 14, 3, 5, 10),
            (2, 'Enel, Spa', 'Milano', 'TITOLO', 14, 9, 10, 10, 9, 20, 10, 14, 3, 5, 10);
   INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, 1, 2), (1, 2, 1);
   WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299)
   INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza)
     SELECT 1, 46083 - 299 + i, 10 + (i % 9) * 0.25, 1.5 FROM n UNION ALL SELECT 2, 46083 - 299 + i, 5 + (i % 7) * 0.1, -0.25 FROM n;"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 failed (${rc}): ${err}")
endif()

execute_process(COMMAND "${CLI}" expert --portafoglio Alfa --data 02/03/2026 --home "${home}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "expert failed (${rc}): ${err}")
endif()
string(REPLACE "\n" ";" lines "${out}")
list(LENGTH lines count)
list(GET lines 0 header)
list(GET lines 1 first)
list(GET lines 2 second)
if(NOT header MATCHES "^NP,Titolo - Paniere,Tipo,Data,Valore,Variaz\\.,RSI,ROC,MACD,Pista C\\.,RN,.*,TS Princ\\.,stok,stokmm$")
  message(FATAL_ERROR "expert header: ${header}")
endif()
if(NOT first MATCHES "^1,\"Milano   \\(Enel, Spa\\)\",TITOLO,02/03/26,[0-9.]+,-0\\.25 %,")
  message(FATAL_ERROR "expert first row: ${first}")
endif()
if(NOT second MATCHES "^2,Milano   \\(Eni\\),TITOLO,02/03/26,[0-9.]+,1\\.50 %,")
  message(FATAL_ERROR "expert second row: ${second}")
endif()

foreach(bad "--portafoglio;Beta" "--portafoglio;Alfa;--data;31/02/2026" "--portafoglio" "--colori;x" "--data;02/03/2026")
  execute_process(COMMAND "${CLI}" expert ${bad} --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^kalviren-cli: ")
    message(FATAL_ERROR "expert ${bad}: exit ${rc}, out ${out}, err ${err}")
  endif()
endforeach()
