# Run with -P: install the library into WORK_DIR/prefix, then build and run the outside
# project (SOURCE_DIR) and the examples (EXAMPLES_DIR) against it.
#   BUILD_DIR        an already built tree to install (the static library and TOOLS), or
#   PROJECT_DIR      the source tree, built here with -DBUILD_SHARED_LIBS=ON (SHARED=ON)
#   TOOLS, MAN_PAGES the programs that must be installed, and whether with manual pages
#   PUBLIC_HEADERS   the headers under include/zqv the install must hold, no more (commas)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()
function(require_file f)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endfunction()

if(SHARED)
  # The library alone: no tests, dialog or benchmarks. The simulated modem is built too, as
  # it installs with the library.
  set(BUILD_DIR ${WORK_DIR}/library)
  run(${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DZQV_BUILD_TESTS=OFF
      -DZQV_BUILD_DIALOG=OFF -DCMAKE_CXX_COMPILER=${CXX})
  run(${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 4 --target zqv zqv-modemsim)
endif()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component Unspecified)
foreach(f include/zqv/zqv.h lib/cmake/zqv/zqvConfig.cmake lib/pkgconfig/zqv.pc)
  require_file(${f})
endforeach()

# Exactly the public headers: a private one (the futex, a backend's own interface) stays out.
string(REPLACE "," ";" expected "${PUBLIC_HEADERS}")
file(GLOB_RECURSE installed RELATIVE ${prefix}/include/zqv ${prefix}/include/zqv/*)
list(SORT installed)
list(SORT expected)
list(FIND installed os/posix/futex.h futex)
list(FIND installed os/thread_start.h thread_start)
if(NOT installed STREQUAL expected OR NOT futex EQUAL -1 OR NOT thread_start EQUAL -1)
  message(FATAL_ERROR "installed headers: ${installed}\nexpected: ${expected}")
endif()
# The component keeps its link and worker to itself: of link/ nothing, of worker/ only the
# leaf headers of the component's own surface (its dialect, its fax class, its port-gone text).
set(internal ${installed})
list(FILTER internal INCLUDE REGEX "^(link/|worker/)")
list(REMOVE_ITEM internal worker/voice_dialect.h worker/fax_class.h worker/port_gone_text.h)
if(internal)
  message(FATAL_ERROR "internal headers installed: ${internal}")
endif()

if(SHARED)
  # libzqv.so -> libzqv.so.MAJOR (the SONAME) -> libzqv.so.VERSION; no archive.
  file(GLOB real ${prefix}/lib/libzqv.so.*.*.*)
  list(LENGTH real count)
  if(NOT count EQUAL 1 OR EXISTS ${prefix}/lib/libzqv.a)
    message(FATAL_ERROR "expected one versioned libzqv.so and no archive: ${real}")
  endif()
  execute_process(COMMAND readelf -d ${real} OUTPUT_VARIABLE dynamic)
  string(REGEX MATCH "Library soname: \\[([^]]*)\\]" found "${dynamic}")
  set(soname ${CMAKE_MATCH_1})
  if(NOT soname MATCHES "^libzqv\\.so\\.[0-9]+$")
    message(FATAL_ERROR "SONAME of ${real}: '${soname}'")
  endif()
  foreach(link libzqv.so ${soname})
    if(NOT IS_SYMLINK ${prefix}/lib/${link})
      message(FATAL_ERROR "not a symlink: lib/${link}")
    endif()
  endforeach()
  set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
else()
  require_file(lib/libzqv.a)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component tools)
  foreach(tool ${TOOLS})
    require_file(bin/${tool})
    if(MAN_PAGES)
      require_file(share/man/man1/${tool}.1)
    endif()
  endforeach()
endif()

# The outside project and the examples with find_package(zqv).
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/outside -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/outside)
run(${WORK_DIR}/outside/outside)
run(${CMAKE_COMMAND} -S ${EXAMPLES_DIR} -B ${WORK_DIR}/examples -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/examples)

# The same programs through pkg-config, which leaves the standard to the compiler line.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs zqv OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know zqv")
endif()
if(flags MATCHES "-std=")
  message(FATAL_ERROR "zqv.pc forces a language standard: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++20 ${SOURCE_DIR}/main.cpp -o ${WORK_DIR}/outside-pc ${flags})
run(${WORK_DIR}/outside-pc)
run(${CXX} -std=c++20 ${EXAMPLES_DIR}/call.cpp -o ${WORK_DIR}/example-pc ${flags})

# Each example build ends at once on a port that leads nowhere, with its message.
file(MAKE_DIRECTORY ${WORK_DIR}/ports)
set(ENV{ZQV_PORTS} ${WORK_DIR}/ports)
foreach(example ${WORK_DIR}/examples/zqv-example-call ${WORK_DIR}/example-pc)
  execute_process(COMMAND ${example} 250 5551234 none.wav RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "COM250 could not be opened")
    message(FATAL_ERROR "${example}: status ${rc}: ${err}")
  endif()
endforeach()
