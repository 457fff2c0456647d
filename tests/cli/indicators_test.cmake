# kalviren-cli indicators: on the fixture of 60 bars, the output must equal the golden files (the
# program's defaults, then short periods, thresholds, commissions, the crossing system and the
# cumulative equity line); each bad input must end with exit 1 and one Italian line on stderr that
# names the file and line or the field, and nothing on stdout.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(expect_golden golden)
  execute_process(COMMAND "${CLI}" indicators --bars "${DATA}/bars.csv" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "indicators ${ARGN} failed (${rc}): ${err}")
  endif()
  file(READ "${DATA}/${golden}" expected)
  if(NOT out STREQUAL expected)
    file(WRITE "${WORK}/${golden}" "${out}")
    message(FATAL_ERROR "the output differs from ${DATA}/${golden}; it is in ${WORK}/${golden}")
  endif()
endfunction()

expect_golden(indicators_default.csv)
expect_golden(indicators_options.csv
  --tipo-ts MEDIE --set TSPrGGMediaM1=5 --set TSPrGGMediaM2=12 --set GGBaseRSI=5 --set GGMediaMRSI=3
  --set GGBaseStocastico=5 --set GGBaseADX=6 --set GGMediaADX=4 --set GGBaseVolatilita=6 --set GGMediaVolatilita=3
  --set GGPistaC=8 --set GGMediaPistaC=4 --set GGMediaOBV=5 --set GGMediaMMACD=5 --set GGBaseBollinger=10
  --set NSTDDEVBollinger=1.5 --set GGMediaM1=5 --set GGMediaM2=10 --set GGMediaM3=30 --set TSSecSogliaPercRSI=20
  --set TSSecSogliaPercROC=25 --set TSSecSogliaPercStocastico=30 --set TSSecSogliaPercADX=40
  --set TSCommissInPerc=0.19 --set TSCommissOutPerc=0.19 --set TSCommissInFisse=5 --set TSCommissOutFisse=5
  --equity-cumulativa)

# expect_failure(NAME FILE_CONTENT ARGS... EXPECT fragment...): FILE_CONTENT is written to NAME
# (nothing is written when it is "-") and passed with --bars.
function(expect_failure name content)
  cmake_parse_arguments(F "" "" "ARGS;EXPECT" ${ARGN})
  set(path "${WORK}/${name}")
  if(NOT content STREQUAL "-")
    file(WRITE "${path}" "${content}")
  endif()
  execute_process(COMMAND "${CLI}" indicators --bars "${path}" ${F_ARGS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "${name}: exit ${rc} instead of 1\n${err}")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "${name}: output on stdout despite the error:\n${out}")
  endif()
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR NOT err MATCHES "^kalviren-cli: ")
    message(FATAL_ERROR "${name}: expected one line on stderr, got:\n${err}")
  endif()
  foreach(fragment IN LISTS F_EXPECT)
    string(FIND "${err}" "${fragment}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: \"${fragment}\" missing in: ${err}")
    endif()
  endforeach()
endfunction()

set(header "Data,Apertura,Massimo,Minimo,Chiusura,Volume\n")
set(good "02/01/2024,10,10.5,9.5,10.2,1000\n")
expect_failure(intestazione.csv "Date,Open,High,Low,Close,Volume\n${good}"
               EXPECT "intestazione.csv, riga 1:" "Data,Apertura,Massimo,Minimo,Chiusura,Volume")
expect_failure(data.csv "${header}${good}31/02/2024,10,10.5,9.5,10.2,1000\n"
               EXPECT "data.csv, riga 3:" "data non valida \"31/02/2024\"")
expect_failure(ordine.csv "${header}${good}01/01/2024,10,10.5,9.5,10.2,1000\n"
               EXPECT "ordine.csv, riga 3:" "01/01/2024")
expect_failure(massimo.csv "${header}03/01/2024,10,9.5,10.5,10.2,1000\n"
               EXPECT "massimo.csv, riga 2:" "Massimo 9.5" "Minimo 10.5")
expect_failure(numero.csv "${header}${good}03/01/2024,10,10.5,9.5,dieci,1000\n"
               EXPECT "numero.csv, riga 3:" "Chiusura" "\"dieci\"")
expect_failure(scala.csv "${header}${good}03/01/2024,10,10.5,9.5,1e300,1000\n"
               EXPECT "scala.csv, riga 3:" "Chiusura è fuori scala" "\"1e300\"")
expect_failure(campi.csv "${header}${good}03/01/2024,10,10.5,9.5,10,2,1000\n"
               EXPECT "campi.csv, riga 3:" "attesi 6 campi, trovati 7")
expect_failure(campo.csv "${header}${good}" ARGS --set GGBaseRSX=3 EXPECT "campo sconosciuto: GGBaseRSX")
expect_failure(valore.csv "${header}${good}" ARGS --set GGBaseRSI=abc EXPECT "GGBaseRSI" "\"abc\"")
expect_failure(intero.csv "${header}${good}" ARGS --set GGBaseRSI=14.5 EXPECT "GGBaseRSI" "intero")
expect_failure(scalareale.csv "${header}${good}" ARGS --set NSTDDEVBollinger=1e39
               EXPECT "NSTDDEVBollinger" "fuori scala" "\"1e39\"")
expect_failure(testo.csv "${header}${good}" ARGS --set PreferenzaTS=3 EXPECT "PreferenzaTS" "è un testo")
expect_failure(tipo.csv "${header}${good}" ARGS --tipo-ts VELOCE EXPECT "RSIROC o MEDIE")
expect_failure(mancante.csv "-" EXPECT "mancante.csv" "non esiste")
