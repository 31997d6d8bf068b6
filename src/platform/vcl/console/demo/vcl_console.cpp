// vcl_console.cpp - runs the sample product form in the console renderer.
//
//   vcl_console            commands from standard input
//   vcl_console SCRIPT     commands from a file
#include "platform/vcl/Forms.h"
#include "platform/vcl/console/ConsoleRenderer.h"
#include "platform/vcl/console/demo/SampleForm.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  using namespace platform::vcl;
  std::ifstream file;
  if (argc > 1) {
    file.open(argv[1]);
    if (!file) {
      std::cerr << "cannot open " << argv[1] << "\n";
      return 2;
    }
  }
  std::istream& in = argc > 1 ? static_cast<std::istream&>(file) : std::cin;
  TConsoleDriver driver(in, std::cout);
  auto* form = Create<TF_Produtos>(nullptr);
  int result = 0;
  try {
    result = form->ShowModal();
  } catch (const EModalDriverError& e) {
    std::cout << "! " << e.what() << "\n";
  }
  form->Free();
  std::cout << "modal result: " << ModalResultName(result) << "\n";
  return 0;
}
