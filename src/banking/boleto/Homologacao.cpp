// Homologacao.cpp - the homologation key: built, stored or compared.
//
// The check for one title:
//   1. no current title: nothing;
//   2. the session's divergences emptied;
//   3. the account (correspondent, else default) and collection kind;
//   4. no HOMOLOGACAO_BOLETO row: nothing more;
//   5. version "" or "0" read as "1"; only version 1 builds and compares;
//   6. HOMOLOGADO 0 or null: the scrambled key and a history row are stored
//      in one transaction and the user warned; otherwise the stored key is
//      unscrambled and compared value by value with the current text.
// The scrambling keeps character codes up to 255, so the current text is
// compared as a round trip through it would return it: an unchanged value
// with a wider character ("–") does not diverge. The split key has 58
// fields (the agency value holds six); every field is compared under the
// label of the value it belongs to.
#include "banking/boleto/Homologacao.h"

#include "banking/boleto/DadosBoleto.h"
#include "core/RotinasBanco.h"
#include "core/utils/ChaveBoleto.h"
#include "core/utils/Texto.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <vector>

namespace banking {

using platform::Variant;
using platform::db::TDataSet;

namespace {

// # value (column of the title unless noted) -> label of its divergence
struct CampoChave {
  // Empty for the values that do not come from the title; MontaChaveHomologacao picks those by
  // position.
  const char* coluna;
  // Stored as CAMPO_ALTERADO in the divergence row, so the user sees this text.
  const char* rotulo;
};
// The order is the key's format: stored keys hold values without names and are matched by
// position. Inserting, removing or moving an entry puts keys already stored out of step, and also
// requires changes to the case numbers 42, 43, 44, 47 and 48 in MontaChaveHomologacao and to the
// agency's index in rotuloDoCampo.
constexpr CampoChave kCampos[kCamposChaveHomologacao] = {
    {"NUMERO_DOCUMENTO_BOLETO", "Número Documento"},
    {"IMPRESSAO_VENCIMENTO_FAT", "Impressão Vencimento"},
    {"COMPLEMENTO_CEDENTE", "Complemento Cedente"},
    {"VALOR_MINIMO_BOLETO", "Valor Mínimo Boleto"},
    {"NAO_EMITE_BOLETO_FATURAMENTO", "Não Imprimir/Enviar Boleto no Faturamento"},
    {"TAXA_ADICIONAL", "Taxa Adicional"},
    {"PERCENTUAL_MORA_DIARIA", "Mora Diária"},
    {"LOCAL_PAGAMENTO", "Local Pagamento"},
    {"CARTEIRA", "Carteira"},
    {"CARTEIRA_IMPRESSAO", "Carteira Boleto"},
    {"ESPECIE_BOLETO", "Espécie Boleto"},
    {"NOME_CEDENTE", "Nome Cedente"},
    {"IMPRIME_ENDERECO_CEDENTE", "Imprime Endereço Cedente"},
    {"ENDERECO_CEDENTE", "Endereço Cedente"},
    {"IMPRIME_SACADOR_AVALISTA", "Imprime Sacador Avalista"},
    {"USO_BANCO_COBRANCA", "Uso Banco"},
    {"IMPRIME_DIGITO_VERIFICADOR", "Imprime Dígito Verificador"},
    {"NOSSO_NUMERO_REGRA_PADRAO", "Seguir Regra Padrão para o Nosso Número"},
    {"ACEITE_COBRANCA", "Aceite"},
    {"CODIGO_CEDENTE_FORMATADO", "Código Cedente Formatado"},
    {"CODIGO_CEDENTE", "Código Cedente"},
    {"DIGITO_CEDENTE", "Dígito Cedente"},
    {"CODIGO_EMPRESA_BANCO", "Código Empresa Banco"},
    {"IDENTIFICACAO_EMPRESA_COBRANCA", "Identificação Empresa"},
    {"SEQ_CONTA_CORRENTE_DEFAULT", "Sequencial Conta Corrente Default"},
    {"CONTA_CORRENTE_DEFAULT", "Conta Corrente Default"},
    {"DIGITO_CONTA_CORRENTE_DEFAULT", "Dígito Conta Corrente Default"},
    {"TIPO_CONTA", "Tipo Conta"},
    {"MULTA", "Multa"},
    {"TIPO_IDENTIFICADOR_BOLETO", "Tipo Identificador Boleto"},
    {"COBRANCA_REGISTRADA", "Cobrança Registrada"},
    {"TIPO_COBRANCA_CARTEIRA", "Tipo Cobrança"},
    {"CIP", "CIP"},
    {"BOLETO_RESPONSABILIDADE", "Responsabilidade Boleto"},
    {"DIAS_PROTESTO", "Dias Protesto"},
    {"CODIGO_CONVENIO_PAGAMENTO", "Convênio Pagamento"},
    {"LINHA_DIGITAVEL_RECIB_PAGADOR", "Imprime Linha Digitável no Recibo do Pagador"},
    {"OPERACAO_DAYCOVAL", "Operação DAYCOVAL"},
    {"CODIGO_CEDENTE_DAYCOVAL", "Código Cedente DAYCOVAL"},
    {"DIGITO_CEDENTE_DAYCOVAL", "Dígito Cedente DAYCOVAL"},
    {"NOME_BENEFICIARIO", "Nome Beneficiário"},
    {"", "Imprime Comprovante Entrega"},  // 42 Q_ParametrosFinanceiro
    {"", "Observação"},                   // 43 V_ObservacaoBoleto
    {"", "Posto Agência"},                // 44 V_PostoAgencia
    {"SEQ_CONTA_CORRESPONDENTE", "Conta Correspondente"},
    {"BANCO_CORRESPONDENTE", "Banco Correspondente"},
    {"", "Agencia Default"},             // 47 V_DadosAgenciaBoleto
    {"", "Desconto Abatimento Boleto"},  // 48 Q_Parametros
    {"NOSSO_NUMERO_INI", "Início Faixa"},
    {"NOSSO_NUMERO_FIM", "Fim Faixa"},
    {"PREFIXO_BOLETO", "Prefixo/Código Convenio"},
    {"QUANTIDADE_RESTA_MSG", "Quantidade para Aviso"},
    {"FLAG_MENSAGEM", "Exibir Aviso de Término da Faixa"},
};

// Takes the place of a field label when the two keys split into different numbers of fields and
// cannot be matched one by one.
constexpr const char* kCampoQuantidade = "ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE";

/// THomologacaoBoleto: the account's row and the title under check.
struct THomologacaoBoleto {
  double Id_homologacao_boleto = 0;
  // Kept as text so that null, read as "", stays apart from other values; "" and "0" both mean not
  // yet homologated.
  std::string Homologado;
  std::string Chave_boleto;
  std::string Data_chave_boleto;
  std::string Usuario_chave_boleto;
  // ValidaHomologacaoBoleto turns "" and "0" into "1" after loading, so later tests can compare
  // with "1" alone.
  std::string Versao_chave_boleto;
  std::string Descricao_conta;
  // Not part of the account's row: ValidaHomologacaoBoleto sets it after the load, for the history
  // and the divergence rows.
  double Sequencial_titulo_receber = 0;
  double Id_especie_cobranca = 0;
  double sequencial_conta_corrente = 0;
};

std::string campoTexto(const TDataSet* d, const char* coluna) {
  // A missing dataset raises the same kind of error as a missing column. The key is then not built
  // at all, rather than built with a blank that would later show as a divergence.
  if (d == nullptr) throw platform::db::EDatabaseError(std::string("Field '") + coluna + "' not found");
  return d->FieldByName(coluna).AsString();
}

bool carregaHomologacaoBoleto(THomologacaoBoleto& h, double conta, double especie) {
  auto q = core::NovaQuery();
  q->Name = "Q_HomologacaoBoleto";
  q->SQL.SetText(
      "SELECT /*PRG# 9070*/ ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, HOMOLOGADO,\n"
      "       CHAVE_BOLETO, DATA_CHAVE_BOLETO, USUARIO_CHAVE_BOLETO, VERSAO_CHAVE_BOLETO\n"
      "  FROM TALVO_FIN.HOMOLOGACAO_BOLETO\n"
      " WHERE SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
      "   AND ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA\n"
      " ORDER BY ID_HOMOLOGACAO_BOLETO");
  q->ParamByName("SEQUENCIAL_CONTA_CORRENTE").SetAsFloat(conta);
  q->ParamByName("ID_ESPECIE_COBRANCA").SetAsFloat(especie);
  q->Open();
  // Without a row, h is left untouched and the caller stops. If the account and kind have several
  // rows, the order by id makes the lowest one the row in use.
  if (q->IsEmpty()) return false;
  h.Id_homologacao_boleto = q->FieldByName("ID_HOMOLOGACAO_BOLETO").AsFloat();
  h.Homologado = q->FieldByName("HOMOLOGADO").AsString();
  h.Chave_boleto = q->FieldByName("CHAVE_BOLETO").AsString();
  h.Data_chave_boleto = q->FieldByName("DATA_CHAVE_BOLETO").AsString();
  h.Usuario_chave_boleto = q->FieldByName("USUARIO_CHAVE_BOLETO").AsString();
  h.Versao_chave_boleto = q->FieldByName("VERSAO_CHAVE_BOLETO").AsString();
  h.Id_especie_cobranca = q->FieldByName("ID_ESPECIE_COBRANCA").AsFloat();
  h.sequencial_conta_corrente = q->FieldByName("SEQUENCIAL_CONTA_CORRENTE").AsFloat();
  return true;
}

// Runs one statement on its own query and starts no transaction itself; gravaChaveHomologacao puts
// two calls inside one. The names in the list must match the parameters of the statement.
void executa(const char* nome, const char* sql, const std::vector<std::pair<const char*, Variant>>& valores) {
  auto q = core::NovaQuery();
  q->Name = nome;
  q->SQL.SetText(sql);
  for (const auto& [p, v] : valores) q->ParamByName(p).SetValue(v);
  q->ExecSQL();
}

void gravaChaveHomologacao(const THomologacaoBoleto& h, const std::string& cifrada) {
  // Date and user are read once, before the transaction, so the key and its history row carry
  // identical values.
  const platform::TDateTime agora = core::BuscaDataServidor();
  const std::string usuario = core::BuscaUsuarioBanco();
  int versao = 1;
  // Text that is not a number is stored as version 1, whatever TryStrToInt left in the variable.
  if (!platform::TryStrToInt(h.Versao_chave_boleto, versao)) versao = 1;
  // Both statements lie between this guard and Commit, so a key is not stored without its history
  // row.
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  // NVL turns a null HOMOLOGADO into 0 and keeps other values, so storing a key does not
  // homologate the account. An empty key, as with a version other than 1, is written as NULL and
  // replaces what was there.
  executa("Q_GravaChave",
          "UPDATE /*PRG# 9070*/ TALVO_FIN.HOMOLOGACAO_BOLETO\n"
          "   SET CHAVE_BOLETO = :CHAVE_BOLETO, DATA_CHAVE_BOLETO = :DATA, USUARIO_CHAVE_BOLETO = :USUARIO,\n"
          "       VERSAO_CHAVE_BOLETO = :VERSAO, HOMOLOGADO = NVL(HOMOLOGADO, 0)\n"
          " WHERE ID_HOMOLOGACAO_BOLETO = :ID_HOMOLOGACAO_BOLETO",
          {{"CHAVE_BOLETO", cifrada.empty() ? Variant::Null() : Variant(cifrada)},
           {"DATA", Variant::FromDate(agora)},
           {"USUARIO", Variant(usuario)},
           {"VERSAO", Variant(versao)},
           {"ID_HOMOLOGACAO_BOLETO", Variant(h.Id_homologacao_boleto)}});
  executa("Q_HistoricoHomologacao",
          "INSERT /*PRG# 9070*/ INTO TALVO_FIN.HISTORICO_HOMOLOGACAO (ID_HISTORICO_HOMOLOGACAO,\n"
          "       SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, TIPO, SEQUENCIAL_TITULO_RECEBER, USUARIO, DATA)\n"
          "VALUES (TALVO_FIN.SQ_HISTORICO_HOMOLOGACAO.NEXTVAL, :CONTA, :ESPECIE, 'B', :TITULO, :USUARIO, :DATA)",
          {{"CONTA", Variant(h.sequencial_conta_corrente)},
           {"ESPECIE", Variant(h.Id_especie_cobranca)},
           {"TITULO", Variant(h.Sequencial_titulo_receber)},
           {"USUARIO", Variant(usuario)},
           {"DATA", Variant::FromDate(agora)}});
  tx.Commit();
}

// One row per divergent field, tied to account, kind and title. The old value is the stored key's,
// the new one the current configuration's.
void insereDivergenciaHomologacao(const THomologacaoBoleto& h, const std::string& campo, const std::string& antigo,
                                  const std::string& novo) {
  executa("Q_InsereDivergencia",
          "INSERT /*PRG# 9070*/ INTO TALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE,\n"
          "       ID_ESPECIE_COBRANCA, SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO)\n"
          "VALUES (:CONTA, :ESPECIE, :TITULO, :CAMPO, :ANTIGO, :NOVO)",
          {{"CONTA", Variant(h.sequencial_conta_corrente)},
           {"ESPECIE", Variant(h.Id_especie_cobranca)},
           {"TITULO", Variant(h.Sequencial_titulo_receber)},
           {"CAMPO", Variant(campo)},
           {"ANTIGO", Variant(antigo)},
           {"NOVO", Variant(novo)}});
}

/// The label of the 0-based field of the split key. V_DadosAgenciaBoleto (value 47) holds six
/// values of its own, so the split text has five fields more than the key has values: the
/// agency's six fields share its label and the values after it keep theirs.
const char* rotuloDoCampo(std::size_t campo) {
  // Index 46 is value 47 counted from zero. Both numbers must follow the table's order and the six
  // parts joined in step 8 of the fill.
  constexpr std::size_t kAgencia = 46, kPartesAgencia = 6;
  if (campo < kAgencia) return kCampos[campo].rotulo;
  if (campo < kAgencia + kPartesAgencia) return kCampos[kAgencia].rotulo;
  // Fields 46 to 51 belong to the agency, so five are subtracted after them: field 52 becomes 47,
  // "Desconto Abatimento Boleto", and field 57 becomes 52, the last entry. A value that contains
  // "|" itself makes more fields than that; those past the end take the last label.
  const std::size_t valor = campo - (kPartesAgencia - 1);
  return valor < static_cast<std::size_t>(kCamposChaveHomologacao) ? kCampos[valor].rotulo
                                                                   : kCampos[kCamposChaveHomologacao - 1].rotulo;
}

void comparaChaveHomologacao(const THomologacaoBoleto& h, const std::string& atual) {
  // Other versions have no current key to compare, because the caller builds one for version 1
  // alone.
  if (h.Versao_chave_boleto != "1") return;
  const std::string guardada = h.Chave_boleto.empty() ? "" : core::CifraChaveBoleto("D", h.Chave_boleto, "");
  // The text as the stored key would hold it.
  const std::string comparada =
      atual.empty() ? "" : core::CifraChaveBoleto("D", core::CifraChaveBoleto("E", atual, ""), "");
  const std::vector<std::string> antigos = core::SeparaTexto(guardada, "|");
  const std::vector<std::string> novos = core::SeparaTexto(comparada, "|");
  // With different counts the fields no longer line up, so one divergence with the two totals
  // replaces the field-by-field comparison. The totals count separators: 58 fields are recorded as
  // 57.
  if (antigos.size() != novos.size()) {
    insereDivergenciaHomologacao(h, kCampoQuantidade, platform::IntToStr(static_cast<std::int64_t>(antigos.size()) - 1),
                                 platform::IntToStr(static_cast<std::int64_t>(novos.size()) - 1));
    platform::vcl::Application->MessageBox("Houve Alteração na quantidade de registro que compõem a chave de homologação!",
                                           ".:: Erro ::.", platform::vcl::MB_OK | platform::vcl::MB_ICONERROR);
    return;
  }
  // The new value as the configuration holds it, when its text splits alike.
  const std::vector<std::string> atuais = core::SeparaTexto(atual, "|");
  // Shows wide characters as configured instead of as the scrambling returns them. The count must
  // agree so that index i means the same field in both lists; otherwise the round-trip text is
  // shown.
  const std::vector<std::string>& mostrados = atuais.size() == novos.size() ? atuais : novos;
  // The equal sizes checked above keep antigos[i] within range. The test uses the round-trip text,
  // not the displayed one, so a character lost in scrambling does not count as a change.
  for (std::size_t i = 0; i < novos.size(); ++i)
    if (antigos[i] != novos[i]) insereDivergenciaHomologacao(h, rotuloDoCampo(i), antigos[i], mostrados[i]);
}

}  // namespace

const char* RotuloCampoHomologacao(int Posicao) {
  // Positions start at 1 and count the key's values, not the fields of the split text: 47 is the
  // whole agency value. Outside the range the result is "".
  return Posicao >= 1 && Posicao <= kCamposChaveHomologacao ? kCampos[Posicao - 1].rotulo : "";
}

// Joins the 53 values in table order, and an empty value keeps its place between two bars. Estado
// must come from a fill that was not a direct print, since that one leaves the three texts used
// here unset.
std::string MontaChaveHomologacao(const DadosHomologacao& d) {
  std::string chave;
  for (int i = 0; i < kCamposChaveHomologacao; ++i) {
    std::string valor;
    // The case numbers are 1-based, as in the table's remarks, while the index into kCampos starts
    // at 0.
    switch (i + 1) {
      case 42: valor = campoTexto(d.ParametrosFinanceiro, "IMPRIME_COMPROVANTE_ENTREGA"); break;
      case 43: valor = d.Estado ? d.Estado->V_ObservacaoBoleto : ""; break;
      case 44: valor = d.Estado ? d.Estado->V_PostoAgencia : ""; break;
      // This value brings five bars of its own. Without Estado, or with an unfilled one, they are
      // missing and the key splits into fewer fields, which is reported as a change in quantity.
      case 47: valor = d.Estado ? d.Estado->V_DadosAgenciaBoleto : ""; break;
      case 48: valor = campoTexto(d.Parametros, "DESCONTO_ABATIMENTO_BOLETO"); break;
      default: valor = campoTexto(d.Titulo, kCampos[i].coluna); break;
    }
    if (i > 0) chave += "|";
    chave += valor;
  }
  return chave;
}

void ValidaHomologacaoBoleto(const DadosHomologacao& Dados) {
  const TDataSet* t = Dados.Titulo;
  if (t == nullptr || !t->Active() || t->IsEmpty()) return;
  // Runs before the account is looked up, so a title whose account has no homologation row also
  // ends with no divergences. After this call ExisteDivergenciaHomologacao therefore speaks of
  // this title and not of an earlier one.
  executa("Q_LimpaDivergencia", "DELETE /*PRG# 9070*/ FROM TALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO", {});
  THomologacaoBoleto h;
  const auto& correspondente = t->FieldByName("SEQ_CONTA_CORRESPONDENTE");
  // The correspondent account, when there is one, is the account that is homologated.
  const double conta = !correspondente.IsNull() ? correspondente.AsFloat()
                                                : t->FieldByName("SEQ_CONTA_CORRENTE_DEFAULT").AsFloat();
  if (!carregaHomologacaoBoleto(h, conta, t->FieldByName("ID_ESPECIE_COBRANCA").AsFloat())) return;
  // Must be set before the key is stored or compared, since the history and divergence rows take
  // the title from h.
  h.Sequencial_titulo_receber = t->FieldByName("SEQUENCIAL_TITULO_RECEBER").AsFloat();
  if (h.Versao_chave_boleto.empty() || h.Versao_chave_boleto == "0") h.Versao_chave_boleto = "1";
  std::string chave, cifrada;
  // For another version both texts stay empty: a pending account then has its key stored as NULL,
  // and a homologated one is not compared.
  if (h.Versao_chave_boleto == "1") {
    chave = MontaChaveHomologacao(Dados);
    if (!chave.empty()) cifrada = core::CifraChaveBoleto("E", chave, "");
  }
  // Until the account is homologated, each check overwrites the stored key, so the key later
  // compared is that of the last title checked before approval.
  if (h.Homologado.empty() || h.Homologado == "0") {
    gravaChaveHomologacao(h, cifrada);
    // Shown after the commit, so the transaction is not held open while the user reads the
    // warning.
    platform::vcl::Application->MessageBox("ATENÇÃO! Conta Corrente em Homologação!", ".:: Advertência ::.",
                                           platform::vcl::MB_OK | platform::vcl::MB_ICONWARNING);
  } else {
    // Takes the plain text, not the scrambled one; the comparison does its own round trip.
    comparaChaveHomologacao(h, chave);
  }
}

bool ExisteDivergenciaHomologacao() {
  auto q = core::NovaQuery();
  q->Name = "Q_ExisteDivergencia";
  q->SQL.SetText("select /*PRG# 9070*/ count(1)qtde from TALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO");
  q->Open();
  // A count returns a row even for an empty table, so no test for an empty result is needed.
  // Meaningful after ValidaHomologacaoBoleto, which clears and refills the table.
  return q->FieldByName("qtde").AsFloat() > 0;
}

}  // namespace banking
