// Modelo_test.cpp - report templates read from their text: what the pages
// hold, and the lines that do not read (the report left as it was).
#include "platform/print/Modelo.h"

#include "platform/db/MemoryData.h"
#include "platform/print/ppReport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform::print;
using platform::db::TFieldType;
using platform::db::TRxMemoryData;

// The report keeps a pointer to nota as its DataSet and the resolver captures this, so a test
// declares its Fontes before the TppReport, which is then destroyed first.
struct Fontes {
  TRxMemoryData nota, itens;
  Fontes() {
    nota.AddField("NUMERO", TFieldType::ftString, 10);
    nota.Open();
    nota.AppendRecord({"1801"});
    itens.AddField("DESCRICAO", TFieldType::ftString, 40);
    itens.Open();
    itens.AppendRecord({"PRIMEIRO"});
    itens.AppendRecord({"SEGUNDO"});
    nota.First();
    itens.First();
  }
  // Maps the two names a template may use to the datasets. Null for another name is what
  // LoadTemplate turns into "fonte de dados desconhecida", as the case with OUTRA shows.
  TResolveFonte resolve() {
    return [this](const std::string& n) -> platform::db::TDataSet* {
      if (n == "NOTA") return &nota;
      if (n == "ITENS") return &itens;
      return nullptr;
    };
  }
};

// The first line ends in CR LF and the others in LF, so both endings are read. A label's text is
// the rest of its line, blanks included.
constexpr const char* kModelo =
    "MODELO 1\r\n"
    "# the invoice and its items\n"
    "PAGINA 180 180 R 5 5 5 5\n"
    "DADOS NOTA\n"
    "BANDA CABECALHO 20\n"
    "ROTULO 0 0 200 17 NOTA FISCAL No.\n"
    "BANDA DETALHE 20\n"
    "CAMPO 0 0 100 17 NOTA NUMERO\n"
    "LINHA 0 18 300 2\n"
    "BANDA SUBDETALHE 20 ITENS\n"
    "CAMPO 0 0 200 17 ITENS DESCRICAO\n";

TEST(Modelo, LeBandasElementosEFontes) {
  Fontes f;
  TppReport r;
  LoadTemplate(r, kModelo, f.resolve());
  EXPECT_EQ(r.Page.PaperWidth, 180);
  EXPECT_EQ(r.Page.LeftMargin, 5);
  EXPECT_EQ(r.BandCount(), 3);
  // at(0) throws when no page was made, which fails the test instead of reading past the vector.
  const std::string t = r.Generate().pages.at(0).text;
  for (const char* p : {"NOTA FISCAL No.", "1801", "PRIMEIRO", "SEGUNDO"})
    EXPECT_NE(t.find(p), std::string::npos) << p << " in " << t;
  // loaded again: the bands before are gone
  LoadTemplate(r, "MODELO 1\nBANDA DETALHE 10\n", f.resolve());
  EXPECT_EQ(r.BandCount(), 1);
  // An empty text is accepted and leaves no bands, while a text with content must begin with
  // MODELO.
  LoadTemplate(r, "", f.resolve());
  EXPECT_EQ(r.BandCount(), 0);
}

// Each bad text is loaded over a report that already holds kModelo, so a load that fails half way
// would show in the bands or the dataset.
TEST(Modelo, LinhasInvalidasNadaMudam) {
  struct Caso {
    const char* texto;
    const char* erro;
  };
  // "1O" ends in the letter O, not a zero. The expected text is looked for inside the message, so
  // the line number is checked just where it is written out.
  for (const Caso& c : {
           Caso{"BANDA DETALHE 10", "linha 1: o modelo começa por MODELO."},
           Caso{"MODELO 2", "versão não suportada"},
           Caso{"MODELO 1\nBANDA LATERAL 10", "linha 2: banda desconhecida \"LATERAL\""},
           Caso{"MODELO 1\nROTULO 0 0 10 10 X", "fora de uma banda"},
           Caso{"MODELO 1\nBANDA DETALHE 1O", "a altura não é um número: \"1O\""},
           Caso{"MODELO 1\nBANDA DETALHE 10\nCAMPO 0 0 10 10 OUTRA X", "fonte de dados desconhecida \"OUTRA\""},
           Caso{"MODELO 1\nBANDA DETALHE 10\nCAMPO 0 0 10 10 NOTA", "falta a coluna"},
           Caso{"MODELO 1\nBANDA DETALHE 10 NOTA", "só a SUBDETALHE tem fonte própria"},
           Caso{"MODELO 1\nLINHA 0 0 1 1 2\n", "fora de uma banda"},
           Caso{"MODELO 1\nIMAGEM 0 0 1 1", "comando desconhecido \"IMAGEM\""},
       }) {
    SCOPED_TRACE(c.texto);
    Fontes f;
    TppReport r;
    LoadTemplate(r, kModelo, f.resolve());
    try {
      LoadTemplate(r, c.texto, f.resolve());
      ADD_FAILURE() << "read";
    } catch (const EPrintError& e) {
      EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
    }
    // Several of the texts have a valid BANDA DETALHE before the bad line. Had it been applied,
    // the count would be 1 or 4, not 3.
    EXPECT_EQ(r.BandCount(), 3);
    EXPECT_EQ(r.DataSet, &f.nota);
  }
}

}  // namespace
