// ObjetoCompartilhado_test.cpp - what libNotasEntrada.so defines, read from
// its ELF symbol tables: its exports (the print layouts' among them) are its only visible symbols,
// nothing of the form layer's demo (the sample form) is linked in, and it
// needs no window toolkit (the host links the window renderer).
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The name is a copy, so the list stays valid after the file's bytes are gone.
struct Simbolo {
  std::string nome;
  bool definido;
  bool global;  ///< global or weak binding with default or protected visibility
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, which simbolos()
// answers with no symbols and achou false.
std::string le(const char* caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The symbols of the first section of the given type (SHT_DYNSYM, SHT_SYMTAB);
/// `achou` false when the file has none. Bounds are checked: a bad file gives no symbols.
std::vector<Simbolo> simbolos(const std::string& elf, Elf64_Word tipo, bool& achou) {
  achou = false;
  std::vector<Simbolo> r;
  // The size is tested first, because the comparisons after it read the identification bytes at
  // the start of the header.
  if (elf.size() < sizeof(Elf64_Ehdr) || std::memcmp(elf.data(), ELFMAG, SELFMAG) != 0 ||
      elf[EI_CLASS] != ELFCLASS64)
    return r;
  Elf64_Ehdr h;
  // Headers and symbols are copied out with memcpy, since the bytes in the string have no
  // guaranteed alignment for these structures.
  std::memcpy(&h, elf.data(), sizeof h);
  // Copies section header i, found at e_shoff + i * 64. It also answers false for a section whose
  // contents run past the end of the file; .bss can do so rightly, as it takes no space there, and
  // the search just moves on.
  auto secao = [&](std::size_t i, Elf64_Shdr& s) {
    const std::size_t at = h.e_shoff + i * sizeof(Elf64_Shdr);
    if (i >= h.e_shnum || at + sizeof s > elf.size()) return false;
    std::memcpy(&s, elf.data() + at, sizeof s);
    return s.sh_offset + s.sh_size <= elf.size();
  };
  for (std::size_t i = 0; i < h.e_shnum; ++i) {
    Elf64_Shdr tab, str;
    // The order matters: tab is looked at only after secao() has filled it.
    if (!secao(i, tab) || tab.sh_type != tipo) continue;
    // sh_link of a symbol table is the index of the section with its names. When that one cannot
    // be read the function gives up with achou still false.
    if (!secao(tab.sh_link, str) || tab.sh_entsize != sizeof(Elf64_Sym)) return r;
    // Set only once both the table and its names can be read, so a table without usable symbols
    // still counts as found.
    achou = true;
    // The number of entries comes from the size of the section: 240 bytes hold 10 symbols of 24
    // bytes.
    for (std::size_t k = 0; k < tab.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym s;
      std::memcpy(&s, elf.data() + tab.sh_offset + k * sizeof s, sizeof s);
      if (s.st_name >= str.sh_size) continue;
      const char* nome = elf.data() + str.sh_offset + s.st_name;
      const unsigned bind = ELF64_ST_BIND(s.st_info);
      const unsigned vis = ELF64_ST_VISIBILITY(s.st_other);
      // strnlen stops at the end of the name section, so a last name without its terminator is not
      // read beyond it. SHN_UNDEF marks a symbol that the library imports.
      r.push_back({std::string(nome, strnlen(nome, str.sh_size - s.st_name)), s.st_shndx != SHN_UNDEF,
                   (bind == STB_GLOBAL || bind == STB_WEAK) &&
                       (vis == STV_DEFAULT || vis == STV_PROTECTED)});
    }
    return r;
  }
  return r;
}

TEST(ObjetoCompartilhado, SoAsExportacoesSaoVisiveis) {
  const std::string elf = le(NOTAS_ENTRADA_SO);
  bool achou = false;
  // The set drops the order of the table, so the comparison does not depend on how the linker
  // arranged it.
  std::set<std::string> visiveis;
  for (const Simbolo& s : simbolos(elf, SHT_DYNSYM, achou))
    if (s.definido && s.global && !s.nome.empty()) visiveis.insert(s.nome);
  // Checked before the names, so an unreadable library is reported as such and not as a long list
  // of missing exports.
  ASSERT_TRUE(achou) << NOTAS_ENTRADA_SO << " has no dynamic symbol table";
  // Equality works both ways: a missing export fails, and so does an extra visible symbol. A new
  // export has to be added here.
  EXPECT_EQ(visiveis, (std::set<std::string>{"DBSync",
                                             "DBXConnectionSync",
                                             "Ex_F_Banco",
                                             "Ex_F_Nota_Entrada_Novo",
                                             "LibExit",
                                             "NotasEntrada_Estado",
                                             "NotasEntrada_Sessao",
                                             // the print layouts
                                             "ex_ImpressaoNotaEntradaVelmora",
                                             "ex_imprime_nota_entrada_jorvessa",
                                             "ex_ImpressaoNotaEntradaOstrevoKalinde",
                                             "ex_imprime_nota_entrada_felisca",
                                             "ex_ImprimeNotaEntradaFeliscaNovo",
                                             "ex_imprime_nota_entrada_zentaro",
                                             "ex_imprime_nota_entrada_zentaro_continuo",
                                             "ex_imprime_nota_entrada_zentaro_taquen",
                                             "ex_imprime_nota_entrada_zentaro_wendal",
                                             "ex_imprime_nota_entrada_zentaro_sorvel",
                                             "ex_imprime_nota_entrada_zentaro_lumbra",
                                             "ex_imprime_nota_entrada_quenvarCP",
                                             "ex_imprime_nota_entrada_calvessa",
                                             "ex_imprime_nota_entrada_brenhold",
                                             "ex_ImprimeNotaEntradaDravin",
                                             "ex_imprime_nota_entrada_vaskerel",
                                             "ex_imprime_nota_entrada_tesmira",
                                             "ex_imprime_nota_entrada_palvoreto"}));
}

TEST(ObjetoCompartilhado, NadaDoDemoDaCamadaDeFormularios) {
  const std::string elf = le(NOTAS_ENTRADA_SO);
  bool achou = false;
  // The full table also lists local symbols, which the dynamic one leaves out. Stripping removes
  // it, hence the skip below.
  const std::vector<Simbolo> todos = simbolos(elf, SHT_SYMTAB, achou);
  if (!achou) GTEST_SKIP() << "stripped: no full symbol table to read";
  // An empty table would let the loop pass without checking anything.
  ASSERT_FALSE(todos.empty());
  // the demo's class, its functions and its source file symbol
  for (const Simbolo& s : todos) {
    if (!s.definido) continue;
    // C++ name mangling keeps identifiers readable, so a substring search also finds the members
    // of the class.
    EXPECT_EQ(s.nome.find("TF_Produtos"), std::string::npos) << s.nome;
    EXPECT_EQ(s.nome.find("SampleForm"), std::string::npos) << s.nome;
    // A source file symbol has an absolute section index, not an undefined one, so the test above
    // does not skip it.
    EXPECT_EQ(s.nome.find("vcl_console"), std::string::npos) << s.nome;
  }
}

TEST(ObjetoCompartilhado, NenhumaBibliotecaDeJanelas) {
  const std::string elf = le(NOTAS_ENTRADA_SO);
  // The searches below would succeed on an empty string, so a library that could not be read must
  // fail here.
  ASSERT_FALSE(elf.empty());
  // Searches the raw bytes, where the names of needed libraries are stored as plain text. A string
  // constant with this text would fail the test too.
  EXPECT_EQ(elf.find("libQt6"), std::string::npos) << "the library must not need Qt";
  EXPECT_EQ(elf.find("QWidget"), std::string::npos);
}

}  // namespace
