// DemoAreas.cpp - the demo data set's invoices that open the record editor's
// areas a category, a company parameter or the configuration shows. All are
// company 2's (company 1's list stays as it was), from supplier 10, entered
// on the day the database was made, each of its own category:
//
//   seq   number  category (its switch)                          what it shows
//   2101  3201    81 CONTA_DEBITO                                 "Outros Impostos" on the taxes tab
//   2102  3202    82 RELACIONAR_DOCUMENTOS                        "Documentos Relacionados" and its editor
//   2103  3203    83 INFORMAR_EQUIPAMENTO_ITEM                    the equipment history tab
//   2104  3204    84 UTILIZA_INVOICE                              the export-invoice tab
//   2105  3205    85 SOLICITAR_BOLETIM_OCORRENCIA                 the occurrence reports
//   2106  3206    86 EXIGE_ORDEM_ABASTECIMENTO                    the supply orders
//   2107  3207    87 EXIGE_ORDEM_COMPRA_ANIMAIS                   the cattle purchase orders
//   2108  3208    88 UTILIZA_DESPESA_VIAGEM (stock, item costs)   an item's trip expenses (trip 72)
//   2109  3209    89 IMPORTACAO (stock, item costs)               an item's import declaration
//   2110  3210     1 COMPRA DE MERCADORIAS                        the financial distribution
//   2111  3211     1 COMPRA DE MERCADORIAS, warnings (V)          the settling user's confirmation
//   2112  3212    90 FRETE                                        the freight apportionment tab
//
// The cost system starts on the day the database was made
// (TALVO.CONFIG_TALVO.DATA_SISTEMA_CUSTO_NE): every invoice entered from then
// on, of any company, has its financial distribution; the older demo
// invoices have none. Company 2 confirms the user who settles divergences
// (TALVO_MAT.PARAMETRO_MATERIAIS), DEMO among those allowed; its warehouse 72
// stocks material 7101 (src/suite/DemoItens.cpp), so its items can be typed. Trip 72 holds
// two expenses of supplier 10 on company 2's account 9202. An area that lands
// later gets its invoice here and its row in the list-to-area test
// (src/entry_invoice/tests/AreasDemo_test.cpp).
#include "suite/DemoNotas.h"

#include "platform/Variant.h"
#include "platform/oracle/Session.h"

#include <string>
#include <vector>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;

struct Categoria {
  int codigo;
  const char* descricao;
  const char* chave;  ///< the column set to 1
  int estoque;        ///< 1 where items are typed (stock, the item's cost distribution)
};

// clang-format off
constexpr Categoria kCategorias[] = {
    {81, "COMPRA COM OUTROS IMPOSTOS",             "CONTA_DEBITO",                0},
    {82, "COMPRA COM DOCUMENTOS RELACIONADOS",     "RELACIONAR_DOCUMENTOS",       0},
    {83, "COMPRA DE PEÇAS DE EQUIPAMENTO",         "INFORMAR_EQUIPAMENTO_ITEM",   0},
    {84, "DESPESAS DE EXPORTAÇÃO",                 "UTILIZA_INVOICE",             0},
    {85, "COMPRA COM BOLETIM DE OCORRÊNCIA",       "SOLICITAR_BOLETIM_OCORRENCIA", 0},
    {86, "COMPRA DE COMBUSTÍVEL",                  "EXIGE_ORDEM_ABASTECIMENTO",   0},
    {87, "COMPRA DE GADO",                         "EXIGE_ORDEM_COMPRA_ANIMAIS",  0},
    {88, "COMPRA COM DESPESAS DE VIAGEM",          "UTILIZA_DESPESA_VIAGEM",      1},
    {89, "COMPRA DE IMPORTAÇÃO",                   "IMPORTACAO",                  1},
    {90, "FRETE SOBRE COMPRAS",                    "FRETE",                       0},
};

struct Nota {
  int seq, nota, categoria;
  const char* situacao;
  double valor;
};

constexpr Nota kNotas[] = {
    {2101, 3201, 81, "A", 1200.00}, {2102, 3202, 82, "A",  640.00}, {2103, 3203, 83, "A", 2380.00},
    {2104, 3204, 84, "A", 4100.00}, {2105, 3205, 85, "A",  515.00}, {2106, 3206, 86, "A", 3600.00},
    {2107, 3207, 87, "A", 98000.00}, {2108, 3208, 88, "A", 275.50}, {2109, 3209, 89, "A", 8700.00},
    {2110, 3210,  1, "A", 1500.00}, {2111, 3211,  1, "V",  860.00}, {2112, 3212, 90, "A",  180.00},
};
// clang-format on

/// Rows each loaded once, unless the row its check looks for is there.
struct Grupo {
  const char* existe;  ///< counts the group's first row
  std::vector<const char*> linhas;
};

const Grupo kGrupos[] = {
    {"SELECT COUNT(*) FROM TALVO_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = 2",
     {"INSERT INTO TALVO_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, PERMITE_BAIXAR_DIVERGENCIA_NE) VALUES (2, 1)"}},
    {"SELECT COUNT(*) FROM TALVO_MAT.PARAMETRO_MATERIAIS_USUARIO_CP WHERE CODIGO_EMPRESA = 2 AND USUARIO = 'DEMO'",
     {"INSERT INTO TALVO_MAT.PARAMETRO_MATERIAIS_USUARIO_CP (CODIGO_EMPRESA, USUARIO) VALUES (2, 'DEMO')"}},
    {"SELECT COUNT(*) FROM TALVO_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = 72",
     {"INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (72, 'ALMOXARIFADO FILIAL', 2)",
      "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (7101, 72, 1)"}},
    // The automatic tax rules of the item categories, from the supplier's São Paulo to company 2's Mato Grosso do Sul.
    {"SELECT COUNT(*) FROM TALVO_FIS.PARAMETRO_IMP_ENT_ICMS WHERE ID_PARAMETRO_IMP_ENT_ICMS = 7288",
     {"INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
      "VALUES (2556, 'COMPRA DE MATERIAL PARA USO OU CONSUMO', 'FE', 'E')",
      "INSERT INTO TALVO_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (2, 2556)",
      "INSERT INTO TALVO_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (101, 2556)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
      "UF_ORIGEM, UF_DESTINO, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, CREDITA_ICMS, "
      "ALIQUOTA_ORIGEM, ALIQUOTA_ICMS_INTERNO, DATA_INICIAL, USUARIO_CRIACAO) "
      "VALUES (7288, 88, 'SP', 'MS', 2556, '500', 12, 1, 12, 17, TO_DATE('01/01/2024', 'DD/MM/YYYY'), 'DEMO')",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
      "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, CREDITA_IPI) VALUES (7288, 88, '03', 5, 0)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
      "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS, CREDITA_PIS, "
      "CREDITA_COFINS) VALUES (7288, 88, '56', 1.65, 7.6, 1, 1)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
      "UF_ORIGEM, UF_DESTINO, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, CREDITA_ICMS, "
      "ALIQUOTA_ORIGEM, ALIQUOTA_ICMS_INTERNO, DATA_INICIAL, USUARIO_CRIACAO) "
      "VALUES (7289, 89, 'SP', 'MS', 2556, '500', 12, 1, 12, 17, TO_DATE('01/01/2024', 'DD/MM/YYYY'), 'DEMO')",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
      "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, CREDITA_IPI) VALUES (7289, 89, '03', 5, 0)",
      "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
      "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS, CREDITA_PIS, "
      "CREDITA_COFINS) VALUES (7289, 89, '56', 1.65, 7.6, 1, 1)"}},
    {"SELECT COUNT(*) FROM TALVO_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = 72",
     {"INSERT INTO TALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, DATA_EMISSAO) VALUES (72, TRUNC(SYSDATE) - 2)",
      "INSERT INTO TALVO_FIS.CTE_VIAGEM_DESPESA (ID_CTE_VIAGEM_DESPESA, ID_CTE_VIAGEM, CODIGO_FORNECEDOR, "
      "QUANTIDADE, DESPESA_VALOR, CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) VALUES (7201, 72, 10, 3, 210, 9202, 11)",
      "INSERT INTO TALVO_FIS.CTE_VIAGEM_DESPESA (ID_CTE_VIAGEM_DESPESA, ID_CTE_VIAGEM, CODIGO_FORNECEDOR, "
      "QUANTIDADE, DESPESA_VALOR, CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) VALUES (7202, 72, 10, 1, 65.5, 9202, "
      "12)"}},
};

}  // namespace

void LoadDemoAreas(platform::oracle::Session& s) {
  Binds none;
  // A demo database that got a group before keeps it as it is (the invoices may be loaded again).
  auto falta = [&](const char* sql) {
    auto c = s.Query(sql, none);
    return !(c->Next() && c->Value(0).AsInteger() > 0);
  };
  s.Execute("UPDATE TALVO.CONFIG_TALVO SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) WHERE DATA_SISTEMA_CUSTO_NE IS NULL",
            none);
  // Each category and invoice once: a database made before one was added gets it.
  auto existe = [&](const char* sql, int chave) {
    Binds b{{"k", Variant(chave)}};
    auto c = s.Query(sql, b);
    return c->Next() && c->Value(0).AsInteger() > 0;
  };
  for (const Categoria& k : kCategorias) {
    if (existe("SELECT COUNT(*) FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :k",
               k.codigo))
      continue;
    // The column name comes from the table above, never from outside.
    Binds b{{"c", Variant(k.codigo)}, {"d", Variant(k.descricao)}, {"e", Variant(k.estoque)}};
    s.Execute(std::string("INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
                          "ID_MODELO_DOCUMENTO_EFD, LIVRO_FISCAL, IMPRIME_NOTA_DEVOLUCAO, ESTOQUE, "
                          "OBJETO_CUSTO_ITEM_NOTA_ENTRADA, ") +
                  k.chave + ") VALUES (:c, :d, 1, 1, 0, :e, :e, 1)",
              b);
  }
  for (const Nota& n : kNotas) {
    if (existe("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :k", n.seq)) continue;
    Binds b{{"seq", Variant(n.seq)},
            {"nota", Variant(n.nota)},
            {"valor", Variant(n.valor)},
            {"situacao", Variant(n.situacao)},
            {"categoria", Variant(n.categoria)}};
    s.Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_INDICE, "
              "CODIGO_FORNECEDOR, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, "
              "TOTAL_PRODUTOS, DESCONTOS, FRETE, DESPESAS_ACESSORIAS, VALOR_IPI, SUBSTITUICAO_ICMS, VALOR_SERVICO, "
              "CONFERIDA, ORIGEM, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, IMPORTADA) VALUES (:seq, 2, 1, 10, "
              ":nota, '1', 'NFE', TRUNC(SYSDATE) - 1, TRUNC(SYSDATE), :valor, :valor, 0, 0, 0, 0, 0, 0, 'N', 'M', "
              ":situacao, :categoria, 0)",
              b);
  }
  for (const Grupo& g : kGrupos)
    if (falta(g.existe))
      for (const char* l : g.linhas) s.Execute(l, none);
}

}  // namespace suite
