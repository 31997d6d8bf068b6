// Gabarito.h - a text compared line by line with its golden file
// tests/data/<nome> (the tests run from the area's source folder).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace edoc::teste {

inline void ConfereGabarito(const std::string& gerado, const std::string& nome) {
  std::ifstream in("tests/data/" + nome);
  ASSERT_TRUE(in) << nome;
  std::vector<std::string> esperado, obtido;
  for (std::string l; std::getline(in, l);) esperado.push_back(l);
  std::istringstream g(gerado);
  for (std::string l; std::getline(g, l);) obtido.push_back(l);
  for (std::size_t i = 0; i < std::max(esperado.size(), obtido.size()); ++i)
    EXPECT_EQ(i < obtido.size() ? obtido[i] : "<fim>", i < esperado.size() ? esperado[i] : "<fim>")
        << nome << " linha " << i + 1;
}

}  // namespace edoc::teste
