# kalviren-cli import-ascii and export-ascii: a two-security file described by a model written here
# is imported into program folder A (creating the securities), imported again (nothing changes),
# exported as a Paniere and as one security, and the export imported into the empty folder B: B's
# values must equal A's. Then the handled errors: a bad model line, a cut-short file (A unchanged),
# a bad date, a missing security, no scope.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/out")
set(a "${WORK}/a")
set(b "${WORK}/b")

function(run_cli)
  execute_process(COMMAND "${CLI}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_in text)
  foreach(expected ${ARGN})
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "missing \"${expected}\" in:\n${text}")
    endif()
  endforeach()
endfunction()

function(expect_ok what)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

function(expect_fail what)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "${what} should end with 1, not ${rc}:\n${out}\n${err}")
  endif()
endfunction()

# The model: Ticker, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Descrizione, then blanks;
# "dd/mm/yyyy", delimiter ";", no alarm tests, extension *.TXT.
set(model "${WORK}/m.wie")
file(WRITE "${model}" "1\r\nTicker\r\nData\r\nApertura\r\nMassimo\r\nMinimo\r\nChiusura\r\nVolume\r\nDescrizione Titolo\r\n \r\n \r\n \r\ndd/mm/yyyy\r\nTicker 1\r\n1\r\n1\r\n0\r\n*.TXT\r\n;\r\n0\r\n")
# A header of words (line 1, listed), a bad date (line 5, listed), a comma decimal separator.
file(WRITE "${WORK}/prezzi.txt"
  "Ticker;Data;Apertura;Massimo;Minimo;Chiusura;Volume;Nome\r\n"
  "ENI;04/01/2024;10;10.5;9.75;10.25;1500000;Eni SpA\r\n"
  "ENI;05/01/2024;10.25;11;10;10.75;2000000;Eni SpA\r\n"
  "ENI;08/01/2024;10.75;11.25;10.5;11;0;Eni SpA\r\n"
  "ENI;32/01/2024;1;1;1;1;1;Eni SpA\r\n"
  "ENEL;04/01/2024;5,5;5,75;5,25;5,625;300;Enel\r\n"
  "ENEL;05/01/2024;;;;5,5;400;Enel\r\n")

run_cli(import-ascii --help)
expect_ok("import-ascii --help")
expect_in("${out}" "Uso: kalviren-cli import-ascii")
run_cli(export-ascii --help)
expect_ok("export-ascii --help")
expect_in("${out}" "Uso: kalviren-cli export-ascii")

run_cli(import-ascii "${WORK}/prezzi.txt" --modello "${model}" --crea --home "${a}")
expect_ok("import into A")
expect_in("${out}" "File importati: 1" "Titoli creati: 2" "Righe scritte: 5" "Righe saltate: 2"
                   "prezzi.txt, riga 1: l'apertura \"Apertura\" non è un numero"
                   "prezzi.txt, riga 5: la data \"32/01/2024\" non si legge col Formato Data \"dd/mm/yyyy\"")
run_cli(values "Eni SpA" --home "${a}")
expect_ok("values of A")
set(eni_a "${out}")
expect_in("${eni_a}" "05/01/2024,10.25,11,10,10.75,2000000,4.87804")
run_cli(values Enel --home "${a}")
set(enel_a "${out}")
expect_in("${enel_a}" "05/01/2024,5.5,5.5,5.5,5.5,400,-2.22222")

# The same file again: the same values.
run_cli(import-ascii "${WORK}/prezzi.txt" --modello "${model}" --crea --home "${a}")
expect_ok("second import into A")
expect_in("${out}" "Titoli creati: 0" "Titoli aggiornati: 2")
run_cli(values "Eni SpA" --home "${a}")
if(NOT out STREQUAL eni_a)
  message(FATAL_ERROR "a second import changed the values:\n${eni_a}\n->\n${out}")
endif()

run_cli(export-ascii --paniere "Titoli Importati" --modello "${model}" --out "${WORK}/out" --home "${a}")
expect_ok("export of the Paniere")
expect_in("${out}" "Titoli esportati: 2" "Righe scritte: 5")
file(READ "${WORK}/out/Titoli Importati.TXT" exported)
# (string(FIND) directly: a ";" would split the argument list of expect_in; file(READ) drops the
# CRs, so the line ends are counted on the bytes)
string(FIND "${exported}" "<ticker>;<date>;<open>;<high>;<low>;<close>;<vol>;<name>\nENEL;04/01/2024;5.5000;5.7500;5.2500;5.6250;300.0000;Enel\n" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the export does not begin with the header of tokens and Enel's first day:\n${exported}")
endif()

run_cli(import-ascii "${WORK}/out/Titoli Importati.TXT" --modello "${model}" --crea --home "${b}")
expect_ok("import into B")
expect_in("${out}" "Titoli creati: 2" "Righe scritte: 5" "Righe saltate: 0")
run_cli(values "Eni SpA" --home "${b}")
if(NOT out STREQUAL eni_a)
  message(FATAL_ERROR "B differs from A for Eni:\n${eni_a}\n->\n${out}")
endif()
run_cli(values Enel --home "${b}")
if(NOT out STREQUAL enel_a)
  message(FATAL_ERROR "B differs from A for Enel:\n${enel_a}\n->\n${out}")
endif()

# One security, a range: the file is named after its ticker.
run_cli(export-ascii --titolo "Eni SpA" --dal 05/01/2024 --al 08/01/2024 --modello "${model}" --out "${WORK}/out" --home "${a}")
expect_ok("export of one security")
file(READ "${WORK}/out/ENI.TXT" one HEX)
string(REGEX MATCHALL "0d0a" ends "${one}")
list(LENGTH ends n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "ENI.TXT should hold the header and two days:\n${one}")
endif()

# Errors: each ends with 1 and one line on stderr, and A keeps its values.
file(WRITE "${WORK}/bad.wie" "1\r\nTicker\r\nDatum\r\n")
run_cli(import-ascii "${WORK}/prezzi.txt" --modello "${WORK}/bad.wie" --home "${a}")
expect_fail("a short model")
expect_in("${err}" "ha 3 righe")
file(WRITE "${WORK}/cut.txt" "ENI;09/01/2024;11;11;11;11;1;Eni SpA\r\nENI;10/01/2024;11;1")
run_cli(import-ascii "${WORK}/cut.txt" --modello "${model}" --crea --home "${a}")
expect_fail("a cut-short file")
expect_in("${out}" "File non importati: 1" "troncato alla riga 2")
run_cli(values "Eni SpA" --home "${a}")
if(NOT out STREQUAL eni_a)
  message(FATAL_ERROR "a cut-short file changed A:\n${eni_a}\n->\n${out}")
endif()
run_cli(export-ascii --titolo "Eni SpA" --dal 31/02/2024 --modello "${model}" --out "${WORK}/out" --home "${a}")
expect_fail("a bad date")
expect_in("${err}" "\"31/02/2024\" non è una data valida")
run_cli(export-ascii --titolo Nessuno --modello "${model}" --out "${WORK}/out" --home "${a}")
expect_fail("a missing security")
expect_in("${err}" "nessun Titolo di nome \"Nessuno\"")
run_cli(export-ascii --modello "${model}" --out "${WORK}/out" --home "${a}")
expect_fail("no scope")
expect_in("${err}" "indicare una sola scelta")
run_cli(export-ascii --portafoglio Pensione --modello "${model}" --out "${WORK}/out" --home "${a}")
expect_fail("a missing portfolio")
expect_in("${err}" "nessun Portafoglio di nome \"Pensione\"")
run_cli(export-ascii --titolo " " --modello "${model}" --out "${WORK}/out" --home "${a}")
expect_fail("an empty name")
expect_in("${err}" "il valore dopo --titolo è vuoto")
