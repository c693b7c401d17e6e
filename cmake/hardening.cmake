# Hardening of every build, the command's and the library's: stack
# protection, bounds-checked C library calls, probed stack growth, control
# flow protection where the target has it, and relocations read-only and
# bound at start. A packager whose distribution sets its own flags may
# turn it off (-DMORBEX_HARDENING=OFF); left on, it adds what those flags
# lack and keeps a _FORTIFY_SOURCE level they already set.
option(MORBEX_HARDENING "Build with stack protection, _FORTIFY_SOURCE, full RELRO and -z now" ON)
if(NOT MORBEX_HARDENING)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

add_compile_options(-fstack-protector-strong)
check_cxx_compiler_flag(-fstack-clash-protection MORBEX_HAVE_STACK_CLASH_PROTECTION)
if(MORBEX_HAVE_STACK_CLASH_PROTECTION)
  add_compile_options(-fstack-clash-protection)
endif()
# x86 only (Intel CET); other targets have their own forms, which their
# distributions set.
check_cxx_compiler_flag(-fcf-protection MORBEX_HAVE_CF_PROTECTION)
if(MORBEX_HAVE_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()

# _FORTIFY_SOURCE works on optimised code only (glibc warns otherwise), and
# the sanitizers check the same calls better without it. Level 3 checks
# sizes known only at run time: it needs __builtin_dynamic_object_size (GCC
# 12, clang 9) and glibc 2.34.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _morbex_build_type)
set(_morbex_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_morbex_build_type}}")
if(NOT MORBEX_SANITIZE AND NOT MORBEX_FUZZ AND NOT _morbex_flags MATCHES "_FORTIFY_SOURCE")
  check_cxx_source_compiles([[
    #include <features.h>
    #if !defined(__GLIBC__) || !__GLIBC_PREREQ(2, 34)
    #error glibc before 2.34
    #endif
    #if !defined(__has_builtin)
    #error no __has_builtin
    #elif !__has_builtin(__builtin_dynamic_object_size)
    #error no __builtin_dynamic_object_size
    #endif
    int main() { return 0; }
  ]] MORBEX_HAVE_FORTIFY_SOURCE_3)
  if(MORBEX_HAVE_FORTIFY_SOURCE_3)
    set(_morbex_fortify 3)
  else()
    set(_morbex_fortify 2)
  endif()
  # A compiler that defines a level of its own has it replaced.
  set(_morbex_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  add_compile_options($<${_morbex_optimised}:-U_FORTIFY_SOURCE>
                      $<${_morbex_optimised}:-D_FORTIFY_SOURCE=${_morbex_fortify}>)
endif()

# Full RELRO: the relocated data read-only once the loader is done, every
# symbol bound at start. The static-pie command relocates itself at start
# and then protects the same segment.
add_link_options(LINKER:-z,relro LINKER:-z,now)
