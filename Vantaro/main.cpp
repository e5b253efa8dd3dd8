// Vantaro: the disc-authoring program. Everything it does lives in the libraries; this only starts them.
#include "VantaroLauncher.h"

int main(int argc, char** argv)
{
    return Vantaro::main(argc, argv);
}
