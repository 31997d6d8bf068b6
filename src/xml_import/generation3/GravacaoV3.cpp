// GravacaoV3.cpp - the generation-3 import save: the checks before any
// write, then in one transaction under the guard (a savepoint inside a
// caller's) the header, the cattle-order and B.O. links, the supplier's
// codes, the items grouped by material and remittance note, the learned
// mappings, the item rows with their credit decisions, the distribution,
// the delivered orders, the payable titles, the related documents, the box
// quantities and the supplier's text as received; after the commit the new
// invoice is closed and opened in the editor. A failure before the commit
// leaves nothing ("Erro ao importar nota ..."); one after it names the
// imported document, which stays.
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "documents/nfe400/procNFe_v400.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/xml/XMLDocument.h"
#include "suite/ValorDistribuirItem.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation3/ConsultasCategoria.h"
#include "xml_import/GravacaoComum.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using platform::db::TRxMemoryData;

namespace {

using gravacao::Consulta;
using gravacao::Linha;
using gravacao::Marcado;
using gravacao::TresDigitos;

/// A document amount ("." decimal point); 0 when empty or not a number.
double valorDoc(const std::string& texto) { return texto.empty() ? 0 : NumeroXML(texto).value_or(0); }



/// A refusal of the save: the text as it stands, after the focus moved.
[[noreturn]] void recusa(const std::string& texto, TWinControl* foco = nullptr) {
  // A control that cannot take the focus is skipped, so the message is raised either way. The move
  // comes before the throw because nothing after the throw runs.
  if (foco && foco->CanFocus()) foco->SetFocus();
  throw platform::Exception(texto);
}


}  // namespace

/// One item of the invoice: the rows of one material and remittance note.
struct ItemGravacaoV3 {
  // Amounts start at zero because GravaNota adds row after row to them. id_item, FatorConversao,
  // QuantidadeCompra, QtdeCxPc and AplicacaoDireta come from the first row of the run and are not
  // added up.
  double id_item = 0, FatorConversao = 0, QuantidadeConvertida = 0, QuantidadeCompra = 0, QtdeCxPc = 0;
  int AplicacaoDireta = 0;
  std::string ProdutoPara, DescricaoProdutoPara, UnidadeMedida, UnidadeMaterial, UnidadeEstoque, CfopPara, IcmsPara,
      IpiPara, CofinsPara;
  // The three ids are filled only with vImpostoEntradaAutomatico on. FormatoSt is then the first
  // row's value; otherwise GravaNota sets it once the run's ST amount is known.
  Variant idIcms, idIpi, idPisCofins, FormatoSt;
  double SequencialNotaSaida = 0, ProdutoValor = 0, ProdutoQtde = 0, ProdutoUnitario = 0, CodigoAlmoxarifado = 0,
         ValorFrete = 0;
  double AliquotaIPI = 0, AliquotaPis = 0, AliquotaCofins = 0, AliquotaIcms = 0, AliquotaIcmsST = 0, ReducaoIcms = 0;
  double BaseCalculoIcmsST = 0, ValorIcmsST = 0, BaseCalculoIPI = 0, ValorIPI = 0, BaseCalculoPIS = 0,
         BaseCalculoCofins = 0, ValorPIS = 0, ValorCofins = 0, BaseCalculoIcms = 0, ValorIcms = 0, DescontoItem = 0,
         DespesasAcessorias = 0, AliquotaStRetido = 0, BaseStRetido = 0, ReducaoStRetido = 0, ValorStRetido = 0;
  bool IcmsDoDocumento = false;  ///< a CT-e item whose every row took the document's whole ICMS
};

namespace {

using Item = ItemGravacaoV3;

/// The grid's rows by material then "Agrupar Qtde", as the save visits them.
std::vector<int> ordemPorMaterial(TRxMemoryData& t) {
  // each row's key read once
  std::vector<std::pair<std::pair<double, bool>, int>> chaves;
  // Record numbers start at 1, and the numbers returned are those of the grid, so the list holds
  // only while no row is added, removed or moved.
  for (int r = 1; r <= t.RecordCount(); ++r) {
    Linha l{t, r};
    // false sorts before true, so within a material the unmarked rows come ahead of the marked
    // ones. Rows (20, unmarked), (10, marked), (10, unmarked) are visited as 3, 2, 1. A material
    // text that is not a number sorts as 0.
    chaves.push_back({{core::TextoParaValor(l.s("ProdutoPara"), 0), Marcado(l.v("AgruparMaterial"))}, r});
  }
  // The sort has to be stable: rows with equal keys keep their grid order, and the grouping takes
  // several fields from the first or the last row of a run.
  std::stable_sort(chaves.begin(), chaves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> linhas;
  linhas.reserve(chaves.size());
  for (const auto& c : chaves) linhas.push_back(c.second);
  return linhas;
}


}  // namespace

// Works in three stages: checks that only refuse, GravaNota inside one transaction, and
// CompletaImportacao after the commit. The last two have separate try blocks because a failure
// means something different on each side of the commit: before it the invoice is gone, after it
// the invoice exists.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::B_GravaClick(TObject* Sender) {
  // 1. the category typed
  geraCustoMedio = false;
  // An empty or non-numeric category gives 0, which leaves the current category as it is and is
  // refused further down. A typed one is set before the checks, so it stays set when one of them
  // refuses.
  const double categoria = core::TextoParaValor(edt_CategoriaEntrada->Text(), 0);
  if (categoria != 0) SetSeqCategoriaEntrada(Variant(categoria));

  // 2. checks before anything is written
  const platform::TDateTime hoje = platform::Date();
  // Emptiness is tested first so that the date is read only from a filled field. The checks run in
  // order and the first that fails ends the save, so the user sees one message at a time.
  if (edt_Data->Text().empty()) recusa(" - Operação não realizada! Data Entrada deve ser informada.", edt_Data);
  // Both sides are whole days: today is accepted at any hour, tomorrow is refused.
  if (platform::DateOf(edt_Data->Date()) > hoje)
    recusa(" - Operação não realizada! Data Entrada não pode ser superior a data atual.", edt_Data);
  if (edt_DataEmi->Text().empty() || platform::DateOf(edt_DataEmi->Date()) > hoje)
    recusa(" - Operação não realizada! Data Emissão não pode ser superior a data atual ou Data Emissão não "
           "informada.",
           edt_Data);
  if (categoria == 0)
    recusa(" - Operação não realizada! Categoria de Entrada deve ser informada.", edt_CategoriaEntrada);
  // The order is demanded only when its group is on screen as well as required by the category. A
  // closed order table counts as an empty one, here and in the similar checks below.
  if (gbOrdemCompra->Visible() && CategoriaExigeOrdemCompra(categoria) &&
      (!RxMemoryOrdemCompra->Active() || RxMemoryOrdemCompra->IsEmpty()))
    recusa(" - Operação não realizada! Ordem de Compra deve ser preenchida, pois na Categoria Informada é "
           "Obrigatório.");
  if (contrato_despesa == 1) {
    // Blank text, letters and a typed 0 all become 0 and are refused. GravaCabecalho reads the
    // same field again and relies on this check for a usable number.
    if (platform::StrToIntDef(platform::Trim(edtContrato->Text()), 0) == 0)
      recusa(" - Operação não realizada! Contrato de Despesa deve ser preenchido, pois na Categoria Informada é "
             "Obrigatório.");
    // An empty due date passes and is written as null by GravaCabecalho. A due date equal to the
    // entry date passes too; only an earlier one is refused.
    if (!edtDataVencimento->Text().empty() &&
        platform::DateOf(edtDataVencimento->Date()) < platform::DateOf(edt_Data->Date()))
      recusa(" - Operação não realizada! A data de entrada da nota não pode ser maior que a data de vencimento da "
             "parcela do título do contrato!");
  }
  if (ordem_compra_animais == 1 && (!RxMemoryOcAnimais->Active() || RxMemoryOcAnimais->IsEmpty()))
    recusa(" - Operação não realizada! Uma Ordem de Compra de Animais deve ser informada, pois na Categoria "
           "Informada é Obrigatório.");
  if (solicita_boletim_ocorrencia == 1 && (!RxMemoryBO->Active() || RxMemoryBO->IsEmpty()))
    recusa(" - Operação não realizada! Um Boletim de Ocorrência deve ser informado, pois na Categoria Informada é "
           "Obrigatório.");
  // The one check the user can override. Any answer other than Yes, such as closing the dialog,
  // refuses the save.
  if (RxMTitulos->Active() && !RxMTitulos->IsEmpty() &&
      RxMTitulos->FieldByName("Fornecedor").AsFloat() != codFornecNf &&
      MessageDlg("O Fornecedor informado no Título a Pagar é diferente do Fornecedor da Nota de Entrada.\r"
                 "Deseja realmente importar a nota, sendo o fornecedor do título diferente do fornecedor da nota?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    recusa(" - Operação não realizada!");

  // 3.-8. one transaction; any failure leaves nothing
  double chave = 0;
  // The rows the save proposes belong to this attempt: a failed one takes them away again.
  if (!RxMDistribuicaoCusto->Active()) RxMDistribuicaoCusto->Open();
  // The material rule of the grid can leave a filter on this table. It comes off here, and again
  // in the handler, so that both row counts are taken on the unfiltered table.
  RxMDistribuicaoCusto->SetFiltered(false);
  // The mark a failed attempt goes back to. With 3 rows here and 2 added by the save, the handler
  // deletes the last row twice and stops at 3. It removes from the end, so rows the save adds must
  // be appended.
  const int linhasDistribuicao = RxMDistribuicaoCusto->RecordCount();
  try {
    // The guard lives inside the try block, so it is destroyed, uncommitted, before the handler
    // starts: the database writes are already dropped when the memory rows are taken away.
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    chave = GravaNota();
    // CompletaImportacao only ever raises this flag, so a value left by an earlier import must be
    // cleared here or this invoice would be reported as inconsistent too.
    entry_invoice::ImportadaComInconsistencia = false;
    tx.Commit();
  } catch (const std::exception& e) {
    TRxMemoryData& dist = *RxMDistribuicaoCusto;
    // A row still being edited or inserted is abandoned first, so that the loop counts and deletes
    // stored rows only.
    if (dist.State() != platform::db::TDataSetState::dsBrowse) dist.Cancel();
    dist.SetFiltered(false);
    while (dist.RecordCount() > linhasDistribuicao) {
      dist.Last();
      dist.Delete();
    }
    throw platform::Exception("Erro ao importar nota " + NumeroNota + " - " + e.what());
  }
  // Set between the commit and the completion, so it stays true even when CompletaImportacao
  // throws.
  entry_invoice::NotaImportadaXML = true;

  // 9.-10. the invoice stays: a failure from here on names it
  try {
    // Kept out of the first try block: its handler would remove distribution rows and report a
    // failed import for an invoice that is already committed.
    CompletaImportacao(chave, Sender);
  } catch (const std::exception& e) {
    throw platform::Exception("Documento " + NumeroNota + " - Importado com inconsistências!\r\r" + e.what());
  }
}

// Does all the writing of the save and returns the new invoice's key, leaving the commit to
// B_GravaClick. Any refusal is an exception, which drops whatever was written so far. The order
// matters: the header comes before the rows that carry its key, and the grouping comes before the
// items and the distribution, which both use its result.
double TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaNota() {
  const bool cte = TipoDocumentoXML == "CTe";
  TRxMemoryData& it = *RxMemoryData;
  TRxMemoryData& dist = *RxMDistribuicaoCusto;
  // 4. grid checks
  for (TRxMemoryData* t : {RxMemoryData, RxMDistribuicaoCusto})
    if (t->State() == platform::db::TDataSetState::dsEdit || t->State() == platform::db::TDataSetState::dsInsert)
      t->Post();
  // Taken after the pending edits are posted, so the keys are the final ones. The same list drives
  // the checks, the sums, the grouping and the learned mappings.
  const std::vector<int> ordem = ordemPorMaterial(it);
  {
    // The loop moves the grid's current row. The guard turns the display back on when a check
    // refuses as well as at the normal end.
    it.DisableControls();
    platform::UndoGuard mostra([&it] { it.EnableControls(); });
    for (int r : ordem) {
      Linha l{it, r};
      // Marked rows need no "Para" values: the grouping reads CFOP and tax situations from the
      // unmarked rows alone.
      if (!Marcado(l.v("AgruparMaterial"))) {
        const struct {
          const char* campo;
          const char* texto;
        } paras[] = {{"ProdutoPara", " - Existe campo Para do produto que deve ser informado."},
                     {"CfopPara", " - Existe campo Para do CFOP que deve ser informado."},
                     {"IcmsPara", " - Existe campo Para do ICMS que deve ser informado."},
                     {"IpiPara", " - Existe campo Para do IPI que deve ser informado."},
                     {"CofinsPara", " - Existe campo Para do Pis/Cofins que deve ser informado."}};
        for (const auto& p : paras)
          if (l.s(p.campo).empty()) recusa(p.texto);
        // ValidaCFOPPara takes no argument, so the row to be checked is made the current one
        // first.
        it.SetRecNo(r);
        ValidaCFOPPara();
      }
      // Unlike the "Para" checks, this one covers marked rows too, since the remittance note is
      // part of what separates one item from the next.
      if (vRealizaApontamentoRetornoNotaRemessa == 1 && l.n("SequencialNotaSaida") == 0)
        recusa(" - Existe campo Nota Remessa que deve ser informado.");
    }
  }

  // 5. distribution and titles
  dist.SetFiltered(false);
  // These three calls may add distribution rows, so they run with the filter off and before the
  // sums that are checked against the items.
  geraDistribuicaoOrdemCompra();
  geraDistribuicaoMultiCte();
  geraDistribuicaoFrete();
  // Keyed by the material as a number, like the item sums below, so both sides meet on the same
  // key however the code was written.
  std::map<double, double> distribuido;
  for (int r = 1; r <= dist.RecordCount(); ++r) {
    Linha l{dist, r};
    distribuido[core::TextoParaValor(l.s("ProdutoPara"), 0)] += l.n("Valor");
  }
  {
    // Only direct-application rows have to be distributed. For each of their materials the net
    // value plus ICMS ST must equal the distributed value: rows of 100.00 and 50.00 with 6.00 of
    // ST need 156.00. A material without distribution rows counts as 0.00 and is refused unless
    // its items also sum to 0.00.
    std::vector<double> materiais;
    std::map<double, double> itens;
    for (int r : ordem) {
      Linha l{it, r};
      if (l.n("AplicacaoDireta") != 1) continue;
      const double m = core::TextoParaValor(l.s("ProdutoPara"), 0);
      if (!itens.count(m)) materiais.push_back(m);
      itens[m] += l.n("ProdutoValorLiquido") + l.n("ValorIcmsST");
    }
    // Compared as the texts both sums show, to the cent.
    for (double m : materiais) {
      // Rounding comes after the addition, not row by row, so fractions of a cent in single rows
      // do not pile up into a false difference.
      const std::string soma = platform::FormatFloat("0.00", suite::ArredondaCentavos(itens[m]));
      const std::string distribuicao = platform::FormatFloat("0.00", suite::ArredondaCentavos(distribuido[m]));
      if (soma != distribuicao)
        recusa(nNF + " - Valor da Distribuição Financeira " + distribuicao + " não confere com os itens da nota. Item:" +
               platform::FloatToStr(m) + " = " + soma);
    }
  }
  TRxMemoryData& tit = *RxMTitulos;
  // An invoice without titles passes. Otherwise their sum must match the document's total to the
  // cent: three titles of 33.33 make 99.99 and are refused against 100.00, so one of them has to
  // carry 33.34.
  if (tit.Active() && tit.RecordCount() > 0) {
    double soma = 0;
    for (int r = 1; r <= tit.RecordCount(); ++r) soma += Linha{tit, r}.n("Valor");
    if (suite::ArredondaCentavos(soma) != suite::ArredondaCentavos(valorDoc(ValorTotal)))
      recusa("Valor dos Títulos não confere com os itens da nota.");
  }

  // 6. the party: a customer for a return, else a supplier
  TQuery& cat = *q_CategoriaEntrada;
  // With the category query closed or empty both flags are false, and the invoice goes on as an
  // ordinary entry from a supplier. A return needs exactly 1, a complement any value but 0.
  const bool devolucao = cat.Active() && !cat.IsEmpty() && cat.FieldByName("DEVOLUCAO_1").AsInteger() == 1;
  const bool complemento = cat.Active() && !cat.IsEmpty() && cat.FieldByName("NOTA_COMPLEMENTO").AsInteger() != 0;
  double codigoCliente = 0;
  if (devolucao) {
    // A return is booked against the entity's customer record, so the entity must have one. The
    // supplier codes held by the form are not touched on this path.
    auto q = Consulta("SELECT CODIGO_CLIENTE FROM TALVO_FIN.CLIENTE WHERE ID_ENTIDADE = :ID");
    q->ParamByName("ID").SetAsFloat(IdEntidade);
    q->Open();
    if (q->IsEmpty()) recusa(" - Atenção! Para notas de devolução a entidade cadastrada deve ser um Cliente.");
    codigoCliente = q->FieldByName("CODIGO_CLIENTE").AsFloat();
  } else {
    auto q = Consulta("SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR WHERE ID_ENTIDADE = :ID");
    q->ParamByName("ID").SetAsFloat(IdEntidade);
    q->Open();
    if (q->IsEmpty()) {
      // Cleared before the refusal so that no supplier code from an earlier lookup stays behind.
      codFornec = 0;
      recusa(" - Atenção! Para notas de entrada a entidade cadastrada deve ser um Fornecedor.");
    }
    // Both members change together. The grid's remittance-note rule binds codigo_fornecedor, so it
    // then looks for notes of the supplier found here.
    codFornec = codigo_fornecedor = q->FieldByName("CODIGO_FORNECEDOR").AsFloat();
  }
  // Applies to customers of a return as well as to suppliers, since it asks about the entity and
  // not about either record.
  if (core::EntidadeAtiva(IdEntidade) == 0)
    recusa(" - Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades!");

  // 7.1 header
  const double chave = GravaCabecalho(devolucao, codigoCliente);
  // 7.2 cattle orders, then sales returns
  GravaVinculosAnimaisBO(chave);
  // 7.3 supplier codes, grouping, conversions and learned mappings
  std::vector<Item> itens;
  // The warehouse last taken from a row, whatever its material. Distribution rows whose material
  // has no item fall back on it.
  double ultimoAlmoxarifado = 0;
  {
    // supplier codes as written (a return from a non-supplier records none)
    if (!devolucao) AprendeCodigosFornecedor();
    // grouping: a run of one material and remittance note
    for (std::size_t i = 0; i < ordem.size();) {
      // The outer loop does not advance by itself. The inner one does, and it always takes at
      // least this row because the run's key comes from it.
      Linha primeira{it, ordem[i]};
      // Returns and complements may have no quantity, and a run that starts with a marked row is
      // let through. GravaItens then writes zero quantities and uses the whole value as the unit
      // value.
      if (!devolucao && !complemento && !Marcado(primeira.v("AgruparMaterial")) &&
          primeira.n("QuantidadeConvertida") == 0)
        recusa("Atenção! Existem itens sem quantidade informada!\r\nPara gravar o item é necessário que a quantidade "
               "esteja preenchida! Por Favor Verifique os itens!");
      // What is copied here describes the run by its first row and is not changed by the later
      // ones, apart from the fields the loop below assigns again.
      Item g;
      g.id_item = primeira.n("id_item");
      g.ProdutoPara = primeira.s("ProdutoPara");
      g.DescricaoProdutoPara = primeira.s("DescricaoProdutoPara");
      g.FatorConversao = primeira.n("FatorConversao");
      g.QuantidadeCompra = primeira.n("QuantidadeCompra");
      g.AplicacaoDireta = static_cast<int>(primeira.n("AplicacaoDireta"));
      g.QtdeCxPc = primeira.n("QtdeCxPc");
      if (vImpostoEntradaAutomatico) {
        g.idIcms = primeira.v("id_parametro_imp_ent_ICMS");
        g.idIpi = primeira.v("id_parametro_imp_ent_IPI");
        g.idPisCofins = primeira.v("id_parametro_imp_ent_PISCOFINS");
        g.FormatoSt = primeira.v("FORMATO_ICMS_ST_RETIDO");
      }
      // The item carries the remittance note only when the category reports such returns, but the
      // run is split by it in either case.
      if (vRealizaApontamentoRetornoNotaRemessa == 1) g.SequencialNotaSaida = primeira.n("SequencialNotaSaida");
      const double material = core::TextoParaValor(g.ProdutoPara, 0), remessa = primeira.n("SequencialNotaSaida");
      // A CT-e keeps the rates of the first row of the run; other documents overwrite them row by
      // row and end with the last. Rates of 18 and then 12 leave 18 on a CT-e and 12 elsewhere.
      if (cte) {
        g.AliquotaIPI = primeira.n("AliquotaIPI");
        g.AliquotaPis = primeira.n("AliquotaPis");
        g.AliquotaCofins = primeira.n("AliquotaCofins");
        g.AliquotaIcms = primeira.n("AliquotaIcms");
        g.AliquotaIcmsST = primeira.n("AliquotaIcmsST");
      }
      // Starts true for a CT-e only, and a single row whose ICMS differs from the document's
      // clears it. GravaItens uses it to avoid counting the whole ICMS once per row.
      g.IcmsDoDocumento = cte;
      for (; i < ordem.size(); ++i) {
        Linha l{it, ordem[i]};
        if (core::TextoParaValor(l.s("ProdutoPara"), 0) != material || l.n("SequencialNotaSaida") != remessa) break;
        if (l.n("ValorIcms") != valorDoc(ValorICMS)) g.IcmsDoDocumento = false;
        const bool mk = Marcado(l.v("AgruparMaterial"));
        g.ProdutoValor += l.n("ProdutoValor");
        // A marked row adds its value but its quantity replaces the sum. An unmarked row of 10
        // units and 100.00 followed by a marked one of 10 units and 5.00 gives 10 units and
        // 105.00, so 10.50 each. This works because unmarked rows are visited first.
        if (mk) {
          g.ProdutoQtde = l.n("ProdutoQtde");
          g.QuantidadeConvertida = l.n("QuantidadeConvertida");
          // A marked row changes the warehouse and the units only where it has them, so its blanks
          // do not erase what the unmarked rows gave.
          if (l.n("CodigoAlmoxarifado") > 0) ultimoAlmoxarifado = g.CodigoAlmoxarifado = l.n("CodigoAlmoxarifado");
          for (auto [campo, destino] : {std::pair{"UnidadeMedida", &g.UnidadeMedida},
                                        std::pair{"UnidadeMaterial", &g.UnidadeMaterial},
                                        std::pair{"UnidadeEstoque", &g.UnidadeEstoque}})
            if (!l.s(campo).empty()) *destino = l.s(campo);
        } else {
          // Unmarked rows add their quantities: 10 and 5 make 15. Warehouse, units, CFOP and
          // situations are those of the last unmarked row.
          g.ProdutoQtde += l.n("ProdutoQtde");
          g.QuantidadeConvertida += l.n("QuantidadeConvertida");
          ultimoAlmoxarifado = g.CodigoAlmoxarifado = l.n("CodigoAlmoxarifado");
          g.UnidadeMedida = l.s("UnidadeMedida");
          g.UnidadeMaterial = l.s("UnidadeMaterial");
          g.UnidadeEstoque = l.s("UnidadeEstoque");
          g.ValorFrete = l.n("ValorFrete");
          g.CfopPara = l.s("CfopPara");
          g.IcmsPara = l.s("IcmsPara");
          g.CofinsPara = l.s("CofinsPara");
          g.IpiPara = l.s("IpiPara");
        }
        if (!cte) {
          g.AliquotaIPI = l.n("AliquotaIPI");
          g.AliquotaPis = l.n("AliquotaPis");
          g.AliquotaCofins = l.n("AliquotaCofins");
          g.AliquotaIcms = l.n("AliquotaIcms");
          g.AliquotaIcmsST = l.n("AliquotaIcmsST");
        }
        // The reduction is a rate, so the last row's stands, while the bases and amounts that
        // follow are added across marked and unmarked rows alike.
        g.ReducaoIcms = l.n("ReducaoIcms");
        g.BaseCalculoIcmsST += l.n("BaseCalculoIcmsST");
        g.ValorIcmsST += l.n("ValorIcmsST");
        g.BaseCalculoIPI += l.n("BaseCalculoIPI");
        g.ValorIPI += l.n("ValorIPI");
        g.BaseCalculoPIS += l.n("BaseCalculoPIS");
        g.BaseCalculoCofins += l.n("BaseCalculoCofins");
        g.ValorPIS += l.n("ValorPIS");
        g.ValorCofins += l.n("ValorCofins");
        g.BaseCalculoIcms += l.n("BaseCalculoIcms");
        g.ValorIcms += l.n("ValorIcms");
        g.DescontoItem += l.n("DescontoItem");
        g.DespesasAcessorias += l.n("DespesasAcessorias");
        // Rates of one item are not added up: the last row's, as the other rates.
        if (l.n("ALIQUOTA_ICMS_ST_RETIDO") != 0) g.AliquotaStRetido = l.n("ALIQUOTA_ICMS_ST_RETIDO");
        // A zero in a later row does not erase the rate an earlier one gave. The withheld base and
        // amount, being money, are added.
        if (l.n("ALIQUOTA_RED_ICMS_ST_RETIDO") != 0) g.ReducaoStRetido = l.n("ALIQUOTA_RED_ICMS_ST_RETIDO");
        g.BaseStRetido += l.n("BASE_CALCULO_ICMS_ST_RETIDO");
        g.ValorStRetido += l.n("VALOR_ICMS_ST_RETIDO");
      }
      // Worked out from the sums and not averaged from the rows: 105.00 over 10 units gives 10.50.
      // Without a quantity it is 0, which also avoids the division.
      g.ProdutoUnitario = g.ProdutoQtde > 0 ? g.ProdutoValor / g.ProdutoQtde : 0;
      // Fills an amount the rows left at zero: a base of 1000.00 at 1.65 gives 16.50. GravaItens
      // computes credited amounts again, after it has completed a missing base.
      if (g.ValorPIS == 0 && g.AliquotaPis > 0) g.ValorPIS = g.AliquotaPis * g.BaseCalculoPIS / 100;
      if (g.ValorCofins == 0 && g.AliquotaCofins > 0) g.ValorCofins = g.AliquotaCofins * g.BaseCalculoCofins / 100;
      // Without automatic rules the format follows the summed ST amount: 1 when there is any, null
      // when there is none.
      if (!vImpostoEntradaAutomatico) g.FormatoSt = g.ValorIcmsST > 0 ? Variant(1) : Variant::Null();
      itens.push_back(std::move(g));
    }
    btnVisualizaRegrasImpostos->SetVisible(vImpostoEntradaAutomatico);
    AprendeMapeamentos(ordem);
  }

  // 7.4 item rows
  GravaItens(chave, itens);
  // 7.5 distribution rows: a row without warehouse takes its own material's
  {
    // One warehouse for each material. When a material has several items, one per remittance note,
    // the last item's is kept.
    std::map<double, double> almoxarifadoMaterial;
    for (const Item& g : itens) almoxarifadoMaterial[core::TextoParaValor(g.ProdutoPara, 0)] = g.CodigoAlmoxarifado;
    auto q = Consulta(
        "BEGIN INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR) VALUES (:ID, "
        ":CODIGO_MATERIAL, :CODIGO_ALMOXARIFADO, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, "
        ":VALOR); END;");
    q->Name = "Q_InsereDistribuicaoCusto";
    gravacao::Sequencia sequencia("TALVO_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA");
    for (int r = 1; r <= dist.RecordCount(); ++r) {
      Linha l{dist, r};
      const double material = core::TextoParaValor(l.s("ProdutoPara"), 0);
      const double almox = l.n("CodigoAlmoxarifado");
      q->ParamByName("ID").SetAsFloat(sequencia.Proxima());
      q->ParamByName("CODIGO_MATERIAL").SetAsFloat(material);
      const auto proprio = almoxarifadoMaterial.find(material);
      // The row's own warehouse comes first, then the one its material was entered with, then the
      // last one seen in the grid. A row with 0 whose material was entered in warehouse 3 is
      // written with 3.
      q->ParamByName("CODIGO_ALMOXARIFADO")
          .SetAsFloat(almox != 0 ? almox : proprio != almoxarifadoMaterial.end() ? proprio->second : ultimoAlmoxarifado);
      q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
      // A blank cost object is written as null, because 0 would be stored as if it were a code.
      if (l.s("CodigoObjetoCusto").empty())
        q->ParamByName("CODIGO_OBJETO_CUSTO").Clear();
      else
        q->ParamByName("CODIGO_OBJETO_CUSTO").SetAsFloat(core::TextoParaValor(l.s("CodigoObjetoCusto"), 0));
      // Column and field have different names here: CODIGO_EMPENHO receives the row's
      // CodigoContaContabil.
      q->ParamByName("CODIGO_EMPENHO").SetAsFloat(l.n("CodigoContaContabil"));
      q->ParamByName("VALOR").SetAsFloat(l.n("Valor"));
      q->ExecSQL();
    }
  }
  // 7.6 delivered purchase orders
  GravaOrdensCompra(chave);
  // 7.7 payable titles
  GravaTitulos(chave);
  // 7.8 related documents, then the box quantities
  GravaDocumentosReferenciados(chave);
  AtualizaQuantidadeCaixa(chave);
  // the supplier's document as received, byte for byte, with the invoice
  GravaXMLNotaEntrada(chave);
  return chave;
}

// Draws the invoice's key, inserts the header row and returns the key for the items, links, titles
// and distribution. It runs inside GravaNota's transaction, after the party has been found, and
// receives the customer's code only for a return.
double TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaCabecalho(bool devolucao, double codigoCliente) {
  const bool cte = TipoDocumentoXML == "CTe";
  const double chave = core::BuscaSequencia("TALVO_MAT.SQ_NOTA_ENTRADA");
  if (entry_invoice::F_Nota_Entrada_Detalhe_Novo)
    entry_invoice::F_Nota_Entrada_Detalhe_Novo->SequenceNotaEntradaImportacao = chave;
  // Looks the document's model up by its code. An unknown code does not stop the save: the header
  // then gets 0 as model id and no connection data.
  auto modelo = Consulta("SELECT ID_MODELO_DOCUMENTO_EFD, CODIGO FROM TALVO_FIS.MODELO_DOCUMENTO_EFD WHERE CODIGO = "
                         ":CODIGO");
  modelo->Name = "Q_ModeloDocumento";
  modelo->ParamByName("CODIGO").SetAsString(Especie);
  modelo->Open();
  const std::string codigoModelo = modelo->IsEmpty() ? "" : modelo->FieldByName("CODIGO").AsString();
  // Only these three model codes take the connection type and tension group from the materials
  // parameters; every other one leaves both columns null.
  const bool energia = codigoModelo == "06" || codigoModelo == "28" || codigoModelo == "29";
  // An empty or unregistered municipality code gives null, so a freight origin or destination that
  // cannot be resolved does not block the invoice.
  auto cidade = [](const std::string& ibge) {
    if (ibge.empty()) return Variant::Null();
    auto q = Consulta("SELECT ID_CIDADE FROM TALVO_FIN.CIDADE WHERE CODIGO_MUNICIPIO_IBGE = :IBGE");
    q->ParamByName("IBGE").SetAsString(ibge);
    q->Open();
    return q->IsEmpty() ? Variant::Null() : q->FieldByName("ID_CIDADE").Value();
  };
  // Stays "C" unless the document has a transport group whose modFrete is other than "0": "0"
  // gives "C" and "1" gives "F". A CT-e is written with "C" regardless.
  std::string tipoFrete = "C";
  if (!cte && DocXML) {
    auto* transp = DocXML->Get_NFe()->Get_infNFe()->FindChild("transp");
    if (transp && transp->FindChildText("modFrete") != "0") tipoFrete = "F";
  }
  // The header's ICMS base, rate and amount are written as literal zeros, as are the IPI base and
  // rate; only the IPI amount is bound. The taxes in detail are on the item rows written by
  // GravaItens.
  auto q = Consulta(
      "BEGIN INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_CLIENTE, "
      "CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL, "
      "DESCONTOS, TOTAL_PRODUTOS, VALOR_SERVICO, SENHA, CONFERIDA, BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS, ISENTOS_ICMS, "
      "OUTRAS_ICMS, BASE_IPI, ALIQUOTA_IPI, VALOR_IPI, ISENTOS_IPI, OUTRAS_IPI, FRETE, SITUACAO, VALOR_TRANSFERIDO, "
      "SEQUENCIAL_CATEGORIA_ENTRADA, USUARIO, TIPO_FRETE, PESO_BRUTO, PESO_LIQUIDO, ESPECIE_VOLUMES, DATA_LIVRO, "
      "SUBSTITUICAO_ICMS, ORIGEM, UF, COMPLEMENTO, IMPRESSAO_BASE_ICMS, PLACA_VEICULO, CODIGO_INDICE, "
      "NECESSITA_AJUSTE_MANUAL, CHAVE_ACESSO_NFE, UF_PLACA, ACERTO_PESSOA_JURIDICA, VALOR_IMPOSTO_IMPORTACAO, "
      "ID_MODELO_DOCUMENTO_EFD, SEQUENCIAL_CONDICAO_PAGAMENTO, IMPORTADA, CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO, "
      "ORIGEM_FRETE, DESTINO_FRETE, ID_MODALIDADE_TRANSPORTE, ID_CONTRATO, VENCIMENTO_PARCELA) VALUES (:SEQUENCIAL_NOTA_ENTRADA, "
      ":CODIGO_FORNECEDOR, :CODIGO_CLIENTE, :CODIGO_EMPRESA, :NOTA_ENTRADA, :SERIE, :ESPECIE, :DATA_EMISSAO, "
      ":DATA_ENTRADA, :DESPESAS_ACESSORIAS, :VALOR_TOTAL, :DESCONTOS, :TOTAL_PRODUTOS, :VALOR_SERVICO, :SENHA, 'N', "
      "0, 0, 0, 0, 0, 0, 0, :VALOR_IPI, 0, 0, :FRETE, 'A', 0, :CATEGORIA, :USUARIO, :TIPO_FRETE, :PESO_BRUTO, "
      ":PESO_LIQUIDO, :ESPECIE_VOLUMES, :DATA_LIVRO, :SUBSTITUICAO_ICMS, 'M', :UF, 0, 0, :PLACA_VEICULO, 1, 0, "
      ":CHAVE_ACESSO_NFE, :UF_PLACA, 0, 0, :ID_MODELO, NULL, 1, :CODIGO_TIPO_LIGACAO, :CODIGO_GRUPO_TENSAO, "
      ":ORIGEM_FRETE, :DESTINO_FRETE, :ID_MODALIDADE_TRANSPORTE, :ID_CONTRATO, :VENCIMENTO_PARCELA); END;");
  q->Name = "Q_InsereNotaEntrada";
  // Fills the parameters that are not set below. It runs first, so whatever the following lines
  // set is what reaches the insert.
  PreencheCabecalho(*q, chave, devolucao, codigoCliente);
  const bool servico = vCategoriaServico != 0;
  // A service category moves the whole amount from products to services: a total of 500.00 is
  // written as 500.00 of service and 0 of products. Unreadable text is an error here, whereas
  // valorDoc turns it into 0 for goods.
  if (servico) {
    const std::string texto = cte ? valorServico : TotalProdutos;
    const std::optional<double> v = NumeroXML(texto);
    if (!v) throw platform::Exception("'" + texto + "' is not a valid floating point value");
    q->ParamByName("VALOR_SERVICO").SetAsFloat(*v);
    q->ParamByName("TOTAL_PRODUTOS").SetAsFloat(0);
  } else {
    q->ParamByName("VALOR_SERVICO").SetAsFloat(0);
    q->ParamByName("TOTAL_PRODUTOS").SetAsFloat(valorDoc(TotalProdutos));
  }
  q->ParamByName("CATEGORIA").SetValue(SeqCategoriaEntrada());
  q->ParamByName("TIPO_FRETE").SetAsString(cte ? "C" : tipoFrete);
  q->ParamByName("ID_MODELO").SetAsFloat(modelo->IsEmpty() ? 0 : modelo->FieldByName("ID_MODELO_DOCUMENTO_EFD").AsFloat());
  // Both start as null, so they stay null when the model is another one or the parameters are
  // closed or empty.
  q->ParamByName("CODIGO_TIPO_LIGACAO").Clear();
  q->ParamByName("CODIGO_GRUPO_TENSAO").Clear();
  if (energia && Q_ParametrosMateriais->Active() && !Q_ParametrosMateriais->IsEmpty()) {
    q->ParamByName("CODIGO_TIPO_LIGACAO").SetValue(Q_ParametrosMateriais->FieldByName("CODIGO_TIPO_LIGACAO").Value());
    q->ParamByName("CODIGO_GRUPO_TENSAO").SetValue(Q_ParametrosMateriais->FieldByName("CODIGO_GRUPO_TENSAO").Value());
  }
  q->ParamByName("ORIGEM_FRETE").SetValue(cidade(cMunicipioOrigem));
  q->ParamByName("DESTINO_FRETE").SetValue(cidade(cMunicipioDestino));
  // Values below 1 mean no mode was chosen, and null is written instead of an id.
  if (vIdModalidadeTransporte >= 1)
    q->ParamByName("ID_MODALIDADE_TRANSPORTE").SetAsFloat(vIdModalidadeTransporte);
  else
    q->ParamByName("ID_MODALIDADE_TRANSPORTE").Clear();
  // The contract columns are filled only for a contract expense, whose number B_GravaClick has
  // already checked. The due date loses its time of day.
  if (contrato_despesa == 1) {
    q->ParamByName("ID_CONTRATO").SetAsFloat(platform::StrToIntDef(platform::Trim(edtContrato->Text()), 0));
    if (edtDataVencimento->Text().empty())
      q->ParamByName("VENCIMENTO_PARCELA").Clear();
    else
      q->ParamByName("VENCIMENTO_PARCELA").SetAsDateTime(platform::DateOf(edtDataVencimento->Date()));
  } else {
    q->ParamByName("ID_CONTRATO").Clear();
    q->ParamByName("VENCIMENTO_PARCELA").Clear();
  }
  q->ExecSQL();
  return chave;
}

// Runs right after the header because both kinds of link store the invoice's key. The two parts
// are independent: the cattle orders get new link rows, while the B.O. entries exist already and
// are only updated.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaVinculosAnimaisBO(double chave) {
  if (ordem_compra_animais == 1 && RxMemoryOcAnimais->Active() && !RxMemoryOcAnimais->IsEmpty()) {
    auto q = Consulta(
        "INSERT INTO TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO (ID_NOTA_ENTRADA_ORD_COMP_GADO, "
        "SEQUENCIAL_NOTA_ENTRADA, ID_ORDEM_COMPRA_GADO) VALUES (:ID, :NOTA, :ORDEM)");
    // The error is wrapped so that the user learns which link failed, with the database's own text
    // after it. B_GravaClick puts the invoice number in front.
    try {
      for (int r = 1; r <= RxMemoryOcAnimais->RecordCount(); ++r) {
        q->ParamByName("ID").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_NOTA_ENTRADA_ORD_COMP_GADO"));
        q->ParamByName("NOTA").SetAsFloat(chave);
        q->ParamByName("ORDEM").SetValue(RxMemoryOcAnimais->RowValue(r, "ID_ORDEM_COMPRA_GADO"));
        q->ExecSQL();
      }
    } catch (const std::exception& e) {
      throw platform::Exception(std::string(" - Operação não realizada! Problemas ao adicionar o Ordem de Compra de "
                                            "Animais!") +
                                e.what());
    }
  }
  if (solicita_boletim_ocorrencia != 1 || !RxMemoryBO->Active() || RxMemoryBO->IsEmpty()) return;
  // Decides whether the entries are also flagged with NOTA_ENTRADA. The same value shapes the
  // statement that detaches an entry, so both touch the same columns.
  const bool marcaNota = q_CategoriaEntrada->FieldByName("IMPRIME_NOTA_DEVOLUCAO").AsInteger() == 0;
  auto liga = Consulta(std::string("UPDATE TALVO_VEN.BOLETIM_OCORRENCIA_DEV SET SEQUENCIAL_NOTA_ENTRADA = "
                                   ":SEQUENCIAL_NOTA_ENTRADA") +
                       (marcaNota ? ",NOTA_ENTRADA = 1" : "") +
                       " WHERE ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV "
                       "  AND BOLETIM_OCORRENCIA_DEV.OPERACAO  <> 'R' ");
  // Declared outside the try block because the handler needs to know which entry was being linked.
  int atual = 0;
  try {
    for (atual = 1; atual <= RxMemoryBO->RecordCount(); ++atual) {
      liga->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
      liga->ParamByName("ID_BOLETIM_OCORRENCIA_DEV").SetValue(RxMemoryBO->RowValue(atual, "ID_BOLETIM_OCORRENCIA_DEV"));
      liga->ExecSQL();
    }
  } catch (const std::exception& e) {
    // Copied before the second statement runs. If detaching fails as well, that error is swallowed
    // so that the user still gets the first one, which explains the problem.
    const std::string erro = e.what();
    // The entry current at the failure is detached; the transaction's rollback undoes the rest.
    try {
      auto desfaz = Consulta(std::string("UPDATE TALVO_VEN.BOLETIM_OCORRENCIA_DEV SET SEQUENCIAL_NOTA_ENTRADA = NULL") +
                             (marcaNota ? ",NOTA_ENTRADA = 0" : "") +
                             " WHERE ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV "
                             "  AND BOLETIM_OCORRENCIA_DEV.OPERACAO  <> 'R' ");
      desfaz->ParamByName("ID_BOLETIM_OCORRENCIA_DEV").SetValue(RxMemoryBO->RowValue(atual, "ID_BOLETIM_OCORRENCIA_DEV"));
      desfaz->ExecSQL();
    } catch (const std::exception&) {
    }
    throw platform::Exception(" - Operação não realizada! Problemas ao adicionar o B.O.!" + erro);
  }
  // Reached only once every B.O. entry is linked, since the question is asked with the new
  // invoice's key.
  if (GRB_RegraFinanceira->Visible() && BOPedidoVendaCartao(chave)) {
    auto q = Consulta(
        "UPDATE TALVO_MAT.NOTA_ENTRADA SET REGRA_FINANCEIRA_DEVOLUCAO = 'R' WHERE SEQUENCIAL_NOTA_ENTRADA = :N");
    q->ParamByName("N").SetAsFloat(chave);
    q->ExecSQL();
  }
}

// Writes one row per grouped item and, for a CT-e, remembers its component. It changes the items
// as it goes, filling missing bases and recomputing amounts. The CT-e shares are running
// remainders closed by the last item, so all the items must go through in a single call.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaItens(double chave, std::vector<ItemGravacaoV3>& itens) {
  using Item = ItemGravacaoV3;
  const bool cte = TipoDocumentoXML == "CTe";
  const double valorTotal = valorDoc(ValorTotal), icmsDocumento = valorDoc(ValorICMS);
  double restoIcms = icmsDocumento;
  // A CT-e of several components shares its total by component value, the last taking the rest.
  double somaValores = 0;
  // Summed before the loop, because each share needs the total. A total of 100.00 over three
  // components of equal value gives 33.33, 33.33 and 33.34, so the rows add up exactly to the
  // document.
  for (const Item& g : itens) somaValores += g.ProdutoValor;
  double restante = valorTotal;
  auto tipoIpi = Consulta("SELECT CODIGO_TIPO_TRIBUTACAO FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE "
                          "CODIGO_SITUACAO_IPI = :C");
  auto tipoIcms = Consulta("SELECT CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA FROM TALVO_FIS.SITUACAO_TRIBUTARIA "
                           "WHERE CODIGO_SITUACAO_TRIBUTARIA = :C");
  auto tipoPis = Consulta("SELECT CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO FROM "
                          "TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :C");
  // Reads three scalars from DUAL, so one row comes back even when nothing matches, with nulls in
  // place of the values. That is why the fields are read further down without an emptiness test.
  auto credito = Consulta(
      "SELECT (SELECT MIN(T.CODIGO_TIPO_CREDITO) FROM TALVO_FIS.TIPO_CREDITO_CFOP T "
      "WHERE T.CODIGO_NATUREZA_OPERACAO = :CFOP) TIPO, "
      "(SELECT MIN(B.CODIGO_BASE_CREDITO) FROM TALVO_FIS.BASE_CREDITO_CFOP B "
      "WHERE B.CODIGO_NATUREZA_OPERACAO = :CFOP) BASE, "
      "(SELECT M.DESTACA_IPI_BASE_CALCULO_ICMS FROM TALVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = :MATERIAL) "
      "DESTACA FROM DUAL");
  // Several parameters feed more than one column: QUANTIDADE, ICMS, REDUCAO_ICMS, COFINS_PARA,
  // CREDITA_PIS, the PIS and COFINS rates and LIBERADO. Changing what one of them binds changes
  // every column that shares it.
  auto insere = Consulta(
      "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO, APLICACAO_DIRETA, CODIGO_UNIDADE_MEDIDA, UNIDADE_ENTRADA, QUANTIDADE, QUANTIDADE_UND, "
      "QUANTIDADE_CONVERSAO, VALOR_UNITARIO, VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, VALOR_TOTAL, VALOR_DESCONTO_ITEM, "
      "DESPESAS_ACESSORIAS, VALOR_FRETE, QUANTIDADE_CAIXA, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, "
      "SITUACAO_TRIBUTARIA_ICMS, SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, IPI, "
      "CREDITA_IPI, ALIQUOTA_IPI_NFE, BASE_CALCULO_IPI, VALOR_IPI, VALOR_IPI_NFE, ICMS, CREDITA_ICMS, "
      "ALIQUOTA_ICMS_NFE, VALOR_ICMS_NFE, BASE_CALCULO_ICMS, CREDITA_ICMS_ST, REDUCAO_ICMS, ALIQUOTA_REDUCAO_ICMS_ST, "
      "BASE_CALCULO_ICMS_ST, ALIQUOTA_ICMS_ST, VALOR_ICMS_ST, FORMATO_ICMS_ST_RETIDO, BASE_CALCULO_ICMS_ST_RETIDO, "
      "ALIQUOTA_ICMS_ST_RETIDO, ALIQUOTA_RED_ICMS_ST_RETIDO, VALOR_ICMS_ST_RETIDO, CREDITA_PIS, CREDITA_COFINS, "
      "ALIQUOTA_PIS, ALIQUOTA_COFINS, ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS, BASE_CALCULO_PIS, "
      "BASE_CALCULO_COFINS, VALOR_PIS_NFE, VALOR_COFINS_NFE, DESCONTO_NOTA, SEQUENCIAL_NOTA_SAIDA, "
      "LIBERADO_VALOR_ICMS_NFE, LIBERADO_VALOR_IPI_NFE, LIBERADO_VALOR_PIS_NFE, LIBERADO_VALOR_COFINS_NFE, "
      "LIBERADO_VALOR_ISS, ID_PARAMETRO_IMP_ENT_ICMS, ID_PARAMETRO_IMP_ENT_IPI, ID_PARAMETRO_IMP_ENT_PISCOFINS, "
      "CODIGO_TIPO_CREDITO, CODIGO_BASE_CREDITO, DESTACA_IPI_BASE_CALCULO_ICMS, PERCENTUAL_DESCONTO, "
      "PERCENTUAL_ACRESCIMO, VALOR_DESCONTO, VALOR_ACRESCIMO, PERCENTUAL_DESCONTO_ITEM, ACRESCIMO_NOTA, "
      "CREDITO_PRESUMIDO_PIS_COFINS, BASE_CALCULO_ISS, ALIQUOTA_ISS, VALOR_ISS, TRIBUTACAO_ALTERADA_MANUAL, "
      "NUMERO_PARCELA_CIAP_BEM, VALOR_ORIGINAL_CIAP_BEM, DESPESAS_ADUANEIRAS, BASE_CALCULO_IMPORTACAO, "
      "VALOR_IMPOSTO_IMPORTACAO, IOF) VALUES (:ID, :NOTA, :CODIGO_MATERIAL, :CODIGO_ALMOXARIFADO, :APLICACAO_DIRETA, "
      ":CODIGO_UNIDADE_MEDIDA, :UNIDADE_ENTRADA, :QUANTIDADE, :QUANTIDADE, :QUANTIDADE_CONVERSAO, :VALOR_UNITARIO, "
      ":VALOR_UNITARIO_ITEM, :VALOR_MERCADORIA, :VALOR_TOTAL, :VALOR_DESCONTO_ITEM, :DESPESAS_ACESSORIAS, "
      ":VALOR_FRETE, :QUANTIDADE_CAIXA, :CFOP, :ICMS_PARA, NULL, :IPI_PARA, :COFINS_PARA, :COFINS_PARA, :IPI, "
      ":CREDITA_IPI, :ALIQUOTA_IPI_NFE, :BASE_CALCULO_IPI, :VALOR_IPI, :VALOR_IPI_NFE, :ICMS, :CREDITA_ICMS, "
      ":ICMS, :VALOR_ICMS_NFE, :BASE_CALCULO_ICMS, :CREDITA_ICMS_ST, :REDUCAO_ICMS, :REDUCAO_ICMS, "
      ":BASE_CALCULO_ICMS_ST, :ALIQUOTA_ICMS_ST, :VALOR_ICMS_ST, :FORMATO_ST, :BASE_ST_RETIDO, :ALIQUOTA_ST_RETIDO, "
      ":REDUCAO_ST_RETIDO, :VALOR_ST_RETIDO, :CREDITA_PIS, :CREDITA_PIS, :ALIQUOTA_PIS, :ALIQUOTA_COFINS, "
      ":ALIQUOTA_PIS, :ALIQUOTA_COFINS, :BASE_CALCULO_PIS, :BASE_CALCULO_COFINS, :VALOR_PIS_NFE, :VALOR_COFINS_NFE, "
      "0, :SEQUENCIAL_NOTA_SAIDA, :LIBERADO, :LIBERADO, :LIBERADO, :LIBERADO, :LIBERADO, :ID_ICMS, :ID_IPI, "
      ":ID_PISCOFINS, :TIPO_CREDITO, :BASE_CREDITO, :DESTACA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
  insere->Name = "Q_InsereItemNota";
  // each parameter looked up once for every item
  std::map<const char*, platform::db::TParam*> parametros;
  // The situation tables and units do not change during the save: each code is read once.
  struct Situacao {
    // Stays true when the code is not in its table. The credit decisions below treat such a code
    // as one that gives credit.
    bool vazia = true;
    int tipo = 0, outro = 0;
  };
  // Queries the table only when the code is new to the map. Each table has a map of its own, as
  // the same code can occur in more than one of them. The last argument names a second flag to
  // read and is null for IPI, which uses none.
  auto situacao = [](std::map<std::string, Situacao>& lidas, TQuery& q, const std::string& codigo, const char* outro) {
    auto [it, nova] = lidas.try_emplace(codigo);
    if (nova) {
      q.Close();
      q.ParamByName("C").SetAsString(codigo);
      q.Open();
      it->second.vazia = q.IsEmpty();
      if (!it->second.vazia) {
        it->second.tipo = q.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsInteger();
        if (outro) it->second.outro = q.FieldByName(outro).AsInteger();
      }
    }
    return it->second;
  };
  std::map<std::string, Situacao> ipis, icmss, pisCofins;
  std::set<std::string> unidades;
  gravacao::Sequencia sequencia("TALVO_MAT.SQ_ITEM_ENTRADA");
  auto dois = [](double v) { return suite::ArredondaCentavos(v); };
  for (std::size_t n = 0; n < itens.size(); ++n) {
    Item& g = itens[n];
    const double material = core::TextoParaValor(g.ProdutoPara, 0);
    // 1. warehouse and unit
    if (!verificaAlmoxarifadoMaterial(g.CodigoAlmoxarifado, material)) platform::Abort();
    // The insertion succeeds only the first time a unit appears, so each distinct unit is
    // validated once.
    if (unidades.insert(g.UnidadeMaterial).second) validaUnidadeMedida(g.UnidadeMaterial);
    // the CT-e's share of its total: bases by component value
    double baseCte = valorTotal;
    // A CT-e with a single item keeps the whole total as its base.
    if (cte && itens.size() > 1) {
      // The last component takes what is left, so rounding cannot lose a cent. When the components
      // have no value at all, the first takes everything and the division by zero is avoided.
      baseCte = n + 1 == itens.size() || somaValores == 0 ? restante : dois(valorTotal * g.ProdutoValor / somaValores);
      restante -= baseCte;
    }
    // The base used where a document other than a CT-e gave none. Each part is rounded before it
    // is added: 100.00 less 10.00, plus 5.00 and 2.00, gives 97.00.
    const double baseItem = dois(g.ProdutoValor) - dois(g.DescontoItem) + dois(g.DespesasAcessorias) + dois(g.ValorFrete);
    // The cache is keyed by the literal's address, not its text, so only string literals should be
    // passed. The same name written in two places may be looked up twice, but it reaches the same
    // parameter.
    auto p = [&](const char* nome) -> platform::db::TParam& {
      platform::db::TParam*& param = parametros[nome];
      if (!param) param = &insere->ParamByName(nome);
      return *param;
    };
    p("ID").SetAsFloat(sequencia.Proxima());
    p("NOTA").SetAsFloat(chave);
    p("CODIGO_MATERIAL").SetAsFloat(material);
    p("CODIGO_ALMOXARIFADO").SetAsFloat(g.CodigoAlmoxarifado);
    p("APLICACAO_DIRETA").SetAsInteger(g.AplicacaoDireta);
    p("CODIGO_UNIDADE_MEDIDA").SetAsString(g.UnidadeMaterial);
    p("UNIDADE_ENTRADA").SetAsString(g.UnidadeEstoque);
    // With 10 boxes worth 120.00 converted to 240 units, the unit value is 0.50 and the item's
    // unit value 12.00. Without a converted quantity both quantities are 0 and the unit value is
    // the whole value.
    const bool comQuantidade = g.QuantidadeConvertida > 0;
    p("QUANTIDADE").SetAsFloat(comQuantidade ? g.QuantidadeConvertida : 0);
    p("QUANTIDADE_CONVERSAO").SetAsFloat(comQuantidade ? g.ProdutoQtde : 0);
    p("VALOR_UNITARIO").SetAsFloat(comQuantidade ? g.ProdutoValor / g.QuantidadeConvertida : g.ProdutoValor);
    p("VALOR_UNITARIO_ITEM").SetAsFloat(g.ProdutoUnitario);
    p("VALOR_MERCADORIA").SetAsFloat(g.ProdutoValor - g.DescontoItem);
    p("VALOR_DESCONTO_ITEM").SetAsFloat(g.DescontoItem);
    p("DESPESAS_ACESSORIAS").SetAsFloat(g.DespesasAcessorias);
    p("VALOR_FRETE").SetAsFloat(g.ValorFrete);
    p("QUANTIDADE_CAIXA").SetAsFloat(g.QtdeCxPc);
    p("CFOP").SetAsFloat(core::TextoParaValor(g.CfopPara, 0));
    p("ICMS_PARA").SetAsString(g.IcmsPara);
    p("IPI_PARA").SetAsString(g.IpiPara);
    p("COFINS_PARA").SetAsString(g.CofinsPara);
    // 3. IPI
    const Situacao ipi = situacao(ipis, *tipoIpi, TresDigitos(g.IpiPara), nullptr);
    double aliquotaIpi = 0, baseIpi = 0;
    // Credit is given when the situation's type is 1 or when its code is not registered.
    const bool creditaIpi = ipi.vazia || ipi.tipo == 1;
    // Bound before the amount is recomputed, so VALOR_IPI keeps the amount summed from the rows
    // while VALOR_IPI_NFE gets the recomputed one.
    p("VALOR_IPI").SetAsFloat(g.ValorIPI);
    if (creditaIpi) {
      aliquotaIpi = g.AliquotaIPI;
      if (!cte && g.BaseCalculoIPI == 0) g.BaseCalculoIPI = baseItem;
      baseIpi = cte ? baseCte : g.BaseCalculoIPI;
      // One credited tax in one item is enough to raise this, and nothing in this method lowers
      // it. B_GravaClick clears it at the start of each save.
      geraCustoMedio = true;
    }
    p("CREDITA_IPI").SetAsInteger(creditaIpi ? 1 : 0);
    p("ALIQUOTA_IPI_NFE").SetAsFloat(aliquotaIpi);
    p("BASE_CALCULO_IPI").SetAsFloat(baseIpi);
    p("IPI").SetAsFloat(g.AliquotaIPI);
    // A base of 200.00 at 5 gives 10.00. Without credit the rate is 0 here and the amount from the
    // rows stands.
    if (aliquotaIpi > 0) g.ValorIPI = baseIpi * aliquotaIpi / 100;
    p("VALOR_IPI_NFE").SetAsFloat(g.ValorIPI);
    // Must follow the IPI calculation, because it adds the final amount: 200.00 with 10.00 of IPI
    // and no discount is written as 210.00.
    p("VALOR_TOTAL").SetAsFloat(g.ProdutoValor - g.DescontoItem + (g.ValorIPI > 0 ? g.ValorIPI : 0));
    // 4. ICMS
    const Situacao icms = situacao(icmss, *tipoIcms, TresDigitos(g.IcmsPara), "SUBSTITUICAO_TRIBUTARIA");
    const bool creditaIcms = icms.vazia || icms.tipo == 1;
    // A CT-e item whose rows took the document's whole ICMS (no remembered component) credits its share by
    // component value, the last taking the rest: rows of one material grouped count the ICMS once.
    double valorIcms = g.ValorIcms;
    if (g.IcmsDoDocumento) {
      // An ICMS of 12.00 over components of 60.00 and 40.00 gives 7.20 to the first and the
      // remaining 4.80 to the last.
      valorIcms = n + 1 == itens.size() || somaValores == 0 ? restoIcms
                                                             : dois(icmsDocumento * g.ProdutoValor / somaValores);
      restoIcms -= valorIcms;
    }
    // Without credit the rate and the amount are written as 0, but the base below is still
    // recorded.
    p("ICMS").SetAsFloat(creditaIcms ? g.AliquotaIcms : 0);
    p("VALOR_ICMS_NFE").SetAsFloat(creditaIcms ? valorIcms : 0);
    p("CREDITA_ICMS").SetAsInteger(creditaIcms ? 1 : 0);
    if (creditaIcms) geraCustoMedio = true;
    // An unregistered code gives no ST credit, the opposite of the ordinary ICMS credit, which it
    // does receive.
    const bool st = !icms.vazia && icms.outro == 1;
    p("CREDITA_ICMS_ST").SetAsInteger(st ? 1 : 0);
    if (st) geraCustoMedio = true;
    if (!cte && g.BaseCalculoIcms == 0) g.BaseCalculoIcms = baseItem;
    p("BASE_CALCULO_ICMS").SetAsFloat(cte ? baseCte : g.BaseCalculoIcms);
    p("REDUCAO_ICMS").SetAsFloat(g.ReducaoIcms);
    p("BASE_CALCULO_ICMS_ST").SetAsFloat(g.BaseCalculoIcmsST);
    p("ALIQUOTA_ICMS_ST").SetAsFloat(g.AliquotaIcmsST);
    p("VALOR_ICMS_ST").SetAsFloat(g.ValorIcmsST);
    p("FORMATO_ST").SetValue(g.FormatoSt);
    p("BASE_ST_RETIDO").SetAsFloat(g.BaseStRetido);
    p("ALIQUOTA_ST_RETIDO").SetAsFloat(g.AliquotaStRetido);
    p("REDUCAO_ST_RETIDO").SetAsFloat(g.ReducaoStRetido);
    p("VALOR_ST_RETIDO").SetAsFloat(g.ValorStRetido);
    // 5. PIS/COFINS
    const Situacao pis = situacao(pisCofins, *tipoPis, g.CofinsPara, "TRIBUTADO_ALIQUOTA_ZERO");
    // A situation flagged as taxed at zero rate gives no credit even when its type is 1. The one
    // decision serves both PIS and COFINS.
    const bool creditaPis = pis.vazia || (pis.tipo == 1 && pis.outro != 1);
    const double aliquotaPis = creditaPis ? g.AliquotaPis : 0, aliquotaCofins = creditaPis ? g.AliquotaCofins : 0;
    // The bases are completed before the amounts are computed. With a base of 97.00 and a rate of
    // 1.65, PIS comes to 1.6005 and is bound without rounding.
    if (!cte && g.BaseCalculoPIS == 0) g.BaseCalculoPIS = baseItem;
    if (!cte && g.BaseCalculoCofins == 0) g.BaseCalculoCofins = baseItem;
    if (aliquotaPis > 0) g.ValorPIS = g.BaseCalculoPIS * aliquotaPis / 100;
    if (aliquotaCofins > 0) g.ValorCofins = g.BaseCalculoCofins * aliquotaCofins / 100;
    p("CREDITA_PIS").SetAsInteger(creditaPis ? 1 : 0);
    p("ALIQUOTA_PIS").SetAsFloat(aliquotaPis);
    p("ALIQUOTA_COFINS").SetAsFloat(aliquotaCofins);
    p("BASE_CALCULO_PIS").SetAsFloat(g.BaseCalculoPIS);
    p("BASE_CALCULO_COFINS").SetAsFloat(g.BaseCalculoCofins);
    p("VALOR_PIS_NFE").SetAsFloat(creditaPis ? g.ValorPIS : 0);
    p("VALOR_COFINS_NFE").SetAsFloat(creditaPis ? g.ValorCofins : 0);
    if (creditaPis) geraCustoMedio = true;
    if (vRealizaApontamentoRetornoNotaRemessa == 1 && g.SequencialNotaSaida != 0)
      p("SEQUENCIAL_NOTA_SAIDA").SetAsFloat(g.SequencialNotaSaida);
    else
      p("SEQUENCIAL_NOTA_SAIDA").Clear();
    // 6. automatic rules
    p("LIBERADO").SetAsInteger(vImpostoEntradaAutomatico ? 0 : 1);
    // The rule ids go with the LIBERADO flags: under automatic rules the flags are 0 and the ids
    // are those of the grid, otherwise the flags are 1 and the ids null.
    p("ID_ICMS").SetValue(vImpostoEntradaAutomatico ? g.idIcms : Variant::Null());
    p("ID_IPI").SetValue(vImpostoEntradaAutomatico ? g.idIpi : Variant::Null());
    p("ID_PISCOFINS").SetValue(vImpostoEntradaAutomatico ? g.idPisCofins : Variant::Null());
    // The query is still open from the previous item and must be closed before it is run with new
    // values.
    credito->Close();
    credito->ParamByName("CFOP").SetAsFloat(core::TextoParaValor(g.CfopPara, 0));
    credito->ParamByName("MATERIAL").SetAsFloat(material);
    credito->Open();
    p("TIPO_CREDITO").SetValue(credito->FieldByName("TIPO").Value());
    p("BASE_CREDITO").SetValue(credito->FieldByName("BASE").Value());
    p("DESTACA").SetValue(credito->FieldByName("DESTACA").Value());
    // 7. the row
    insere->ExecSQL();
    // 8. a CT-e's component is remembered for the category
    if (cte) {
      ParametroCte c;
      c.ProdutoDescricao = g.DescricaoProdutoPara;
      // The description remembered is the document's own, taken from the first grid row of this
      // material. The material's description set above serves only when no row matches.
      for (int r = 1; r <= RxMemoryData->RecordCount(); ++r)
        if (core::TextoParaValor(RxMemoryData->RowValue(r, "ProdutoPara").AsString(), 0) == material) {
          c.ProdutoDescricao = RxMemoryData->RowValue(r, "ProdutoDescricao").AsString();
          break;
        }
      c.CodigoMaterial = material;
      c.UnidadeMedida = g.UnidadeMaterial;
      c.CstIcms = g.IcmsPara;
      // The item's own rates are remembered, not the ones set to 0 for lack of credit, so the
      // credit decision of this invoice is not carried into the next.
      c.AliquotaIcms = g.AliquotaIcms;
      c.CstIpi = g.IpiPara;
      c.AliquotaIpi = g.AliquotaIPI;
      c.CstPisCofins = g.CofinsPara;
      c.AliquotaPis = g.AliquotaPis;
      c.AliquotaCofins = g.AliquotaCofins;
      gravaParametrosCte(c);
    }
  }
}

// An update and not part of the header's insert, so the row must exist already. GravaNota calls it
// last, still inside the transaction, so the invoice and its document are stored together or not
// at all.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaXMLNotaEntrada(double chave) {
  auto q = Consulta(
      "UPDATE TALVO_MAT.NOTA_ENTRADA SET ARQUIVO_XML = :ARQUIVO_XML WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE");
  q->ParamByName("ARQUIVO_XML").SetAsString(TextoXML());
  q->ParamByName("CHAVE").SetAsFloat(chave);
  q->ExecSQL();
}

// Runs after the commit, so nothing here can undo the invoice; whatever it throws reaches the user
// through B_GravaClick as an import with inconsistencies. Without an open list it only shows the
// result and closes the form.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CompletaImportacao(double chave, TObject* Sender) {
  entry_invoice::TF_Nota_Entrada_Novo* lista = entry_invoice::F_Nota_Entrada_Novo;
  if (lista) {
    if (!entry_invoice::ImportacaoMultiCTe) {
      // Centres the panel on the form: a width of 800 and a panel of 300 put its left edge at 250.
      // It is not shown in a multiple CT-e import.
      pnlGerandoNota->SetLeft(Width() / 2 - pnlGerandoNota->Width() / 2);
      pnlGerandoNota->SetTop(Height() / 2 - pnlGerandoNota->Height() / 2);
      pnlGerandoNota->SetVisible(true);
    }
    // Hides the panel when this block ends, also on an exception, so it is gone before the result
    // message appears.
    platform::UndoGuard esconde([this] { pnlGerandoNota->SetVisible(false); });
    // Gives null when the list has no editor of this type; the closing of the invoice is then
    // skipped, while the list is still positioned on it.
    auto* editor = dynamic_cast<entry_invoice::TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo);
    if (editor) editor->SequenceNotaEntradaImportacao = chave;
    // the list on the new invoice alone, whatever its company and dates
    TQuery& nota = *lista->Q_Nota_Entrada;
    // Closed before the parameters change and left open afterwards, because the editor works on
    // this query here and again at the end.
    nota.Close();
    nota.ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
    nota.ParamByName("CHAVE").SetAsFloat(chave);
    nota.Open();
    if (editor) {
      // The editor needs its table before the closing runs, since it acts on the invoice that
      // table is on.
      editor->MainTable = &nota;
      // The close recomputes the items' unit costs on this invoice: no second run here.
      try {
        editor->b_conferir_notaClick(Sender);
      } catch (const std::exception&) {
        // A failed closing does not end the import: the invoice is kept, the flag chooses the
        // warning message, and the editor still opens on it outside a multiple import.
        entry_invoice::ImportadaComInconsistencia = true;
      }
    }
  }
  if (!entry_invoice::ImportacaoMultiCTe) {
    if (entry_invoice::ImportadaComInconsistencia)
      Application->MessageBox("Documento " + NumeroNota + " - Importado com inconsistências!", "Atenção",
                              MB_OK | MB_ICONWARNING);
    else
      Application->MessageBox("Documento " + NumeroNota + " - Dados Importados com sucesso.", "Informação",
                              MB_OK | MB_ICONINFORMATION);
  } else if (entry_invoice::ImportadaComInconsistencia) {
    // A multiple import shows no box of its own and reports by exception. The throw also skips
    // opening the editor and closing this form.
    throw platform::Exception("Multi CTe importado com inconsistências");
  }
  if (lista && lista->F_Nota_Entrada_Detalhe_Novo)
    lista->F_Nota_Entrada_Detalhe_Novo->AlteraRegistro(*lista->Q_Nota_Entrada);
  // Comes last, after the editor has taken over the new invoice. Any exception above leaves this
  // form open.
  Close();
}

}  // namespace xml_import::generation3
