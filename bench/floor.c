/* The floor of the whole-process benchmarks: a dynamically linked C program
 * that receives the arguments it is given and writes what morbex writes
 * without them, "{}" and two newlines (four bytes). */
#include <unistd.h>

int main(void) { return write(1, "{}\n\n", 4) == 4 ? 0 : 1; }
