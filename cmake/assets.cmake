# fw_embed_assets(TARGET <lib> DIR <dir> SYMBOL <name>)
#
# Makes static library <lib> holding the files of <dir> as an asset table. Its header <lib>.hpp
# declares `namespace generated { extern const fw::AssetTable <name>; }`. The generator runs
# again whenever a file or folder of <dir> changes (it writes a depfile listing all of them).
# A cross build takes the generator built for the build machine from KELO_HOST_ASSETGEN.
set(KELO_HOST_ASSETGEN "" CACHE FILEPATH
  "assetgen built for the build machine, used when cross-compiling")

function(fw_embed_assets)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;DIR;SYMBOL" "")
  if(NOT ARG_TARGET OR NOT ARG_DIR OR NOT ARG_SYMBOL)
    message(FATAL_ERROR "fw_embed_assets needs TARGET, DIR and SYMBOL")
  endif()
  if(NOT ARG_SYMBOL MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "fw_embed_assets: SYMBOL '${ARG_SYMBOL}' is not a C++ identifier")
  endif()
  get_filename_component(dir "${ARG_DIR}" ABSOLUTE)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "fw_embed_assets: web build directory '${dir}' does not exist")
  endif()

  if(CMAKE_CROSSCOMPILING)
    if(NOT KELO_HOST_ASSETGEN)
      message(FATAL_ERROR
        "fw_embed_assets: cross-compiling needs KELO_HOST_ASSETGEN, the path of a host assetgen")
    endif()
    set(generator "${KELO_HOST_ASSETGEN}")
    set(generator_dep "${KELO_HOST_ASSETGEN}")
  else()
    set(generator "$<TARGET_FILE:assetgen>")
    set(generator_dep assetgen)
  endif()

  set(out "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_assets")
  set(header "${out}/include/${ARG_TARGET}.hpp")
  set(table "${out}/${ARG_SYMBOL}_table.cpp")
  set(blob_source "${out}/${ARG_SYMBOL}_blob.cpp")
  set(blob "${out}/${ARG_SYMBOL}.bin")
  add_custom_command(
    OUTPUT "${table}" "${blob_source}" "${blob}" "${header}"
    COMMAND "${generator}" --dir "${dir}" --symbol "${ARG_SYMBOL}" --header "${header}"
            --table "${table}" --blob-source "${blob_source}" --blob "${blob}"
            --depfile "${out}/assets.d"
    DEPENDS ${generator_dep}
    DEPFILE "${out}/assets.d"
    COMMENT "Embedding the assets of ${dir}"
    VERBATIM)
  set_source_files_properties("${blob_source}" PROPERTIES OBJECT_DEPENDS "${blob}")

  add_library(${ARG_TARGET} STATIC "${table}" "${blob_source}" "${header}")
  target_include_directories(${ARG_TARGET} PUBLIC "${out}/include")
  target_link_libraries(${ARG_TARGET} PUBLIC fw_assets PRIVATE kelo_defaults)
endfunction()
