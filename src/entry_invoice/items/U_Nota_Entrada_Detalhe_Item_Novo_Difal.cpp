// U_Nota_Entrada_Detalhe_Item_Novo_Difal.cpp - the item's ICMS rate
// differential (DIFAL): the differential base and value the package
// computes whenever an input changes, and the "DIFAL" tab with the
// destination-state shares computed by "Calcular".
//
// round2 is RedondaValores(x, 2): halves to even. Both calculations settle
// the calculation form first ("U" single base, "D" double base) and write
// it back last, also when they fail.
#include "core/RotinasBanco.h"
#include "entry_invoice/items/U_NotaEntradaRotinas.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "platform/vcl/Dialogs.h"

#include <cmath>

namespace entry_invoice {

using namespace platform::vcl;
using item_editor::novo;
using platform::Variant;
using platform::db::TField;
using platform::db::TQuery;

namespace {

using item_editor::Numero;

// A text of only spaces and tabs comes back empty, so recalculaDifal treats a blank code like a
// missing one.
std::string aparado(const TField& c) {
  std::string s = c.AsString();
  const auto i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return {};
  return s.substr(i, s.find_last_not_of(" \t") - i + 1);
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Item_Novo::montaDifal() {
  int rotulos = 0;
  auto edit = [&](const char* nome, const char* nomeCampo, const char* titulo, int x, int y) {
    auto* l = novo<TLabel>(this, tbDifal, ("Label_Difal_" + std::to_string(++rotulos)).c_str(), x, y - 15, 130, 13);
    l->SetCaption(titulo);
    auto* e = novo<TDBEdit>(this, tbDifal, nome, x, y, 120, 21);
    // The binding is kept for later, when the data source is passed in. The closure copies both
    // pointers because the parameters of `edit` are gone by then; the field name must be a literal
    // or outlive the form.
    d->liga.push_back([e, nomeCampo](platform::db::TDataSource* ds) {
      e->SetDataSource(ds);
      e->SetDataField(nomeCampo);
    });
    return e;
  };
  edtDifaBaseCalcUFTermino = edit("edtDifaBaseCalcUFTermino", "DIFAL_BASE_ICMS_DESTINO", "Base Calc. UF Término", 8, 120);
  edtDifaAliquotaUFDestino = edit("edtDifaAliquotaUFDestino", "DIFAL_ALIQUOTA_ICMS_DESTINO", "Alíquota UF Término", 136, 120);
  edtDifaPercentualPartilha = edit("edtDifaPercentualPartilha", "DIFAL_PERCENTUAL_PARTILHA", "Percentual Partilha", 264, 120);
  edtAliquotaReducaoUfDest =
      edit("edtAliquotaReducaoUfDest", "DIFAL_ALIQUOTA_REDUCAO_DESTINO", "Alíq. Redução UF Término", 392, 120);
  edtDifaAliquotaInterEstadual =
      edit("edtDifaAliquotaInterEstadual", "DIFAL_ALIQUOTA_INTERESTADUAL", "Alíquota InterEstadual", 520, 120);
  edtDifaValorICMSInicio = edit("edtDifaValorICMSInicio", "DIFAL_VALOR_ICMS_INICIO", "Valor ICMS Início", 8, 170);
  edtDifaValorICMSDestino = edit("edtDifaValorICMSDestino", "DIFAL_VALOR_ICMS_DESTINO", "Valor ICMS Término", 136, 170);
  edtDifaPercentualPobreza = edit("edtDifaPercentualPobreza", "DIFAL_PERCENTUAL_POBREZA", "% Combate Pobreza", 264, 170);
  edtDifaValorCombatePobreza =
      edit("edtDifaValorCombatePobreza", "DIFAL_VALOR_COMBATE_POBREZA", "Valor Combate Pobreza", 392, 170);
  btnCalculoDifal = novo<TButton>(this, tbDifal, "btnCalculoDifal", 520, 168, 120, 25);
  btnCalculoDifal->SetCaption("Calcular");

  // The two check boxes and the tab are used here without a test, so they must have been created
  // before this method runs.
  tbDifal->OnShow = [this](TObject* s) { tbDifalShow(s); };
  btnCalculoDifal->OnClick = [this](TObject* s) { btnCalculoDifalClick(s); };
  edtDifaValorCombatePobreza->OnExit = [this](TObject* s) { edtDifaValorCombatePobrezaExit(s); };
  chkLiberaBaseDifal->OnClick = [this](TObject* s) { CKLIBERABASEDIFClick(s); };
  cbxDifAliquota->OnClick = [this](TObject* s) { cbxDifAliquotaClick(s); };
  // This puts the member function behind a hook whose name differs only in its capital letter. The
  // hook goes through the status and code tests, which a direct call to CalculaDifalItem skips.
  RecalculaDifal = [this] { recalculaDifal(); };
}

double TF_Nota_Entrada_Detalhe_Item_Novo::RedondaValores(double Vr, unsigned char Casas) {
  // Scaling in long double keeps the product close to the decimal value before Round settles it.
  // Since halves go to even, 2.125 becomes 212.5, then 212, and returns 2.12, while 2.375 returns
  // 2.38.
  const long double escala = std::pow(10.0L, Casas);
  return static_cast<double>(static_cast<long double>(platform::Round(Vr * escala)) / escala);
}

int TF_Nota_Entrada_Detalhe_Item_Novo::BuscaLiminarExcluirICMSBasePis(double Fornecedor) {
  // The nvl makes a supplier with a null column read as 0, the same as one without the exclusion.
  return static_cast<int>(Numero(core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "nvl(liminar_excluir_icms_base_pis,0)",
                                                       "CODIGO_FORNECEDOR", "", Variant(Fornecedor))));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::HabilitaAbaDifal() {
  platform::db::TField* cfop = MainTable ? MainTable->FindField("CODIGO_NATUREZA_OPERACAO") : nullptr;
  const std::string texto = cfop ? cfop->AsString() : std::string();
  // The first digit of a CFOP tells where an entry comes from: 2 is another state and 3 is abroad.
  // Thus 2102 shows the tab and 1102 hides it, as does an empty code.
  const bool mostra = !texto.empty() && (texto[0] == '2' || texto[0] == '3');
  tbDifal->SetEnabled(mostra);
  tbDifal->SetTabVisible(mostra);
}

std::string TF_Nota_Entrada_Detalhe_Item_Novo::formaCalculoDifal() {
  TQuery& item = *MainTable;
  // An invoice whose category asks for an occurrence bulletin keeps the stored form.
  if (Nota.solicita_boletim_ocorrencia == 1) return item.FieldByName("FORMA_CALCULO_DIFAL").AsString();
  auto fi = [&](const char* c) { return Numero(item.FieldByName(c).Value()); };
  const std::string cst = item.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString(),
                    origem = hs("UF_CLIENTE_FORNECEDOR"), destino = hs("UF_EMPRESA");
  // The order is shared with the call below, which takes these by position; moving a value here
  // moves an argument there.
  const double numeros[] = {h("CODIGO_FORNECEDOR"),        fi("CODIGO_MATERIAL"),
                            h("SEQUENCIAL_CATEGORIA_ENTRADA"), h("NATUREZA_ESTABELECIMENTO"),
                            h("ENQUADRAMENTO"),            fi("ID_CLASSIFICACAO_FISCAL"),
                            fi("CODIGO_NATUREZA_OPERACAO"), cabecalho().FieldByName("DATA_ENTRADA").AsDateTime()};
  // The separator keeps neighbouring texts apart, so "1" with "23" differs from "12" with "3". The
  // numbers follow as raw bytes of fixed width, which need no separator and match only when
  // identical.
  std::string chave = cst + '\x1f' + origem + '\x1f' + destino;
  for (double n : numeros) chave.append(reinterpret_cast<const char*>(&n), sizeof n);
  if (auto it = d->formasDifal.find(chave); it != d->formasDifal.end()) return it->second;
  std::string forma = BuscaFormaCalculoDifal(cst, origem, destino, numeros[0], numeros[1], numeros[2], numeros[3],
                                             numeros[4], numeros[5], numeros[6], numeros[7]);
  // Stored after the lookup has returned, so a failure leaves no entry and the next call tries
  // again. A form already found is reused without asking the database while the key stays the
  // same.
  d->formasDifal.emplace(std::move(chave), forma);
  return forma;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::CalculaDifalItem() {
  if (!editando()) return;
  TQuery& item = *MainTable;
  auto fi = [&](const char* c) { return Numero(item.FieldByName(c).Value()); };
  const std::string forma = formaCalculoDifal();
  // The unit cost runs it at every value change: what it finds unchanged is not written again.
  if (Nota.solicita_boletim_ocorrencia != 1) item_editor::PoeSeMudou(item.FieldByName("FORMA_CALCULO_DIFAL"), forma);
  // Without a merchandise value the differential and its base keep what they hold; they are not
  // zeroed.
  if (fi("VALOR_MERCADORIA") <= 0) return;
  // The routines compute from their arguments alone: the same inputs give the value and base given before.
  const std::array<double, 6> entradas{fi("BASE_CALCULO_ICMS"),     fi("DIFERENCIAL_ALIQUOTA"),
                                       fi("ALIQUOTA_ESTADO_ORIGEM"), fi("ALIQUOTA_ICMS_INTERNO"),
                                       chkLiberaBaseDifal->Checked() ? 1.0 : 0.0, fi("BASE_DIFERENCIAL_ALIQUOTA")};
  auto chave = std::make_pair(forma, entradas);
  auto dado = d->difais.find(chave);
  if (dado == d->difais.end()) {
    double valor = 0, base = 0;
    CalculaDifal(forma, valor, base, entradas[0], entradas[1], entradas[2], entradas[3], entradas[4], entradas[5]);
    // A hidden editor lives long: what it keeps stays small.
    if (d->difais.size() >= 64) d->difais.clear();
    // The iterator is taken anew, since clear() above invalidates any older one. The key has been
    // moved away and must not be used after this.
    dado = d->difais.emplace(std::move(chave), std::make_pair(valor, base)).first;
  }
  // The pair is copied, not referenced: if writing a field led back into this method and the map
  // were cleared, both values would still hold.
  const auto [valor, base] = dado->second;
  item_editor::PoeSeMudou(item.FieldByName("VALOR_DIFERENCIAL_ALIQUOTA"), valor);
  item_editor::PoeSeMudou(item.FieldByName("BASE_DIFERENCIAL_ALIQUOTA"), base);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::recalculaDifal() {
  if (!MainTable || !editando()) return;
  const std::string sit = hs("SITUACAO").substr(0, 1);
  if (sit == "C" || sit == "F" || sit == "O" || sit == "R") return;
  // These four codes feed the lookup of the calculation form, so an item still being filled in
  // waits until all are present.
  for (const char* c : {"CODIGO_MATERIAL", "ID_CLASSIFICACAO_FISCAL", "CODIGO_NATUREZA_OPERACAO",
                        "CODIGO_SITUACAO_TRIBUTARIA"})
    if (aparado(MainTable->FieldByName(c)).empty()) return;
  CalculaDifalItem();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::CalculaPartilhaDifal() {
  if (!editando()) return;
  TQuery& item = *MainTable;
  auto fi = [&](const char* c) { return Numero(item.FieldByName(c).Value()); };
  auto poe = [&](const char* c, double v) { item.FieldByName(c).SetValue(Variant(v)); };
  auto round2 = [this](double v) { return RedondaValores(v, 2); };
  // Found before the try block: if the lookup itself fails, no field has been changed.
  const std::string forma = formaCalculoDifal();
  auto escreveForma = [&] { item.FieldByName("FORMA_CALCULO_DIFAL").SetValue(Variant(forma)); };
  try {
    // The defaults are written before the rates are read below, so the calculation uses them: a
    // share of 0 counts as 100 percent, and a negative or missing poverty rate as 0.
    if (fi("DIFAL_PERCENTUAL_PARTILHA") == 0) poe("DIFAL_PERCENTUAL_PARTILHA", 100);
    if (!(fi("DIFAL_PERCENTUAL_POBREZA") > 0)) poe("DIFAL_PERCENTUAL_POBREZA", 0);
    const double DEST = fi("DIFAL_ALIQUOTA_ICMS_DESTINO"), INTER = fi("DIFAL_ALIQUOTA_INTERESTADUAL"),
                 PART = fi("DIFAL_PERCENTUAL_PARTILHA"), RED = fi("DIFAL_ALIQUOTA_REDUCAO_DESTINO"),
                 POB = fi("DIFAL_PERCENTUAL_POBREZA"), VM = fi("VALOR_MERCADORIA");
    const bool unica = forma == "U";
    // A destination rate of 100 or more leaves no double base (1 - K would be 0 or less).
    const bool destinoValido = DEST > 0 && (unica || DEST < 100);
    if (destinoValido && INTER > 0 && PART > 0) {
      // With valid rates but no merchandise value nothing is written, and the earlier results
      // stay.
      if (VM > 0) {
        const double D = CalculaDiferencialAliquota(DEST, INTER);
        const double B0 = CalculaBaseDifal(forma, VM, D, INTER, DEST, 0, 0);
        const double V0 = CalculaValorDifal(forma, VM, D, INTER, DEST, B0);
        // W is the ICMS of the origin, taken off the destination tax below: 1,000 at 12 percent
        // gives 120.
        const double W = round2(VM * INTER / 100);
        if (unica) {
          poe("DIFAL_BASE_ICMS_DESTINO", B0);
          double b = B0, V = V0;
          // The reduction lowers the base used for the tax and the poverty share, while the stored
          // base stays B0. With B0 1,000, a reduction of 10, a destination rate of 18 and W 120, b
          // is 900 and V is 162 - 120 = 42.
          if (RED > 0) {
            b = Redonda(2, B0 - B0 * RED / 100);
            V = round2(DEST / 100 * b) - W;
          }
          poe("DIFAL_VALOR_ICMS_DESTINO", round2(PART / 100 * V));
          poe("DIFAL_VALOR_ICMS_INICIO", round2((100 - PART) / 100 * V));
          poe("DIFAL_VALOR_COMBATE_POBREZA", POB == 0 ? 0 : round2(POB / 100 * b));
        } else {
          double V;
          if (RED == 0 && POB == 0) {
            poe("DIFAL_BASE_ICMS_DESTINO", B0);
            V = V0;
          } else {
            // The origin tax leaves the value first and the destination tax is then built into the
            // base. For 1,000 at 12 percent, destination 18 and poverty 2: b is 880, K 0.20, BD
            // 880 / 0.80 = 1,100 and V 220 - 120 = 100.
            double b = round2(VM - W);
            if (RED > 0) b = round2(b - RED * b / 100);
            double K = (DEST + POB) / 100;
            // Destination 98 with poverty 2 would make K exactly 1 and divide by zero, so the
            // destination rate alone is used.
            if (K >= 1 && DEST < 100) K = DEST / 100;
            const double BD = round2(b / (1 - K));
            poe("DIFAL_BASE_ICMS_DESTINO", BD);
            V = round2(BD * K) - W;
          }
          // Here the poverty share is taken on the merchandise value, not on the base as in the
          // single form. In the example above it is 20, which leaves 80 to divide between the
          // states.
          const double FCP = POB == 0 ? 0 : round2(POB / 100 * VM);
          poe("DIFAL_VALOR_COMBATE_POBREZA", FCP);
          const double destino = round2((V - FCP) * PART / 100);
          poe("DIFAL_VALOR_ICMS_DESTINO", destino);
          // The origin state gets the remainder instead of a rounded share of its own, so both
          // parts add up to V - FCP with no cent lost. With 80 and a share of 60 percent, that is
          // 48 and 32.
          poe("DIFAL_VALOR_ICMS_INICIO", round2(V - FCP - destino));
        }
      }
    } else {
      for (const char* c : {"DIFAL_BASE_ICMS_DESTINO", "DIFAL_VALOR_ICMS_INICIO", "DIFAL_VALOR_ICMS_DESTINO",
                            "DIFAL_VALOR_COMBATE_POBREZA"})
        poe(c, 0);
      // The results are zeroed for any missing rate, but the message comes only for the
      // destination rate, including 100 or more with the double base.
      if (!destinoValido) {
        MessageDlg("A Alíquota UF Término não foi informada.\r\nPor Favor Verifique!", TMsgDlgType::mtWarning, mbOK);
        if (edtDifaAliquotaUFDestino->CanFocus()) edtDifaAliquotaUFDestino->SetFocus();
      }
    }
  } catch (...) {
    escreveForma();
    throw;
  }
  escreveForma();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::recalculaBasePisCofinsDifal() {
  if (!editando()) return;
  // Both conditions are needed: the supplier's exclusion flag equal to 1 and a highlighted ICMS
  // above 0.
  if (BuscaLiminarExcluirICMSBasePis(h("CODIGO_FORNECEDOR")) != 1 || f("VALOR_ICMS_DESTACADO_NFE") <= 0) return;
  // The check boxes go in negated: a ticked PIS or COFINS box passes false for its own tax.
  verificaItem(false, false, false, false, false, true, false, !chkLiberadoPIS->Checked(),
               !chkLiberadoCOFINS->Checked(), false, false);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::tbDifalShow(TObject*) {
  if (edtDifaBaseCalcUFTermino->CanFocus()) edtDifaBaseCalcUFTermino->SetFocus();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::btnCalculoDifalClick(TObject*) {
  // This passes errors on, so the PIS and COFINS step runs only after the shares were calculated
  // without failure.
  CalculaPartilhaDifal();
  recalculaBasePisCofinsDifal();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::edtDifaValorCombatePobrezaExit(TObject*) { recalculaBasePisCofinsDifal(); }

void TF_Nota_Entrada_Detalhe_Item_Novo::CKLIBERABASEDIFClick(TObject*) {
  if (!editando()) return;
  // Unticking recalculates with the flag already at 0. It comes before LiberaCampoImposto so that
  // CanFocus still tells the state the base box had before this click was handled.
  if (!chkLiberaBaseDifal->Checked() && DBEditBASEDIFERENCIAL->CanFocus()) CalculaDifalItem();
  LiberaCampoImposto(*DBEditBASEDIFERENCIAL, chkLiberaBaseDifal);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::cbxDifAliquotaClick(TObject*) {
  if (!editando()) return;
  // The flag is stored before Valor_Unitario runs, so that the recalculation finds the new choice
  // in the item.
  MainTable->FieldByName("CREDITA_DIFERENCIAL_ALIQUOTA").SetValue(Variant(cbxDifAliquota->Checked() ? 1 : 0));
  Valor_Unitario(cbxDifAliquota);
}

}  // namespace entry_invoice
