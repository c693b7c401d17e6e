/* Converts the address given on the command line into its eCash and legacy
 * forms through the C interface of the shared morbex library.
 *   convert-c bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw */
#include <morbex/morbex.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  morbex_formats forms = {.size = sizeof(morbex_formats)};
  if (argc != 2) {
    fprintf(stderr, "usage: %s address\n", argv[0]);
    return 2;
  }
  if (morbex_get_all_formats(argv[1], strlen(argv[1]), &forms) != MORBEX_OK) {
    fprintf(stderr, "cannot convert %s: %s\n", argv[1], forms.message);
    return 1;
  }
  printf("ecash:  %s\nlegacy: %s\n", forms.ecashaddr, forms.legacy);
  return 0;
}
