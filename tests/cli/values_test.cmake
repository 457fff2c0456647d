# kalviren-cli values: a program folder made by "info", three securities (two named "Fiat") and a few
# days of "Eni" written with the sqlite3 shell, closes stored as their float values the way the
# program stores them. The CSV must equal the expected text; each bad input must end with exit 1,
# one Italian line on stderr and nothing on stdout.
file(REMOVE_RECURSE "${WORK}")
find_program(SQLITE3 sqlite3 REQUIRED)
set(home "${WORK}/home")
execute_process(COMMAND "${CLI}" info --home "${home}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "info failed (${rc}): ${err}")
endif()
# Days: 45295 = 04/01/2024, 45296 = 05/01/2024, 45299 = 08/01/2024. 10.199999809265137 is 10.2 as a float.
execute_process(COMMAND "${SQLITE3}" "${home}/KalDatiV9.db"
  "INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES ('Eni', 'S&P/MIB', 'TITOLO'), ('Fiat', 'S&P/MIB', 'TITOLO'), ('Fiat', 'Midex', 'TITOLO');
   INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) VALUES
     (1, 45295, 10, 10.5, 9.75, 10.199999809265137, 1500000, 0),
     (1, 45296, 10.25, 12345.5, 0.0625, 11.220000267028809, 2000000000, 10),
     (1, 45299, 11, 11.5, 10.5, 10.659000396728516, 0, -5.0);"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 failed (${rc}): ${err}")
endif()

function(expect_output expected)
  execute_process(COMMAND "${CLI}" values ${ARGN} --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "values ${ARGN} failed (${rc}): ${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "values ${ARGN} printed:\n${out}\ninstead of:\n${expected}")
  endif()
endfunction()

set(header "Data,Apertura,Massimo,Minimo,Chiusura,Volume,Differenza\n")
set(day1 "04/01/2024,10,10.5,9.75,10.2,1500000,0\n")
set(day2 "05/01/2024,10.25,12345.5,0.0625,11.22,2000000000,10\n")
set(day3 "08/01/2024,11,11.5,10.5,10.659,0,-5\n")
expect_output("${header}${day1}${day2}${day3}" Eni)
expect_output("${header}${day1}${day2}${day3}" "  eNI ")
expect_output("${header}${day2}${day3}" Eni --from 05/01/2024)
expect_output("${header}${day2}" Eni --from 5/1/2024 --to 07/01/2024)
expect_output("${header}" Fiat --paniere midex)

function(expect_failure)
  cmake_parse_arguments(F "" "" "ARGS;EXPECT" ${ARGN})
  execute_process(COMMAND "${CLI}" values ${F_ARGS} --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "values ${F_ARGS}: exit ${rc} instead of 1\n${err}")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "values ${F_ARGS}: output on stdout despite the error:\n${out}")
  endif()
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR NOT err MATCHES "^kalviren-cli: ")
    message(FATAL_ERROR "values ${F_ARGS}: expected one line on stderr, got:\n${err}")
  endif()
  foreach(fragment IN LISTS F_EXPECT)
    string(FIND "${err}" "${fragment}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "values ${F_ARGS}: \"${fragment}\" missing in: ${err}")
    endif()
  endforeach()
endfunction()

expect_failure(ARGS Enel EXPECT "nessun Titolo di nome \"Enel\"")
expect_failure(ARGS Fiat EXPECT "più Titoli si chiamano \"Fiat\"" "Midex (TITOLO)" "S&P/MIB (TITOLO)" "--paniere")
expect_failure(ARGS Fiat --paniere Indici EXPECT "nel Paniere \"Indici\"")
expect_failure(ARGS Eni --from 31/02/2024 EXPECT "data non valida per --from" "31/02/2024")
expect_failure(ARGS Eni --to ieri EXPECT "data non valida per --to")
expect_failure(ARGS Eni --from 08/01/2024 --to 04/01/2024 EXPECT "precede")
expect_failure(ARGS EXPECT "manca il NOME")
expect_failure(ARGS Eni --formato csv EXPECT "opzione sconosciuta: --formato")
