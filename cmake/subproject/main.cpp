// main.cpp - the outer project's tool: one routine of the library's core.
#include "core/utils/Texto.h"

int main() { return core::SomenteNumeros("a1-b2") == "12" ? 0 : 1; }
