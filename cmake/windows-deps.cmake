# Dependencies of the MinGW-w64 build. Debian ships none of them for MinGW, so:
# - nlohmann/json: the host's header-only copy, exposed alone (not all of /usr/include);
# - the Brotli decoder: built from upstream sources fetched by scripts/fetch-brotli.sh;
# - GoogleTest: built from Debian's /usr/src/googletest.
set(_inc ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_inc})
file(CREATE_LINK /usr/include/nlohmann ${_inc}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_inc})

set(KELO_BROTLI_SRC "${CMAKE_SOURCE_DIR}/build/third_party/brotli/c" CACHE PATH
    "Upstream Brotli C sources (scripts/fetch-brotli.sh)")
if(NOT EXISTS ${KELO_BROTLI_SRC}/dec/decode.c)
  message(FATAL_ERROR "Brotli sources not found in ${KELO_BROTLI_SRC}: run scripts/fetch-brotli.sh")
endif()
# Decoder and encoder, as on Linux; static archives, so the shell pulls in only the decoder.
file(GLOB _brotli_common ${KELO_BROTLI_SRC}/common/*.c)
file(GLOB _brotli_dec ${KELO_BROTLI_SRC}/dec/*.c)
file(GLOB _brotli_enc ${KELO_BROTLI_SRC}/enc/*.c)
add_library(brotlidec_static STATIC ${_brotli_common} ${_brotli_dec})
add_library(brotlienc_static STATIC ${_brotli_enc})
target_link_libraries(brotlienc_static PUBLIC brotlidec_static)
foreach(_lib brotlidec_static brotlienc_static)
  target_include_directories(${_lib} SYSTEM PUBLIC ${KELO_BROTLI_SRC}/include)
  set_target_properties(${_lib} PROPERTIES C_STANDARD 99)
endforeach()
add_library(PkgConfig::BROTLI INTERFACE IMPORTED)
target_link_libraries(PkgConfig::BROTLI INTERFACE brotlienc_static brotlidec_static)

if(KELO_BUILD_TESTS)
  # Tests are listed when CTest runs, under the Wine prefix the test script prepared, not by
  # starting Wine during the build.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
