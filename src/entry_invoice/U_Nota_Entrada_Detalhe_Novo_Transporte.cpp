// U_Nota_Entrada_Detalhe_Novo_Transporte.cpp - the code fields of the
// entry-invoice editor that name a row of another register and show its
// name: carrier (also proposed from a CT-e's party), transport modality,
// freight cities, currency index, the sales and purchase commission
// closings and the requester. Each has its lookup and its exit check.
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Cabecalho_p.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using namespace cabecalho;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;

namespace {

/// The shared lookup F_PesquisaGlobal over the lines; Null when cancelled.
Variant pesquisa(std::initializer_list<const char*> linhas, int resultado, bool palavra) {
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  // The dialog and its query are shared by the lookups, so the previous statement has to be closed
  // and cleared before new lines are added.
  p.Query->Close();
  p.Query->SQL.Clear();
  for (const char* l : linhas) p.Query->SQL.Add(l);
  // The result column is counted from 1: the carrier lookup passes 2 because its code is the
  // second column selected, the modality lookup 1.
  p.ResultField = resultado;
  p.WordSearch = palavra;
  return p.Open();
}

/// F_PesquisaGlobal5 with values bound before it opens (the dialog keeps the names that remain).
Variant pesquisa5(const std::string& sql, int resultado, int campo, int operador,
                  std::initializer_list<std::pair<const char*, Variant>> valores) {
  core::TF_PesquisaGlobal5& p = *core::F_PesquisaGlobal5;
  p.Query->Close();
  // The text goes in before the values, because the parameters are found by the names in it. A
  // caller must supply a value for each colon name its statement uses.
  p.Query->SQL.SetText(sql);
  for (const auto& [nome, valor] : valores) p.Query->ParamByName(nome).SetValue(valor);
  return p.Open(sql, resultado, campo, operador, core::pgStyle::pgWordSearch, "");
}

/// The closings of the sales commission still free: created from the start of the
/// process, calculated, named by no other invoice.
constexpr const char* kComissaoVendaLivre =
    "   AND CCA.ID_HISTORICO_CALCULO_COMISSAO IS NOT NULL\n"
    "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA N\n"
    "                    WHERE N.ID_CONTA_CORRENTE_AGENTE = CCA.ID_CONTA_CORRENTE_AGENTE\n"
    "                      AND N.SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL_NOTA_ENTRADA)";

// The free closings of the purchase side: of the bound TIPO, of a kind that creates no payable,
// without a payable of their own, calculated or of origin 'E', and named by no other invoice. The
// fragment starts with AND, so it can only follow a WHERE clause that uses the aliases CCE and EC.
// The <> on the invoice key lets an invoice pass the check with the closing it already holds.
constexpr const char* kComissaoCompraLivre =
    "   AND EC.SEQUENCIAL_ESPECIE_COMISSAO = CCE.SEQUENCIAL_ESPECIE_COMISSAO AND NVL(EC.GERAR_TITULO, 0) = 0\n"
    "   AND CCE.SEQUENCIAL_TITULO_PAGAR IS NULL AND CCE.TIPO = :TIPO\n"
    "   AND (CCE.ID_HISTORICO_COMISSAO_ENTIDADE IS NOT NULL OR CCE.ORIGEM = 'E')\n"
    "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA N\n"
    "                    WHERE N.ID_CONTA_CORRENTE_ENTIDADE = CCE.ID_CONTA_CORRENTE_ENTIDADE\n"
    "                      AND N.SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL_NOTA_ENTRADA)";

}  // namespace

// ---- carrier ---------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_transportadoraClick(TObject* Sender) {
  Foca(DBEdit13);
  const Variant v = pesquisa({"SELECT /*PRG#4407*/ Razao_Social \"Razão Social\", Sequencial_Transportadora \"Código\"",
                              "  FROM TALVO_VEN.Transportadora", " WHERE razao_social like :wordsearch "},
                             2, true);
  // A cancelled lookup returns Null and leaves the record untouched. A choice puts the record into
  // edit, writes the code and runs the field's exit check, so a picked code meets the same tests
  // as a typed one. The other lookups that fill a code follow the same steps.
  if (v.IsClear()) return;
  Edita(*m_lista->Q_Nota_Entrada);
  m_lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_TRANSPORTADORA").SetValue(v);
  DBEdit13Exit(Sender);
}

// Checks the carrier code and copies the carrier's data into the invoice. It does nothing unless
// the record is being edited and the lookup button is enabled, so a locked field is not checked.
// Other methods call it after writing the code, to bring the name and plate in line.
void TF_Nota_Entrada_Detalhe_Novo::DBEdit13Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> TField& { return nota.FieldByName(c); };
  if (!EmEdicao(nota) || !b_transportadora->Enabled()) return;
  const Variant codigo = F("SEQUENCIAL_TRANSPORTADORA").Value();
  // 1
  if (F("SEQUENCIAL_TRANSPORTADORA").AsFloat() <= 0) {
    // A code that is empty, zero or negative counts as no carrier: the name goes, while the plate
    // and its state stay as they were.
    F("RAZAO_SOCIAL").Clear();
  } else {
    // 2
    auto q = Consulta({"SELECT RAZAO_SOCIAL, PLACA_VEICULO, UF_PLACA, ID_ENTIDADE FROM TALVO_VEN.TRANSPORTADORA",
                       " WHERE SEQUENCIAL_TRANSPORTADORA = :S"},
                      {{"S", codigo}});
    if (q->IsEmpty()) {
      // The message has already told the user, so Abort, which shows nothing itself, ends the exit
      // and whatever called it. The record's name and plate are still the earlier ones, since they
      // are written only after this test.
      MessageDlg("Tranportadora não encontrada ou não cadastrada!", TMsgDlgType::mtWarning, mbOK);
      Foca(DBEdit13);
      platform::Abort();
    }
    // Plate and state are taken from the carrier each time this runs, replacing what the record
    // held, including with null when the carrier has none.
    F("PLACA_VEICULO").SetValue(q->FieldByName("PLACA_VEICULO").Value());
    F("UF_PLACA").SetValue(q->FieldByName("UF_PLACA").Value());
    F("RAZAO_SOCIAL").SetValue(q->FieldByName("RAZAO_SOCIAL").Value());
    // 3
    if (core::EntidadeAtiva(q->FieldByName("ID_ENTIDADE").AsFloat()) == 0)
      Recusa("Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
  }
}

// Proposes as carrier the one registered for the same entity as the invoice's party. It works only
// for document model 57, the CT-e, with the transport tab visible, and only when the supplier or
// the customer differs from the remembered codes.
void TF_Nota_Entrada_Detalhe_Novo::SugereTransportadoraCTe() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> TField& { return nota.FieldByName(c); };
  // 1, 2
  if (platform::Trim(F("CODIGO_MODELO_DOCUMENTO").AsString()) != "57" || !tbsTransporte->TabVisible()) return;
  // Both codes must equal the remembered ones to stop here. An empty code compares as 0, so
  // clearing a party is a change as well.
  if (F("CODIGO_FORNECEDOR").AsFloat() == v_codigo_fornecedor_old && F("CODIGO_CLIENTE").AsFloat() == v_codigo_cliente_old)
    return;
  // 3
  const bool cliente = !platform::Trim(F("CODIGO_CLIENTE").AsString()).empty();
  // The customer has precedence: the supplier's code is used only when the customer's is blank.
  // The same choice picks the table joined further down.
  const double parte = F(cliente ? "CODIGO_CLIENTE" : "CODIGO_FORNECEDOR").AsFloat();
  const bool inserindo = nota.State() == TDataSetState::dsInsert;
  // 4
  if (parte <= 0) {
    // Without a party there is nothing to propose. A new invoice drops a carrier it already holds,
    // while an existing one keeps the carrier that was saved.
    if (inserindo && !Vazio(F("SEQUENCIAL_TRANSPORTADORA"))) {
      F("SEQUENCIAL_TRANSPORTADORA").Clear();
      F("RAZAO_SOCIAL").Clear();
    }
    return;
  }
  // 5: the carrier of the party's own entity; the lowest key when the entity has several.
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT T.SEQUENCIAL_TRANSPORTADORA, T.RAZAO_SOCIAL, T.ID_ENTIDADE");
  q->SQL.Add("  FROM TALVO_VEN.TRANSPORTADORA T, TALVO_VEN.ENTIDADE E");
  // Either variant opens the WHERE clause and names its table P, so the next lines can continue
  // with AND and use P.ID_ENTIDADE for both.
  q->SQL.Add(cliente ? "     , TALVO_FIN.CLIENTE P WHERE P.CODIGO_CLIENTE = :PARTE"
                     : "     , TALVO_MAT.FORNECEDOR P WHERE P.CODIGO_FORNECEDOR = :PARTE");
  q->SQL.Add("   AND E.ID_ENTIDADE = P.ID_ENTIDADE AND T.ID_ENTIDADE = E.ID_ENTIDADE");
  q->SQL.Add(" ORDER BY T.SEQUENCIAL_TRANSPORTADORA");
  q->ParamByName("PARTE").SetAsFloat(parte);
  q->Open();
  Edita(nota);
  if (!q->IsEmpty()) {
    const Variant proposta = q->Fields(0).Value();
    if (proposta.AsFloat() != F("SEQUENCIAL_TRANSPORTADORA").AsFloat()) {
      // Only an existing invoice that already has a different carrier asks first: with 10 stored
      // and 25 proposed, answering no keeps 10. A new invoice, or one without a carrier, takes 25
      // without a question.
      if (!inserindo && !Vazio(F("SEQUENCIAL_TRANSPORTADORA"))) {
        if (MessageDlg("Deseja alterar a Transportadora da aba de Transporte ?", TMsgDlgType::mtConfirmation,
                       mbYesNo) == mrYes)
          F("SEQUENCIAL_TRANSPORTADORA").SetValue(proposta);
      } else {
        F("SEQUENCIAL_TRANSPORTADORA").SetValue(proposta);
      }
    }
  } else {
    // When the party's entity has no carrier, the code is cleared without a question, on an
    // existing invoice too.
    F("SEQUENCIAL_TRANSPORTADORA").Clear();
  }
  // Runs whichever way the code was settled, so that name, plate and state match the carrier now
  // in the record. With the code cleared it also clears the name.
  DBEdit13Exit(this);
}

// ---- transport modality ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_modalidadeClick(TObject* Sender) {
  Foca(DBEdit17);
  const Variant v = pesquisa(
      {"SELECT /*PRG#4407*/ codigo_modalidade_transporte \"Código\",descricao_modalidade_transp \"Descrição\"",
       "  FROM TALVO_MAT.MODALIDADE_TRANSPORTE ", " WHERE descricao_modalidade_transp like :wordsearch "},
      1, true);
  if (v.IsClear()) return;
  Edita(*m_lista->Q_Nota_Entrada);
  // The lookup writes the code the user knows, not the key. DBEdit17Exit then finds
  // ID_MODALIDADE_TRANSPORTE from it.
  m_lista->Q_Nota_Entrada->FieldByName("CODIGO_MODALIDADE_TRANSPORTE").SetValue(v);
  DBEdit17Exit(Sender);
}

// Turns the typed modality code into its key, description and plate flag. These three fields have
// to be written together, because the key is what identifies the modality while the code is only
// what the user types.
void TF_Nota_Entrada_Detalhe_Novo::DBEdit17Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> TField& { return nota.FieldByName(c); };
  if (!EmEdicao(nota)) return;
  const std::string codigo = platform::Trim(F("CODIGO_MODALIDADE_TRANSPORTE").AsString());
  // An empty code is a valid entry: the key and description are emptied and the plate flag set to
  // 0 so that nothing of the former modality remains.
  if (codigo.empty()) {
    F("ID_MODALIDADE_TRANSPORTE").Clear();
    F("DESCRICAO_MODALIDADE_TRANSP").SetAsString("");
    F("UTILIZA_PLACA").SetAsInteger(0);
    return;
  }
  // The NVL makes a modality without the flag count as not using a plate, so the record receives a
  // number and not a null.
  auto q = Consulta({"SELECT ID_MODALIDADE_TRANSPORTE, DESCRICAO_MODALIDADE_TRANSP, NVL(UTILIZA_PLACA, 0) UTILIZA_PLACA",
                     "  FROM TALVO_MAT.MODALIDADE_TRANSPORTE WHERE CODIGO_MODALIDADE_TRANSPORTE = :C"},
                    {{"C", Variant(codigo)}});
  if (q->IsEmpty()) {
    // An unknown code returns the focus to the field and aborts before the assignments below, so
    // the former key and description are still in the record.
    MessageDlg("Modalidade de Transporte não encontrada!", TMsgDlgType::mtWarning, mbOK);
    Foca(DBEdit17);
    platform::Abort();
  }
  F("ID_MODALIDADE_TRANSPORTE").SetValue(q->Fields(0).Value());
  F("DESCRICAO_MODALIDADE_TRANSP").SetValue(q->Fields(1).Value());
  F("UTILIZA_PLACA").SetValue(q->Fields(2).Value());
  // The plate field is shown or hidden at once, from the value just read, without waiting for the
  // record to be loaded again.
  ExibePlacaVeiculo(q->Fields(2).AsInteger() == 1);
}

// ---- freight cities, currency ------------------------------------------------------------------------------

namespace {

// Shared by the origin and destination buttons. The city's code is returned from column 1, and the
// search works on column 2, the city's name.
Variant pesquisaCidade() {
  return core::F_PesquisaGlobal5->Open(
      "SELECT id_cidade \"Código\",       Descricao \"Cidade\",       UF                   FROM talvo_fin.cidade    ",
      1, 2, 1, core::pgStyle::pgWordSearch, "");
}

}  // namespace

// Fills ORIGEM_FRETE with the chosen city and lets DBEdit19Exit fetch its name.
void TF_Nota_Entrada_Detalhe_Novo::btnCidadeOrigemClick(TObject* Sender) {
  Foca(DBEdit19);
  const Variant v = pesquisaCidade();
  if (v.IsClear()) return;
  Edita(*m_lista->Q_Nota_Entrada);
  m_lista->Q_Nota_Entrada->FieldByName("ORIGEM_FRETE").SetValue(v);
  DBEdit19Exit(Sender);
}

// The destination counterpart: the code goes to DESTINO_FRETE and DBEdit22Exit fetches the name.
void TF_Nota_Entrada_Detalhe_Novo::btnCidadeDestinoClick(TObject* Sender) {
  Foca(DBEdit22);
  const Variant v = pesquisaCidade();
  if (v.IsClear()) return;
  Edita(*m_lista->Q_Nota_Entrada);
  m_lista->Q_Nota_Entrada->FieldByName("DESTINO_FRETE").SetValue(v);
  DBEdit22Exit(Sender);
}

// Only refreshes the name shown beside the code. Unlike the carrier's exit it neither warns nor
// aborts: the description takes whatever the search for the code returns. Outside edit mode
// nothing is written.
void TF_Nota_Entrada_Detalhe_Novo::DBEdit19Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!EmEdicao(nota)) return;
  nota.FieldByName("CID_ORIG_DESC")
      .SetValue(core::BuscaValorCampo("talvo_fin.cidade", "descricao", "id_cidade", "",
                                      nota.FieldByName("ORIGEM_FRETE").Value()));
}

// Works as the origin's exit does, on the destination pair DESTINO_FRETE and CID_DEST_DESC; the
// two pairs must not be mixed.
void TF_Nota_Entrada_Detalhe_Novo::DBEdit22Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!EmEdicao(nota)) return;
  nota.FieldByName("CID_DEST_DESC")
      .SetValue(core::BuscaValorCampo("talvo_fin.cidade", "descricao", "id_cidade", "",
                                      nota.FieldByName("DESTINO_FRETE").Value()));
}

void TF_Nota_Entrada_Detalhe_Novo::b_moedaClick(TObject* Sender) {
  Foca(DBEdit31);
  // This statement has no :wordsearch parameter, so the word search is switched off here, unlike
  // in the carrier and modality lookups. The code is column 2.
  const Variant v = pesquisa({"SELECT /*PRG #1754*/ descricao \"Descrição\", codigo_indice \"Código\"",
                              "FROM TALVO_FIN.indice "},
                             2, false);
  if (v.IsClear()) return;
  Edita(*m_lista->Q_Nota_Entrada);
  m_lista->Q_Nota_Entrada->FieldByName("CODIGO_INDICE").SetValue(v);
  DBEdit31Exit(Sender);
}

// Brings DESCRICAO_INDICE in line with the currency code, both after typing and after the lookup.
// There is no refusal of an unknown code here.
void TF_Nota_Entrada_Detalhe_Novo::DBEdit31Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!EmEdicao(nota)) return;
  nota.FieldByName("DESCRICAO_INDICE")
      .SetValue(core::BuscaValorCampo("TALVO_FIN.indice", "descricao", "codigo_indice", "",
                                      nota.FieldByName("CODIGO_INDICE").Value()));
}

// ---- commission closings -------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::SbtContaCorrenteClick(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // The supplier is needed first because the list is limited to the representative that shares the
  // supplier's entity. The supplier's field may be locked by existing items or payables, so it
  // gets the focus only when enabled.
  if (nota.FieldByName("CODIGO_FORNECEDOR").IsNull()) {
    Aviso("Informe o Fornecedor!");
    if (DBEdit1->Enabled()) Foca(DBEdit1);
    return;
  }
  // With this check switched off the button offers nothing and the exit accepts the code as it
  // stands.
  if (!valida_comissao) return;
  // The closing's code is column 4 of the list. The invoice's own key is bound as well, so that
  // the closing it already names is still offered.
  const Variant v = pesquisa5(
      std::string("SELECT R.CODIGO_REPRESENTANTE \"Código Representante\", R.NOME_FANTASIA \"Nome Fantasia\",\n"
                  "       CCA.VALOR \"Valor\", CCA.ID_CONTA_CORRENTE_AGENTE \"Código Fechamento Comissão\"\n"
                  "  FROM TALVO_FIN.CONTA_CORRENTE_AGENTE CCA, TALVO_FIN.REPRESENTANTE R, TALVO_MAT.FORNECEDOR F\n"
                  " WHERE R.CODIGO_REPRESENTANTE = CCA.CODIGO_REPRESENTANTE\n"
                  "   AND F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR AND R.ID_ENTIDADE = F.ID_ENTIDADE\n"
                  "   AND CCA.DATA_CRIACAO >= (SELECT TRUNC(C.INICIO_FECHAMENTO_COMISSAO) FROM TALVO.CONFIG_TALVO C)\n") +
          kComissaoVendaLivre,
      4, 1, 1,
      {{"CODIGO_FORNECEDOR", nota.FieldByName("CODIGO_FORNECEDOR").Value()},
       {"SEQUENCIAL_NOTA_ENTRADA", Variant(chaveNota())}});
  if (v.IsClear()) return;
  Edita(nota);
  nota.FieldByName("ID_CONTA_CORRENTE_AGENTE").SetAsFloat(v.AsFloat());
  DBContaCorrenteExit(Sender);
}

// Checks a typed or chosen sales closing again against the conditions for a free one. An empty
// field, or the check switched off, ends it at once. A code that fails is removed from the record,
// so a refused closing cannot be saved by leaving the field.
void TF_Nota_Entrada_Detalhe_Novo::DBContaCorrenteExit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (Vazio(nota.FieldByName("ID_CONTA_CORRENTE_AGENTE")) || !valida_comissao) return;
  auto q = core::NovaQuery();
  // The supplier is joined with an outer join and is not a filter here. That keeps two failures
  // apart: no row means the closing is not valid or not free, while a row with another supplier
  // means that it belongs to someone else.
  q->SQL.SetText(std::string("SELECT CCA.ID_CONTA_CORRENTE_AGENTE, R.CODIGO_REPRESENTANTE, R.NOME_FANTASIA,\n"
                             "       F.CODIGO_FORNECEDOR\n"
                             "  FROM TALVO_FIN.CONTA_CORRENTE_AGENTE CCA, TALVO_FIN.REPRESENTANTE R,\n"
                             "       TALVO_MAT.FORNECEDOR F\n"
                             " WHERE CCA.ID_CONTA_CORRENTE_AGENTE = :ID\n"
                             "   AND R.CODIGO_REPRESENTANTE = CCA.CODIGO_REPRESENTANTE\n"
                             "   AND F.ID_ENTIDADE(+) = R.ID_ENTIDADE\n"
                             "   AND CCA.DATA_CRIACAO >= (SELECT C.INICIO_FECHAMENTO_COMISSAO FROM TALVO.CONFIG_TALVO C)\n") +
                 kComissaoVendaLivre + "\n ORDER BY F.CODIGO_FORNECEDOR");
  q->ParamByName("ID").SetValue(nota.FieldByName("ID_CONTA_CORRENTE_AGENTE").Value());
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  q->Open();
  if (q->IsEmpty()) {
    Aviso("Comissão de Fechamento inválida ou não foi fechada a comissão!");
  } else if (q->FieldByName("CODIGO_FORNECEDOR").AsFloat() != nota.FieldByName("CODIGO_FORNECEDOR").AsFloat()) {
    Aviso("Fornecedor informado na nota diferente do representante informado no fechamento da comissão!");
  } else {
    // Only a valid closing returns here; both warnings fall through to the clearing below.
    return;
  }
  // The record is put into edit before the code is cleared, since this exit does not test for edit
  // mode beforehand. The focus goes back to the field without an Abort, so the caller carries on.
  Edita(nota);
  nota.FieldByName("ID_CONTA_CORRENTE_AGENTE").Clear();
  Foca(DBContaCorrente);
}

void TF_Nota_Entrada_Detalhe_Novo::b_comissaoentidadeClick(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (nota.FieldByName("CODIGO_FORNECEDOR").IsNull()) {
    Aviso("Informe o Fornecedor!");
    if (DBEdit1->Enabled()) Foca(DBEdit1);
    return;
  }
  // One field serves two kinds of closing, purchase commission and purchase freight; the button
  // works when either check is switched on.
  if (!valida_comissao_compra && !valida_fechamento_frete_compra) return;
  // TIPO is bound as 'CG' when the purchase commission check is on and as 'FG' otherwise, so the
  // commission has precedence when both are on. As in the sales lookup, the supplier's entity
  // limits the list and the closing's code is column 4.
  const Variant v = pesquisa5(
      std::string("SELECT E.CODIGO_ENTIDADE \"Código Entidade\", E.FANTASIA \"Nome Fantasia\", CCE.VALOR \"Valor\",\n"
                  "       CCE.ID_CONTA_CORRENTE_ENTIDADE \"Código Fechamento Comissão\"\n"
                  "  FROM TALVO_VEN.CONTA_CORRENTE_ENTIDADE CCE, TALVO_VEN.ENTIDADE E, TALVO_FIN.ESPECIE_COMISSAO EC,\n"
                  "       TALVO_MAT.FORNECEDOR F\n"
                  " WHERE E.ID_ENTIDADE = CCE.ID_ENTIDADE\n"
                  "   AND F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR AND CCE.ID_ENTIDADE = F.ID_ENTIDADE\n"
                  "   AND CCE.DATA_CRIACAO >= (SELECT TRUNC(C.INI_FECHAMENTO_COMISSAO_COMPRA) FROM TALVO.CONFIG_TALVO C)\n") +
          kComissaoCompraLivre,
      4, 1, 1,
      {{"CODIGO_FORNECEDOR", nota.FieldByName("CODIGO_FORNECEDOR").Value()},
       {"TIPO", Variant(valida_comissao_compra ? "CG" : "FG")},
       {"SEQUENCIAL_NOTA_ENTRADA", Variant(chaveNota())}});
  if (v.IsClear()) return;
  Edita(nota);
  nota.FieldByName("ID_CONTA_CORRENTE_ENTIDADE").SetAsFloat(v.AsFloat());
  DBE_ComissaoEntidadeExit(Sender);
}

// The purchase counterpart of DBContaCorrenteExit, for commission or freight. It picks the type by
// the same rule as the lookup, so a closing chosen there is checked here under the same TIPO.
void TF_Nota_Entrada_Detalhe_Novo::DBE_ComissaoEntidadeExit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (Vazio(nota.FieldByName("ID_CONTA_CORRENTE_ENTIDADE")) ||
      (!valida_comissao_compra && !valida_fechamento_frete_compra))
    return;
  // Fixes the kind once for both the bound TIPO and the wording of the warning, so that the
  // message names the kind that was searched.
  const bool compra = valida_comissao_compra;
  auto q = core::NovaQuery();
  // As on the sales side, the supplier is read but not filtered, so that a closing of another
  // entity gets its own message and not the one for a closing that was not found.
  q->SQL.SetText(std::string("SELECT CCE.ID_CONTA_CORRENTE_ENTIDADE, F.CODIGO_FORNECEDOR\n"
                             "  FROM TALVO_VEN.CONTA_CORRENTE_ENTIDADE CCE, TALVO_FIN.ESPECIE_COMISSAO EC,\n"
                             "       TALVO_MAT.FORNECEDOR F\n"
                             " WHERE CCE.ID_CONTA_CORRENTE_ENTIDADE = :ID\n"
                             "   AND F.ID_ENTIDADE(+) = CCE.ID_ENTIDADE\n"
                             "   AND CCE.DATA_CRIACAO >= (SELECT C.INI_FECHAMENTO_COMISSAO_COMPRA FROM TALVO.CONFIG_TALVO C)\n") +
                 kComissaoCompraLivre + "\n ORDER BY F.CODIGO_FORNECEDOR");
  q->ParamByName("ID").SetValue(nota.FieldByName("ID_CONTA_CORRENTE_ENTIDADE").Value());
  q->ParamByName("TIPO").SetAsString(compra ? "CG" : "FG");
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  q->Open();
  if (q->IsEmpty()) {
    // All the conditions sit in one query, so an empty result does not tell which of them failed.
    // The message therefore lists the possible causes: not closed, already used by another
    // invoice, start date of the process, or a kind that creates a payable.
    Aviso(std::string("Código de Fechamento não Localizado!\rVerifique se ") +
          (compra ? "a Comissão Compra foi fechada ou " : "o Frete Compra foi fechado ou ") +
          "\rSe este fechamento já foi relacionado a um outra Nota Entrada ou \r"
          "Se está setado a Data de Início do Processo de Fechamento de " +
          (compra ? "Comissão de Compra" : "Frete Compra") +
          " no Config do Sistema ou \rSe a Espécie de Comissão de Fechamento está configurada para gerar título a pagar!");
  } else if (q->FieldByName("CODIGO_FORNECEDOR").AsFloat() != nota.FieldByName("CODIGO_FORNECEDOR").AsFloat()) {
    Aviso("Fornecedor informado na nota diferente da entidade informada no fechamento da comissão!");
  } else {
    return;
  }
  // Reached only after one of the two warnings: the code is removed and the user is returned to
  // the field.
  Edita(nota);
  nota.FieldByName("ID_CONTA_CORRENTE_ENTIDADE").Clear();
  Foca(DBE_ComissaoEntidade);
}

// ---- requester -------------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_solicitanteClick(TObject* Sender) {
  // The join to v_entidade leaves out employees without a matching entity. The employee's code is
  // column 2, while the search runs over the name.
  const Variant v = pesquisa({"Select /*PRG #1754*/  f.nome \"Nome\", f.codigo_funcionario \"Código\" from "
                              "talvo_rh.funcionario f, talvo_ven.v_entidade e where f.id_entidade = e.id_entidade",
                              "and f.nome like :wordsearch"},
                             2, true);
  if (v.IsClear()) return;
  Edita(*m_lista->Q_Nota_Entrada);
  m_lista->Q_Nota_Entrada->FieldByName("CODIGO_FUNCIONARIO").SetValue(v);
  DBEdit11Exit(Sender);
}

// Shows the requester's name and refuses one whose entity is inactive. The name is looked up first
// and used as proof that the employee exists. Unlike the other name fields, it calls Edita at the
// start instead of stopping when the record is not in edit.
void TF_Nota_Entrada_Detalhe_Novo::DBEdit11Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  Edita(nota);
  const Variant codigo = nota.FieldByName("CODIGO_FUNCIONARIO").Value();
  nota.FieldByName("NOME").SetValue(
      core::BuscaValorCampo("talvo_rh.funcionario", "nome", "codigo_funcionario", "", codigo));
  // An empty or unknown code leaves the name blank and ends here without a message, so the entity
  // is checked only for an employee that was found.
  if (Vazio(nota.FieldByName("NOME"))) return;
  // An employee without an entity is passed on as entity 0, since a null cannot be turned into the
  // number the check expects.
  const Variant entidade = core::BuscaValorCampo("talvo_rh.funcionario", "id_entidade", "codigo_funcionario", "", codigo);
  if (core::EntidadeAtiva(entidade.IsClear() ? 0 : entidade.AsFloat()) == 0)
    Recusa("Atenção! Esse Solicitante encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
}

}  // namespace entry_invoice
