#pragma once
// A program started with standard input, output or error closed (`>&-`, as
// some launchers and service managers do) would get the next file it opens as
// that descriptor: a serial port opened as descriptor 1 receives everything
// the program prints, and the box takes each byte as a request. Each program
// calls this first, before it opens anything.
//
//   int main(int argc, char** argv)
//   {
//       zyntra::OpenStandardDescriptors();
//       ...
//   }
namespace zyntra {

// Opens /dev/null as each of descriptors 0, 1 and 2 that is closed. False
// when one stays closed (no /dev/null); the program should then not open a
// device.
bool OpenStandardDescriptors();

} // namespace zyntra
