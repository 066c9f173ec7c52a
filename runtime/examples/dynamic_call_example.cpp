// The dynamic boundary in ten lines: load a library, create an object by class
// name, call a function by name with a by-reference argument, destroy the object.
#include "runvex/runtime.h"

#include <iostream>

int main(int argc, char** argv) {
  runvex::Runtime runtime;
  std::string error;
  if (argc < 2 || !runtime.load_library(argv[1], &error)) {
    std::cerr << "cannot load the library: " << error << "\n";
    return 1;
  }
  runvex::Object* counter = runtime.create("nvo_counter");
  std::vector<runvex::Value> args{runvex::Long(5), runvex::Long(37)};  // step, total by reference
  runvex::CallResult result = runtime.call(counter, "of_add", args);
  runtime.destroy(counter);
  if (!result || result.value.as<runvex::Long>() != 42 || args[1].as<runvex::Long>() != 42) {
    std::cerr << "unexpected result: " << result.failure << "\n";
    return 1;
  }
  std::cout << "of_add returned " << *result.value.as<runvex::Long>() << "\n";
  return 0;
}
