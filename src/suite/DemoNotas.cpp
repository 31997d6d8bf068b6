// DemoNotas.cpp - the entry invoices of the demo data set.
//
// Companies 1 and 2 in Brazil (the suite's country code 55), both open to the
// demo user, each with invoices in every situation; the entry dates count
// back from the day the database is made, so that the list's 60-day window
// shows all of them but one (1011, 90 days old). Company 1 also has:
//   1001 1002 1003  supplier XML downloaded (TALVO_FIS.MDE_XMLNFE)
//   1002            a manifest history: awareness, then confirmation
//   1005            a delivered purchase order (it cannot be deleted)
//   1006            a carrier
//   1009            situation D with its divergence settled (listed as closed)
//   1010            a customer's invoice (no supplier) with an NF-e of its own
//   1004 1005       the supplier D'AVILA, whose name has a quote
// Their category 1 "COMPRA DE MERCADORIAS" moves stock: its items take a
// quantity and a price. Company 2's invoices that show the record editor's
// optional areas are DemoAreas.cpp's.
#include "suite/DemoNotas.h"

#include "platform/Variant.h"
#include "platform/oracle/Session.h"

#include <string>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::Session;

// The default empty bind list lets the fixed statements, such as those of kCadastros, go through
// the same call as the parameterised ones. A failure is not caught here, so whatever Execute
// throws ends the load at that statement.
void exec(Session& s, const std::string& sql, Binds b = {}) { s.Execute(sql, b); }

// One entry invoice in compact form. LoadDemoInvoices turns each row into a NOTA_ENTRADA insert,
// and 0 or nullptr in the optional members stands for a database NULL.
struct Nota {
  // Later statements pick single invoices by literal seq (1005, 1006, 1010, and up to 1003 for the
  // XML), so renumbering a row means changing those too. The value of empresa has to be 1 or 2,
  // the companies kCadastros prepares.
  int seq, empresa;
  long long nota;
  // Stored as it stands in SITUACAO. A settled divergence has no letter of its own: 1009 keeps "D"
  // and differs from 1002 only through baixada.
  const char* situacao;
  // The issue date is derived from this as well, one day earlier: 1001 has 2, so it was entered
  // two days ago and issued three days ago.
  int dias;  ///< entry date: today minus this
  // Each row fills either fornecedor or cliente and leaves the other 0. The codes must exist in
  // kCadastros: suppliers 10 to 12, customer 20, categories 1 to 3.
  int fornecedor, cliente, categoria;
  // Goes into both VALOR_TOTAL and TOTAL_PRODUTOS. The two agree because the insert sets discount,
  // freight, expenses, IPI and the other parts to 0.
  double valor;
  // The NF-e access key, or nullptr for an invoice without one. Its presence also decides
  // IMPORTADA, so 1004 to 1006 count as imported although no XML is stored for them.
  const char* chave;
  // When true, the divergence is stored as settled yesterday by DEMO; when false, both settlement
  // columns stay NULL.
  bool baixada;
};

// clang-format off
constexpr Nota kNotas[] = {
    {1001, 1, 1501, "A",  2, 10,  0, 1, 15230.40, "35240611222333000181550010000015011123456702", false},
    {1002, 1, 1502, "D",  5, 10,  0, 1,  8100.00, "35240611222333000181550010000015021123456718", false},
    {1003, 1, 1503, "V",  8, 10,  0, 1,  2750.75, "35240611222333000181550010000015031123456723", false},
    {1004, 1,  820, "L", 12, 11,  0, 1,   980.00, "35240644555666000122550010000008201123456737", false},
    {1005, 1,  821, "O", 15, 11,  0, 1, 12400.00, "35240644555666000122550010000008211123456742", false},
    {1006, 1, 9901, "F", 20, 12,  0, 2,  1830.00, "35240677888999000105550010000099011123456753", false},
    {1007, 1, 4410, "C", 25, 10,  0, 1,   450.00, nullptr, false},
    {1008, 1, 4411, "R", 30, 11,  0, 1,   610.00, nullptr, false},
    {1009, 1, 4412, "D", 33, 10,  0, 1,  3320.10, nullptr, true},
    {1010, 1,   77, "A",  3,  0, 20, 3,   189.90, nullptr, false},
    {1011, 1, 4413, "A", 90, 10,  0, 1,   700.00, nullptr, false},
    {2001, 2, 3101, "A",  1, 12,  0, 1,  5400.00, nullptr, false},
    {2002, 2, 3102, "D",  4, 10,  0, 1,  2210.00, nullptr, false},
    {2003, 2, 3103, "V",  6, 11,  0, 1,   990.00, nullptr, false},
    {2004, 2, 3104, "F",  9, 12,  0, 2,  1450.00, nullptr, false},
    {2005, 2, 3105, "C", 11, 10,  0, 1,   300.00, nullptr, false},
    {2006, 2, 3106, "R", 13, 11,  0, 1,   320.00, nullptr, false},
    {2007, 2, 3107, "O", 16, 12,  0, 1,  7780.00, nullptr, false},
    {2008, 2, 3108, "L", 18, 10,  0, 1,  6600.00, nullptr, false},
};
// clang-format on

const char* const kCadastros[] = {
    "INSERT INTO TALVO_FIS.PAIS (ID_PAIS, CODIGO_PAIS, DESCRICAO) VALUES (1, 55, 'BRASIL')",
    "INSERT INTO TALVO_MAT.ESTADO (UF, DESCRICAO, FUSO_HORARIO) VALUES ('SP', 'SÃO PAULO', -3)",
    "INSERT INTO TALVO_MAT.ESTADO (UF, DESCRICAO, FUSO_HORARIO) VALUES ('MS', 'MATO GROSSO DO SUL', -4)",
    "INSERT INTO TALVO_MAT.ESTADO (UF, DESCRICAO, FUSO_HORARIO) VALUES ('PR', 'PARANÁ', -3)",
    "UPDATE TALVO_FIS.EMPRESA SET CGC = '12.345.678/0001-95', UF = 'SP', ID_PAIS = 1 WHERE CODIGO_EMPRESA = 1",
    "INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, RAMO_ATIVIDADE, CGC, UF, ID_PAIS) "
    "VALUES (2, 'Frigorífico Modelo S/A', 'Frigorífico', '98.765.432/0001-10', 'MS', 1)",
    "INSERT INTO TALVO_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE, IDENTIFICACAO_AMBIENTE_NFE) "
    "VALUES (2, 0, 2)",
    "UPDATE TALVO_VEN.PARAMETROS SET FLUXO_ENTRADA = 'EN' WHERE CODIGO_EMPRESA = 1",
    "INSERT INTO TALVO_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, UTILIZA_CONSOLE_DIVERGENCIA) "
    "VALUES (1, 1)",
    "INSERT INTO TALVO_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, UTILIZA_CONSOLE_DIVERGENCIA) "
    "VALUES (2, 0)",
    "INSERT INTO TALVO_FIN.INDICE (CODIGO_INDICE, DESCRICAO) VALUES (1, 'REAL')",
    "INSERT INTO TALVO_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO) "
    "VALUES (1, '55', 'NOTA FISCAL ELETRÔNICA')",
    "INSERT INTO TALVO_FIS.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO, DESCRICAO) "
    "VALUES (2, '57', 'CONHECIMENTO DE TRANSPORTE ELETRÔNICO')",
    "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
    "ID_MODELO_DOCUMENTO_EFD, LIVRO_FISCAL, IMPRIME_NOTA_DEVOLUCAO, ESTOQUE) VALUES (1, 'COMPRA DE MERCADORIAS', 1, 1, 0, 1)",
    "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
    "ID_MODELO_DOCUMENTO_EFD, FRETE, IMPRIME_NOTA_DEVOLUCAO) VALUES (2, 'FRETE SOBRE COMPRAS', 2, 1, 0)",
    "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
    "ID_MODELO_DOCUMENTO_EFD, DEVOLUCAO, IMPRIME_NOTA_DEVOLUCAO) VALUES (3, 'DEVOLUÇÃO DE VENDA', 1, 1, 1)",
    "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, CODIGO_ENTIDADE, FANTASIA, TIPO_ENTIDADE, "
    "SIMPLES_NACIONAL) VALUES (110, 1, 110, 'BOA VISTA', 'J', 0)",
    "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, CODIGO_ENTIDADE, FANTASIA, TIPO_ENTIDADE, "
    "SIMPLES_NACIONAL) VALUES (111, 1, 111, 'D''AVILA', 'J', 1)",
    "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, CODIGO_ENTIDADE, FANTASIA, TIPO_ENTIDADE, "
    "SIMPLES_NACIONAL) VALUES (112, 1, 112, 'RAPIDO SUL', 'J', 0)",
    "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, CODIGO_ENTIDADE, FANTASIA, TIPO_ENTIDADE, "
    "SIMPLES_NACIONAL) VALUES (120, 1, 120, 'JOAO', 'F', 0)",
    "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
    "VALUES (10, 'AGROPECUARIA BOA VISTA LTDA', '11222333000181', 'SP', 110)",
    "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
    "VALUES (11, 'D''AVILA INSUMOS AGRICOLAS LTDA', '44555666000122', 'PR', 111)",
    "INSERT INTO TALVO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
    "VALUES (12, 'TRANSPORTES RAPIDO SUL LTDA', '77888999000105', 'MS', 112)",
    "INSERT INTO TALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, CONSUMIDOR_FINAL) "
    "VALUES (20, 'JOAO DA SILVA', '12345678909', 'MS', 120, 1)",
    "INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, PLACA_VEICULO, "
    "UF_PLACA, ID_ENTIDADE) VALUES (30, 'TRANSPORTES RAPIDO SUL LTDA', 'ABC1D23', 'MS', 112)",
    "INSERT INTO TALVO_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, PLACA_VEICULO, "
    "UF_PLACA, ID_ENTIDADE) VALUES (31, 'LOGISTICA CAMPO GRANDE', 'XYZ9K88', 'MS', 112)",
    "INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, "
    "USUARIO_CRIACAO, DATA_CRIACAO) VALUES (1, 0, 'A', 1, 'DEMO', TRUNC(SYSDATE) - 3 + 14.5 / 24)",
};

}  // namespace

// Meant for a database without the demo rows: the inserts in this file have no existence test, so
// a second run would try to add the same rows again. Company 1 and its TALVO_VEN.PARAMETROS row
// must already exist, because kCadastros only updates them, and an UPDATE that matches no row
// passes silently.
void LoadDemoInvoices(Session& s) {
  // The array order matters: countries and states come before the companies, and entities before
  // the suppliers, customer and carriers that carry their ID_ENTIDADE. The invoices below then
  // refer to all of these by literal code.
  for (const char* c : kCadastros) exec(s, c);
  for (int empresa : {1, 2})
    exec(s, "INSERT INTO TALVO.EMPRESA_USUARIO (USUARIO, CODIGO_EMPRESA) VALUES ('DEMO', :e)",
         {{"e", Variant(empresa)}});
  for (const Nota& n : kNotas) {
    // Converts the row's sentinels. For 1010, fornecedor 0 becomes NULL, cliente 20 is kept and
    // ORIGEM becomes "D"; for 1001 the customer is NULL and ORIGEM is "M". A 0 bound as a number
    // would instead point to a supplier or customer with code 0.
    Binds b{{"seq", Variant(n.seq)},
            {"empresa", Variant(n.empresa)},
            {"nota", Variant(static_cast<std::int64_t>(n.nota))},
            {"situacao", Variant(n.situacao)},
            {"dias", Variant(n.dias)},
            {"fornecedor", n.fornecedor ? Variant(n.fornecedor) : Variant::Null()},
            {"cliente", n.cliente ? Variant(n.cliente) : Variant::Null()},
            {"categoria", Variant(n.categoria)},
            {"valor", Variant(n.valor)},
            {"chave", n.chave ? Variant(n.chave) : Variant::Null()},
            {"importada", Variant(n.chave ? 1 : 0)},
            {"baixada", Variant(n.baixada ? 1 : 0)},
            {"origem", Variant(n.cliente ? "D" : "M")}};
    // Names used more than once in the text (:dias, :valor, :baixada) appear once in the bind
    // list. TRUNC drops the time of day, so ages are whole days whatever the hour of the load.
    exec(s,
         "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_INDICE, "
         "CODIGO_FORNECEDOR, CODIGO_CLIENTE, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, "
         "VALOR_TOTAL, TOTAL_PRODUTOS, DESCONTOS, FRETE, DESPESAS_ACESSORIAS, VALOR_IPI, "
         "SUBSTITUICAO_ICMS, VALOR_SERVICO, CONFERIDA, CHAVE_ACESSO_NFE, ORIGEM, SITUACAO, "
         "SEQUENCIAL_CATEGORIA_ENTRADA, IMPORTADA, DATA_BAIXA_DIVERGENCIA, USUARIO_BAIXA_DIVERGENCIA) "
         "VALUES (:seq, :empresa, 1, :fornecedor, :cliente, :nota, '1', 'NFE', TRUNC(SYSDATE) - :dias - 1, "
         "TRUNC(SYSDATE) - :dias, :valor, :valor, 0, 0, 0, 0, 0, 0, 'N', :chave, :origem, :situacao, "
         ":categoria, :importada, DECODE(:baixada, 1, TRUNC(SYSDATE) - 1, NULL), "
         "DECODE(:baixada, 1, 'DEMO', NULL))",
         b);
  }
  // Plate and state repeat those of carrier 30 in kCadastros; the invoice holds its own copy, so
  // change both together.
  exec(s, "UPDATE TALVO_MAT.NOTA_ENTRADA SET SEQUENCIAL_TRANSPORTADORA = 30, PLACA_VEICULO = 'ABC1D23', "
          "UF_PLACA = 'MS' WHERE SEQUENCIAL_NOTA_ENTRADA = 1006");
  // NOTA_FISCAL 1 is the last row of kCadastros, created three days ago at 14:30 (14.5 / 24 of a
  // day), the same day as the entry date of 1010.
  exec(s, "UPDATE TALVO_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 1010");
  exec(s, "INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
          "NUMERO_ORDEM_COMPRA) VALUES (1005, 2024, 318)");
  for (const Nota& n : kNotas) {
    // Lets through just 1001, 1002 and 1003. The sequence test drops 1004 to 1006, which do have
    // keys, and the null test keeps a keyless row from being concatenated into the strings below.
    if (!n.chave || n.seq > 1003) continue;
    // A bare skeleton holding only the key, prefixed with "NFe" in the Id, and the invoice number,
    // for example 1501 for 1001. Both are plain digits, so nothing needs XML escaping.
    const std::string xml =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc versao=\"4.00\" "
                    "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe") +
        n.chave + "\" versao=\"4.00\"><ide><nNF>" + std::to_string(n.nota) +
        "</nNF></ide></infNFe></NFe></nfeProc>\n";
    // Only a file name made from the key is recorded for the zip; the content is stored as XML
    // text in ARQUIVO_XML.
    exec(s, "INSERT INTO TALVO_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML) VALUES (:c, :z, :x)",
         {{"c", Variant(n.chave)}, {"z", Variant(std::string(n.chave) + ".zip")}, {"x", Variant(xml)}});
  }
  // Must stay equal to the chave of 1002 in kNotas, since the history is tied to the invoice by
  // this key alone.
  const char* kManifesto = "35240611222333000181550010000015021123456718";
  // Awareness is dated six days ago, the issue date of 1002, and the confirmation below five days
  // ago, its entry date. Changing dias for 1002 means shifting both.
  exec(s, "INSERT INTO TALVO_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO, "
          "DATA_EVENTO, USUARIO, WEBSERVICE_RETORNO) VALUES (1, :c, '2', TRUNC(SYSDATE) - 6, 'DEMO', "
          "'135 - Evento registrado e vinculado a NF-e')",
       {{"c", Variant(kManifesto)}});
  exec(s, "INSERT INTO TALVO_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO, "
          "DATA_EVENTO, USUARIO, WEBSERVICE_RETORNO) VALUES (2, :c, 'CO', TRUNC(SYSDATE) - 5, 'DEMO', "
          "'135 - Evento registrado e vinculado a NF-e')",
       {{"c", Variant(kManifesto)}});
  // By this point the companies, suppliers, categories and invoices exist, so these loaders can
  // refer to them; a call moved above the invoice loop would lose that.
  LoadDemoEDoc(s);
  LoadDemoManifestos(s);
  LoadDemoDistribuicao(s);
  LoadDemoItens(s);
  LoadDemoAreas(s);
  LoadDemoBancos(s);
  LoadDemoTitulos(s);
  LoadDemoNotificacoes(s);
  LoadDemoFreteMultiCTe(s);
  LoadDemoTelas(s);
}

// Brings an already loaded demo database up to date. Each UPDATE also tests the old value, so a
// repeated run changes nothing, and a value someone has since set, such as ESTOQUE 0, is kept.
void UpdateDemoInvoices(Session& s) {
  // Brazil once held the NF-e's country code (1058) in place of the suite's own (55).
  exec(s, "UPDATE TALVO_FIS.PAIS SET CODIGO_PAIS = 55 WHERE ID_PAIS = 1 AND CODIGO_PAIS = 1058 "
          "AND DESCRICAO = 'BRASIL'");
  // The purchase of goods once moved no stock, so its items' quantity and price stayed locked.
  exec(s, "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1 "
          "AND DESCRICAO = 'COMPRA DE MERCADORIAS' AND ESTOQUE IS NULL");
  // These two loaders run here as well as in LoadDemoInvoices, so they have to cope with their
  // rows already being there. The other loaders are not repeated.
  LoadDemoEDoc(s);
  LoadDemoTelas(s);
}

}  // namespace suite
