/* A caller's own test of a NULL pointer after a call, compiled at -O2 (see
 * tests/CMakeLists.txt): the header, as included by default, lets the
 * compiler keep that test, and the library answers INVALID_ARGUMENT. With
 * nonnull attributes the compiler may take the pointer for non-NULL after
 * the call and drop the test, which is why they are opt-in. */
#include <morbex/morbex.h>
#include <stdio.h>

/* The caller's pointers, which the compiler cannot know to be NULL. */
static morbex_formats* volatile noFormats;
static morbex_description* volatile noDescription;
static morbex_diagnosis* volatile noDiagnosis;
static char* volatile noText;
static size_t* volatile noLength;

/* Each returns 1 when the caller's test saw NULL and the library refused
 * it, as a caller checking its own pointer after the call expects. */
static int formats(morbex_formats* out) {
  const int code = morbex_get_all_formats("x", 1, out);
  return out == NULL && code == MORBEX_ERROR_INVALID_ARGUMENT;
}
static int description(morbex_description* out) {
  const int code = morbex_describe("x", 1, out);
  return out == NULL && code == MORBEX_ERROR_INVALID_ARGUMENT;
}
static int diagnosis(morbex_diagnosis* out) {
  const int code = morbex_diagnose("x", 1, out);
  return out == NULL && code == MORBEX_ERROR_INVALID_ARGUMENT;
}
static int text(char* out) {
  const int code = morbex_convert("x", 1, MORBEX_FORM_ECASH, out, MORBEX_TEXT_SIZE);
  return out == NULL && code == MORBEX_ERROR_INVALID_ARGUMENT;
}
static int length(size_t* out) {
  unsigned char bytecode[MORBEX_BYTECODE_SIZE];
  const int code = morbex_locking_bytecode("x", 1, bytecode, sizeof bytecode, out);
  return out == NULL && code == MORBEX_ERROR_INVALID_ARGUMENT;
}

int main(void) {
  const int seen = formats(noFormats) + description(noDescription) + diagnosis(noDiagnosis) +
                   text(noText) + length(noLength);
  if (seen != 5) {
    fprintf(stderr, "%d of 5 NULL tests after a call were kept and refused\n", seen);
    return 1;
  }
  puts("all passed");
  return 0;
}
