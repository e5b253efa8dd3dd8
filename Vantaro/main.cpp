// Vantaro main program. The user interface is not built yet: the program says so plainly
// rather than opening an empty window.
#include <cstdio>

int main(int argc, char** argv)
{
    std::fprintf(stderr,
                 "Vantaro: the authoring window is not built yet.\n"
                 "What exists so far are the libraries underneath it, exercised by the test suite\n"
                 "(scripts/test.sh).\n");
    return 0;
}
