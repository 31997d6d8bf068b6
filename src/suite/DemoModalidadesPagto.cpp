// DemoModalidadesPagto.cpp - the launch forms, DOC purposes, service
// complements and TED purposes of the four banks whose modality tab lists
// them from the database (Banrisul 41, Safra 422, Sofisa 637, Sicoob 756),
// as each bank's electronic-payment layout names them, and the banks 41 and
// 637 themselves, and two payments of title 502 by barcode. TIPO: "C" account,
// "T" title, "B" bills with barcode, "I" tribute, "P" PIX. Rows already
// there are kept.
#include "suite/DemoNotas.h"

#include "platform/Variant.h"
#include "platform/oracle/Session.h"

#include <string>
#include <tuple>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;

struct Linha {
  const char* codigo;
  const char* descricao;
  const char* tipo;
};

// clang-format off
/// The CNAB 240 launch forms these banks offer (FEBRABAN's names).
constexpr Linha kFormas240[] = {
    {"01", "Crédito em Conta Corrente", "C"},          {"03", "DOC/TED", "C"},
    {"04", "Cartão Salário", "C"},                     {"05", "Crédito em Conta Poupança", "C"},
    {"10", "OP à Disposição", "C"},                    {"11", "Pagamento de Contas e Tributos com Código de Barras", "B"},
    {"16", "Tributo - DARF Normal", "I"},              {"17", "Tributo - GPS (Guia da Previdência Social)", "I"},
    {"18", "Tributo - DARF Simples", "I"},             {"19", "Tributo - IPTU - Prefeituras", "I"},
    {"20", "Pagamento com Autenticação", "T"},         {"21", "Tributo - DARJ", "I"},
    {"22", "Tributo - GARE-SP ICMS", "I"},             {"23", "Tributo - GARE-SP DR", "I"},
    {"24", "Tributo - GARE-SP ITCMD", "I"},            {"25", "Tributo - IPVA", "I"},
    {"26", "Tributo - Licenciamento", "I"},            {"27", "Tributo - DPVAT", "I"},
    {"30", "Liquidação de Títulos do Próprio Banco", "T"}, {"31", "Pagamento de Títulos de Outros Bancos", "T"},
    {"41", "TED - Outra Titularidade", "C"},           {"43", "TED - Mesma Titularidade", "C"},
    {"44", "TED para Transferência de Conta Investimento", "C"}, {"45", "Transferências via PIX", "P"},
    {"47", "Pix QR-CODE", "P"},                        {"50", "Débito em Conta Corrente", "C"},
    {"70", "Extrato para Gestão de Caixa", "C"},
};

struct Banco {
  int codigo;
  const char* formas;  ///< the codes of kFormas240 the bank offers
};
constexpr Banco kBancos240[] = {
    {41, "01, 03, 05, 10, 11, 16, 17, 18, 20, 30, 31, 41, 43, 45"},
    {637, "01, 03, 04, 05, 11, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 41, 43, 44, 45, 47, 50, 70"},
    {756, "01, 03, 05, 11, 16, 17, 18, 30, 31, 41, 43"},
};

/// Safra's own layout codes.
constexpr Linha kFormasSafra[] = {
    {"CC", "Crédito em Conta Corrente", "C"},     {"DOC", "DOC", "C"},
    {"TED", "TED", "C"},                          {"CHQ", "Cheque Administrativo", "C"},
    {"CAB", "Liquidação de Títulos Safra", "T"},  {"COB", "Liquidação de Títulos de Outros Bancos", "T"},
};

/// Service types (FINALIDADE_DOC), service complements and TED purposes of the CNAB 240 layouts.
constexpr Linha kFinalidadesDoc[] = {
    {"20", "Pagamento a Fornecedores", ""}, {"3", "Boleto de Pagamento Eletrônico", ""},
    {"22", "Pagamento de Contas, Tributos e Impostos", ""}, {"30", "Pagamento de Salários", ""},
    {"98", "Pagamentos Diversos", ""},
};
constexpr Linha kComplementos[] = {
    {"01", "Crédito em Conta Corrente", ""},       {"02", "Pagamento de Aluguel/Condomínio", ""},
    {"03", "Pagamento de Duplicata/Títulos", ""},  {"04", "Pagamento de Dividendos", ""},
    {"05", "Pagamento de Mensalidade Escolar", ""}, {"06", "Pagamento de Salários", ""},
    {"07", "Pagamento a Fornecedores", ""},        {"12", "DOC para Depósito Judicial", ""},
    {"99", "Outros", ""},
};
constexpr Linha kFinalidadesTed[] = {
    {"1", "Pagamento de Impostos, Tributos e Taxas", ""}, {"3", "Pagamento de Dividendos", ""},
    {"4", "Pagamento de Salários", ""},                   {"5", "Pagamento de Fornecedores", ""},
    {"6", "Pagamento de Honorários", ""},                 {"7", "Pagamento de Aluguéis e Taxas de Condomínio", ""},
    {"8", "Pagamento de Duplicatas e Títulos", ""},       {"10", "Crédito em Conta", ""},
};
// clang-format on

void insere(platform::oracle::Session& s, const std::string& tabela, const char* codigo, const char* descricao,
            int banco, const Linha& l) {
  const std::string colunas = tabela == "MODALIDADE_PAGTO_BANCO" ? ", TIPO" : "";
  Binds b{{"b", Variant(banco)}, {"c", Variant(l.codigo)}, {"d", Variant(l.descricao)}};
  if (!colunas.empty()) b.push_back({"t", Variant(l.tipo)});
  s.Execute("INSERT INTO TALVO_FIN." + tabela + " (CODIGO_BANCO, " + codigo + ", " + descricao + colunas +
                ") SELECT :b, :c, :d" + (colunas.empty() ? "" : ", :t") + " FROM DUAL WHERE EXISTS (SELECT 1 FROM "
                "TALVO_FIN.BANCO WHERE CODIGO_BANCO = :b) AND NOT EXISTS (SELECT 1 FROM TALVO_FIN." + tabela +
                " WHERE CODIGO_BANCO = :b AND " + codigo + " = :c)",
            b);
}

}  // namespace

void LoadDemoModalidadesPagto(platform::oracle::Session& s) {
  // the two paying banks the boleto component does not know, in capitals as the registry keeps names
  for (auto [codigo, nome, pagina] : {std::tuple{41, "BANRISUL", "www.banrisul.com.br"},
                                      std::tuple{637, "SOFISA", "www.sofisa.com.br"}}) {
    Binds b{{"c", Variant(codigo)}, {"n", Variant(nome)}, {"p", Variant(pagina)}};
    s.Execute("INSERT INTO TALVO_FIN.BANCO (CODIGO_BANCO, NOME, HOME_PAGE, LEIAUTE_PAGFOR, REMESSA_PAGAMENTO_ELETRONICO) "
              "SELECT :c, :n, :p, 'CNAB 240', 'pagfor' FROM DUAL WHERE NOT EXISTS "
              "(SELECT 1 FROM TALVO_FIN.BANCO WHERE CODIGO_BANCO = :c)",
              b);
  }
  for (const Banco& b : kBancos240) {
    const std::string formas = b.formas;
    for (const Linha& l : kFormas240)
      if (formas.find(l.codigo) != std::string::npos)
        insere(s, "MODALIDADE_PAGTO_BANCO", "MODALIDADE_PAGAMENTO", "DESCRICAO_MODALIDADE", b.codigo, l);
    for (const Linha& l : kFinalidadesDoc)
      insere(s, "FINALIDADE_DOC_PAGTO_BANCO", "FINALIDADE_DOC", "DESCRICAO_FINALIDADE_DOC", b.codigo, l);
    for (const Linha& l : kComplementos)
      insere(s, "COMP_TIPO_SERVICO_PAGTO_BANCO", "COMP_TIPO_SERVICO", "DESCRICAO_COMP_TIPO_SERVICO", b.codigo, l);
    for (const Linha& l : kFinalidadesTed)
      insere(s, "FINALIDADE_TED_PAGTO_BANCO", "FINALIDADE_TED", "DESCRICAO_FINALIDADE_TED", b.codigo, l);
  }
  for (const Linha& l : kFormasSafra)
    insere(s, "MODALIDADE_PAGTO_BANCO", "MODALIDADE_PAGAMENTO", "DESCRICAO_MODALIDADE", 422, l);
  // two payments of title 502 by barcode: a boleto of another bank at Banco do Brasil (with its default type)
  // and a bill at Sicoob
  for (auto [id, banco, codigo, descricao, fornecedor] :
       {std::tuple{9001, 1, "31", "Pagamento de Títulos de Outros Bancos", 1},
        std::tuple{9002, 756, "11", "Pagamento de Contas e Tributos com Código de Barras", 0}}) {
    Binds b{{"id", Variant(id)}, {"banco", Variant(banco)}, {"codigo", Variant(codigo)},
            {"descricao", Variant(descricao)},
            {"fornecedor", fornecedor ? Variant(fornecedor) : Variant::Null()}};
    s.Execute("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, "
              "VALOR, MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE, CODIGO_BANCO_MODALIDADE, CODIGO_BANCO_FORNECEDOR, "
              "ID_TIPO_CODBAR, TIPO_PESSOA_FAVORECIDO) "
              "SELECT :id, 502, 10, :codigo, :descricao, :banco, :fornecedor, "
              "(SELECT MAX(ID_TIPO_CODBAR) FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = :fornecedor), 'F' "
              "FROM DUAL WHERE EXISTS (SELECT 1 FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 502) "
              "AND NOT EXISTS (SELECT 1 FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE ID_TITULO_PAGAR_MODALIDADE = :id)",
              b);
  }
}

}  // namespace suite
