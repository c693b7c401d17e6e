# The WebAssembly module morbex.wasm: the C interface over the static
# library, with Nettle and utf8proc linked in (MORBEX_WASM). A WASI
# reactor: no main; the host calls _initialize once (the C++ constructors),
# then the exported functions.
#
# It exports exactly the functions of <morbex/morbex.h>, read off the
# header's MORBEX_C_API declarations, and malloc and free, with which the
# JavaScript layer makes room for texts and results in the module's
# memory; wasm-ld exports the memory itself.
file(READ "${CMAKE_CURRENT_SOURCE_DIR}/morbex/capi/morbex.h" _morbex_header)
string(REGEX MATCHALL "MORBEX_C_API[^;(]*[ *]morbex_[a-z0-9_]+\\(" _morbex_declarations
       "${_morbex_header}")
set(MORBEX_WASM_EXPORTS malloc free)
foreach(declaration IN LISTS _morbex_declarations)
  string(REGEX MATCH "morbex_[a-z0-9_]+" name "${declaration}")
  list(APPEND MORBEX_WASM_EXPORTS ${name})
endforeach()
if(NOT "morbex_version" IN_LIST MORBEX_WASM_EXPORTS)
  message(FATAL_ERROR "no MORBEX_C_API declarations found in morbex.h")
endif()

add_executable(morbex-wasm morbex/capi/capi.cpp morbex/capi/wasm_runtime.cpp)
# Link-time optimisation across the library and the C interface: 4 KiB
# smaller and 4% faster than without.
set_property(TARGET morbex morbex-wasm PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
target_link_libraries(morbex-wasm PRIVATE morbex morbex_deps)
# The rest is built for size; the sources of the report's path (reading
# the text, the two codecs, writing the report) for speed: 9% off the
# report of an address for 8 KB more. Base58 too, with straight-line code
# only for addresses' sizes here: 6% off the batch call for 24 KB more
# (with code for every size it would be 90 KiB).
set_source_files_properties(morbex/cmd/common/formats.cpp morbex/address/address.cpp
                            morbex/legacy/decode.cpp morbex/legacy/encode.cpp
                            morbex/cashaddress/decode.cpp morbex/cashaddress/encode.cpp
                            morbex/platform/base58.cpp
                            PROPERTIES COMPILE_OPTIONS -O2)
# The C interface, whose batch call stages the checksums hashed four at a
# time and writes the reports, for speed as well: 5% off the batch call
# for 5 KB more than at -Oz.
set_source_files_properties(morbex/capi/capi.cpp PROPERTIES COMPILE_OPTIONS -O2)
set_target_properties(morbex-wasm PROPERTIES OUTPUT_NAME morbex SUFFIX .wasm
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# The stack first, below the data: a call that overflows it traps instead
# of writing over the data. 1 MiB, as the diagnosis of a long text keeps
# its work there.
target_link_options(morbex-wasm PRIVATE -mexec-model=reactor LINKER:-z,stack-size=1048576
                    LINKER:--stack-first LINKER:--gc-sections)
# Binaryen's optimiser shrinks the code by a quarter and packs the zeros
# out of the data; the names, producers and features sections go, since no
# caller reads them. At -O3 the module is as small as at -Oz and 2% faster.
find_program(MORBEX_WASM_OPT wasm-opt REQUIRED)
add_custom_command(TARGET morbex-wasm POST_BUILD
  COMMAND ${MORBEX_WASM_OPT} -O3 --strip-debug --strip-producers --strip-target-features
          $<TARGET_FILE:morbex-wasm> -o $<TARGET_FILE:morbex-wasm>
  VERBATIM)
foreach(name IN LISTS MORBEX_WASM_EXPORTS)
  target_link_options(morbex-wasm PRIVATE LINKER:--export=${name})
endforeach()
