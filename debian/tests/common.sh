# Shared by the tests here. MORBEX_TEST_ROOT names a directory into which
# the packages are unpacked (scripts/package-check); unset, the installed
# packages are tested.
root=${MORBEX_TEST_ROOT:-}
# The multiarch triplet from the compiler, or for the Python test, which
# has none, from the Python build.
triplet=$(gcc -print-multiarch 2>/dev/null ||
  /usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("MULTIARCH"))')
libdir=$root/usr/lib/$triplet
examples=$root/usr/share/doc/libmorbex-dev/examples
scratch=${AUTOPKGTEST_TMP:-$(mktemp -d)}
if [ -n "$root" ]; then
  export PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_PATH="$libdir/pkgconfig"
  export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi
address=bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw
expected='ecash:  ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se
legacy: 16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu'

fail() { echo "$0: $*" >&2; exit 1; }

# Runs the example program $1 on the address and compares its output.
check_program() {
  out=$("$1" "$address") || fail "$1: exit status $?"
  [ "$out" = "$expected" ] || fail "$1 printed: $out"
}

# Whether the program $1 loads the shared library ($2 = yes) or not.
check_needed() {
  if objdump -p "$1" | grep -q 'NEEDED *libmorbex\.so\.'; then needed=yes; else needed=no; fi
  [ "$needed" = "$2" ] || fail "$1: links libmorbex.so: $needed, expected $2"
}
