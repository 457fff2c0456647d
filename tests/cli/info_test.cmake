# kalviren-cli info on an empty folder: exit 0, the Italian report; on a folder other users may
# enter: the same, with a warning; then on a damaged data file: exit 1, one line on stderr, the
# file left as it was.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CLI}" info --home "${WORK}/home" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "info on an empty folder failed (${rc}): ${err}")
endif()
foreach(expected "Cartella del programma:" "KalDatiV9.db" "Kalviren.db" "Versione dello schema:    1 (Titoli con 68 campi)"
                 "Titoli" "Valori" "TradingSystems                1")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing \"${expected}\" in:\n${out}")
  endif()
endforeach()

if(NOT err STREQUAL "")
  message(FATAL_ERROR "a new program folder needs no warning: ${err}")
endif()

# A folder other users may enter is said, and left as it is.
file(CHMOD "${WORK}/home" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND "${CLI}" info --home "${WORK}/home" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "accessibile ad altri utenti del computer" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "info on a folder open to others (${rc}): ${err}")
endif()

file(WRITE "${WORK}/home/KalDatiV9.db" "questo non e' un archivio")
execute_process(COMMAND "${CLI}" info --home "${WORK}/home" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "info on a damaged data file should fail")
endif()
string(FIND "${err}" "impossibile aprire il Data Base" at)
if(at EQUAL -1)
  message(FATAL_ERROR "unexpected message: ${err}")
endif()
file(READ "${WORK}/home/KalDatiV9.db" content)
if(NOT content STREQUAL "questo non e' un archivio")
  message(FATAL_ERROR "the damaged file was changed")
endif()

file(WRITE "${WORK}/unfile" "x")
execute_process(COMMAND "${CLI}" info --home "${WORK}/unfile/sotto" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "info on a folder that cannot be created should fail")
endif()
