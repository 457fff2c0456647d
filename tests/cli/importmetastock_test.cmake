# kalviren-cli import-metastock over a small MetaStock tree (a root and one subfolder, one security
# each, ten daily bars; written by our fixture writer, see test_metastockfixtures.cpp): a full
# import with creation, the same import again (nothing new), a recent-mode run, the handled
# errors (a missing folder, a file given as the folder, a bad --recent value), and a table of
# damaged trees: for each, the exit status, the summary lines, and that the securities already in
# the archive kept their values.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${DATA}/cli_tree" DESTINATION "${WORK}")
set(home "${WORK}/home")
set(tree "${WORK}/cli_tree")

function(run_cli)
  # A time limit, so that an import that blocks (on a FIFO) fails instead of hanging the suite.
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

run_cli(import-metastock --help)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--help failed (${rc}): ${err}")
endif()
expect_in("${out}" "Uso: kalviren-cli import-metastock")

run_cli(import-metastock "${tree}" --full --create --home "${home}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "full import failed (${rc}): ${err}")
endif()
expect_in("${out}" "terminato." "Cartelle importate: 2" "Titoli creati: 2" "Righe scritte: 20"
                   "Voci saltate o lette in parte: 0")
run_cli(info --home "${home}")
string(REGEX MATCH "Valori +[0-9]+" valori_first "${out}")
string(REGEX MATCH "Titoli +[0-9]+" titoli_first "${out}")

# The same import again: no new security, the same rows.
run_cli(import-metastock "${tree}" --full --create --home "${home}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "second import failed (${rc}): ${err}")
endif()
expect_in("${out}" "Titoli creati: 0" "Titoli aggiornati: 2")
run_cli(info --home "${home}")
string(REGEX MATCH "Valori +[0-9]+" valori_again "${out}")
string(REGEX MATCH "Titoli +[0-9]+" titoli_again "${out}")
if(NOT valori_first STREQUAL valori_again OR NOT titoli_first STREQUAL titoli_again)
  message(FATAL_ERROR "a second run changed the archive: ${valori_first}/${titoli_first} -> ${valori_again}/${titoli_again}")
endif()
expect_in("${valori_again}" "20")

# Recent mode: the oldest close agrees, so only the last N + 1 = 3 bars of each security.
run_cli(import-metastock "${tree}" --recent 2 --home "${home}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "recent import failed (${rc}): ${err}")
endif()
expect_in("${out}" "Righe scritte: 6")

run_cli(import-metastock "${WORK}/manca" --home "${home}")
if(rc EQUAL 0)
  message(FATAL_ERROR "a missing folder should fail")
endif()
expect_in("${err}" "non esiste")

file(WRITE "${WORK}/un_file" "x")
run_cli(import-metastock "${WORK}/un_file" --home "${home}")
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "a file given as the folder should fail (${rc})")
endif()
expect_in("${err}" "un_file non è una cartella ma un file regolare")

run_cli(import-metastock "${tree}" --recent zero --home "${home}")
if(rc EQUAL 0)
  message(FATAL_ERROR "a bad --recent should fail")
endif()
expect_in("${err}" "--recent")

# ---- Damaged trees -----------------------------------------------------------------------------
# Each case is a root holding one folder "Rotta", made from a shipped folder of data/damaged (our
# fixture writer's output) and damaged further here where the damage is a kind of file (a FIFO, a
# link to /dev/zero, a sparse file). Radice and Figlio, imported above, must keep their values.
find_program(MKFIFO mkfifo REQUIRED)
find_program(TRUNCATE truncate REQUIRED)
run_cli(values Radice --home "${home}")
set(radice_before "${out}")
run_cli(values Figlio --home "${home}")
set(figlio_before "${out}")

# damaged_case(NAME SOURCE EXIT_STATUS [parts expected on stdout...]): imports ${WORK}/${NAME},
# whose Rotta was made from data/damaged/SOURCE and then damaged by the caller.
function(damaged_case name expected_rc)
  run_cli(import-metastock "${WORK}/${name}" --full --create --home "${home}")
  if(NOT "${rc}" STREQUAL "${expected_rc}")
    message(FATAL_ERROR "${name}: exit status ${rc}, expected ${expected_rc}\n${out}\n${err}")
  endif()
  expect_in("${out}" ${ARGN})
  if(expected_rc EQUAL 1)
    expect_in("${out}" "terminato con errori.")
    expect_in("${err}" "kalviren-cli: aggiornamento incompleto")
  endif()
  run_cli(values Radice --home "${home}")
  if(NOT out STREQUAL radice_before)
    message(FATAL_ERROR "${name}: Radice changed")
  endif()
  run_cli(values Figlio --home "${home}")
  if(NOT out STREQUAL figlio_before)
    message(FATAL_ERROR "${name}: Figlio changed")
  endif()
endfunction()

function(make_rotta name source)
  file(MAKE_DIRECTORY "${WORK}/${name}/Rotta")
  file(COPY "${DATA}/damaged/${source}/" DESTINATION "${WORK}/${name}/Rotta")
endfunction()

make_rotta(master_fifo lungo)
file(REMOVE "${WORK}/master_fifo/Rotta/MASTER")
execute_process(COMMAND "${MKFIFO}" "${WORK}/master_fifo/Rotta/MASTER")
damaged_case(master_fifo 1 "Cartelle importate: 1" "Cartelle non importate: 1"
             "Rotta: la cartella non è stata importata, nulla è stato scritto"
             "MASTER non è un file regolare ma una FIFO")

make_rotta(master_zero lungo)
file(REMOVE "${WORK}/master_zero/Rotta/MASTER")
file(CREATE_LINK /dev/zero "${WORK}/master_zero/Rotta/MASTER" SYMBOLIC)
damaged_case(master_zero 1 "Cartelle non importate: 1" "un collegamento simbolico a un dispositivo")

make_rotta(master_short lungo)
file(WRITE "${WORK}/master_short/Rotta/MASTER" "corto")
damaged_case(master_short 1 "Cartelle non importate: 1" "manca l'intestazione di 53 byte")

make_rotta(price_fifo lungo)
file(REMOVE "${WORK}/price_fifo/Rotta/F1.DAT")
execute_process(COMMAND "${MKFIFO}" "${WORK}/price_fifo/Rotta/F1.DAT")
damaged_case(price_fifo 1 "Cartelle importate: 2" "Titoli creati: 0" "Voci saltate o lette in parte: 1"
             "F1.DAT non è un file regolare ma una FIFO")

# F1.DAT announces 40 records and is stretched to 3 GB (sparse): the 40 records, at once.
make_rotta(sparse lungo)
execute_process(COMMAND "${TRUNCATE}" -s 3G "${WORK}/sparse/Rotta/F1.DAT")
damaged_case(sparse 0 "Titoli creati: 1" "Righe scritte: 40" "Voci saltate o lette in parte: 0")

make_rotta(prices prezzi)
damaged_case(prices 1 "Righe scritte: 7" "Voci saltate o lette in parte: 3"
             "F1.DAT, record 3: la chiusura 2.938736e-39 fuori dai limiti"
             "F1.DAT, record 5: la chiusura 1.7e+38" "F1.DAT, record 7: la chiusura -5")
run_cli(values Prezzi --home "${home}")
string(TOLOWER "${out}" lower)
if(lower MATCHES "inf|nan")
  message(FATAL_ERROR "values Prezzi prints inf or nan:\n${out}")
endif()

make_rotta(dates date)
damaged_case(dates 1 "Righe scritte: 4" "Voci saltate o lette in parte: 1" "Avvertenze: 1"
             "F1.DAT, record 5: la data 05/01/2004 è già usata al record 4: tenuto il primo, record scartato"
             "F1.DAT, record 3: la data 03/01/2004 è precedente a quella del record 2 (04/01/2004)")

make_rotta(names nomi)
damaged_case(names 1 "Titoli creati: 0" "Voci saltate o lette in parte: 2"
             "F1.dat (NOM1): il Titolo non ha un nome leggibile: non è stato creato"
             "F2.dat (NOM2): il Titolo non ha un nome leggibile")
