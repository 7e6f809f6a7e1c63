#include "app/program.h"
#include "platform/standard_descriptors.h"

int main(int argc, char** argv)
{
    // First of all: a port opened while a standard descriptor is closed
    // would become the program's output.
    zyntra::OpenStandardDescriptors();
    return zyntra::RunProgram(argc, argv);
}
