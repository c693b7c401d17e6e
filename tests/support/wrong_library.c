/* A shared library that defines none of the symbols the morbex command
   needs: copied under the name of one of its libraries, it stands for a
   wrong library found first on the library path. */
int morbex_wrong_library(void) { return 0; }
