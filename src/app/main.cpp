#include "app/program.h"

int main(int argc, char** argv)
{
    return zyntra::RunProgram(argc, argv);
}
