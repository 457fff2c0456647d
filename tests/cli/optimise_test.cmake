# kalviren-cli optimise: a program folder made by "info", a security "Eni" of the RSI/ROC kind with
# 1000 days of a wavy series written with the sqlite3 shell. A seeded run prints the generation lines,
# the best member, its statistics in the window and after it, and stores rows; the same seed with two
# threads gives the same best member and, the same day, stores nothing more. Bad values exit 1 with one
# Italian line on stderr and print nothing.
file(REMOVE_RECURSE "${WORK}")
find_program(SQLITE3 sqlite3 REQUIRED)
set(home "${WORK}/home")
execute_process(COMMAND "${CLI}" info --home "${home}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "info failed (${rc}): ${err}")
endif()
# Day 45000 is 15/03/2023; the values run to 08/12/2025.
execute_process(COMMAND "${SQLITE3}" "${home}/KalDatiV9.db"
  "INSERT INTO Titoli (RN, Nome, Paniere, Tipo, TipoTSPr, TSCommissInPerc) VALUES (1, 'Eni', 'Milano', 'TITOLO', -1, 0.19);
   WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
   INSERT INTO Valori (RNTitolo, Data, Chiusura)
     SELECT 1, 45000 + i, 20 + 5 * sin(i / 17.0) + 3 * sin(i / 5.3) + i * 0.01 FROM n;"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 failed (${rc}): ${err}")
endif()

set(run optimise Eni --dal 01/01/2023 --al 31/12/2024 --popolazione 12 --generazioni 4 --seme 5 --home "${home}")
execute_process(COMMAND "${CLI}" ${run} --thread 1 RESULT_VARIABLE rc OUTPUT_VARIABLE one ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "optimise failed (${rc}): ${err}")
endif()
foreach(expected "Sistema: RSI/ROC" "\n004         [0-9]+\\.[0-9]     " "\nSimulation completed\n"
                 "\nMiglior individuo: TSPrGGBaseRSI=[0-9]+ TSPrSogliaRSI=[0-9]+ TSPrGGBaseROC=[0-9]+ TSPrGGMediaMROC=[0-9]+\n"
                 "\nNel periodo ottimizzato \\(15/03/2023 - 31/12/2024, 658 quotazioni"
                 "\nFuori campione, dopo la Data Finale \\(01/01/2025 - 08/12/2025, 342 quotazioni"
                 "\nPercentuale Totale di Rendimento:  " "\nRighe memorizzate nei risultati: [1-9]")
  if(NOT one MATCHES "${expected}")
    message(FATAL_ERROR "optimise output lacks ${expected}:\n${one}")
  endif()
endforeach()
string(REGEX MATCH "Miglior individuo: [^\n]*" best1 "${one}")
file(GLOB logs "${home}/LogGenetico/Eni_*.log")
list(LENGTH logs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "optimise log files: ${logs}")
endif()

execute_process(COMMAND "${CLI}" ${run} --thread 2 RESULT_VARIABLE rc OUTPUT_VARIABLE two ERROR_VARIABLE err)
string(REGEX MATCH "Miglior individuo: [^\n]*" best2 "${two}")
if(NOT rc EQUAL 0 OR NOT best1 STREQUAL best2 OR NOT two MATCHES "\nRighe memorizzate nei risultati: 0\n")
  message(FATAL_ERROR "optimise with two threads (${rc}): ${best1} / ${best2}\n${two}${err}")
endif()

foreach(bad "Eni;--popolazione;1" "Eni;--popolazione;dieci" "Eni;--capitale;0" "Eni;--capitale;tremila"
            "Eni;--dal;31/02/2024" "Eni;--limiti;5,100" "Eni;--limiti;5,100,40,90,10,100,a,200"
            "Eni;--limiti;50,10,40,90,10,100,5,200" "Eni;--crossover;2" "Eni;--thread;0" "Eni;--seme;-3"
            "Eni;--colori;x" "--popolazione;10" "Enel" "Eni;--al;01/01/2000;--dal;01/01/1999" "Eni;--generazioni")
  execute_process(COMMAND "${CLI}" optimise ${bad} --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^kalviren-cli: [^\n]+\n$" OR out MATCHES "Miglior")
    message(FATAL_ERROR "optimise ${bad}: exit ${rc}, out ${out}, err ${err}")
  endif()
endforeach()
