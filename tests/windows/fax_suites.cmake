# The suites that read fax pages back with libtiff (built from Debian's source for this build),
# and the steps of zqv.exe that take fax and answering-machine calls. COM numbers 70-89.
if(NOT TARGET TIFF::TIFF)
  message(STATUS "Windows fax suites skipped: no libtiff (ZQV_TIFF_SOURCE_DIR is not set)")
  return()
endif()

# T.4 coding and the TIFF writer, against libtiff as the independent coder.
zqv_wine_suite(win_faxfile
  SOURCES ${suites}/faxfile/fax_tiff_test.cpp ${suites}/faxfile/t4_coder_test.cpp
          ${suites}/faxfile/t4_rows_test.cpp
  LIBRARIES zqv_faxfile zqv_os zqv_base zqv_protocol TIFF::TIFF)

# Fax transmission and reception through the worker, its link on the relay's COM70 (the worker
# suite, which runs alone, has COM5).
zqv_wine_suite(win_fax
  SOURCES ${suites}/worker/fax_transmission_test.cpp ${suites}/worker/fax_reception_test.cpp
          ${suites}/worker/fax_page_bounds_test.cpp
  LIBRARIES zqv_worker zqv_voicefile zqv_faxfile zqv_link zqv_os zqv_protocol zqv_base TIFF::TIFF)
target_compile_definitions(win_fax_tests PRIVATE ZQV_WORKER_TEST_COM=70)

# TMemoryStream: the cases that need no FIFO.
zqv_wine_suite(win_memory_stream SOURCES ${suites}/base/memory_stream_test.cpp
  LIBRARIES zqv_base zqv_os zqv_protocol)
