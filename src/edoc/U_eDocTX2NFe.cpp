// U_eDocTX2NFe.cpp - the NF-e TX2 builder of the document manager: the
// generic line writer, the batch number and one INCLUIR .. SALVAR block per
// note, built from the tag queries of U_eDocTX2NFe_p.h.
//
// Order of one block (each part its own routine below):
//   INCLUIR, header, Nref parts, INCLUIRCOBRANCA blocks, export and
//   taxpayer-observation fields, AUTXML parts, items (INCLUIRITEM, fields,
//   DI with its ADI parts, export fields, detExport parts, SALVARITEM),
//   YA parts and at most one YB part, SALVAR.
//
// The responsible technician's hash is the SHA-1 of the technician's code
// (setting CodigoResponsavelTecnico) followed by this note's own key, read
// before the header query opens; without a code the note goes without hash
// and the log says so in red.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "core/utils/SHA1.h"
#include "edoc/U_eDocTX2NFe_p.h"
#include "edoc/pdv/Global_Library.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace edoc {

using platform::Variant;
using platform::db::TQuery;
using platform::vcl::clBlack;
using platform::vcl::clGreen;
using platform::vcl::clRed;

namespace {

using Parametros = std::initializer_list<std::pair<const char*, Variant>>;

/// The form's query of this text (prepared once per form), opened with its parameters.
TQuery* abre(TF_eDoc& f, const std::string& sql, Parametros ps) {
  // The query object is picked by its SQL text, so two opens of the same text share one object and
  // one cursor: take what you need from the first before opening it again. The returned pointer
  // belongs to the form; callers don't delete it.
  TQuery& q = f.consultaTX2(sql);
  for (const auto& [nome, valor] : ps) q.ParamByName(nome).SetValue(valor);
  q.Open();
  return &q;
}

/// The first column of the note's row; Null when none.
Variant daNota(TF_eDoc& f, int id, const char* coluna) {
  // The column text is pasted into the SQL, so pass only fixed text from the code. It may be a
  // whole subselect that refers to the alias NF, as the person-type lookup in gerarTX2NFe does.
  auto q = abre(f, std::string("SELECT ") + coluna + " FROM TALVO_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = :id_nota",
                {{"id_nota", Variant(id)}});
  return q->IsEmpty() ? Variant::Null() : q->Fields(0).Value();
}

// Null and an empty text both come back as "", so callers that must tell them apart have to read
// the field itself.
std::string texto(TQuery& q, const char* nome) {
  const Variant v = q.FieldByName(nome).Value();
  return v.IsClear() ? std::string() : v.AsString();
}

std::string maiusculas(std::string s) {
  // The cast to unsigned char matters: std::toupper is undefined for the negative values that
  // accented bytes have where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

/// Every row of q as one part "INCLUIRPARTE=" + grupo .. "SALVARPARTE=" + grupo.
void partes(std::vector<std::string>& lista, TQuery& q, const std::string& grupo) {
  // Rewinds first, so a query already read to its end still gives all its rows. An empty query
  // adds nothing, not even the part's frame.
  for (q.First(); !q.Eof(); q.Next()) {
    lista.push_back("INCLUIRPARTE=" + grupo);
    TF_eDoc::adicionarCamposTX2(lista, q);
    lista.push_back("SALVARPARTE=" + grupo);
  }
}

/// The index of the line named `nome` (any letter case); -1 when absent.
int procuraLinha(const std::vector<std::string>& lista, const std::string& nome) {
  // The "=" is part of the comparison, so a line whose name merely starts with `nome` does not
  // match. "indIntermed_B25c" is sought as the 17 characters "INDINTERMED_B25C="; the first such
  // line wins.
  const std::string alvo = maiusculas(nome) + "=";
  for (std::size_t i = 0; i < lista.size(); ++i)
    if (maiusculas(lista[i].substr(0, alvo.size())) == alvo) return static_cast<int>(i);
  return -1;
}

std::string substitui(std::string s, const std::string& marca, const std::string& valor) {
  // The search resumes after the inserted value, so a value that contains the marker is not
  // replaced again. The marker must not be empty, since an empty text is found at every position.
  for (std::size_t p = s.find(marca); p != std::string::npos; p = s.find(marca, p + valor.size()))
    s.replace(p, marca.size(), valor);
  return s;
}

// Dates here are day counts with the time as fraction, so they compare as plain numbers.
constexpr double kInicio2021 = 44197.0;  // 01/01/2021

}  // namespace

// ---- the line writer and the batch -----------------------------------------------------------

void TF_eDoc::adicionarCamposTX2(std::vector<std::string>& lista, platform::db::TDataSet& q) {
  // The last column is never written: it is there for the query's own use, such as CHAVE in
  // gerarExportacaoTX2NFe. Five columns give at most four lines, and a query of a single column
  // gives none. Column aliases become the tag names, so renaming one in the SQL changes the file.
  const int n = q.FieldCount();
  if (n < 2) return;
  for (int i = 0; i < n - 1; ++i) {
    platform::db::TField& f = q.Fields(i);
    // A null column leaves its tag out altogether, while a value that is not null but blank still
    // gives "name=". Only the current row is written; moving the cursor is the caller's work.
    if (f.IsNull()) continue;
    lista.push_back(f.FieldName() + "=" + platform::Trim(core::UneLinhas(f.AsString())));
  }
}

double TF_eDoc::gerarNumeroLote(std::vector<std::string>& lista) {
  // Each call draws a new number from the sequence. The number written to the list and the one
  // returned are the same, so the caller must keep the result instead of calling again.
  const double lote = core::BuscaSequencia("talvo_nfe.sq_numero_lote");
  lista.push_back("NumLote=" + platform::FloatToStr(lote));
  return lote;
}

// ---- the block --------------------------------------------------------------------------------

void TF_eDoc::gerarTX2NFe(TNFe& r) {
  const int id = r.id_nota;
  // Starting from an empty list lets the same TNFe be built again without keeping lines of an
  // earlier attempt.
  r.NFe.clear();
  r.NFe.push_back("INCLUIR");

  std::string ambiente = platform::Trim(lblAmbiente->Caption());
  // Only the first letter of the caption counts, in upper case: "homologação" gives "H". A blank
  // caption counts as "P".
  ambiente = ambiente.empty() ? "P" : maiusculas(ambiente.substr(0, 1));

  // The technician's hash covers this note's own key.
  Variant hash = Variant::Null();
  // The parameter query may be closed or without rows, so both are tested before the field is
  // read; either case means no hash.
  const bool enviaHash = Q_Parametros->Active() && !Q_Parametros->IsEmpty() &&
                         Q_Parametros->FieldByName("ENVIA_HASH_RESP_TECNICO").AsInteger() == 1;
  if (enviaHash) {
    const std::string codigo = platform::os::Setting("CodigoResponsavelTecnico");
    // A note without a key leaves the hash Null with no message. The order code, then key, is part
    // of the result: swapping them gives another digest.
    const Variant chave = daNota(*this, id, "NF.CHAVE_ACESSO");
    if (codigo.empty()) {
      exibirLog("Código do Responsável Técnico não configurado: NF-e enviada sem o hash do CSRT.", clRed);
    } else if (!chave.IsClear()) {
      core::DigestSHA1 digest;
      core::CalculaSHA1(codigo + chave.AsString(), digest);
      hash = Variant(core::SHA1ParaHex(digest));
    }
  }

  // An item of CST 900 keeps the simple-regime issuer's ICMS totals.
  const Variant cst900 = abre(*this,
                              "SELECT MAX(I.ID_NOTA_FISCAL) EXISTE FROM TALVO_NFE.ITEM_NOTA I\n"
                              " WHERE I.ID_NOTA_FISCAL = :id_nota AND I.CST_ICMS = '900'",
                              {{"id_nota", Variant(id)}})
                             ->FieldByName("EXISTE")
                             .Value();
  // The open parameters give the company first; the note's own company is the fallback.
  const Variant empresa = Q_Parametros->Active() && !Q_Parametros->IsEmpty()
                              ? Q_Parametros->FieldByName("CODIGO_EMPRESA").Value()
                              : daNota(*this, id, "NF.CODIGO_EMPRESA");
  // NVL covers a null column of a row that exists; the IsClear test in the header parameters
  // covers a lookup that gives no value, which then counts as 0.
  const Variant naoEnviaTransp = core::BuscaValorCampo(
      "TALVO_VEN.PARAMETROS", "NVL(NAO_ENVIAR_TRANSP_OP_INTERMUN, 0)", "CODIGO_EMPRESA", "", empresa);
  auto cabecalho = abre(*this, tx2::kSqlTagsNFe, {{"id_nota", Variant(id)},
                                          {"existeCST900", Variant(cst900.IsClear() ? 0 : 1)},
                                          {"NAO_ENVIA_TRANSP", naoEnviaTransp.IsClear() ? Variant(0) : naoEnviaTransp},
                                          {"AMBIENTE", Variant(ambiente)},
                                          {"impressora_edoc", impressoraPreferida()},
                                          {"hashCSRT", hash}});
  // ID_A03 holds a three-letter prefix followed by the 44-digit key, so the key starts at position
  // 3. The size test keeps substr from throwing on a shorter text; an empty header leads to the
  // same error message below.
  const std::string id_a03 = cabecalho->IsEmpty() ? std::string() : texto(*cabecalho, "ID_A03");
  r.chave_acesso = id_a03.size() > 3 ? platform::Trim(id_a03.substr(3, 44)) : std::string();
  // Raised before any tag line is added and well before gravarTX2NFe, so a note without key leaves
  // the stored TX2 untouched.
  if (r.chave_acesso.empty()) throw platform::Exception("Atenção! A Chave de acesso não foi gerada corretamente!");

  for (cabecalho->First(); !cabecalho->Eof(); cabecalho->Next()) {
    const std::string tpNF = texto(*cabecalho, "tpNF_B11");
    // Both checks raise on refusal and run before the header's lines are written. Only entry
    // notes, tpNF "0", go through the category check.
    if (tpNF == "0") validarCategoriaNotaEntrada(0, id);
    const Variant pessoa = daNota(
        *this, id, "(SELECT E.TIPO_PESSOA FROM TALVO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA)");
    // A missing or non-numeric series becomes 0, which lies outside the allowed range, so a
    // natural-person issuer without series is refused. A null person type counts as not a natural
    // person.
    validarSerieEmitentePessoaFisica(platform::StrToIntDef(texto(*cabecalho, "serie_B07"), 0),
                                     !pessoa.IsClear() && pessoa.AsString() == "F");
    // The queries opened in this loop have texts of their own, so the header's cursor stays where
    // it is. The header fields must be in the list before gerarPagamentosTX2NFe, which looks up
    // one of them by name.
    adicionarCamposTX2(r.NFe, *cabecalho);
    gerarReferenciasTX2NFe(r.NFe, id);
    gerarCobrancaTX2NFe(r.NFe, id);
    gerarExportacaoTX2NFe(r.NFe, id);
    gerarObservacaoContribuinteTX2NFe(r.NFe, id);
    gerarAutorizadosXMLTX2NFe(r.NFe, id);
  }
  cabecalho->Close();
  gerarItensTX2NFe(r.NFe, id);
  // Needs the whole list so far, because it reads the indIntermed_B25c line written by the header
  // and may remove it.
  gerarPagamentosTX2NFe(r.NFe, id);
  incluirEmailsTX2NFe(r.NFe, id);
  // Closes the block opened by INCLUIR, so whatever belongs to the note has to be added above; the
  // text is stored only once it is complete.
  r.NFe.push_back("SALVAR");
  gravarTX2NFe(r);
}

// Each type code is put into the SQL in place of %TIPO%, which makes a separate query text, and
// thus a separate query object, for each type.
void TF_eDoc::gerarReferenciasTX2NFe(std::vector<std::string>& lista, int id) {
  // The nine reference queries, in their order.
  const std::pair<const char*, const char*> consultas[] = {
      {tx2::kSqlRefNFe, "CE"}, {tx2::kSqlRefNFe, "EI"}, {tx2::kSqlRefNFe, "DV"},
      {tx2::kSqlRefNF, "EN"},  {tx2::kSqlRefNF, "SA"},  {tx2::kSqlRefECF, "EC"},
      {tx2::kSqlRefECF, "CU"}, {tx2::kSqlRefProdutor, "PR"}, {tx2::kSqlRefNFe, "DE"},
  };
  // The DV entry opens two queries, first NF-e and then model 1, so the nine entries lead to ten
  // opens. The comparison goes through std::string because comparing the two char pointers would
  // test addresses, not text.
  for (const auto& [sql, tipo] : consultas) {
    // Returns of model-1 invoices travel with the returns of NF-e.
    if (std::string(tipo) == "DV") {
      auto nf = abre(*this, substitui(tx2::kSqlRefNFe, "%TIPO%", tipo), {{"id_nota", Variant(id)}});
      partes(lista, *nf, "Nref");
      auto m1 = abre(*this, substitui(tx2::kSqlRefNF, "%TIPO%", tipo), {{"id_nota", Variant(id)}});
      partes(lista, *m1, "Nref");
      continue;
    }
    auto q = abre(*this, substitui(sql, "%TIPO%", tipo), {{"id_nota", Variant(id)}});
    partes(lista, *q, "Nref");
  }
}

void TF_eDoc::gerarCobrancaTX2NFe(std::vector<std::string>& lista, int id) {
  // The 2 stands in only when the parameters are closed or without rows; a null in an existing row
  // is passed on as null.
  const Variant ambiente = Q_Parametros->Active() && !Q_Parametros->IsEmpty()
                               ? Q_Parametros->FieldByName("IDENTIFICACAO_AMBIENTE_NFE").Value()
                               : Variant(2);
  auto fatura = abre(*this, tx2::kSqlTagsNFeFatura, {{"id_nota", Variant(id)}, {"ambiente", ambiente}});
  // Without an invoice row the instalments are not even read, so no collection block appears.
  if (fatura->IsEmpty()) return;
  lista.push_back("INCLUIRCOBRANCA");
  adicionarCamposTX2(lista, *fatura);
  lista.push_back("SALVARCOBRANCA");
  // The invoice and each instalment get a block of their own: one invoice with three instalments
  // gives four INCLUIRCOBRANCA blocks, the invoice first.
  auto duplicatas = abre(*this, tx2::kSqlTagsNFeDuplicatas, {{"id_nota", Variant(id)}});
  for (; !duplicatas->Eof(); duplicatas->Next()) {
    lista.push_back("INCLUIRCOBRANCA");
    adicionarCamposTX2(lista, *duplicatas);
    lista.push_back("SALVARCOBRANCA");
  }
}

void TF_eDoc::gerarExportacaoTX2NFe(std::vector<std::string>& lista, int id) {
  // The two NULL columns are skipped by the line writer and CHAVE is the unwritten last column, so
  // at most two lines result: UFSaidaPais_ZA02 and, if the place is filled, xLocExporta_ZA03.
  auto q = abre(*this, 
      "SELECT NULL UFEmbarq_ZA02, NF.UF_EMBARQUE UFSaidaPais_ZA02, NULL xLocEmbarq_ZA03,\n"
      "       NF.LOCAL_EMBARQUE xLocExporta_ZA03, NF.ID_NOTA_FISCAL CHAVE\n"
      "  FROM TALVO_NFE.NOTA_FISCAL NF\n"
      " WHERE NF.ID_NOTA_FISCAL = :id_nota AND NF.UF_EMBARQUE IS NOT NULL",
      {{"id_nota", Variant(id)}});
  if (!q->IsEmpty()) adicionarCamposTX2(lista, *q);
}

void TF_eDoc::gerarObservacaoContribuinteTX2NFe(std::vector<std::string>& lista, int id) {
  // Only the first row is written, straight into the note without a part around it.
  auto q = abre(*this, tx2::kSqlObsCont, {{"id_nota", Variant(id)}});
  if (!q->IsEmpty()) adicionarCamposTX2(lista, *q);
}

void TF_eDoc::gerarAutorizadosXMLTX2NFe(std::vector<std::string>& lista, int id) {
  auto q = abre(*this, tx2::kSqlTagsNFeAutorizaXML, {{"id_nota", Variant(id)}});
  partes(lista, *q, "AUTXML");
}

void TF_eDoc::gerarItensTX2NFe(std::vector<std::string>& lista, int id) {
  // May be null when the note has no company; it is handed to the item query as it is.
  const Variant empresa = daNota(*this, id, "NF.CODIGO_EMPRESA");
  auto itens = abre(*this, tx2::kSqlTagsNFeItem,
                    {{"id_nota_fiscal", Variant(id)},
                     {"MODELO_DOC", Variant(buscarModeloDocumentoNFe(id))},
                     {"AMBIENTE", Variant("P")},
                     {"EMPRESA", empresa}});
  // The item's own id drives the DI, export and detExport queries. They have other SQL texts, so
  // opening them does not move this cursor, and their lines must come before SALVARITEM to belong
  // to the item.
  for (; !itens->Eof(); itens->Next()) {
    const int item = itens->FieldByName("ID_ITEM_NOTA").AsInteger();
    lista.push_back("INCLUIRITEM");
    adicionarCamposTX2(lista, *itens);
    gerarDITX2NFe(lista, item);
    gerarExportacaoItemTX2NFe(lista, item);
    gerarDetExportTX2NFe(lista, item);
    lista.push_back("SALVARITEM");
  }
}

void TF_eDoc::gerarDITX2NFe(std::vector<std::string>& lista, int item) {
  auto di = abre(*this, tx2::kSqlTagsNFeItemDI, {{"id_item_nota", Variant(item)}});
  // Only the first DI row is used. The ADI parts are nested, so they have to be added before
  // SALVARPARTE=DI; they are read by the item's id, not by the DI's.
  if (di->IsEmpty()) return;
  lista.push_back("INCLUIRPARTE=DI");
  adicionarCamposTX2(lista, *di);
  gerarAdicoesTX2NFe(lista, item);
  lista.push_back("SALVARPARTE=DI");
}

void TF_eDoc::gerarAdicoesTX2NFe(std::vector<std::string>& lista, int item) {
  auto q = abre(*this, tx2::kSqlTagsNFeItemDIAdicoes, {{"id_item_nota", Variant(item)}});
  partes(lista, *q, "ADI");
}

void TF_eDoc::gerarExportacaoItemTX2NFe(std::vector<std::string>& lista, int item) {
  // These fields go directly into the item, with no part of their own.
  auto q = abre(*this, tx2::kSqlTagsNFeItemExportacao, {{"id_item_nota", Variant(item)}});
  if (!q->IsEmpty()) adicionarCamposTX2(lista, *q);
}

void TF_eDoc::gerarDetExportTX2NFe(std::vector<std::string>& lista, int item) {
  auto indiretas = abre(*this, tx2::kSqlDetExportIndireta, {{"id_item_nota", Variant(item)}});
  auto drawback = abre(*this, tx2::kSqlBuscaDrawBack, {{"id_item_nota", Variant(item)}});
  // One drawback number serves the whole item: only the first row is read, and a null number
  // counts as none.
  const Variant numero = drawback->IsEmpty() ? Variant::Null() : drawback->Fields(0).Value();
  const std::string linhaDrawback = numero.IsClear() ? std::string() : "nDraw_I51=" + numero.AsString();
  // With no indirect export, a drawback number alone still yields one detExport part; with
  // neither, the item gets none.
  if (indiretas->IsEmpty()) {
    if (linhaDrawback.empty()) return;
    lista.push_back("INCLUIRPARTE=detExport");
    lista.push_back(linhaDrawback);
    lista.push_back("SALVARPARTE=detExport");
    return;
  }
  // Each indirect export gets its own detExport with a nested ExportInd, and the drawback number
  // is repeated in each. Two rows and number 123 give two detExport parts, both with
  // nDraw_I51=123.
  for (; !indiretas->Eof(); indiretas->Next()) {
    lista.push_back("INCLUIRPARTE=detExport");
    if (!linhaDrawback.empty()) lista.push_back(linhaDrawback);
    lista.push_back("INCLUIRPARTE=ExportInd");
    adicionarCamposTX2(lista, *indiretas);
    lista.push_back("SALVARPARTE=ExportInd");
    lista.push_back("SALVARPARTE=detExport");
  }
}

void TF_eDoc::gerarPagamentosTX2NFe(std::vector<std::string>& lista, int id) {
  std::string enviou = "0";
  // The index stays valid only while nothing is inserted or removed ahead of it; up to the erase
  // below, the list is only read on that path.
  int linhaIntermed = procuraLinha(lista, "indIntermed_B25c");
  if (linhaIntermed >= 0) {
    const std::string& l = lista[static_cast<std::size_t>(linhaIntermed)];
    const std::string valor = platform::Trim(l.substr(l.find('=') + 1));
    // Only a value that reads as 1 gives "1"; a missing line, a blank value or other text leaves
    // or sets "0".
    if (!valor.empty()) enviou = platform::StrToIntDef(valor, 0) == 1 ? "1" : "0";
  }
  // The environment of the status reading; unread (country 5860), the manager's NFC-e status gives it.
  std::string ambiente = platform::Trim(lblAmbiente->Caption());
  // The service is asked only when the caption is blank, and "P" is the last resort. The full text
  // goes into the log message, while its first letter is what the queries get.
  if (ambiente.empty())
    ambiente = platform::Trim(ValidarStatusNFeParametros(Conexao().Get("/ManagerAPIWeb/nfce/status")).Ambiente);
  if (ambiente.empty()) ambiente = "P";
  const std::string letra = maiusculas(ambiente.substr(0, 1));
  const Variant empresa = daNota(*this, id, "NF.CODIGO_EMPRESA");
  const int codigoEmpresa = empresa.IsClear() ? 0 : empresa.AsInteger();
  const std::string modelo = buscarModeloDocumentoNFe(id);
  // 0.0 means that no date was found. The payment-code check then lets codes 16 to 19 through,
  // since today is not before 0.0, whereas the path without card treats 0.0 as not in force.
  double vigencia = buscarVigenciaNotaTecnica("2020.006", modelo, letra, "1.00", codigoEmpresa);
  const std::string cnpjIntermed = buscarCNPJIntermediador(id);
  const bool saida = buscarTipoDocumento(id) == 1;
  const double hoje = platform::Now();

  // Codes 16 to 19 only from the technical note's date on.
  auto verificaMeios = [&](TQuery& q) {
    for (q.First(); !q.Eof(); q.Next()) {
      // A missing or non-numeric code becomes 0 and passes the check; 16 and 19 themselves are
      // included in the range.
      const int tPag = platform::StrToIntDef(texto(q, "TPAG_YA02"), 0);
      if (tPag >= 16 && tPag <= 19 && hoje < vigencia) {
        exibirLog("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia " +
                      platform::DateTimeToStr(vigencia) + " para o ambiente de " + ambiente + ".",
                  clRed);
        // The log entry and the note's status change come before Abort, so both are done by the
        // time the build is broken off. The TX2 has not been stored at this point.
        setarNFeDigitacao(id);
        platform::Abort();
      }
    }
    q.First();
  };

  const Variant perfil(buscarIdentificacaoPerfil(id));
  auto cartao = abre(*this, tx2::kSqlTagsNFePagamentoCartao, {{"id_nota_fiscal", Variant(id)},
                                                             {"ENVIOU_B25C", Variant(enviou)},
                                                             {"CNPJ_INTERMED", Variant(cnpjIntermed)},
                                                             {"ID_PERFIL", perfil},
                                                             {"EMPRESA", Variant(codigoEmpresa)},
                                                             {"MODELO_DOC", Variant(modelo)},
                                                             {"AMBIENTE", Variant(letra)}});
  verificaMeios(*cartao);
  auto yb = abre(*this, tx2::kSqlParteYB, {{"ENVIOU_B25C", Variant(enviou)},
                                           {"CNPJ_INTERMED", Variant(cnpjIntermed)},
                                           {"ID_PERFIL", perfil}});
  // Card rows settle the payment: each becomes a YA part and the path below is not reached. The YB
  // part needs the indicator at 1, an outgoing note and the date in force by this machine's clock.
  if (!cartao->IsEmpty()) {
    partes(lista, *cartao, "YA");
    if (enviou == "1" && saida && hoje >= vigencia && !yb->IsEmpty()) partes(lista, *yb, "YB");
    return;
  }

  // No card: the note's own payment; the intermediary indicator only once in force.
  vigencia = buscarVigenciaNotaTecnica("2020.006", modelo, letra, "1.00", codigoEmpresa);
  // The date must be later than 01/01/2021, so 44197.0 itself and the 0.0 of a missing date both
  // count as not in force. Here the server's date decides, not the local clock.
  const bool intermedVigente = vigencia > kInicio2021 && core::BuscaDataServidor() >= vigencia;
  // The header has already written the indicator, so it is taken out again here. enviou falls to
  // "0" with it, which keeps the queries below and the YB test in step with the list.
  if (!intermedVigente && linhaIntermed >= 0) {
    lista.erase(lista.begin() + linhaIntermed);
    linhaIntermed = -1;
    enviou = "0";
  }
  auto parte = abre(*this, tx2::kSqlParteNFe, {{"ID_NOTA_FISCAL", Variant(id)},
                                               {"ENVIOU_B25C", Variant(enviou)},
                                               {"CNPJ_INTERMED", Variant(cnpjIntermed)},
                                               {"EMPRESA", Variant(codigoEmpresa)},
                                               {"MODELO_DOC", Variant(modelo)},
                                               {"AMBIENTE", Variant(letra)}});
  verificaMeios(*parte);
  // Opened again because enviou may have changed since the first open. It is the same query object
  // as before, now with the current parameters.
  yb = abre(*this, tx2::kSqlParteYB, {{"ENVIOU_B25C", Variant(enviou)},
                                      {"CNPJ_INTERMED", Variant(cnpjIntermed)},
                                      {"ID_PERFIL", perfil}});
  partes(lista, *parte, "YA");
  if (enviou == "1" && saida && !yb->IsEmpty()) partes(lista, *yb, "YB");
}

void TF_eDoc::gravarTX2NFe(const TNFe& r) {
  // Storing is a side copy: on a platform::Exception the column keeps its earlier content while
  // r.NFe stays complete in memory. Nothing is logged, so a stale ARQUIVO_TX2 is the only trace.
  try {
    std::string texto;
    // Every line ends in CR LF, the last one too.
    for (const std::string& l : r.NFe) texto += l + "\r\n";
    auto q = core::NovaQuery();
    q->SQL.SetText("UPDATE TALVO_NFE.NOTA_FISCAL SET ARQUIVO_TX2 = :ARQUIVO WHERE ID_NOTA_FISCAL = :ID");
    q->ParamByName("ARQUIVO").SetValue(Variant(texto));
    q->ParamByName("ID").SetValue(Variant(r.id_nota));
    q->ExecSQL();
  } catch (const platform::Exception&) {
    // the block is sent all the same
  }
}

// ---- checks -------------------------------------------------------------------------------

void TF_eDoc::validarCategoriaNotaEntrada(int tpNF, int id) {
  // The query returns the categories that break the rule, so no row means the note passes. With
  // several rows, the message names only the first.
  if (tpNF != 0) return;
  exibirLog("Validando Categoria da Nota de Entrada", clBlack);
  auto q = abre(*this, tx2::kSqlCategoriaSemEstorno, {{"id_nota", Variant(id)}});
  if (!q->IsEmpty())
    throw platform::Exception(
        "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de Estorno(Saída) na "
        "Categoria da Nota!\rCategoria de Entrada: " +
        texto(*q, "SEQUENCIAL_CATEGORIA_ENTRADA") + "-" + texto(*q, "DESCRICAO"));
  exibirLog("Categoria da Nota de Entrada Validada!!", clGreen);
}

void TF_eDoc::validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica) {
  // Both ends are allowed: 920 and 969 pass, 919 and 970 raise. Other issuers are not limited
  // here.
  if (pessoaFisica && (serie < 920 || serie > 969))
    throw platform::Exception("Atenção! Série " + std::to_string(serie) +
                              " não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série "
                              "entre 920 e 969");
}

// ---- lookups ------------------------------------------------------------------------------

std::string TF_eDoc::buscarModeloDocumentoNFe(int id) {
  // The outer join keeps a note that has no model, and NVL then gives '55', the NF-e model. The
  // last line gives the same answer when the note itself is not found.
  auto q = abre(*this, 
      "SELECT NVL(M.CODIGO, '55') CODIGO\n"
      "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_FIS.MODELO_DOCUMENTO_EFD M\n"
      " WHERE NF.ID_NOTA_FISCAL = :id_nota\n"
      "   AND M.ID_MODELO_DOCUMENTO_EFD(+) = NF.ID_MODELO_DOCUMENTO_EFD",
      {{"id_nota", Variant(id)}});
  const std::string m = q->IsEmpty() ? std::string() : texto(*q, "CODIGO");
  return m.empty() ? "55" : m;
}

// The join to the category is an inner one, so a note without category gives no row and thus "",
// the same as a null column. The column name is pasted into the SQL and must be fixed text.
std::string campoCategoria(TF_eDoc& f, int id, const char* coluna) {
  auto q = abre(f, std::string("SELECT C.") + coluna +
                    " VALOR\n"
                    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_VEN.CATEGORIA_PEDIDO C\n"
                    " WHERE NF.ID_NOTA_FISCAL = :id_nota\n"
                    "   AND C.SEQUENCIAL_CATEGORIA_PEDIDO = NF.CATEGORIA",
                {{"id_nota", Variant(id)}});
  return q->IsEmpty() ? std::string() : texto(*q, "VALOR");
}

std::string TF_eDoc::buscarCNPJIntermediador(int id) { return campoCategoria(*this, id, "CNPJ_INTERMEDIADOR"); }

std::string TF_eDoc::buscarIdentificacaoPerfil(int id) { return campoCategoria(*this, id, "IDENTIFICACAO_PERFIL"); }

int TF_eDoc::buscarTipoDocumento(int id) {
  // A null or missing type gives 0, which gerarPagamentosTX2NFe treats as not outgoing, so no YB
  // part is written.
  const Variant v = daNota(*this, id, "NF.TIPO_DOCUMENTO");
  return v.IsClear() ? 0 : v.AsInteger();
}

double TF_eDoc::buscarVigenciaNotaTecnica(const std::string& codigo, const std::string& modelo,
                                          const std::string& ambiente, const std::string& versao, int empresa) {
  // No row and a null date both give 0.0; callers have to decide what a missing date means for
  // them.
  auto q = abre(*this, tx2::kSqlVigencia, {{"CODTECNICO", Variant(codigo)},
                                    {"EMPRESA", Variant(empresa)},
                                    {"MODELO_DOCUMENTO", Variant(modelo)},
                                    {"VERSAO", Variant(versao)},
                                    {"AMBIENTE", Variant(ambiente)}});
  const Variant v = q->IsEmpty() ? Variant::Null() : q->Fields(0).Value();
  return v.IsClear() ? 0.0 : q->Fields(0).AsDateTime();
}

double TF_eDoc::buscarVigenciaNotaTecnicaFD(const std::string& codigo, const std::string& modelo,
                                            const std::string& ambiente, const std::string& versao, int empresa) {
  // Gives the same answer as buscarVigenciaNotaTecnica but through a query from Global_Library,
  // without the form's prepared ones. Both use the same SQL, so a parameter added to it must be
  // set in both.
  auto q = Global_Library::NovaQuery(tx2::kSqlVigencia);
  q->ParamByName("CODTECNICO").SetValue(Variant(codigo));
  q->ParamByName("EMPRESA").SetValue(Variant(empresa));
  q->ParamByName("MODELO_DOCUMENTO").SetValue(Variant(modelo));
  q->ParamByName("VERSAO").SetValue(Variant(versao));
  q->ParamByName("AMBIENTE").SetValue(Variant(ambiente));
  q->Open();
  return q->IsEmpty() || q->Fields(0).IsNull() ? 0.0 : q->Fields(0).AsDateTime();
}


}  // namespace edoc
