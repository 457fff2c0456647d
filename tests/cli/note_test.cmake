# kalviren-cli note: a program folder made by "info", a portfolio "Alfa" with two securities (NP 2
# then 1, one with "<" and "&" in its name) and 300 days of values up to 02/03/2026 written with the
# sqlite3 shell. The command prints the three paths; the files follow the portfolio's order, the
# site page links to --sito. A missing portfolio, a bad date, an empty --sito, an unknown option and
# a missing end template exit 1 with one Italian line on stderr.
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
   INSERT INTO Titoli (RN, Nome, Paniere, Tipo, Ticker1, OperativitaBreve, NoteBreve, GGBaseRSI, GGMediaMRSI, GGBaseROC,
     GGMediaMROC, GGMediaMMACD, GGPistaC, GGMediaPistaC, GGBaseStocastico, GGMediaStocastico, GGMediaM1, GGMediaM2)
     VALUES (1, 'Eni', 'Milano', 'TITOLO', 'ENI.MI', 'Compra', 'sotto 18', 14, 9, 10, 10, 9, 20, 10, 14, 3, 5, 10),
            (2, 'R<S & Co', 'Milano', 'TITOLO', 'RS', 'Vendi', '', 14, 9, 10, 10, 9, 20, 10, 14, 3, 5, 10);
   INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, 1, 2), (1, 2, 1);
   WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299)
   INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza)
     SELECT 1, 46083 - 299 + i, 10 + (i % 9) * 0.25, 1.5 FROM n UNION ALL SELECT 2, 46083 - 299 + i, 5 + (i % 7) * 0.1, -0.25 FROM n;"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 failed (${rc}): ${err}")
endif()

execute_process(COMMAND "${CLI}" note --portafoglio Alfa --data 02/03/2026 --sito "https://esempio.it/s.htm?a=1&b=2"
  --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "note failed (${rc}): ${err}")
endif()
set(txt "${home}/Export/Txt/Alfa_20260302.txt")
set(local "${home}/Export/Html/Alfa_20260302.htm")
set(site "${home}/Export/Html/Alfa_20260302_N.htm")
if(NOT out STREQUAL "${txt}\n${local}\n${site}\n")
  message(FATAL_ERROR "note printed: ${out}")
endif()
# file(READ) gives the text without its carriage returns: the line ends are checked in hex.
file(READ "${txt}" text)
if(NOT text MATCHES "----- Milano   \\(R<S & Co\\) -----\nOperatività a Breve Termine ---> Vendi\nNote: \n\n----- Milano   \\(Eni\\) -----\nOperatività a Breve Termine ---> Compra\nNote: sotto 18\n")
  message(FATAL_ERROR "note text file: ${text}")
endif()
file(READ "${txt}" hex HEX)
if(NOT hex MATCHES "56656e64690d0a")  # "Vendi" CR LF
  message(FATAL_ERROR "note text file without CR LF line ends: ${hex}")
endif()
file(READ "${local}" page)
string(FIND "${page}" "R&lt;S &amp; Co<br>" first)
string(FIND "${page}" "Eni<br>" second)
if(first LESS 0 OR second LESS first OR NOT page MATCHES "javascript:Openme2\\('Analisi/ENI\\.MI_6M\\.gif'\\)"
   OR NOT page MATCHES "<h2>Titoli</h2>" OR NOT page MATCHES "02/03</font>")
  message(FATAL_ERROR "note local page: ${page}")
endif()
file(READ "${site}" page)
if(NOT page MATCHES "<a href=\"https://esempio\\.it/s\\.htm\\?a=1&amp;b=2\">" OR page MATCHES "javascript:Openme2\\('")
  message(FATAL_ERROR "note site page: ${page}")
endif()

foreach(bad "--portafoglio;Beta" "--portafoglio;Alfa;--data;31/02/2026" "--portafoglio;Alfa;--sito; " "--portafoglio"
            "--colori;x" "--data;02/03/2026")
  execute_process(COMMAND "${CLI}" note ${bad} --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^kalviren-cli: [^\n]+\n$")
    message(FATAL_ERROR "note ${bad}: exit ${rc}, out ${out}, err ${err}")
  endif()
endforeach()

# A folder where the end template should be: the start-up's seeding cannot put it back, and the
# export says which template is missing.
file(REMOVE "${home}/Template/THtml4.txt")
file(MAKE_DIRECTORY "${home}/Template/THtml4.txt")
execute_process(COMMAND "${CLI}" note --portafoglio Alfa --data 02/03/2026 --home "${home}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^kalviren-cli: Manca il modello di pagina Template/THtml4\\.txt")
  message(FATAL_ERROR "note without its end template: exit ${rc}, out ${out}, err ${err}")
endif()
