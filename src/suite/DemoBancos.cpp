// DemoBancos.cpp - the demo data set's bank registry: the 27 banks the
// boleto component knows, an agency and an account of company 1 at Banco do
// Brasil (001), Itaú (341) and Bradesco (237), Banco do Brasil's account
// homologated for boletos (so its bank opens with code and name locked),
// Itaú's an electronic-payment bank with a default barcode type of three
// fields, two financial products, and bank histories of credit and debit
// kind for the statement mappings. Loaded once: a database that has banks
// keeps them as they are.
#include "suite/DemoNotas.h"

#include "platform/Variant.h"
#include "platform/oracle/Session.h"

#include <cstdlib>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;

// One row of the registry: just the three values that differ between banks. The remaining columns
// of the INSERT in LoadDemoBancos are literals shared by all rows, so a bank needing another
// layout has to be changed by an UPDATE after the loop, as 341 and 1 are.
struct Banco {
  // Kept as a number, so 001 is stored as 1. The statements after the loop name 1, 237 and 341
  // literally and count on those three entries being in the table.
  int codigo;
  const char* nome;
  // nullptr where the bank has no page, as for 275; the loader then binds a NULL instead of
  // handing the null pointer to Variant.
  const char* pagina;
};

// clang-format off
constexpr Banco kBancos[] = {
    {1, "Banco do Brasil SA", "www.bb.com.br"},       {4, "BANCO DO NORDESTE", "www.bnb.gov.br"},
    {21, "BANESTES", "www.banestes.com.br"},          {33, "Santander", "www.santander.com.br"},
    {104, "Caixa Econ. Federal", "www.caixa.gov.br"}, {212, "Banco Original S/A", "www.original.com.br"},
    {224, "BANCO FIBRA", "www.bancofibra.com.br"},    {237, "BRADESCO S.A.", "www.bradesco.com.br"},
    {246, "ABC do Brasil", "www.abcbrasil.com.br"},   {275, "Banco Real S.A.", nullptr},
    {329, "QI SCD", "www.qisociedade.com.br"},        {341, "Banco Itaú S.A.", "www.itau.com.br"},
    {347, "SUDAMERIS", nullptr},                      {356, "Banco Real ABN AMRO", nullptr},
    {399, "HSBC", nullptr},                           {409, "UNIBANCO", nullptr},
    {422, "Banco Safra", "www.safra.com.br"},         {453, "BANCO RURAL", nullptr},
    {457, "UY3", "www.uy3.com.br"},                   {479, "Bank Boston", nullptr},
    {604, "BANCO INDUSTRIAL DO BRASIL", "www.bib.com.br"}, {643, "Banco Pine S/A", "www.pine.com"},
    {653, "Banco Indusval S. A. - Voiter", "www.voiter.com"}, {707, "DAYCOVAL", "www.daycoval.com.br"},
    {745, "CITIBANK", "www.citibank.com.br"},         {748, "SICREDI", "www.sicredi.com.br"},
    {756, "SICOOB", "www.sicoob.com.br"},
};
// clang-format on

void exec(platform::oracle::Session& s, const char* sql, Binds b = {}) { s.Execute(sql, b); }

}  // namespace

// Fills the tables in the order their rows refer to one another: banks, agencies, accounts, the
// banks' link back to an account, then homologation, barcode types and statement histories. Most
// keys are fixed numbers, so the load depends on the check at its start to run once.
void LoadDemoBancos(platform::oracle::Session& s) {
  Binds none;
  auto c = s.Query("SELECT COUNT(*) FROM TALVO_FIN.BANCO", none);
  // A single existing bank is enough to leave, and LoadDemoBoletos at the end is then skipped too.
  // Without this return a second run would insert the same fixed keys again.
  if (c->Next() && c->Value(0).AsInteger() > 0) return;
  // Code, name and page are bound by name for each bank; the line and column positions, the texts
  // and the counts are the same for all.
  for (const Banco& b : kBancos)
    exec(s,
         "INSERT INTO TALVO_FIN.BANCO (CODIGO_BANCO, NOME, HOME_PAGE, QUANTIDADE_LINHAS, LARGURA, IMPRESSAO_OITAVOS, "
         "LINHA_VALOR, LINHA_EXTENSO1, LINHA_EXTENSO2, LINHA_NOMINAL, LINHA_DATA, QUANTIDADE_CHEQUES, COLUNA_VALOR, "
         "COLUNA_EXTENSO1, COLUNA_EXTENSO2, COLUNA_NOMINAL, COLUNA_DATA, LINHA_ANO, COLUNA_ANO, BANCO_CORRESPONDENTE, "
         "TIPO_NUMERACAO_BOLETO, NUMERO_DOCUMENTO_BOLETO, DESCRICAO_VENCIMENTO, ANO_QUANTIDADE_CASAS, LEIAUTE_PAGFOR, "
         "NUMERO_INICIAL_REMESSA_PAGFOR) "
         "VALUES (:c, :n, :p, 20, 80, 0, 2, 5, 7, 9, 12, 1, 55, 12, 2, 10, 30, 12, 60, 0, 'B', 'T', 'BOM PARA ', 4, "
         "'CNAB 240', 1)",
         {{"c", Variant(b.codigo)}, {"n", Variant(b.nome)},
          {"p", b.pagina ? Variant(b.pagina) : Variant::Null()}});
  // Has to follow the loop: an UPDATE that finds no bank 341 changes zero rows and raises no
  // error, so an earlier place would lose these settings silently.
  exec(s, "UPDATE TALVO_FIN.BANCO SET REMESSA_PAGAMENTO_ELETRONICO = 'pagfor', "
          "RETORNO_PAGAMENTO_ELETRONICO = 'pagfor', CODIGO_ISPB = '60701190' WHERE CODIGO_BANCO = 341");
  exec(s, "UPDATE TALVO_FIN.BANCO SET CODIGO_ISPB = '00000000' WHERE CODIGO_BANCO = 1");
  // One agency and one account of company 1 at three banks.
  exec(s, "INSERT INTO TALVO_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, NOME) "
          "VALUES (1, 1, '3064', '1', 'AGÊNCIA CENTRO')");
  // The agency without a check digit, stored as NULL. The code is quoted because 0912 written as a
  // number would lose its leading zero.
  exec(s, "INSERT INTO TALVO_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, NOME) "
          "VALUES (2, 341, '0912', NULL, 'AGÊNCIA INDUSTRIAL')");
  exec(s, "INSERT INTO TALVO_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA, NOME) "
          "VALUES (3, 237, '2290', '7', 'AGÊNCIA RODOVIA')");
  // An account row names no bank; it reaches one through its agency. Account 1 sits at agency 1
  // and so at bank 1, account 2 at agency 2 and bank 341, account 3 at agency 3 and bank 237.
  exec(s, "INSERT INTO TALVO_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, "
          "DIGITO_CONTA, NOME, CODIGO_EMPRESA, TIPO_REMESSA) VALUES (1, 1, '45123', '9', 'BB COBRANÇA', 1, 'SM')");
  exec(s, "INSERT INTO TALVO_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, "
          "DIGITO_CONTA, NOME, CODIGO_EMPRESA, TIPO_REMESSA) VALUES (2, 2, '10442', '3', 'ITAÚ MOVIMENTO', 1, 'SM')");
  exec(s, "INSERT INTO TALVO_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, "
          "DIGITO_CONTA, NOME, CODIGO_EMPRESA, TIPO_REMESSA) VALUES (3, 3, '778811', '0', 'BRADESCO PAGAMENTOS', 1, "
          "'SM')");
  // Bank, agency and account refer to each other in a circle, so the bank's own account can be
  // filled in only now that the account exists. Banks 341 and 1 get one; 237 keeps the column
  // unset although account 3 is at its agency.
  exec(s, "UPDATE TALVO_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = 2 WHERE CODIGO_BANCO = 341");
  exec(s, "UPDATE TALVO_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = 1 WHERE CODIGO_BANCO = 1");
  // The key is the highest one present plus one. MAX without GROUP BY returns one row even on an
  // empty table, and NVL turns its NULL into 0, so the first homologation gets key 1. The three
  // literals after it are account 1, kind 1 and the homologated flag.
  exec(s, "INSERT INTO TALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
          "ID_ESPECIE_COBRANCA, HOMOLOGADO) SELECT NVL(MAX(ID_HOMOLOGACAO_BOLETO), 0) + 1, 1, 1, 1 "
          "FROM TALVO_FIN.HOMOLOGACAO_BOLETO");
  // Itaú's default barcode type: the free field, the amount and the due factor of a barcode.
  exec(s, "INSERT INTO TALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) "
          "VALUES (TALVO_FIN.SQ_TIPO_CODBAR.NEXTVAL, 341, 'BOLETO ITAÚ', 1)");
  const char* campos[][4] = {
      {"1", "Fator Vencimento", "FATOR_VENCIMENTO", "6"},
      {"2", "Valor Documento", "VALOR_DOCUMENTO", "10"},
      {"3", "Campo Livre", "CAMPO_LIVRE", "20"},
  };
  // Positions count from 1 in the 44-digit barcode and follow on from one another: 6 + 4 = 10
  // starts the amount, 10 + 10 = 20 starts the free field, and 20 + 25 - 1 = 44 is the last digit.
  const int posicoes[] = {6, 10, 20};
  // Sizes paired by index with the positions above and with the rows of campos; a field added to
  // one must be added to all three and to the loop's bound.
  const int tamanhos[] = {4, 10, 25};
  // CURRVAL is the key that NEXTVAL just gave Itaú's type in this session, so these inserts must
  // use the same session and finish before the next type is inserted. They are stored with TIPO 0,
  // the barcode reading.
  for (int i = 0; i < 3; ++i)
    exec(s,
         "INSERT INTO TALVO_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, TIPO, ORDEM, DESCRICAO, "
         "NOME_CAMPO, POSICAO, TAMANHO) VALUES (TALVO_FIN.SQ_CONFIG_BOLETO.NEXTVAL, TALVO_FIN.SQ_TIPO_CODBAR.CURRVAL, "
         "0, :o, :d, :n, :p, :t)",
         {{"o", Variant(campos[i][0])}, {"d", Variant(campos[i][1])}, {"n", Variant(campos[i][2])},
          {"p", Variant(posicoes[i])}, {"t", Variant(tamanhos[i])}});
  // Banco do Brasil's default type, read from the payment line: the "nosso número" in two pieces
  // (the free field's first five and next ten digits), the due factor and the amount.
  exec(s, "INSERT INTO TALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) "
          "VALUES (TALVO_FIN.SQ_TIPO_CODBAR.NEXTVAL, 1, 'BOLETO BANCO DO BRASIL', 1)");
  // Columns are order, label, field name, position and size, counted from 1 in the 47-digit
  // payment line. The first piece takes digits 5 to 9, digit 10 is a check digit, and the second
  // piece takes 11 to 20. The due factor is 34 to 37 and the amount 38 to 47. Both pieces carry
  // the same field name, so only their order tells them apart.
  const char* camposBB[][6] = {
      {"1", "Nosso Número", "NOSSO_NUMERO", "5", "5"},
      {"2", "Nosso Número", "NOSSO_NUMERO", "11", "10"},
      {"3", "Fator Vencimento", "FATOR_VENCIMENTO", "34", "4"},
      {"4", "Valor Documento", "VALOR_DOCUMENTO", "38", "10"},
  };
  // CURRVAL now means Banco do Brasil's type, since its insert moved the sequence on. TIPO is 1
  // here, for the payment line, where Itaú's fields have 0. Position and size are text in the
  // table and are converted with atoi before binding.
  for (const auto& c : camposBB)
    exec(s,
         "INSERT INTO TALVO_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, TIPO, ORDEM, DESCRICAO, "
         "NOME_CAMPO, POSICAO, TAMANHO) VALUES (TALVO_FIN.SQ_CONFIG_BOLETO.NEXTVAL, TALVO_FIN.SQ_TIPO_CODBAR.CURRVAL, "
         "1, :o, :d, :n, :p, :t)",
         {{"o", Variant(c[0])}, {"d", Variant(c[1])}, {"n", Variant(c[2])}, {"p", Variant(std::atoi(c[3]))},
          {"t", Variant(std::atoi(c[4]))}});
  exec(s, "INSERT INTO TALVO_FIN.PRODUTO_FINANCEIRO (ID_PRODUTO_FINANCEIRO, DESCRICAO) VALUES (1, 'CAPITAL DE GIRO')");
  exec(s, "INSERT INTO TALVO_FIN.PRODUTO_FINANCEIRO (ID_PRODUTO_FINANCEIRO, DESCRICAO) VALUES (2, 'APLICAÇÃO CDB')");
  // The two kinds come before the histories that refer to them: 10 and 11 point to kind 1, credit,
  // and 20 and 21 to kind 2, debit.
  exec(s, "INSERT INTO TALVO_FIN.ESPECIE_MOVIMENTO (CODIGO_ESPECIE_MOVIMENTO, DESCRICAO, TIPO) "
          "VALUES (1, 'CRÉDITO', 'C')");
  exec(s, "INSERT INTO TALVO_FIN.ESPECIE_MOVIMENTO (CODIGO_ESPECIE_MOVIMENTO, DESCRICAO, TIPO) "
          "VALUES (2, 'DÉBITO', 'D')");
  exec(s, "INSERT INTO TALVO_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO, DESCRICAO, CODIGO_ESPECIE_MOVIMENTO) "
          "VALUES (10, 'DEPÓSITO', 1)");
  exec(s, "INSERT INTO TALVO_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO, DESCRICAO, CODIGO_ESPECIE_MOVIMENTO) "
          "VALUES (11, 'TRANSFERÊNCIA RECEBIDA', 1)");
  exec(s, "INSERT INTO TALVO_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO, DESCRICAO, CODIGO_ESPECIE_MOVIMENTO) "
          "VALUES (20, 'TARIFA BANCÁRIA', 2)");
  exec(s, "INSERT INTO TALVO_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO, DESCRICAO, CODIGO_ESPECIE_MOVIMENTO) "
          "VALUES (21, 'PAGAMENTO DE TÍTULO', 2)");
  // Maps the statement text 'TAR PACOTE' of bank 341 to history 20, the bank fee. That history is
  // a debit, so it goes in the debit column and the other history column stays NULL.
  exec(s, "INSERT INTO TALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO (ID_HISTOR_CONCILIACAO_EXTRATO, CODIGO_BANCO, "
          "HISTORICO_CORRESPONDENTE, CODIGO_HISTORICO_BANCARIO, CODIGO_HISTORICO_BANCARIO_DEB, ATUALIZA_EXTRATO, "
          "FORMA_BUSCA_HIST_BANCARIO) VALUES (TALVO_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO.NEXTVAL, 341, 'TAR PACOTE', "
          "NULL, 20, 1, 1)");
  LoadDemoBoletos(s);
}

}  // namespace suite
