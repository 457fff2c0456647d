# kalviren-cli portfolio: a program folder made by "info", a portfolio "Alfa" with two funds, one
# open lot each (10 units at 10 bought 100 days before 02/03/2026, 10 units at 20 bought 73 days
# before), a closed lot that is left out, and a last close of 15 for both. The CSV carries one row per
# security by Paniere and the totals; --esporta-operazioni writes one file per security into
# Export/Ascii. A missing portfolio, a bad date and an unknown option exit 1 with one Italian line.
file(REMOVE_RECURSE "${WORK}")
find_program(SQLITE3 sqlite3 REQUIRED)
set(home "${WORK}/home")
execute_process(COMMAND "${CLI}" info --home "${home}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "info failed (${rc}): ${err}")
endif()
# 02/03/2026 is day 46083; 45983 is 22/11/2025 and 46010 is 19/12/2025.
execute_process(COMMAND "${SQLITE3}" "${home}/KalDatiV9.db"
  "INSERT INTO Portafogli (RN, Nome, Gestore) VALUES (1, 'Alfa', 'Io');
   INSERT INTO Titoli (RN, Nome, Paniere, Tipo) VALUES (1, 'Eni', 'Azionari', 'FONDO'),
     (2, 'Enel, Spa', 'Obbligazionari', 'FONDO');
   INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, 2, 1), (1, 1, 2);
   INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (1, 45983, 10, 0), (1, 46083, 15, 1),
     (2, 46010, 20, 0), (2, 46083, 15, -1);
   INSERT INTO Operazioni (Data, RNPortafoglio, RNTitolo, Tipo, Descrizione, Importo, Quote, ValQuota, DtQuota,
     RNOperazione, DtAcquisto) VALUES
     (45983, 1, 1, 'A', 'ACQUISTO QUOTE', 100, 10, 10, 45983, 0, 45983),
     (46010, 1, 2, 'A', 'ACQUISTO QUOTE', 200, 10, 20, 46010, 0, 46010),
     (45000, 1, 2, 'A', 'ACQUISTO QUOTE', 50, 5, 10, 45000, 7, 45000);"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 failed (${rc}): ${err}")
endif()

execute_process(COMMAND "${CLI}" portfolio Alfa --data 02/03/2026 --home "${home}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "portfolio failed (${rc}): ${err}")
endif()
# T = +50 over 100 days (annual 182.50) and -25 over 73 days (annual -125.00).
set(expected "N.,Inizio,Titolo,Paniere,Importo (€),N. Quote,Margine (€),Capitale (€),% Totale,% Annua,Data Ultimo Valore,Ultimo Valore
1,22/11/25,Eni,Azionari,100.000,10.000,50.000,150.000,50.00,182.50,02/03/26,15.000
2,19/12/25,\"Enel, Spa\",Obbligazionari,200.000,10.000,-50.000,150.000,-25.00,-125.00,02/03/26,15.000
,02/03/26,VALORI TOTALI (€):,,300.000,20.000,0.000,300.000,12.50,28.75,,
")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "portfolio CSV:\n${out}\nexpected:\n${expected}")
endif()

execute_process(COMMAND "${CLI}" portfolio --portafoglio Alfa --data 02/03/2026 --esporta-operazioni --home "${home}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out2 ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out2 STREQUAL expected OR NOT err MATCHES "Esportato: .*Enel, Spa\\.csv\nEsportato: .*Eni\\.csv\n$")
  message(FATAL_ERROR "portfolio --esporta-operazioni (${rc}): ${out2} ${err}")
endif()
# Lines end with CR LF; the texts are compared with the CR taken out.
function(check_export name expected)
  file(READ "${home}/Export/Ascii/${name}" hex HEX)
  string(REGEX MATCHALL "0d0a" crlf "${hex}")
  list(LENGTH crlf lines)
  file(READ "${home}/Export/Ascii/${name}" text)
  string(REPLACE "\r" "" text "${text}")
  if(NOT lines EQUAL 3 OR NOT text STREQUAL expected)
    message(FATAL_ERROR "${name} (${lines} CR LF):\n${text}\nexpected:\n${expected}")
  endif()
endfunction()
set(header "<tipo>,<data>,<valore>,<% operazione>,<% totale>,<% totale fondo>,<% totale annua>,<% totale fondo annua>")
check_export("Eni.csv" "${header}\n\"A\",\"2025/11/22\",10\n\"V\",\"2026/03/02\",15,50,50,50,182.5,182.5\n")
check_export("Enel, Spa.csv" "${header}\n\"A\",\"2025/12/19\",20\n\"V\",\"2026/03/02\",15,-25,-25,-25,-125,-125\n")

foreach(bad "Beta" "Alfa;--data;31/02/2026" "Alfa;--data" "Alfa;--colori;x" "--data;02/03/2026" "Alfa;Beta")
  execute_process(COMMAND "${CLI}" portfolio ${bad} --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^kalviren-cli: ")
    message(FATAL_ERROR "portfolio ${bad}: exit ${rc}, out ${out}, err ${err}")
  endif()
endforeach()
