# kalviren-cli chart: a program folder made by "info", two securities, 200 days of "Eni" written with
# the sqlite3 shell (a wave around 20 with rising and falling days). Each PNG written must exist and
# have the asked size (read from its IHDR header: width at bytes 16-19, height at 20-23, big-endian);
# a chart model changes the picture; each bad input ends with exit 1, one Italian line on stderr and
# no file.
file(REMOVE_RECURSE "${WORK}")
find_program(SQLITE3 sqlite3 REQUIRED)
set(home "${WORK}/home")
# Painting text starts Qt's GUI side, which warns on stderr when it has no private runtime folder.
set(runtime "${WORK}/runtime")
file(MAKE_DIRECTORY "${runtime}")
file(CHMOD "${runtime}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_RUNTIME_DIR} "${runtime}")
execute_process(COMMAND "${CLI}" info --home "${home}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "info failed (${rc}): ${err}")
endif()
# Days 45292 ... 45491 = 01/01/2024 ... 18/07/2024.
execute_process(COMMAND "${SQLITE3}" "${home}/KalDatiV9.db"
  "INSERT INTO Titoli (Nome, Paniere, Tipo, GGBaseRSI, GGMediaMRSI, GGMediaVolume, GGMediaM1, AttivazioneMM1)
     VALUES ('Eni', 'S&P/MIB', 'TITOLO', 14, 9, 10, 20, -1), ('Fiat', 'S&P/MIB', 'TITOLO', 14, 9, 10, 20, 0);
   WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199)
   INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza)
     SELECT 1, 45292 + i, 20 + (i % 7) - (i % 2), 21 + (i % 7), 19 + (i % 7), 20 + (i % 7) - ((i + 1) % 2),
            100000 + 1000 * (i % 13), 0 FROM n;"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 failed (${rc}): ${err}")
endif()

# Runs the chart command into ${WORK}/${file} and checks the PNG's size.
function(expect_png file width height)
  set(png "${WORK}/${file}")
  execute_process(COMMAND "${CLI}" chart ${ARGN} --out "${png}" --home "${home}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL "")
    message(FATAL_ERROR "chart ${ARGN} failed (${rc}): ${err}${out}")
  endif()
  if(NOT EXISTS "${png}")
    message(FATAL_ERROR "chart ${ARGN}: no file ${png}")
  endif()
  file(READ "${png}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "chart ${ARGN}: ${png} is not a PNG (${header})")
  endif()
  string(SUBSTRING "${header}" 32 8 w)
  string(SUBSTRING "${header}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT w EQUAL width OR NOT h EQUAL height)
    message(FATAL_ERROR "chart ${ARGN}: ${w}x${h} instead of ${width}x${height}")
  endif()
endfunction()

expect_png(default.png 1600 1000 Eni)
expect_png(small.png 640 480 "  eNI " --size 640x480)
expect_png(weekly.png 800 600 Eni --size 800x600 --tipo "Barre 1 Sett." --indicatore MACD --dal 01/02/2024
           --al 30/06/2024)
expect_png(numbers.png 800 600 Eni --size 800x600 --tipo 1 --indicatore 7 --paniere "s&p/mib")

# A model: "1 Mese", "Lineare", the funds set, a black background (0), every switch on.
set(model "${WORK}/scuro.mgr")
set(text "1 Mese\r\nLineare\r\n0\r\n")
foreach(line RANGE 4 21)
  if(line EQUAL 11)
    string(APPEND text "0\r\n")
  else()
    string(APPEND text "1\r\n")
  endif()
endforeach()
file(WRITE "${model}" "${text}")
expect_png(plain.png 800 600 Eni --size 800x600)
expect_png(model.png 800 600 Eni --size 800x600 --modello "${model}")
file(SHA256 "${WORK}/plain.png" plain)
file(SHA256 "${WORK}/model.png" modelled)
if(plain STREQUAL modelled)
  message(FATAL_ERROR "chart --modello: the model changed nothing")
endif()

execute_process(COMMAND "${CLI}" chart --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Uso: kalviren-cli chart NOME --out FILE.png")
  message(FATAL_ERROR "chart --help (${rc}): ${out}${err}")
endif()

function(expect_failure)
  cmake_parse_arguments(F "" "" "ARGS;EXPECT" ${ARGN})
  set(png "${WORK}/failed.png")
  file(REMOVE "${png}")
  execute_process(COMMAND "${CLI}" chart ${F_ARGS} --out "${png}" --home "${home}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "chart ${F_ARGS}: exit ${rc} instead of 1\n${err}")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "chart ${F_ARGS}: output on stdout despite the error:\n${out}")
  endif()
  if(EXISTS "${png}")
    message(FATAL_ERROR "chart ${F_ARGS}: a file was written despite the error")
  endif()
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR NOT err MATCHES "^kalviren-cli: ")
    message(FATAL_ERROR "chart ${F_ARGS}: expected one line on stderr, got:\n${err}")
  endif()
  foreach(fragment IN LISTS F_EXPECT)
    string(FIND "${err}" "${fragment}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "chart ${F_ARGS}: \"${fragment}\" missing in: ${err}")
    endif()
  endforeach()
endfunction()

# A drawn line: with the entities the picture differs, with --entita NO it is the plain one.
execute_process(COMMAND "${SQLITE3}" "${home}/KalDatiV9.db"
  "INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, Testo, Colore, Spessore,
     TipoVisualizzazione) VALUES (1, 'LINE', 45400, 20, 45480, 26, ' ', 255, 2, 0);"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sqlite3 failed (${rc}): ${err}")
endif()
expect_png(drawn.png 800 600 Eni --size 800x600)
expect_png(undrawn.png 800 600 Eni --size 800x600 --entita no)
file(SHA256 "${WORK}/drawn.png" drawn)
file(SHA256 "${WORK}/undrawn.png" undrawn)
if(drawn STREQUAL plain)
  message(FATAL_ERROR "chart: the drawn line is missing")
endif()
if(NOT undrawn STREQUAL plain)
  message(FATAL_ERROR "chart --entita no: the picture is not the plain one")
endif()

expect_failure(ARGS Enel EXPECT "nessun Titolo di nome \"Enel\"")
expect_failure(ARGS Fiat EXPECT "il Titolo \"Fiat\" non ha Valori")
expect_failure(ARGS Eni --dal 01/01/2020 --al 31/01/2020 EXPECT "nessun Valore del Titolo \"Eni\"" "01/01/2020")
expect_failure(ARGS Eni --dal 30/02/2024 EXPECT "data non valida per --dal" "30/02/2024")
expect_failure(ARGS Eni --dal 01/06/2024 --al 01/05/2024 EXPECT "precede")
expect_failure(ARGS Eni --size 1600 EXPECT "dimensione non valida: \"1600\"")
expect_failure(ARGS Eni --size 50x50 EXPECT "dimensione non valida")
expect_failure(ARGS Eni --tipo 9 EXPECT "tipo di grafico sconosciuto: \"9\"")
expect_failure(ARGS Eni --indicatore Momentum EXPECT "indicatore sconosciuto: \"Momentum\"")
expect_failure(ARGS Eni --modello "${WORK}/nessuno.mgr" EXPECT "File Modello mancante")
expect_failure(ARGS Eni --entita forse EXPECT "valore non valido per --entita: \"forse\"")
expect_failure(ARGS Eni --colori scuri EXPECT "opzione sconosciuta: --colori")
expect_failure(ARGS EXPECT "manca il NOME")

# No --out at all.
execute_process(COMMAND "${CLI}" chart Eni --home "${home}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^kalviren-cli: manca il file da scrivere")
  message(FATAL_ERROR "chart without --out (${rc}): ${err}")
endif()

# --csv and --pdf: the export of the window and its printout, without a PNG. The default window is
# the six months up to the last value: 18/01/2024 ... 18/07/2024, 183 days. Those two days have
# i = 17 and i = 199: close 23, open 22, low 22, high 24, volume 104000; "Eni" has MM1 on.
find_program(PDFINFO pdfinfo REQUIRED)
find_program(PDFTOPPM pdftoppm REQUIRED)
set(csv "${WORK}/eni.csv")
set(pdf "${WORK}/eni.pdf")
execute_process(COMMAND "${CLI}" chart Eni --csv "${csv}" --pdf "${pdf}" --home "${home}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL "")
  message(FATAL_ERROR "chart --csv --pdf failed (${rc}): ${err}${out}")
endif()
file(READ "${csv}" text)
string(REGEX MATCHALL "[^\r\n]+" lines "${text}")
list(LENGTH lines count)
if(NOT count EQUAL 184)
  message(FATAL_ERROR "chart --csv: ${count} lines instead of the header and 183 bars")
endif()
list(GET lines 0 header)
list(GET lines 1 first)
list(GET lines -1 last)
if(NOT header STREQUAL "Data,Chiusura,MediaM1,Apertura,Minimo,Massimo,Volume")
  message(FATAL_ERROR "chart --csv: header ${header}")
endif()
if(NOT first MATCHES "^\"2024/01/18\",23,[0-9]+(\\.[0-9]+)?,22,22,24,104000$"
   OR NOT last MATCHES "^\"2024/07/18\",23,[0-9]+(\\.[0-9]+)?,22,22,24,104000$")
  message(FATAL_ERROR "chart --csv: first and last lines\n${first}\n${last}")
endif()
# (file(READ) as text does not keep the CR: the bytes of the header's end are read instead.)
file(READ "${csv}" head LIMIT 54 HEX)
if(NOT head MATCHES "566f6c756d650d0a$")
  message(FATAL_ERROR "chart --csv: the lines do not end with CR LF")
endif()

# The PDF: one page, which shows the chart: turned into a small grey image, it has many pixels that
# are not the white of the paper (the chart's background is white too: candles, lines, labels and
# grid), in many shades; a page with the heading alone would have a few hundred.
execute_process(COMMAND "${PDFINFO}" "${pdf}" RESULT_VARIABLE rc OUTPUT_VARIABLE info ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT info MATCHES "Pages: +1\n")
  message(FATAL_ERROR "chart --pdf: not a one-page PDF (${rc}): ${info}${err}")
endif()
execute_process(COMMAND "${PDFTOPPM}" -gray -scale-to 200 -singlefile "${pdf}" "${WORK}/page"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/page.pgm")
  message(FATAL_ERROR "pdftoppm failed (${rc}): ${err}")
endif()
file(READ "${WORK}/page.pgm" hex HEX)
string(SUBSTRING "${hex}" 40 -1 hex)  # past the "P5 width height 255" header
string(REGEX MATCHALL "[0-9a-f][0-9a-f]" pixels "${hex}")
list(LENGTH pixels total)
list(REMOVE_ITEM pixels ff)
list(LENGTH pixels inked)
list(REMOVE_DUPLICATES pixels)
list(LENGTH pixels shades)
math(EXPR enough "${total} / 20")
if(inked LESS enough OR shades LESS 8)
  message(FATAL_ERROR "chart --pdf: the page shows no chart (${inked} of ${total} pixels inked, ${shades} shades)")
endif()

# The same chart as a PNG, a CSV and a PDF at once; a file that cannot be written ends with exit 1
# and one line naming it.
execute_process(COMMAND "${CLI}" chart Eni --out "${WORK}/tre.png" --csv "${WORK}/tre.csv" --pdf "${WORK}/tre.pdf"
                        --home "${home}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/tre.png" OR NOT EXISTS "${WORK}/tre.csv" OR NOT EXISTS "${WORK}/tre.pdf")
  message(FATAL_ERROR "chart --out --csv --pdf (${rc}): ${err}")
endif()
foreach(option --csv --pdf)
  execute_process(COMMAND "${CLI}" chart Eni ${option} "${WORK}/manca/file" --home "${home}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines count)
  if(NOT rc EQUAL 1 OR NOT count EQUAL 1 OR NOT err MATCHES "^kalviren-cli: Impossibile scrivere il file .*manca/file")
    message(FATAL_ERROR "chart ${option} into a missing folder (${rc}): ${err}")
  endif()
  if(EXISTS "${WORK}/manca")
    message(FATAL_ERROR "chart ${option}: a folder was made")
  endif()
endforeach()
