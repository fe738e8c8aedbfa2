# libgsm compiled from its own source tree, for a build whose system has no libgsm to link: the
# Windows cross-build, as Debian ships no MinGW build of it. scripts/setup fetches Debian's source
# package into build/sources/libgsm (nothing of it is kept in the repository). The flags are the
# ones Debian builds its package with, so that both builds code GSM 06.10 alike.
set(ZQV_GSM_SOURCE_DIR "" CACHE PATH "libgsm's source tree, compiled in place of a system libgsm")

function(zqv_libgsm_from_source)
  if(NOT EXISTS ${ZQV_GSM_SOURCE_DIR}/inc/gsm.h)
    message(FATAL_ERROR "No libgsm source in '${ZQV_GSM_SOURCE_DIR}': run scripts/setup, which "
                        "fetches it, or configure with -DZQV_WITH_GSM=OFF")
  endif()
  set(sources "")
  foreach(name add code debug decode long_term lpc preprocess rpe gsm_destroy gsm_decode
               gsm_encode gsm_explode gsm_implode gsm_create gsm_print gsm_option short_term
               table)
    list(APPEND sources ${ZQV_GSM_SOURCE_DIR}/src/${name}.c)
  endforeach()
  add_library(zqv_libgsm STATIC ${sources})
  target_include_directories(zqv_libgsm SYSTEM PUBLIC ${ZQV_GSM_SOURCE_DIR}/inc)
  target_compile_definitions(zqv_libgsm PRIVATE SASR WAV49 NeedFunctionPrototypes=1 USE_FLOAT_MUL)
  # Its warnings are its own, not this project's.
  target_compile_options(zqv_libgsm PRIVATE -w)
endfunction()
