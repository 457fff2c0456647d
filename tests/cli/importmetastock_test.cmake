# kalviren-cli import-metastock over a small MetaStock tree (a root and one subfolder, one security
# each, ten daily bars; written by our fixture writer, see test_metastockfixtures.cpp): a full
# import with creation, the same import again (nothing new), a recent-mode run, and the handled
# errors (a missing folder, a bad --recent value).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${DATA}/cli_tree" DESTINATION "${WORK}")
set(home "${WORK}/home")
set(tree "${WORK}/cli_tree")

function(run_cli)
  execute_process(COMMAND "${CLI}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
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
expect_in("${out}" "Cartelle importate:   2" "Titoli creati:        2" "Righe scritte:        20"
                   "Voci saltate o lette in parte: 0")
run_cli(info --home "${home}")
string(REGEX MATCH "Valori +[0-9]+" valori_first "${out}")
string(REGEX MATCH "Titoli +[0-9]+" titoli_first "${out}")

# The same import again: no new security, the same rows.
run_cli(import-metastock "${tree}" --full --create --home "${home}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "second import failed (${rc}): ${err}")
endif()
expect_in("${out}" "Titoli creati:        0" "Titoli aggiornati:    2")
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
expect_in("${out}" "Righe scritte:        6")

run_cli(import-metastock "${WORK}/manca" --home "${home}")
if(rc EQUAL 0)
  message(FATAL_ERROR "a missing folder should fail")
endif()
expect_in("${err}" "non esiste")

run_cli(import-metastock "${tree}" --recent zero --home "${home}")
if(rc EQUAL 0)
  message(FATAL_ERROR "a bad --recent should fail")
endif()
expect_in("${err}" "--recent")
