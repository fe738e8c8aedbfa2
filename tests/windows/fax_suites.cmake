# The suites that read fax pages back with libtiff (built from Debian's source for this build),
# and the steps of zqv.exe that take fax and answering-machine calls. COM numbers 70-89, each
# taken once: the zqv.exe tests 70-74, the fax suite 75.
if(NOT TARGET TIFF::TIFF)
  message(STATUS "Windows fax suites skipped: no libtiff (ZQV_TIFF_SOURCE_DIR is not set)")
  return()
endif()

# T.4 coding and the TIFF writer, against libtiff as the independent coder.
zqv_wine_suite(win_faxfile
  SOURCES ${suites}/faxfile/fax_tiff_test.cpp ${suites}/faxfile/t4_coder_test.cpp
          ${suites}/faxfile/t4_rows_test.cpp
  LIBRARIES zqv_faxfile zqv_os zqv_base zqv_protocol TIFF::TIFF)

# Fax transmission and reception through the worker, its link on the relay's COM75 (the worker
# suite, which runs alone, has COM5).
zqv_wine_suite(win_fax
  SOURCES ${suites}/worker/fax_transmission_test.cpp ${suites}/worker/fax_reception_test.cpp
          ${suites}/worker/fax_page_bounds_test.cpp
  LIBRARIES zqv_worker zqv_voicefile zqv_faxfile zqv_link zqv_os zqv_protocol zqv_base TIFF::TIFF)
target_compile_definitions(win_fax_tests PRIVATE ZQV_WORKER_TEST_COM=75)

# TMemoryStream: the cases that need no FIFO.
zqv_wine_suite(win_memory_stream SOURCES ${suites}/base/memory_stream_test.cpp
  LIBRARIES zqv_base zqv_os zqv_protocol)

# zqv.exe as a person runs it: what a received fax leaves decodes with the native libtiff.
set(windows ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME win_cli_fax_receive_decodes COMMAND ${windows}/tiff-pages 2 ${out}/cli-fax-2.tif)
zqv_wine_cli_test(win_cli_fax_receive_pages 70 SIMULATOR --fax-call ${samples}/test.fax,${samples}/test.fax
  ARGS --force open fax-receive ${out}/cli-fax-2.tif 60000 close
  EXPECT "^zqv: 2 page\\(s\\) from \"\\+1 555 0100\" in .*cli-fax-2\\.tif" "^step 3 close: ok")
set_tests_properties(win_cli_fax_receive_pages PROPERTIES FIXTURES_SETUP cli_fax_2)
set_tests_properties(win_cli_fax_receive_decodes PROPERTIES FIXTURES_REQUIRED cli_fax_2)

# The answering machine takes a message, then a fax (the caller's calling tone during the
# greeting), and ends on Ctrl-C once both calls are logged.
set(machine ${out}/answer-machine)
add_test(NAME win_cli_answer_machine_folder COMMAND sh -c "rm -rf '${machine}' && mkdir '${machine}'")
set_tests_properties(win_cli_answer_machine_folder PROPERTIES FIXTURES_SETUP machine_folder)
add_test(NAME win_cli_answer_machine COMMAND ${windows}/interrupt-after 2 "^call [0-9]+: " 130
  "^call 1: 5551234 \"WINE CALLER\" at 12-25 12:00: message .*\\.wav, [0-9.]+ s"
  "^call 2: .*: fax .*\\.tif, 2 pages"
  -- ${runner} ${ZQV_SIMULATOR} 71 --caller-id-on yes
     --call "after=500$<SEMICOLON>rings=4$<SEMICOLON>number=5551234$<SEMICOLON>name=WINE CALLER$<SEMICOLON>date=1225$<SEMICOLON>time=1200$<SEMICOLON>voice=${samples}/caller.wav"
     --fax-call ${samples}/test.fax,${samples}/test.fax
  -- $<TARGET_FILE:zqv-cli> --port 71 answer-machine --greeting ${samples}/greeting.wav
     --messages ${machine} --max 3)
set_tests_properties(win_cli_answer_machine PROPERTIES TIMEOUT 150
  FIXTURES_REQUIRED "wine;machine_folder" FIXTURES_SETUP machine_calls
  ENVIRONMENT "WINEPREFIX=${ZQV_WINE_PREFIX}")
add_test(NAME win_cli_answer_machine_files COMMAND sh -c
  "ls '${machine}'/*-5551234.wav && '${windows}/tiff-pages' 2 '${machine}'/*.tif")
set_tests_properties(win_cli_answer_machine_files PROPERTIES FIXTURES_REQUIRED machine_calls)

# The probe in both voice sets, its JSON read back by CMake's own parser.
set(json ${windows}/json-output)
set(probe_hash_com 72)
set(probe_hash_checks "reading.voiceSet=#" "reading.play=ends on DLE ETX (VCON)")
set(probe_v253_com 73)
set(probe_v253_checks "reading.voiceSet=V.253" "reading.codec=IMA ADPCM"
    "reading.play=ends on DLE ETX (OK)")
foreach(set hash v253)
  set(com ${probe_${set}_com})
  add_test(NAME win_cli_probe_${set} COMMAND ${json} ${probe_${set}_checks}
           "reading.record=ends on DLE ! (DLE ETX)" "commands.0.command=AT" "reading.failed=*"
           -- ${runner} ${ZQV_SIMULATOR} ${com} --dialect ${set}
           -- $<TARGET_FILE:zqv-cli> probe --port ${com} --dialect ${set} --json)
  set_tests_properties(win_cli_probe_${set} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
    ENVIRONMENT "WINEPREFIX=${ZQV_WINE_PREFIX};CMAKE_COMMAND=${CMAKE_COMMAND}")
endforeach()

# zqv.exe --help tells what this build lacks beside the Linux one.
add_test(NAME win_cli_help COMMAND ${expect} "Windows has no ports folder" "no ZQV_PORTS"
         "libsndfile, so other audio is refused" "converts no documents" "--simulate +not in this build"
         -- ${runner} ${ZQV_SIMULATOR} 74 -- $<TARGET_FILE:zqv-cli> --help)
set_tests_properties(win_cli_help PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 60
  ENVIRONMENT "WINEPREFIX=${ZQV_WINE_PREFIX}")
