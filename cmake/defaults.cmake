# Compile settings shared by every target of the project.
add_library(kelo_defaults INTERFACE)
target_compile_options(kelo_defaults INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wshadow -Wconversion -Wno-sign-conversion)
# GCC 12 at -O3 reports a false -Wrestrict overlap inside std::string concatenation (GCC bug
# 105329); the release preset would not build with it as an error.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kelo_defaults INTERFACE -Wno-restrict)
endif()
if(KELO_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()
# Coverage for libFuzzer in every library; only the fuzz targets link the fuzzer's main.
if(KELO_FUZZ)
  set(_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_compile_options(${_fuzz})
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds a subdirectory only when it has a CMakeLists.txt, so areas can land one by one.
function(kelo_add_area dir)
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
    add_subdirectory(${dir})
  endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/assets.cmake)
