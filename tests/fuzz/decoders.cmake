# The fuzz build's PNG decoder: lodepng compiled from Debian's own source
# package (fetched into fuzz-src/ by
# scripts/fuzz-sources.sh) with the fuzzer's coverage and the sanitizers, so
# libFuzzer can steer inside it; the system library carries no coverage, so
# there it would mutate blind. Only the fuzz build includes this file.
# Sets KUVO_LODEPNG to what the backend links. A source that is missing, or
# not of the version the game links, is named in one line and the system
# library stands in for it.

set(ZINDLE_FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/fuzz-src CACHE PATH "Debian sources of the decoders for the fuzz build")

# Sets <pkg>_FUZZ_SRC to the fetched source of `pkg` when it is there and of
# the source version of the installed `dev` package.
function(zindle_fuzz_source pkg dev)
  set(dir ${ZINDLE_FUZZ_SOURCES}/${pkg})
  execute_process(COMMAND dpkg-query -W -f=\${source:Version} ${dev}
    OUTPUT_VARIABLE linked ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(fetched "")
  if(EXISTS ${dir}/.source-version)
    file(STRINGS ${dir}/.source-version fetched LIMIT_COUNT 1)
  endif()
  if(fetched STREQUAL "")
    message(STATUS "fuzz: no source of ${pkg} in ${ZINDLE_FUZZ_SOURCES} (scripts/install-deps.sh --test fetches it); the fuzz targets link the system ${pkg}, whose code they cannot measure")
  elseif(NOT fetched STREQUAL linked)
    message(STATUS "fuzz: the source of ${pkg} is ${fetched} but the game links ${linked}; the fuzz targets link the system ${pkg}")
  else()
    set(${pkg}_FUZZ_SRC ${dir} PARENT_SCOPE)
  endif()
endfunction()

zindle_fuzz_source(lodepng liblodepng-dev)

if(lodepng_FUZZ_SRC)
  add_library(fuzz_lodepng STATIC ${lodepng_FUZZ_SRC}/lodepng.cpp)
  target_include_directories(fuzz_lodepng SYSTEM PUBLIC ${lodepng_FUZZ_SRC})
  target_compile_options(fuzz_lodepng PRIVATE -w)
  set(KUVO_LODEPNG fuzz_lodepng)
  message(STATUS "fuzz: lodepng compiled from ${lodepng_FUZZ_SRC}")
endif()
