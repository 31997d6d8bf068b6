// GravacaoV2.cpp - the generation-2 import save: the checks before any
// write, then the invoice header, what the mapping taught (supplier codes,
// conversions, DE-PARA pairs), its items grouped by material with their
// credit decisions, the distribution rows, the delivered orders, the payable
// titles, the box quantities and the stored XML (the text as
// received, whatever its length), all in one
// transaction under the guard (a savepoint inside a caller's), and after the
// commit the opening of the new invoice.
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "documents/nfe_legacy/procNFe_v310.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/Triagem.h"
#include "suite/ValorDistribuirItem.h"

#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xml_import::generation2 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TRxMemoryData;

namespace {

// Shows one message and then aborts, so no caller continues past it. The checks in GravaNota rely
// on that: the code after a refusal assumes the condition held.
[[noreturn]] void caixa(const std::string& texto, const char* caption) {
  Application->MessageBox(texto, caption, MB_OK | MB_ICONINFORMATION);
  platform::Abort();
}

/// A document number text ("." decimal point); 0 when empty or not a number.
double numeroDoc(const std::string& texto) {
  // Empty text is answered here without being parsed; value_or covers text that is present but
  // does not parse. Callers therefore cannot tell a missing number from a real zero.
  if (texto.empty()) return 0;
  return NumeroXML(texto).value_or(0);
}

// Reads the mark of the current record, so SetRecNo has to come first. A null counts as unmarked,
// and the mark is compared as text because it may read as a word, as 1 or as -1. ordemPorMaterial
// tests the same four spellings; a spelling added in one place only would make the sort and the
// grouping disagree.
bool marcado(TRxMemoryData& t) {
  const Variant v = t.FieldByName("AgruparMaterial").Value();
  if (v.IsClear()) return false;
  const std::string s = v.AsString();
  return s == "True" || s == "true" || s == "1" || s == "-1";
}

// These two short readers work on the dataset's current record, unlike RowValue, which takes a row
// number. Each loop that uses them positions the dataset first.
double f(TRxMemoryData& t, const char* campo) { return t.FieldByName(campo).AsFloat(); }
std::string s(TRxMemoryData& t, const char* campo) { return t.FieldByName(campo).AsString(); }

// Left-pads a tax situation code for the table lookups: "0" becomes "000", "50" becomes "050", and
// three or more characters pass unchanged. Testing the size first also keeps the unsigned
// subtraction 3 - size from wrapping round.
std::string zeros3(const std::string& codigo) {
  return codigo.size() >= 3 ? codigo : std::string(3 - codigo.size(), '0') + codigo;
}

/// One item of the invoice: the rows of one own material.
struct ItemAgrupado {
  // These four come from the group's first row and are not accumulated, whereas ProdutoValor and
  // ProdutoQtde below are built up row by row.
  double id_item = 0, FatorConversao = 0, QuantidadeConvertida = 0, QuantidadeCompra = 0;
  int AplicacaoDireta = 0;
  std::string ProdutoPara, DescricaoProdutoPara;
  // The ids of the tax parameters that were applied. They stay unset unless
  // vImpostoEntradaAutomatico is on, and the item insert then writes nulls.
  Variant idIcms, idIpi, idPisCofins;
  double ProdutoValor = 0, ProdutoQtde = 0, ProdutoUnitario = 0, CodigoAlmoxarifado = 0;
  std::string UnidadeMedida, UnidadeMaterial, UnidadeEstoque, CfopPara, IcmsPara, IpiPara, CofinsPara;
  double ValorFrete = 0;
  double AliquotaIPI = 0, AliquotaPis = 0, AliquotaCofins = 0, AliquotaIcms = 0, AliquotaIcmsST = 0;
  // Apart from ReducaoIcms, these amounts are sums over the group's rows. A base still at zero
  // after the sum is replaced while the item is written, when the document is not a CT-e.
  double ReducaoIcms = 0, BaseCalculoIcmsST = 0, ValorIcmsST = 0, BaseCalculoIPI = 0, ValorIPI = 0,
         BaseCalculoPIS = 0, BaseCalculoCofins = 0, ValorPIS = 0, ValorCofins = 0, BaseCalculoIcms = 0,
         ValorIcms = 0, DescontoItem = 0, DespesasAcessorias = 0;
};

/// Rows sorted by material, unmarked before marked, as the save visits them.
std::vector<int> ordemPorMaterial(TRxMemoryData& t) {
  // Holds 1-based row numbers, as SetRecNo and RowValue expect. The dataset itself is not
  // reordered.
  std::vector<int> linhas;
  for (int r = 1; r <= t.RecordCount(); ++r) linhas.push_back(r);
  auto chave = [&](int r) {
    const Variant p = t.RowValue(r, "ProdutoPara");
    const Variant m = t.RowValue(r, "AgruparMaterial");
    const std::string ms = m.IsClear() ? "" : m.AsString();
    const bool mk = ms == "True" || ms == "true" || ms == "1" || ms == "-1";
    // The pair compares material first and mark second, and false sorts before true. Materials
    // compare as text, so "10" comes before "9"; the grouping only needs equal materials side by
    // side, not numeric order. A null material counts as empty and sorts first.
    return std::make_pair(p.IsClear() ? std::string() : p.AsString(), mk);
  };
  // The sort is stable so that rows with the same material and mark keep their grid order. The
  // grouping lets later rows override earlier ones in several fields, so this order affects what
  // is stored.
  std::stable_sort(linhas.begin(), linhas.end(), [&](int a, int b) { return chave(a) < chave(b); });
  return linhas;
}

}  // namespace

// Runs the save in three stages: form checks, GravaNota inside a transaction, then the opening of
// the committed invoice. geraCustoMedio links the last two: it is cleared here, raised by
// GravaNota when an item gets a tax credit, and read by AbreNotaImportada.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::B_GravaClick(TObject*) {
  // 1. category
  geraCustoMedio = false;
  // Empty or non-numeric text gives 0, which means no category. The refusal for 0 comes only after
  // the date checks, so a date problem is reported first.
  const int categoria = platform::StrToIntDef(edt_CategoriaEntrada->Text(), 0);
  // Stored before the checks because GravaNota reads the category through SeqCategoriaEntrada and
  // not from the edit box.
  if (categoria != 0) SetSeqCategoriaEntrada(Variant(categoria));

  // 2. checks before anything is written
  auto informacao = [&](TWinControl* controle, const std::string& texto) {
    // The focus moves only after the box is closed, and only to a control that can take it. The
    // abort then leaves the click handler, so the checks below run one at a time and the first
    // failure ends the save.
    Application->MessageBox(nNF + texto, ".:: Informação ::.", MB_OK | MB_ICONINFORMATION);
    if (controle && controle->CanFocus()) controle->SetFocus();
    platform::Abort();
  };
  const platform::TDateTime hoje = platform::Date();
  if (edt_Data->Text().empty()) informacao(edt_Data, " - Operação não realizada! Data Entrada deve ser informada");
  // DateOf drops the time of day, so an entry date of today at 15:00 is not later than hoje, which
  // is midnight.
  if (platform::DateOf(edt_Data->Date()) > hoje)
    informacao(edt_Data, " - Operação não realizada! Data Entrada não pode ser superior a data atual.");
  // Unlike the entry date, a missing and a future issue date share one message. The empty test
  // stands first so that the date is compared only when there is text.
  if (edt_DataEmi->Text().empty() || platform::DateOf(edt_DataEmi->Date()) > hoje)
    informacao(edt_DataEmi,
               " - Operação não realizada! Data Emissão não pode ser superior a data atual ou Data Emissão não "
               "informada.");
  if (categoria == 0) informacao(edt_CategoriaEntrada, " - Operação não realizada! Categoria de Entrada deve ser informada.");

  double chave = 0;
  try {
    // The guard covers everything GravaNota writes. An exception leaves this block before Commit,
    // so header, items, titles and learned mappings are kept together or not at all.
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    chave = GravaNota();
    tx.Commit();
  } catch (const std::exception& e) {
    // The original message is kept behind the prefix, so the user sees both that nothing was
    // imported and why.
    throw platform::Exception(std::string("Importação não realizada!\r\r") + e.what());
  }

  // after the commit the invoice stays: a failure names it
  try {
    // Kept out of the first try on purpose: by now the invoice is committed, and a failure to open
    // it must not be reported as a failed import.
    AbreNotaImportada(chave);
  } catch (const std::exception& e) {
    throw platform::Exception("Documento " + NumeroNota + " - Importado com inconsistências!\r\r" + e.what());
  }
  Application->MessageBox("Documento " + NumeroNota + " - Dados Importados com sucesso.", "Informação",
                          MB_OK | MB_ICONINFORMATION);
  // AbreNotaImportada has already left the list's query on the new invoice, so the edit action
  // starts on that record.
  if (entry_invoice::F_Nota_Entrada_Novo) entry_invoice::F_Nota_Entrada_Novo->B_AlteraClick(this);
  Close();
}

// Validates, groups and writes the whole document, and returns the new invoice key. It neither
// opens nor commits a transaction, so it must be called under one. All refusals up to the grouping
// come before the first insert; later steps can still abort, and then only the caller's missing
// commit undoes the writes.
double TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::GravaNota() {
  // A CT-e differs in several places below: freight type, service value against product total,
  // which row supplies the rates, and how the tax bases are found.
  const bool cte = TipoDocumentoXML == "CTe";
  // 4. pending edits
  for (TRxMemoryData* t : {RxMemoryData, RxMDistribuicaoCusto})
    if (t->State() == platform::db::TDataSetState::dsEdit || t->State() == platform::db::TDataSetState::dsInsert)
      t->Post();

  auto categoria = core::NovaQuery();
  categoria->SQL.SetText(
      "SELECT NVL(RELACIONAR_DOCUMENTOS,0) RELACIONAR_DOCUMENTOS, NVL(DEVOLUCAO,0) DEVOLUCAO, "
      "NVL(NOTA_COMPLEMENTO,0) NOTA_COMPLEMENTO FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA "
      "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQ");
  // A category text that is not a number becomes 0. If no row matches, both flags below are false
  // and the document is treated as an ordinary supplier entry.
  categoria->ParamByName("SEQ").SetAsFloat(core::TextoParaValor(SeqCategoriaEntrada().AsString(), 0));
  categoria->Open();
  // devolucao decides whether the party must be a customer or a supplier, and whether supplier
  // codes are learned. complemento lifts the rule that every item needs a quantity.
  const bool devolucao = !categoria->IsEmpty() && categoria->FieldByName("DEVOLUCAO").AsInteger() == 1;
  const bool complemento = !categoria->IsEmpty() && categoria->FieldByName("NOTA_COMPLEMENTO").AsInteger() != 0;

  // 5. row checks
  TRxMemoryData& it = *RxMemoryData;
  // Built after the pending edits were posted, so the last cell typed takes part. The checks, the
  // grouping and AprendeMapeamentos all use this one order.
  const std::vector<int> ordem = ordemPorMaterial(it);
  for (int r : ordem) {
    it.SetRecNo(r);
    // A marked row is merged into its material's item, and the grouping takes the CFOP and tax
    // codes from unmarked rows only, so its own codes are not demanded.
    if (marcado(it)) continue;
    if (s(it, "ProdutoPara").empty()) caixa(nNF + " - Existe campo Para do produto que deve ser informado.", "informação");
    if (s(it, "CfopPara").empty()) caixa(nNF + " - Existe campo Para do CFOP que deve ser informado.", "Informação");
    if (s(it, "IcmsPara").empty()) caixa(nNF + " - Existe campo Para do ICMS que deve ser informado.", "Informação");
    if (s(it, "IpiPara").empty()) caixa(nNF + " - Existe campo Para do IPI que deve ser informado.", "Informação");
    if (s(it, "CofinsPara").empty())
      caixa(nNF + " - Existe campo Para do Pis/Cofins que deve ser informado.", "Informação");
    ValidaCFOPPara();
    // The field is read again after ValidaCFOPPara, so the length test sees whatever value the row
    // holds at that point. "102" is refused and "1102" passes.
    if (s(it, "CfopPara").size() < 4) {
      MessageDlg(nNF + " - O Campo CFOP Para " + s(it, "CfopPara") + " não pode ser menor que 4 dígitos.",
                 TMsgDlgType::mtWarning, mbOK);
      platform::Abort();
    }
  }

  // 7. distribution against the items, to the cent
  RxMDistribuicaoCusto->SetFiltered(false);
  // Totals the distributed value per material text, a null value counting as zero. The filter was
  // switched off just before so that rows hidden by it are counted too; it stays off for the
  // inserts further down.
  std::map<std::string, double> distribuido;
  for (int r = 1; r <= RxMDistribuicaoCusto->RecordCount(); ++r)
    distribuido[RxMDistribuicaoCusto->RowValue(r, "ProdutoPara").AsString()] +=
        RxMDistribuicaoCusto->RowValue(r, "Valor").IsClear() ? 0 : RxMDistribuicaoCusto->RowValue(r, "Valor").AsFloat();
  {
    // Only rows with AplicacaoDireta equal to 1 need a distribution. Marked rows count as well,
    // since their value also ends up in the grouped item.
    std::map<std::string, double> itens;
    for (int r : ordem)
      if (!it.RowValue(r, "AplicacaoDireta").IsClear() && it.RowValue(r, "AplicacaoDireta").AsInteger() == 1)
        itens[it.RowValue(r, "ProdutoPara").AsString()] +=
            it.RowValue(r, "ProdutoValorLiquido").IsClear() ? 0 : it.RowValue(r, "ProdutoValorLiquido").AsFloat();
    // Both sides are rounded after summing, so binary residue in the additions does not cause a
    // refusal. A material without distribution rows reads as 0 from the map, so a
    // direct-application item with a value and no distribution is stopped here.
    for (const auto& [material, soma] : itens)
      if (suite::ArredondaCentavos(soma) != suite::ArredondaCentavos(distribuido[material])) {
        MessageDlg("Valor da Distribuição Financeira não confere com os itens da nota. Item:" + material,
                   TMsgDlgType::mtWarning, mbOK);
        platform::Abort();
      }
  }

  // 8. titles against the document total, to the cent
  TRxMemoryData& tit = *RxMTitulos;
  // A document without titles is accepted; the comparison applies only when there is at least one.
  if (tit.Active() && tit.RecordCount() > 0) {
    double soma = 0;
    for (int r = 1; r <= tit.RecordCount(); ++r)
      soma += tit.RowValue(r, "Valor").IsClear() ? 0 : tit.RowValue(r, "Valor").AsFloat();
    // Rounding happens on the sum and not on each title. For a total of 1000.00, three titles of
    // 333.33 give 999.99 and are refused, while 333.33, 333.33 and 333.34 pass.
    if (suite::ArredondaCentavos(soma) != suite::ArredondaCentavos(numeroDoc(ValorTotal)))
      caixa(nNF + " - Valor dos Títulos não confere com os itens da nota.", "Informação");
  }

  // 9. the party
  double codigoCliente = 0;
  {
    auto q = core::NovaQuery();
    // The same IdEntidade is looked up in a different table for each kind of document: a return
    // needs it registered as a customer, any other entry as a supplier. Only the matching code is
    // loaded, and codigoCliente stays 0 for a supplier entry.
    if (devolucao) {
      q->SQL.SetText("SELECT CODIGO_CLIENTE FROM TALVO_FIN.CLIENTE WHERE ID_ENTIDADE = :ID");
      q->ParamByName("ID").SetAsFloat(IdEntidade);
      q->Open();
      if (q->IsEmpty())
        caixa(nNF + " - Atenção! Para notas de devolução a entidade cadastrada deve ser um Cliente.", "Informação");
      codigoCliente = q->FieldByName("CODIGO_CLIENTE").AsFloat();
    } else {
      q->SQL.SetText("SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR WHERE ID_ENTIDADE = :ID");
      q->ParamByName("ID").SetAsFloat(IdEntidade);
      q->Open();
      if (q->IsEmpty()) {
        // Cleared before the refusal so that a supplier code from an earlier attempt does not
        // remain in the form.
        codFornec = 0;
        caixa(nNF + " - Atenção! Para notas de entrada a entidade cadastrada deve ser um Fornecedor.", "Informação");
      }
      codFornec = codigo_fornecedor = q->FieldByName("CODIGO_FORNECEDOR").AsFloat();
    }
    // Applies to customers and suppliers alike, because it tests the entity and not the role found
    // above.
    if (core::EntidadeAtiva(IdEntidade) == 0) {
      MessageDlg("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                 TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
  }

  // 13. grouping (checked before the header so that a refusal writes nothing)
  std::vector<ItemAgrupado> itens;
  double ultimoAlmoxarifado = 0;
  // The loop has no increment of its own: the inner loop moves i past the group. It takes at least
  // one row each time, since the first row always matches its own material, so the outer loop
  // ends.
  for (std::size_t i = 0; i < ordem.size();) {
    it.SetRecNo(ordem[i]);
    // Looks at the first row of the group, the one whose converted quantity the item will carry.
    // Complementary invoices may have no quantity, and a marked row is exempt.
    if (!complemento && f(it, "QuantidadeConvertida") == 0 && !marcado(it))
      caixa(nNF + " - Atenção! Existem itens sem quantidade informada!\r\nPara gravar o item é necessário que a "
                  "quantidade esteja preenchida! Por Favor Verifique os itens!",
            "Informação");
    // Starts the item from the group's first row. Because unmarked rows sort first, that is an
    // unmarked row whenever the material has one.
    ItemAgrupado g;
    g.id_item = f(it, "id_item");
    g.ProdutoPara = s(it, "ProdutoPara");
    g.DescricaoProdutoPara = s(it, "DescricaoProdutoPara");
    g.FatorConversao = f(it, "FatorConversao");
    g.QuantidadeConvertida = f(it, "QuantidadeConvertida");
    g.QuantidadeCompra = f(it, "QuantidadeCompra");
    g.AplicacaoDireta = it.FieldByName("AplicacaoDireta").AsInteger();
    if (vImpostoEntradaAutomatico) {
      g.idIcms = it.FieldByName("id_parametro_imp_ent_ICMS").Value();
      g.idIpi = it.FieldByName("id_parametro_imp_ent_IPI").Value();
      g.idPisCofins = it.FieldByName("id_parametro_imp_ent_PISCOFINS").Value();
    }
    bool primeiro = true;
    // Folds each row of the material into g. Some fields add up, some take the last value, and
    // some ignore marked rows, so the order from ordemPorMaterial matters here.
    for (; i < ordem.size(); ++i) {
      it.SetRecNo(ordem[i]);
      if (s(it, "ProdutoPara") != g.ProdutoPara) break;
      const bool mk = marcado(it);
      g.ProdutoValor += f(it, "ProdutoValor");
      // A marked row adds its value but replaces the quantity. With an unmarked row of 10 units
      // worth 100 and a marked one of 10 units worth 20, the item has 10 units worth 120. Unmarked
      // rows of the same material add up: 10 and 5 make 15.
      if (mk)
        g.ProdutoQtde = f(it, "ProdutoQtde");
      else
        g.ProdutoQtde += f(it, "ProdutoQtde");
      // The last row wins, except that a marked row without a warehouse does not erase the one
      // already found.
      if (!mk || f(it, "CodigoAlmoxarifado") > 0) ultimoAlmoxarifado = g.CodigoAlmoxarifado = f(it, "CodigoAlmoxarifado");
      // Each pair ties a field name to the member it fills. An empty unit on a marked row leaves
      // the earlier unit in place.
      for (auto [campo, destino] : {std::pair{"UnidadeMedida", &g.UnidadeMedida},
                                    std::pair{"UnidadeMaterial", &g.UnidadeMaterial},
                                    std::pair{"UnidadeEstoque", &g.UnidadeEstoque}})
        if (!mk || !s(it, campo).empty()) *destino = s(it, campo);
      // Marked rows were not checked for these codes above, so they must not overwrite the ones
      // from the unmarked rows.
      if (!mk) {
        g.CfopPara = s(it, "CfopPara");
        g.IcmsPara = s(it, "IcmsPara");
        g.IpiPara = s(it, "IpiPara");
        g.CofinsPara = s(it, "CofinsPara");
        g.ValorFrete = f(it, "ValorFrete");
      }
      // For a CT-e the rates are those of the group's first row; for other documents each row
      // overwrites them and the last one stays.
      if (!cte || primeiro) {
        g.AliquotaIPI = f(it, "AliquotaIPI");
        g.AliquotaPis = f(it, "AliquotaPis");
        g.AliquotaCofins = f(it, "AliquotaCofins");
        g.AliquotaIcms = f(it, "AliquotaIcms");
        g.AliquotaIcmsST = f(it, "AliquotaIcmsST");
      }
      // a percentage: the last row's, not a sum
      g.ReducaoIcms = f(it, "ReducaoIcms");
      g.BaseCalculoIcmsST += f(it, "BaseCalculoIcmsST");
      g.ValorIcmsST += f(it, "ValorIcmsST");
      g.BaseCalculoIPI += f(it, "BaseCalculoIPI");
      g.ValorIPI += f(it, "ValorIPI");
      g.BaseCalculoPIS += f(it, "BaseCalculoPIS");
      g.BaseCalculoCofins += f(it, "BaseCalculoCofins");
      g.ValorPIS += f(it, "ValorPIS");
      g.ValorCofins += f(it, "ValorCofins");
      g.BaseCalculoIcms += f(it, "BaseCalculoIcms");
      g.ValorIcms += f(it, "ValorIcms");
      g.DescontoItem += f(it, "DescontoItem");
      g.DespesasAcessorias += f(it, "DespesasAcessorias");
      primeiro = false;
    }
    // Value per unit as counted in the document: 120 over 10 units gives 12. A quantity of zero,
    // possible on a complementary invoice, gives 0 and avoids the division.
    g.ProdutoUnitario = g.ProdutoQtde > 0 ? g.ProdutoValor / g.ProdutoQtde : 0;
    itens.push_back(std::move(g));
  }
  btnVisualizaRegrasImpostos->SetVisible(vImpostoEntradaAutomatico);

  // 10. header
  const double chave = core::BuscaSequencia("TALVO_MAT.SQ_NOTA_ENTRADA");
  // Read once from the document text. It is also the amount that a CT-e shares out among its items
  // further down.
  const double valorTotal = numeroDoc(ValorTotal);
  {
    auto modelo = core::NovaQuery();
    modelo->SQL.SetText(
        "SELECT ID_MODELO_DOCUMENTO_EFD, CODIGO FROM TALVO_FIS.MODELO_DOCUMENTO_EFD WHERE CODIGO = :CODIGO");
    modelo->ParamByName("CODIGO").SetAsString(Especie);
    modelo->Open();
    const std::string codigoModelo = modelo->IsEmpty() ? "" : modelo->FieldByName("CODIGO").AsString();
    // Only these three model codes carry a connection type and a voltage group; for other models
    // both columns stay null.
    const bool energia = codigoModelo == "06" || codigoModelo == "28" || codigoModelo == "29";
    std::string tipoFrete = "C";
    // The freight mode decides the letter: "0" keeps "C" and a value such as "1" gives "F".
    if (!cte && DocXML && DocXML->Get_NFe()->Get_infNFe()->FindChild("transp") &&
        DocXML->Get_NFe()->Get_infNFe()->FindChild("transp")->FindChildText("modFrete") != "0")
      tipoFrete = "F";
    // Without a document or a transport group there is no mode to read, and the letter is "F". A
    // CT-e skips both tests and keeps "C".
    if (!cte && (!DocXML || !DocXML->Get_NFe()->Get_infNFe()->FindChild("transp"))) tipoFrete = "F";

    auto q = core::NovaQuery();
    // Columns and values pair up by position. The literals at the end fill the last six columns,
    // from CONFERIDA to VALOR_IMPOSTO_IMPORTACAO, so a new column must be added at the same place
    // in both lists.
    q->SQL.SetText(
        "INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_CLIENTE, "
        "CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, ID_MODELO_DOCUMENTO_EFD, CODIGO_TIPO_LIGACAO, "
        "CODIGO_GRUPO_TENSAO, DATA_EMISSAO, DATA_ENTRADA, DATA_LIVRO, SENHA, SEQUENCIAL_CATEGORIA_ENTRADA, USUARIO, "
        "TIPO_FRETE, UF, "
        "DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS, VALOR_IPI, FRETE, PESO_BRUTO, PESO_LIQUIDO, "
        "SUBSTITUICAO_ICMS, VALOR_SERVICO, TOTAL_PRODUTOS, ESPECIE_VOLUMES, PLACA_VEICULO, UF_PLACA, "
        "CHAVE_ACESSO_NFE, CONFERIDA, SITUACAO, ORIGEM, IMPORTADA, CODIGO_INDICE, VALOR_IMPOSTO_IMPORTACAO) "
        "VALUES (:SEQUENCIAL_NOTA_ENTRADA, :CODIGO_FORNECEDOR, :CODIGO_CLIENTE, :CODIGO_EMPRESA, :NOTA_ENTRADA, "
        ":SERIE, :ESPECIE, :ID_MODELO_DOCUMENTO_EFD, :CODIGO_TIPO_LIGACAO, :CODIGO_GRUPO_TENSAO, :DATA_EMISSAO, "
        ":DATA_ENTRADA, :DATA_LIVRO, :SENHA, :SEQUENCIAL_CATEGORIA_ENTRADA, :USUARIO, :TIPO_FRETE, :UF, "
        ":DESPESAS_ACESSORIAS, :VALOR_TOTAL, "
        ":DESCONTOS, :VALOR_IPI, :FRETE, :PESO_BRUTO, :PESO_LIQUIDO, :SUBSTITUICAO_ICMS, :VALOR_SERVICO, "
        ":TOTAL_PRODUTOS, :ESPECIE_VOLUMES, :PLACA_VEICULO, :UF_PLACA, :CHAVE_ACESSO_NFE, 'N', 'A', 'M', 1, 1, 0)");
    // Fills the parameters that are not set below. The ones that follow depend on choices made in
    // this method.
    PreencheCabecalho(*q, chave, devolucao, codigoCliente);
    // An unknown model is stored as null and does not stop the import.
    if (modelo->IsEmpty())
      q->ParamByName("ID_MODELO_DOCUMENTO_EFD").Clear();
    else
      q->ParamByName("ID_MODELO_DOCUMENTO_EFD").SetValue(modelo->FieldByName("ID_MODELO_DOCUMENTO_EFD").Value());
    // Both are set to null first, so they have a defined value even when the model needs them but
    // the materials parameters are closed or empty.
    q->ParamByName("CODIGO_TIPO_LIGACAO").Clear();
    q->ParamByName("CODIGO_GRUPO_TENSAO").Clear();
    if (energia && Q_ParametrosMateriais->Active() && !Q_ParametrosMateriais->IsEmpty()) {
      q->ParamByName("CODIGO_TIPO_LIGACAO").SetValue(Q_ParametrosMateriais->FieldByName("CODIGO_TIPO_LIGACAO").Value());
      q->ParamByName("CODIGO_GRUPO_TENSAO").SetValue(Q_ParametrosMateriais->FieldByName("CODIGO_GRUPO_TENSAO").Value());
    }
    q->ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(categoriaAtual());
    q->ParamByName("TIPO_FRETE").SetAsString(cte ? "C" : tipoFrete);
    // A CT-e carries its amount as a service and has no product total; other documents do the
    // opposite.
    q->ParamByName("VALOR_SERVICO").SetAsFloat(cte ? numeroDoc(valorServico) : 0);
    q->ParamByName("TOTAL_PRODUTOS").SetAsFloat(cte ? 0 : numeroDoc(TotalProdutos));
    q->ExecSQL();
  }

  // 12. and 14. what the mapping taught: the supplier's codes (none for a return), conversions, DE-PARA pairs
  if (!devolucao) AprendeCodigosFornecedor();
  // Runs over the ungrouped rows, because each document line has its own mapping even when several
  // lines end up in one item.
  AprendeMapeamentos(ordem);

  // 15. items; a CT-e's total is shared among its items by value, the last taking the rest
  double somaValores = 0;
  for (const ItemAgrupado& g : itens) somaValores += g.ProdutoValor;
  // Whatever has not been handed out yet. The last item takes it, so the shares add up to the
  // document total despite rounding.
  double baseCteRestante = valorTotal;
  // each statement prepared once for every item
  auto tipoIpi = core::NovaQuery(), tipoIcms = core::NovaQuery(), tipoPisCofins = core::NovaQuery();
  tipoIpi->SQL.SetText("SELECT CODIGO_TIPO_TRIBUTACAO FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = :C");
  tipoIcms->SQL.SetText(
      "SELECT CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA FROM TALVO_FIS.SITUACAO_TRIBUTARIA "
      "WHERE CODIGO_SITUACAO_TRIBUTARIA = :C");
  tipoPisCofins->SQL.SetText(
      "SELECT CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS "
      "WHERE CODIGO_SITUACAO_PIS_COFINS = :C");
  auto insereItem = NovaInsercaoItem();
  // Remembers the parameter found for each name, so later items skip the search by name. The
  // string_view keys are sound because p is called with string literals, which outlive the map.
  // The pointers belong to insereItem, so its SQL must not change during the loop.
  std::unordered_map<std::string_view, platform::db::TParam*> parametros;
  for (std::size_t n = 0; n < itens.size(); ++n) {
    ItemAgrupado& g = itens[n];
    double baseCte = valorTotal;
    if (cte && itens.size() > 1) {
      // With a total of 100.00 and three items of equal value, the shares are 33.33, 33.33 and the
      // remaining 33.34. If the item values sum to zero, the first item takes the whole total and
      // the others get 0, which also avoids dividing by zero. A single item keeps the full total
      // set above.
      baseCte = n + 1 == itens.size() || somaValores == 0
                    ? baseCteRestante
                    : suite::ArredondaCentavos(valorTotal * g.ProdutoValor / somaValores);
      baseCteRestante -= baseCte;
    }
    // The callback runs between the setting of the invoice key and the execution. The same
    // statement serves all items, so each parameter must be set on every pass; one set only under
    // a condition would keep the previous item's value.
    GravaItem(*insereItem, chave, [&](platform::db::TQuery& q) {
      // The fallback base for a tax whose base came as zero. Each part is rounded before the
      // addition: 100.00 less 10.00 discount, plus 5.00 expenses and 15.00 freight, gives 110.00.
      const double baseItem = suite::ArredondaCentavos(g.ProdutoValor) - suite::ArredondaCentavos(g.DescontoItem) +
                              suite::ArredondaCentavos(g.DespesasAcessorias) + suite::ArredondaCentavos(g.ValorFrete);
      auto p = [&](const char* nome) -> platform::db::TParam& {
        platform::db::TParam*& param = parametros[nome];
        if (!param) param = &q.ParamByName(nome);
        return *param;
      };
      const double material = core::TextoParaValor(g.ProdutoPara, 0);
      p("CODIGO_MATERIAL").SetAsFloat(material);
      // By now the header and perhaps earlier items are written. The abort leaves them
      // uncommitted, so the refusal still discards the whole invoice.
      if (!verificaAlmoxarifadoMaterial(g.CodigoAlmoxarifado, material)) platform::Abort();
      p("CODIGO_ALMOXARIFADO").SetAsFloat(g.CodigoAlmoxarifado);
      p("APLICACAO_DIRETA").SetAsInteger(g.AplicacaoDireta);
      const std::string unidade = g.UnidadeMaterial != g.UnidadeMedida ? g.UnidadeMaterial : g.UnidadeMedida;
      p("CODIGO_UNIDADE_MEDIDA").SetAsString(unidade);
      validaUnidadeMedida(unidade);
      // QUANTIDADE holds the converted quantity, while QUANTIDADE_CONVERSAO holds the quantity as
      // counted in the document.
      p("QUANTIDADE").SetAsFloat(g.QuantidadeConvertida);
      p("QUANTIDADE_CONVERSAO").SetAsFloat(g.ProdutoQtde);
      p("UNIDADE_ENTRADA").SetAsString(g.UnidadeEstoque);
      p("QUANTIDADE_UND").SetAsFloat(retornaQtd(unidade, material, g.ProdutoQtde, g.QuantidadeConvertida));
      p("VALOR_MERCADORIA").SetAsFloat(g.ProdutoValor - g.DescontoItem);
      p("VALOR_TOTAL").SetAsFloat(g.ProdutoValor - g.DescontoItem);
      // Gross value per converted unit: 120 over 24 converted units gives 5, while
      // VALOR_UNITARIO_ITEM keeps the 12 per document unit. Without a converted quantity the whole
      // value stands as the unit value.
      p("VALOR_UNITARIO").SetAsFloat(g.QuantidadeConvertida > 0 ? g.ProdutoValor / g.QuantidadeConvertida : g.ProdutoValor);
      p("VALOR_UNITARIO_ITEM").SetAsFloat(g.ProdutoUnitario);
      // IPI
      platform::db::TQuery* tipo = tipoIpi.get();
      // tipo points in turn to each of the three lookup queries. Closing before the new code is
      // set makes Open fetch the row for this item and not keep the previous one.
      tipo->Close();
      tipo->ParamByName("C").SetAsString(zeros3(g.IpiPara));
      tipo->Open();
      double aliquotaIpi = 0, baseIpi = 0;
      int creditaIpi = 0;
      // Credit is refused only when the code is found with a tributation type other than 1. A code
      // missing from the table is treated like type 1 and gets the credit.
      if (!tipo->IsEmpty() && tipo->FieldByName("CODIGO_TIPO_TRIBUTACAO").AsInteger() != 1) {
        creditaIpi = 0;
      } else {
        creditaIpi = 1;
        aliquotaIpi = g.AliquotaIPI;
        if (!cte && g.BaseCalculoIPI == 0) g.BaseCalculoIPI = baseItem;
        baseIpi = cte ? baseCte : g.BaseCalculoIPI;
        // One credited tax on one item is enough to request the unit cost computation after the
        // commit.
        geraCustoMedio = true;
      }
      // With a credited rate the value is recomputed and replaces the document's: a base of 200 at
      // 5 percent gives 10. Without credit aliquotaIpi is 0, so the summed document value is
      // stored.
      if (aliquotaIpi > 0) g.ValorIPI = baseIpi * aliquotaIpi / 100;
      p("VALOR_IPI").SetAsFloat(g.ValorIPI);
      p("CREDITA_IPI").SetAsInteger(creditaIpi);
      p("ALIQUOTA_IPI_NFE").SetAsFloat(aliquotaIpi);
      p("BASE_CALCULO_IPI").SetAsFloat(baseIpi);
      // Keeps the document's rate even without credit, while ALIQUOTA_IPI_NFE becomes 0 in that
      // case.
      p("IPI").SetAsFloat(g.AliquotaIPI);
      p("VALOR_IPI_NFE").SetAsFloat(g.ValorIPI);
      // ICMS
      tipo = tipoIcms.get();
      tipo->Close();
      tipo->ParamByName("C").SetAsString(zeros3(g.IcmsPara));
      tipo->Open();
      // The same credit rule as for IPI, but the ICMS value is the document's sum and is not
      // recomputed from base and rate.
      if (!tipo->IsEmpty() && tipo->FieldByName("CODIGO_TIPO_TRIBUTACAO").AsInteger() != 1) {
        p("ICMS").SetAsFloat(0);
        p("ALIQUOTA_ICMS_NFE").SetAsFloat(0);
        p("VALOR_ICMS_NFE").SetAsFloat(0);
        p("CREDITA_ICMS").SetAsInteger(0);
      } else {
        p("ICMS").SetAsFloat(g.AliquotaIcms);
        p("ALIQUOTA_ICMS_NFE").SetAsFloat(g.AliquotaIcms);
        p("VALOR_ICMS_NFE").SetAsFloat(g.ValorIcms);
        p("CREDITA_ICMS").SetAsInteger(1);
        geraCustoMedio = true;
      }
      // Read from the ICMS lookup while tipo still points to it, and independent of the credit
      // decision above: an item can be refused ICMS credit and still be flagged for ST.
      const bool st = !tipo->IsEmpty() && tipo->FieldByName("SUBSTITUICAO_TRIBUTARIA").AsInteger() == 1;
      p("CREDITA_ICMS_ST").SetAsInteger(st ? 1 : 0);
      if (st) geraCustoMedio = true;
      p("REDUCAO_ICMS").SetAsFloat(g.ReducaoIcms);
      p("CODIGO_NATUREZA_OPERACAO").SetAsFloat(core::TextoParaValor(g.CfopPara, 0));
      // The codes are stored as mapped; the padding to three digits serves only the lookup.
      p("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(g.IcmsPara);
      p("SITUACAO_TRIBUTARIA_ICMS").SetAsString(g.IcmsPara);
      // The base is filled whether or not the tax is credited, so an item without credit still
      // records one. A CT-e ignores it and stores its share of the total.
      if (!cte && g.BaseCalculoIcms == 0) g.BaseCalculoIcms = baseItem;
      p("BASE_CALCULO_ICMS").SetAsFloat(cte ? baseCte : g.BaseCalculoIcms);
      p("BASE_CALCULO_ICMS_ST").SetAsFloat(g.BaseCalculoIcmsST);
      p("ALIQUOTA_ICMS_ST").SetAsFloat(g.AliquotaIcmsST);
      p("VALOR_ICMS_ST").SetAsFloat(g.ValorIcmsST);
      p("SITUACAO_TRIBUTARIA_IPI").SetAsString(g.IpiPara);
      // One mapped code serves both PIS and COFINS, here and in the lookup below.
      p("SITUACAO_TRIBUTARIA_PIS").SetAsString(g.CofinsPara);
      p("SITUACAO_TRIBUTARIA_COFINS").SetAsString(g.CofinsPara);
      // PIS/COFINS
      tipo = tipoPisCofins.get();
      tipo->Close();
      tipo->ParamByName("C").SetAsString(g.CofinsPara);
      tipo->Open();
      double aliquotaPis = 0, aliquotaCofins = 0;
      // PIS and COFINS have a second reason to refuse credit: a type 1 code flagged as taxed at
      // zero rate.
      if (!tipo->IsEmpty() && (tipo->FieldByName("CODIGO_TIPO_TRIBUTACAO").AsInteger() != 1 ||
                               tipo->FieldByName("TRIBUTADO_ALIQUOTA_ZERO").AsInteger() == 1)) {
        p("VALOR_PIS_NFE").SetAsFloat(0);
        p("VALOR_COFINS_NFE").SetAsFloat(0);
        p("CREDITA_PIS").SetAsInteger(0);
        p("CREDITA_COFINS").SetAsInteger(0);
      } else {
        aliquotaPis = g.AliquotaPis;
        aliquotaCofins = g.AliquotaCofins;
        // These document values are provisional: a positive rate replaces them further down, and
        // they remain only when the rate is zero.
        p("VALOR_PIS_NFE").SetAsFloat(g.ValorPIS);
        p("VALOR_COFINS_NFE").SetAsFloat(g.ValorCofins);
        p("CREDITA_PIS").SetAsInteger(1);
        p("CREDITA_COFINS").SetAsInteger(1);
        geraCustoMedio = true;
      }
      p("ALIQUOTA_PIS").SetAsFloat(aliquotaPis);
      p("ALIQUOTA_PERCENTUAL_PIS").SetAsFloat(aliquotaPis);
      p("ALIQUOTA_COFINS").SetAsFloat(aliquotaCofins);
      p("ALIQUOTA_PERCENTUAL_COFINS").SetAsFloat(aliquotaCofins);
      if (!cte && g.BaseCalculoPIS == 0) g.BaseCalculoPIS = baseItem;
      if (!cte && g.BaseCalculoCofins == 0) g.BaseCalculoCofins = baseItem;
      p("BASE_CALCULO_PIS").SetAsFloat(g.BaseCalculoPIS);
      p("BASE_CALCULO_COFINS").SetAsFloat(g.BaseCalculoCofins);
      // Runs after the base fallback so that the product uses the final base: 110.00 at 1.65
      // percent gives 1.815, stored without rounding here. A refused credit left the rate at 0, so
      // its zero value is not overwritten.
      if (aliquotaPis > 0) {
        g.ValorPIS = g.BaseCalculoPIS * aliquotaPis / 100;
        p("VALOR_PIS_NFE").SetAsFloat(g.ValorPIS);
      }
      if (aliquotaCofins > 0) {
        g.ValorCofins = g.BaseCalculoCofins * aliquotaCofins / 100;
        p("VALOR_COFINS_NFE").SetAsFloat(g.ValorCofins);
      }
      p("VALOR_DESCONTO_ITEM").SetAsFloat(g.DescontoItem);
      p("ALIQUOTA_REDUCAO_ICMS_ST").SetAsFloat(g.ReducaoIcms);
      p("DESPESAS_ACESSORIAS").SetAsFloat(g.DespesasAcessorias);
      p("VALOR_FRETE").SetAsFloat(g.ValorFrete);
      // Inverted: automatic tax gives 0 and manual gives 1. This single parameter feeds the five
      // LIBERADO columns of the insert.
      const int automatico = vImpostoEntradaAutomatico ? 0 : 1;
      p("IMPOSTO_AUTOMATICO").SetAsInteger(automatico);
      p("ID_PARAMETRO_IMP_ENT_ICMS").SetValue(vImpostoEntradaAutomatico ? g.idIcms : Variant::Null());
      p("ID_PARAMETRO_IMP_ENT_IPI").SetValue(vImpostoEntradaAutomatico ? g.idIpi : Variant::Null());
      p("ID_PARAMETRO_IMP_ENT_PISCOFINS").SetValue(vImpostoEntradaAutomatico ? g.idPisCofins : Variant::Null());
    });
  }

  // 16. distribution rows: a row without warehouse takes its own material's
  std::map<std::string, double> almoxarifadoMaterial;
  // Each material has exactly one grouped item, so no entry overwrites another.
  for (const ItemAgrupado& g : itens) almoxarifadoMaterial[g.ProdutoPara] = g.CodigoAlmoxarifado;
  (void)ultimoAlmoxarifado;
  for (int r = 1; r <= RxMDistribuicaoCusto->RecordCount(); ++r) {
    TRxMemoryData& dist = *RxMDistribuicaoCusto;
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "INSERT INTO TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_ALMOXARIFADO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR) VALUES "
        "(TALVO_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA.NEXTVAL, :CODIGO_MATERIAL, :CODIGO_ALMOXARIFADO, "
        ":SEQUENCIAL_NOTA_ENTRADA, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :VALOR)");
    const std::string material = dist.RowValue(r, "ProdutoPara").AsString();
    const Variant almox = dist.RowValue(r, "CodigoAlmoxarifado");
    q->ParamByName("CODIGO_MATERIAL").SetAsFloat(core::TextoParaValor(material, 0));
    // A null or zero warehouse falls back to the one stored with the material's item, so both rows
    // name the same warehouse. A material that is not among the items reads as 0 from the map.
    q->ParamByName("CODIGO_ALMOXARIFADO")
        .SetAsFloat(!almox.IsClear() && almox.AsFloat() != 0 ? almox.AsFloat() : almoxarifadoMaterial[material]);
    q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    const Variant objeto = dist.RowValue(r, "CodigoObjetoCusto");
    // Empty text is stored as null, just like a missing value, so the column does not receive a
    // blank code.
    if (objeto.IsClear() || objeto.AsString().empty())
      q->ParamByName("CODIGO_OBJETO_CUSTO").Clear();
    else
      q->ParamByName("CODIGO_OBJETO_CUSTO").SetAsString(objeto.AsString());
    q->ParamByName("CODIGO_EMPENHO").SetValue(dist.RowValue(r, "CodigoContaContabil"));
    q->ParamByName("VALOR").SetValue(dist.RowValue(r, "Valor"));
    q->ExecSQL();
  }

  // 16. the delivered orders and the payable titles; 17. the referenced documents and the box quantities
  GravaOrdensCompra(chave);
  // Like the other steps here, it runs after the header insert because its rows hang on chave.
  GravaTitulos(chave);
  GravaDocumentosRelacionados(chave, *Q_BuscaNfe);
  AtualizaQuantidadeCaixa(chave);

  // 18. the document as received, whole, with the invoice
  GravaXMLNotaEntrada(chave);
  return chave;
}

// Updates the header row, so it can run only after that row was inserted, and on the same open
// transaction.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::GravaXMLNotaEntrada(double chave) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "UPDATE TALVO_MAT.NOTA_ENTRADA SET ARQUIVO_XML = :ARQUIVO_XML WHERE SEQUENCIAL_NOTA_ENTRADA = "
      ":SEQUENCIAL_NOTA_ENTRADA");
  q->ParamByName("ARQUIVO_XML").SetAsString(TextoXML());
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
  q->ExecSQL();
}

// Turns the category, which may be null or text, into a number for the header. Both null and
// unreadable text give 0.
double TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::categoriaAtual() const {
  const Variant v = SeqCategoriaEntrada();
  return v.IsClear() ? 0 : core::TextoParaValor(v.AsString(), 0);
}

// Sets the invoice key, lets the caller fill the rest and executes. If preenche throws, the insert
// for that item is never sent.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::GravaItem(platform::db::TQuery& q, double chave,
                                                         const std::function<void(platform::db::TQuery&)>& preenche) {
  q.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
  preenche(q);
  q.ExecSQL();
}

// Builds the item insert without running it. GravaNota keeps the returned query for all items, and
// its cached parameter pointers are valid only while that query lives.
std::unique_ptr<platform::db::TQuery> TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::NovaInsercaoItem() {
  auto q = core::NovaQuery();
  // Columns and values match by position, including the run of twelve zeros after the parameter
  // ids. CODIGO_NATUREZA_OPERACAO appears three times, as a column value and in both subqueries,
  // and GravaNota sets it once by name.
  q->SQL.SetText(
      "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "CODIGO_ALMOXARIFADO, APLICACAO_DIRETA, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, QUANTIDADE_CONVERSAO, "
      "UNIDADE_ENTRADA, QUANTIDADE_UND, VALOR_MERCADORIA, VALOR_TOTAL, VALOR_UNITARIO, VALOR_UNITARIO_ITEM, "
      "VALOR_IPI, CREDITA_IPI, ALIQUOTA_IPI_NFE, BASE_CALCULO_IPI, IPI, VALOR_IPI_NFE, ICMS, ALIQUOTA_ICMS_NFE, "
      "VALOR_ICMS_NFE, CREDITA_ICMS, CREDITA_ICMS_ST, REDUCAO_ICMS, CODIGO_NATUREZA_OPERACAO, "
      "CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_ICMS, BASE_CALCULO_ICMS, BASE_CALCULO_ICMS_ST, "
      "ALIQUOTA_ICMS_ST, VALOR_ICMS_ST, SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, "
      "ALIQUOTA_PIS, ALIQUOTA_COFINS, ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PERCENTUAL_COFINS, VALOR_PIS_NFE, "
      "VALOR_COFINS_NFE, CREDITA_PIS, CREDITA_COFINS, BASE_CALCULO_PIS, BASE_CALCULO_COFINS, DESCONTO_NOTA, "
      "VALOR_DESCONTO_ITEM, ALIQUOTA_REDUCAO_ICMS_ST, DESPESAS_ACESSORIAS, VALOR_FRETE, LIBERADO_VALOR_ICMS_NFE, "
      "LIBERADO_VALOR_IPI_NFE, LIBERADO_VALOR_PIS_NFE, LIBERADO_VALOR_COFINS_NFE, LIBERADO_VALOR_ISS, "
      "ID_PARAMETRO_IMP_ENT_ICMS, ID_PARAMETRO_IMP_ENT_IPI, ID_PARAMETRO_IMP_ENT_PISCOFINS, PERCENTUAL_DESCONTO, "
      "PERCENTUAL_ACRESCIMO, VALOR_DESCONTO, VALOR_ACRESCIMO, PERCENTUAL_DESCONTO_ITEM, ACRESCIMO_NOTA, "
      "CREDITO_PRESUMIDO_PIS_COFINS, BASE_CALCULO_ISS, ALIQUOTA_ISS, VALOR_ISS, TRIBUTACAO_ALTERADA_MANUAL, "
      "DESTACA_IPI_BASE_CALCULO_ICMS, CODIGO_TIPO_CREDITO, CODIGO_BASE_CREDITO) "
      "VALUES (TALVO_MAT.SQ_ITEM_ENTRADA.NEXTVAL, :SEQUENCIAL_NOTA_ENTRADA, "
      ":CODIGO_MATERIAL, :CODIGO_ALMOXARIFADO, :APLICACAO_DIRETA, :CODIGO_UNIDADE_MEDIDA, :QUANTIDADE, "
      ":QUANTIDADE_CONVERSAO, :UNIDADE_ENTRADA, :QUANTIDADE_UND, :VALOR_MERCADORIA, :VALOR_TOTAL, :VALOR_UNITARIO, "
      ":VALOR_UNITARIO_ITEM, :VALOR_IPI, :CREDITA_IPI, :ALIQUOTA_IPI_NFE, :BASE_CALCULO_IPI, :IPI, :VALOR_IPI_NFE, "
      ":ICMS, :ALIQUOTA_ICMS_NFE, :VALOR_ICMS_NFE, :CREDITA_ICMS, :CREDITA_ICMS_ST, :REDUCAO_ICMS, "
      ":CODIGO_NATUREZA_OPERACAO, :CODIGO_SITUACAO_TRIBUTARIA, :SITUACAO_TRIBUTARIA_ICMS, :BASE_CALCULO_ICMS, "
      ":BASE_CALCULO_ICMS_ST, :ALIQUOTA_ICMS_ST, :VALOR_ICMS_ST, :SITUACAO_TRIBUTARIA_IPI, :SITUACAO_TRIBUTARIA_PIS, "
      ":SITUACAO_TRIBUTARIA_COFINS, :ALIQUOTA_PIS, :ALIQUOTA_COFINS, :ALIQUOTA_PERCENTUAL_PIS, "
      ":ALIQUOTA_PERCENTUAL_COFINS, :VALOR_PIS_NFE, :VALOR_COFINS_NFE, :CREDITA_PIS, :CREDITA_COFINS, "
      ":BASE_CALCULO_PIS, :BASE_CALCULO_COFINS, 0, :VALOR_DESCONTO_ITEM, :ALIQUOTA_REDUCAO_ICMS_ST, "
      ":DESPESAS_ACESSORIAS, :VALOR_FRETE, :IMPOSTO_AUTOMATICO, :IMPOSTO_AUTOMATICO, :IMPOSTO_AUTOMATICO, "
      ":IMPOSTO_AUTOMATICO, :IMPOSTO_AUTOMATICO, :ID_PARAMETRO_IMP_ENT_ICMS, :ID_PARAMETRO_IMP_ENT_IPI, "
      ":ID_PARAMETRO_IMP_ENT_PISCOFINS, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
      // the CFOP's smallest credit type and base, null when it has none
      "(SELECT TC.CODIGO_CREDITO FROM TALVO_FIS.TIPO_CREDITO_PIS_COFINS TC WHERE TC.CODIGO_CREDITO = "
      " (SELECT MIN(T.CODIGO_TIPO_CREDITO) FROM TALVO_FIS.TIPO_CREDITO_CFOP T WHERE T.CODIGO_NATUREZA_OPERACAO = "
      "  :CODIGO_NATUREZA_OPERACAO)), "
      "(SELECT BC.CODIGO_CREDITO FROM TALVO_FIS.BASE_CREDITO_PIS_COFINS BC WHERE BC.CODIGO_CREDITO = "
      " (SELECT MIN(B.CODIGO_BASE_CREDITO) FROM TALVO_FIS.BASE_CREDITO_CFOP B WHERE B.CODIGO_NATUREZA_OPERACAO = "
      "  :CODIGO_NATUREZA_OPERACAO)))");
  return q;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::AbreNotaImportada(double chave) {
  // Recorded before the screen work, so the key is known even if refreshing the list or the editor
  // fails.
  UltimaNotaImportada = chave;
  entry_invoice::TF_Nota_Entrada_Novo* lista = entry_invoice::F_Nota_Entrada_Novo;
  if (lista) {
    // the list on the new invoice alone, whatever its company and dates
    platform::db::TQuery& nota = *lista->Q_Nota_Entrada;
    // Closed first so that the new parameters take effect on the next Open. nota is a reference to
    // the list's own query, so the visible list changes with it.
    nota.Close();
    nota.ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
    nota.ParamByName("CHAVE").SetAsFloat(chave);
    nota.Open();
    // The cast gives null when no editor exists or the form is of another class, and then only the
    // list is refreshed.
    if (auto* editor = dynamic_cast<entry_invoice::TF_Nota_Entrada_Detalhe_Novo*>(lista->F_Nota_Entrada_Detalhe_Novo)) {
      // The editor receives a pointer to the list's query, not a copy, so it depends on the list
      // form staying alive.
      editor->MainTable = &nota;
      editor->solicita_boletim_ocorrencia = 0;
      editor->SequenceNotaEntradaImportacao = chave;
      // Called after the query was reopened, because the choice between supplier and customer
      // comes from the new invoice's row; an empty result counts as no return.
      editor->HabilitaFornecedorOuCliente(nota.IsEmpty() ? 0 : nota.FieldByName("DEVOLUCAO").AsInteger());
      // the unit costs of the new invoice's items, through the editor's own computation
      if (geraCustoMedio) editor->atualizaDadosCustoMedioUnitario();
    }
  }
  // Set even when the list is not open, but not when one of the steps above throws.
  entry_invoice::NotaImportadaXML = true;
}

}  // namespace xml_import::generation2
