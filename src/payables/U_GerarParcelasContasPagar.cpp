// U_GerarParcelasContasPagar.cpp - the installments of a payable title.
#include "payables/U_GerarParcelasContasPagar.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/Montagem.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <algorithm>
#include <charconv>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using namespace detalhe;

// Creates the further installments of a payable title from the title open in the editor. The
// dialog collects a count, a due-date rule and an origin, and its handlers keep the visible fields
// in step with those choices. B_OKClick checks the input, asks for confirmation, saves the title
// if it is being edited, and then works out a due date, value and number per installment and
// inserts a copy of the title with its cost rows. Each installment has its own transaction, so a
// stop midway keeps those already committed. v_new_sequencial holds the key of the last one
// created and is set back to 0 on an exception.
TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar = nullptr;

namespace {

// True just when the whole text is one integer that fits a long. "12a", "1.5", "+3" and " 3" are
// refused, so callers trim first. "-3" is accepted, so a caller that needs a positive number must
// test for it. On "12a" v already holds 12, so use v just when the result is true.
bool inteiro(const std::string& s, long& v) {
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

/// The date `meses` months after `base` on day `dia` (the month's last when shorter).
platform::TDateTime noDia(platform::TDateTime base, int meses, int dia) {
  int a = 0, m = 0, d = 0;
  platform::DecodeDate(base, a, m, d);
  // Months are counted from zero so that division and remainder carry into the year. With base
  // 31/10/2023, 4 months and day 31: total is 9 + 4 = 13, the year 2023 + 1 = 2024, the month 1 +
  // 1 = 2, and min(31, 29) gives 29/02/2024.
  const int total = (m - 1) + meses;
  const int ano = a + total / 12;
  const int mes = total % 12 + 1;
  return platform::EncodeDate(ano, mes, std::min(dia, platform::DaysInAMonth(ano, mes)));
}

}  // namespace

// Makes one installment number and returns it with the counter, which the caller passes back for
// the next one. From "123-1/4" the first call reads part 1 and gives "123-2/4" with counter 2; the
// next call, with the same source number and counter 2, gives "123-3/4".
std::pair<std::string, long> NumeroParcela(const std::string& numero, long contador, bool primeira, bool contrato) {
  std::string s = numero;
  // Slash and dash count as the same separator. The replacement is one character for one, so
  // positions found in s also fit numero, from which the suffix is cut with its own slashes
  // intact.
  std::replace(s.begin(), s.end(), '/', '-');
  const std::size_t p1 = s.find('-');
  const std::string prefixo = p1 == std::string::npos ? std::string() : s.substr(0, p1);
  std::string sufixo;
  if (primeira) {
    std::string parte;
    if (p1 == std::string::npos) {
      parte = s;
    } else {
      const std::size_t p2 = s.find('-', p1 + 1);
      if (p2 == std::string::npos || p2 == p1 + 1) {
        parte = s.substr(p1 + 1);
      } else {
        parte = platform::Trim(s.substr(p1 + 1, p2 - p1 - 1));
      }
      // What follows the second separator is carried over unchanged: the "4" of "123-1/4".
      if (p2 != std::string::npos) sufixo = numero.substr(p2 + 1);
    }
    // A number that ends in its separator, such as "123-", counts as installment 1, so the new one
    // becomes "123-2".
    if (parte.empty()) parte = "1";
    long k = 0;
    // A numeric part is continued from its value. A part such as "A" cannot be, so counting starts
    // at 2 in contract mode, where the source title is itself the first installment, and at 1
    // otherwise.
    contador = inteiro(parte, k) ? k + 1 : (contrato ? 2 : 1);
  } else {
    // Later calls still receive the source title's number, so its part is not read again; the
    // counter alone moves on.
    ++contador;
    const std::size_t p2 = p1 == std::string::npos ? std::string::npos : s.find('-', p1 + 1);
    if (p2 != std::string::npos) sufixo = numero.substr(p2 + 1);
  }
  // The separators are made uniform, a dash before the counter and a slash before the suffix:
  // "123/1/4" also becomes "123-2/4".
  std::string r = prefixo + "-" + std::to_string(contador);
  if (!sufixo.empty()) r += "/" + sufixo;
  return {r, contador};
}

// Keeps a reference to the editor and reads its MainTable and Owner later, so the editor must
// outlive this form.
TF_GerarParcelasContasPagar::TF_GerarParcelasContasPagar(TF_Titulo_Pagar_Detalhe& editor)
    : TF_Single_Form(nullptr), m_editor(editor) {
  SetName("F_GerarParcelasContasPagar");
  SetCaption("Gerar Parcelas Contas Pagar");
  SetBounds(0, 0, 520, 330);
  B_OK = core::forms::NovoBotao(*this, *ToolBar1, "B_OK", "&OK", "Grava e fecha a tela");
  B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
  // Returns the label so that a call can set FocusControl at once or keep the pointer.
  auto rotulo = [this](TWinControl* p, const char* nome, const char* texto, int x, int y, int w = 110) {
    auto* l = core::CriaControle<TLabel>(this, p, nome, x, y, w, 14);
    l->SetCaption(texto);
    return l;
  };
  Edit1 = core::CriaControle<TEdit>(this, this, "Edit1", 8, 64, 60, 21);
  rotulo(this, "Label1", "Parcelas", 8, 48)->FocusControl = Edit1;
  Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
  Label4 = rotulo(this, "Label4", "Valor Parcela", 80, 48);
  Label4->SetVisible(false);
  Label7 = rotulo(this, "Label7", "", 80, 68);
  AdrockRadioGroup1 = core::CriaControle<TRadioGroup>(this, this, "AdrockRadioGroup1", 8, 96, 150, 80);
  AdrockRadioGroup1->SetCaption("Vencimento");
  // The order fixes the mode numbers tested in AdrockRadioGroup1Click and B_OKClick: 0 same date,
  // 1 day of the month, 2 interval in days.
  for (const char* i : {"Data Fixa", "Dia Fixo", "Projeção Dias"}) AdrockRadioGroup1->Items().Add(i);
  AdrockRadioGroup1->OnClick = [this](TObject* s) { AdrockRadioGroup1Click(s); };
  cxDateEdit1 = core::CriaControle<TcxDateEdit>(this, this, "cxDateEdit1", 170, 120, 100, 21);
  rotulo(this, "Label2", "Data", 170, 104)->FocusControl = cxDateEdit1;
  edtDiaFixo = core::CriaControle<TEdit>(this, this, "edtDiaFixo", 280, 120, 40, 21);
  rotulo(this, "Label3", "Dia", 280, 104, 40)->FocusControl = edtDiaFixo;
  Edit2 = core::CriaControle<TEdit>(this, this, "Edit2", 330, 120, 40, 21);
  Edit2->SetText("30");
  rotulo(this, "Label9", "Dias", 330, 104, 40)->FocusControl = Edit2;
  cxRadioGroup1 = core::CriaControle<TRadioGroup>(this, this, "cxRadioGroup1", 8, 184, 150, 60);
  cxRadioGroup1->SetCaption("Origem");
  // Position 1 is what cxRadioGroup1Click and B_OKClick test for a forecast, so the order must
  // stay.
  for (const char* i : {"Manter  Origem", "Previsão"}) cxRadioGroup1->Items().Add(i);
  cxRadioGroup1->OnClick = [this](TObject* s) { cxRadioGroup1Click(s); };
  Panel2 = core::CriaControle<TPanel>(this, this, "Panel2", 170, 184, 340, 60);
  Panel2->SetCaption("");
  EditEmpresaLocal = core::CriaControle<TEdit>(this, Panel2, "EditEmpresaLocal", 4, 18, 50, 21);
  rotulo(Panel2, "Label11", "Local", 4, 2, 50)->FocusControl = EditEmpresaLocal;
  EditEmpresaLocal->OnExit = [this](TObject* s) { EditEmpresaLocalExit(s); };
  B_Local = core::CriaControle<TSpeedButton>(this, Panel2, "B_Local", 56, 18, 23, 22);
  B_Local->OnClick = [this](TObject* s) { B_LocalClick(s); };
  EditEmpresaLocal->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) B_Local->Click();
  };
  Label10 = rotulo(Panel2, "Label10", "", 82, 22, 140);
  cxDateEdit2 = core::CriaControle<TcxDateEdit>(this, Panel2, "cxDateEdit2", 230, 18, 100, 21);
  rotulo(Panel2, "Label12", "Emissão", 230, 2, 60)->FocusControl = cxDateEdit2;
  Label5 = rotulo(this, "Label5", "Valor Total Parcela", 8, 256);
  Label6 = rotulo(this, "Label6", "Valor Contrato", 130, 256);
  Label8 = rotulo(this, "Label8", "", 250, 256);
  DBText1 = core::CriaControle<TDBText>(this, this, "DBText1", 370, 256, 120, 14);
  for (TControl* c : std::initializer_list<TControl*>{Label5, Label6, Label8, DBText1}) c->SetVisible(false);
}

// Prepares a fresh showing. A whole number left in the count box is rewritten in plain form, " 03
// " becoming "3"; other text stays for B_OKClick to refuse.
void TF_GerarParcelasContasPagar::FormShow(TObject* Sender) {
  TF_Single_Form::FormShow(Sender);
  long n = 0;
  if (inteiro(platform::Trim(Edit1->Text()), n)) Edit1->SetText(platform::FormatFloat("####", double(n)));
  // Zero means no installment has been created in this showing.
  v_new_sequencial = 0;
  cxRadioGroup1->SetItemIndex(0);
  // The panel has to be hidden here as well, since cxRadioGroup1Click fills its fields just when
  // it goes from hidden to visible.
  Panel2->SetVisible(false);
  // Called directly so that the visible edits match the current choice without waiting for a
  // click. With nothing chosen the index is -1 and the three edits are hidden.
  AdrockRadioGroup1Click(AdrockRadioGroup1);
}

void TF_GerarParcelasContasPagar::AdrockRadioGroup1Click(TObject*) {
  const int modo = AdrockRadioGroup1->ItemIndex();
  // each edit with its caption
  for (auto [rotulo, visivel] : {std::pair{"Label2", modo == 0 || modo == 1}, std::pair{"Label3", modo == 1},
                                 std::pair{"Label9", modo == 2}})
    if (auto* l = dynamic_cast<TLabel*>(FindComponent(rotulo))) l->SetVisible(visivel);
  // Mode 1 shows the date too, because its month and year are the base from which the months are
  // counted.
  cxDateEdit1->SetVisible(modo == 0 || modo == 1);
  if (modo == 0) {
    // Switching to the fixed date loads the title's original due date over whatever was typed; a
    // null due date leaves the control as it is.
    const platform::db::TField& f = m_editor.MainTable->FieldByName("DATA_VENCIMENTO_ORIGINAL");
    if (!f.IsNull()) cxDateEdit1->SetDate(f.AsDateTime());
  }
  edtDiaFixo->SetVisible(modo == 1);
  Edit2->SetVisible(modo == 2);
}

void TF_GerarParcelasContasPagar::cxRadioGroup1Click(TObject*) {
  const bool previsao = cxRadioGroup1->ItemIndex() == 1;
  // Remembered before the visibility changes. A second click on the forecast option finds the
  // panel already visible and so does not overwrite the company or issue date the user has typed.
  const bool antes = Panel2->Visible();
  Panel2->SetVisible(previsao);
  if (!previsao || antes) return;
  TQuery& t = *m_editor.MainTable;
  EditEmpresaLocal->SetText(t.FieldByName("CODIGO_EMPRESA_LOCAL").AsString());
  Label10->SetCaption(t.FieldByName("RAZAO_SOCIAL_LOCAL").AsString());
  if (!t.FieldByName("DATA_EMISSAO").IsNull()) cxDateEdit2->SetDate(t.FieldByName("DATA_EMISSAO").AsDateTime());
}

// Offers the companies that also appear in EMPRESAS_PERMITIDAS. A cancelled search leaves code and
// name as they were; a choice runs the exit handler so that the name follows the code.
void TF_GerarParcelasContasPagar::B_LocalClick(TObject*) {
  foca(EditEmpresaLocal);
  if (!core::F_PesquisaGlobal2) core::F_PesquisaGlobal2 = Create<core::TF_PesquisaGlobal2>(nullptr);
  const Variant escolha = core::F_PesquisaGlobal2->Open(
      "SELECT /*PRG#6123*/ E.CODIGO_EMPRESA \"Código Empresa\", E.RAZAO_SOCIAL \"Razão Social\"\n"
      "  FROM TALVO_FIS.EMPRESA E, TALVO.EMPRESAS_PERMITIDAS P WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA",
      1, 2, 3, core::pgStyle::pgWordSearch);
  if (escolha.IsClear()) return;
  EditEmpresaLocal->SetText(escolha.AsString());
  EditEmpresaLocalExit(EditEmpresaLocal);
}

// Shows the company's name beside the code. A code that finds no company blanks the name without a
// message, and blank text leaves the caption alone, since B_OKClick demands a code when one is
// needed.
void TF_GerarParcelasContasPagar::EditEmpresaLocalExit(TObject*) {
  const std::string texto = platform::Trim(EditEmpresaLocal->Text());
  if (texto.empty()) return;
  exigeNumero(EditEmpresaLocal, texto);
  const Variant razao = core::BuscaValorCampo("TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "",
                                              Variant(platform::StrToFloat(texto)));
  Label10->SetCaption(razao.IsClear() ? "" : razao.AsString());
}

// A blank count brings a message and takes the focus back. The check on whole numbers waits for
// B_OKClick.
void TF_GerarParcelasContasPagar::Edit1Exit(TObject*) {
  if (platform::Trim(Edit1->Text()).empty()) {
    MessageDlg("Digite a quantidade de parcelas !", TMsgDlgType::mtError, mbOK);
    foca(Edit1);
    return;
  }
  Label4->SetVisible(true);
  if (TF_Titulo_Pagar* lista = dynamic_cast<TF_Titulo_Pagar*>(m_editor.Owner()); lista && lista->v_CadastroContrato)
    Label8->SetCaption(platform::FormatFloat("##,###,##0.00", lista->v_ValorContrato));
}

// Runs in a fixed order: validate, confirm, save, read the source values, then create the
// installments in turn. Refusals of the count, days or fixed day come before the save, so they
// leave the database untouched.
void TF_GerarParcelasContasPagar::B_OKClick(TObject*) {
  TQuery& t = *m_editor.MainTable;
  // Null when the editor's owner is another kind of form. Contract mode then counts as off, and
  // the pointer is not used.
  auto* lista = dynamic_cast<TF_Titulo_Pagar*>(m_editor.Owner());
  // 1: a count, day or number of days that is no whole number is refused before anything is written
  const std::string texto = platform::Trim(Edit1->Text());
  if (texto.empty()) {
    MessageDlg("Digite a quantidade de parcelas !", TMsgDlgType::mtError, mbOK);
    foca(Edit1);
    return;
  }
  long n = 0, dias = 0, dia = 0;
  const int modo = AdrockRadioGroup1->ItemIndex();
  // Returns nothing, which lets the checks below show the message, move the focus and leave the
  // method in one return statement.
  auto recusa = [](TWinControl* c, const std::string& oQue, const char* faixa = "") {
    MessageDlg(oQue + " deve ser um número inteiro" + faixa + "!", TMsgDlgType::mtError, mbOK);
    foca(c);
  };
  // inteiro lets a minus sign through, so negative counts are refused separately.
  if (!inteiro(texto, n) || n < 0) return recusa(Edit1, "A quantidade de parcelas");
  if (modo == 2 && !inteiro(platform::Trim(Edit2->Text()), dias)) return recusa(Edit2, "A quantidade de dias");
  // A blank day is allowed in mode 1 and selects the database's month arithmetic further down.
  const std::string diaFixo = platform::Trim(edtDiaFixo->Text());
  if (modo == 1 && !diaFixo.empty() && (!inteiro(diaFixo, dia) || dia < 1 || dia > 31))
    return recusa(edtDiaFixo, "O dia fixo", " entre 1 e 31");
  // 2
  if (MessageDlg("Confirma a criação das parcelas?", TMsgDlgType::mtInformation, mbYes | mbNo) != mrYes) {
    foca(Edit1);
    return;
  }
  // 3
  if (m_editor.AtivaOuDesativa && t.FieldByName("DATA_BAIXA").IsNull() && editando(t)) m_editor.Grava();
  // 4, 5
  const double valor = valorDe(t.FieldByName("VALOR").Value());
  const bool contrato = lista && lista->v_CadastroContrato;
  // In contract mode the source title counts as one of the n installments, so the loop creates n -
  // 1. Otherwise it creates n.
  const long c = contrato ? 1 : 0;
  // The rounding rest of the contract. With a contract of 1000.00, n = 3 and a title of 333.33 it
  // is 1000.00 - 999.99 = 0.01, and the last new installment becomes 333.34.
  const double diferenca = contrato ? lista->v_ValorContrato - double(n) * valor : 0;
  // The date control supplies the base in all three modes, including mode 2, where it is hidden.
  const platform::TDateTime base = platform::DateOf(cxDateEdit1->Date());
  platform::TDateTime data = base;
  const Variant origemTitulo = t.FieldByName("ORIGEM").Value();
  const Variant s = t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
  const bool previsao = cxRadioGroup1->ItemIndex() == 1;
  long contador = 0;
  // The database must be registered under this name before the dialog is used, since the result is
  // dereferenced without a test.
  platform::db::TDatabase& banco = *platform::db::TDatabase::FindDatabase("Data_Base");
  for (long i = 1; i <= n - c; ++i) {
    // 6.1
    platform::TDateTime vence = base;
    if (modo == 2) {
      // Adds to the running date and not to the base. With 30 days from 10/01/2024 the first falls
      // on 09/02/2024 and the second on 10/03/2024.
      data += double(dias);
      vence = data;
    } else if (modo == 1) {
      if (diaFixo.empty()) {
        // the database's month arithmetic (a month's last day goes to the next one's last)
        const Variant v = busca("select ADD_MONTHS(:data, :parcela) data_vencimento from dual",
                                {{"data", Variant::FromDate(base)}, {"parcela", Variant(double(i))}});
        vence = platform::DateOf(v.AsDateTime());
      } else {
        // Counts from the base on each pass, so a short month does not shorten the later ones: day
        // 31 with a January base gives the last day of February and then 31 March.
        vence = noDia(base, int(i), int(dia));
      }
    }
    // 6.2, 6.3
    const std::string origem = previsao ? "P" : origemTitulo.AsString();
    try {
      m_editor.Verifica_Rateio();
    } catch (...) {
      // An earlier pass may have set the key, so it is reset before the error goes on to the
      // caller.
      v_new_sequencial = 0;
      throw;
    }
    // 6.4
    if (previsao && platform::Trim(EditEmpresaLocal->Text()).empty()) {
      MessageDlg("É necessário informar a Empresa Local!  ", TMsgDlgType::mtError, mbOK);
      return;
    }
    // A date of 0 means that the control is empty. The forecast fields do not change during the
    // loop, so these checks refuse on the first pass or not at all, before a sequence number is
    // drawn.
    if (previsao && cxDateEdit2->Date() == 0) {
      MessageDlg("É necessário informar data de Emissão!  ", TMsgDlgType::mtError, mbOK);
      return;
    }
    if (previsao) exigeNumero(EditEmpresaLocal, EditEmpresaLocal->Text());
    // 6.5
    const double novo = valorDe(busca("select talvo_fin.sq_titulo_pagar.nextval sequencial from dual", {}));
    // 6.6: the last takes the invoice's remainder (not for Previsão); in contract mode the contract's
    double parcela = valor;
    // Without a contract the last pass is i == n. In contract mode the loop ends at n - 1, so this
    // block is skipped and the difference is added further down instead.
    if (origem != "P" && i == n) {
      auto r = core::NovaQuery();
      // Invoice total minus the titles already tied to that invoice, including the source and the
      // installments committed earlier in this loop. With a total of 100.00 and n = 2, the source
      // and the first installment at 33.33 each leave 33.34 for the last.
      r->SQL.SetText("SELECT /*PRG#6123*/ NVL((N.VALOR_TOTAL - SUM(NVL(T.VALOR, 0))), 0) RESTO\n"
                     "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.TITULO_PAGAR S\n"
                     " WHERE S.SEQUENCIAL_TITULO_PAGAR = :s AND N.SEQUENCIAL_NOTA_ENTRADA = S.SEQUENCIAL_NOTA_ENTRADA\n"
                     "   AND T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
                     " GROUP BY N.VALOR_TOTAL");
      r->ParamByName("s").SetValue(s);
      r->Open();
      // A title without an invoice returns no row, and a remainder of zero or less is not usable
      // as a value. In both cases the installment keeps the source title's value.
      if (!r->IsEmpty() && valorDe(r->Fields(0).Value()) > 0) {
        parcela = valorDe(r->Fields(0).Value());
        Label7->SetCaption(platform::FormatFloat("###,###,##0.00", parcela));
      }
    }
    // i == n - 1 is the last pass in contract mode, so the installments and the source title
    // together add up to the contract's value.
    if (contrato && i == n - 1) parcela = valor + diferenca;
    // 6.7
    auto [numero, k] = NumeroParcela(t.FieldByName("NUMERO_TITULO").AsString(), contador, i == 1, contrato);
    // Passed into the next call, which just adds 1 to it.
    contador = k;
    v_numero_titulo = numero;
    // 6.8
    if (!busca("SELECT 1 FROM TALVO_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :n AND CODIGO_EMPRESA = :e AND "
               "SEQUENCIAL_ESPECIE_TITULO = :esp AND CODIGO_FORNECEDOR = :f",
               {{"n", Variant(numero)},
                {"e", t.FieldByName("CODIGO_EMPRESA").Value()},
                {"esp", t.FieldByName("SEQUENCIAL_ESPECIE_TITULO").Value()},
                {"f", t.FieldByName("CODIGO_FORNECEDOR").Value()}})
             .IsClear()) {
      // Number, company, kind of title and supplier together must be unique. A clash ends the run
      // here: installments already committed stay, and v_new_sequencial still names the last of
      // them.
      MessageDlg("Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, espécie e "
                 "empresa!",
                 TMsgDlgType::mtWarning, mbOK);
      return;
    }
    // 6.9 to 6.11: the installment and its cost rows in one transaction
    try {
      // The guard spans the title row and its cost rows, so they become permanent together at
      // Commit.
      platform::db::TransactionGuard tx(banco);
      auto ins = core::NovaQuery();
      // The database copies the columns from the stored source row, which is why pending edits are
      // saved before the loop. New are the key, both due dates, value, number, origin and the
      // current user. For origin 'P', DECODE takes the issue date and local company from the
      // binds; for others it takes those of the source.
      ins->SQL.SetText(
          "INSERT /*PRG#6123*/ INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, DATA_VENCIMENTO_ORIGINAL,\n"
          "  DATA_VENCIMENTO, VALOR, NUMERO_TITULO, ORIGEM, CODIGO_USUARIO, USUARIO_CRIACAO, DATA_EMISSAO,\n"
          "  CODIGO_EMPRESA_LOCAL, CODIGO_EMPENHO, CODIGO_FORNECEDOR, MULTA, MORA_DIARIA, DESCONTO, TIPO_DESCONTO,\n"
          "  DATA_DESCONTO, SEQUENCIAL_ESPECIE_TITULO, ABATIMENTO, DESPESAS, CODIGO_EMPRESA, CODIGO_INDICE,\n"
          "  NUMERO_TITULO_BANCO, CODIGO_OBJETO_CUSTO, CODIGO_BANCO, DESCONTO_DIARIO, SEQUENCIAL_NOTA_ENTRADA,\n"
          "  JUROS_MULTA, JUROS_MORA, ID_CONTRATO, VALOR_JUROS, OBSERVACAO, MODALIDADE_PAGAMENTO, CAMPO_LIVRE,\n"
          "  CODIGO_AGENCIA_FORNECEDOR, DIGITO_AGENCIA_FORNECEDOR, CODIGO_BANCO_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR,\n"
          "  DIGITO_CONTA_FORNECEDOR, TIPO_DOCUMENTO, FINALIDADE_DOC, TIPO_CONTA, INSTRUCAO, CARTEIRA,\n"
          "  FATOR_VENCIMENTO, DIGITO_CODIGO_BARRA, NOSSO_NUMERO)\n"
          "SELECT :novo, TO_DATE(:vence, 'DD/MM/YYYY'), TO_DATE(:vence, 'DD/MM/YYYY'), :valor, :numero, :origem,\n"
          "       UID, USER, DECODE(:origem, 'P', TO_DATE(:emissao, 'DD/MM/YYYY'), S.DATA_EMISSAO),\n"
          "       DECODE(:origem, 'P', :local, S.CODIGO_EMPRESA_LOCAL), S.CODIGO_EMPENHO, S.CODIGO_FORNECEDOR,\n"
          "       S.MULTA, S.MORA_DIARIA, S.DESCONTO, S.TIPO_DESCONTO, S.DATA_DESCONTO, S.SEQUENCIAL_ESPECIE_TITULO,\n"
          "       S.ABATIMENTO, S.DESPESAS, S.CODIGO_EMPRESA, S.CODIGO_INDICE, S.NUMERO_TITULO_BANCO,\n"
          "       S.CODIGO_OBJETO_CUSTO, S.CODIGO_BANCO, S.DESCONTO_DIARIO, S.SEQUENCIAL_NOTA_ENTRADA, S.JUROS_MULTA,\n"
          "       S.JUROS_MORA, S.ID_CONTRATO, S.VALOR_JUROS, S.OBSERVACAO, S.MODALIDADE_PAGAMENTO, S.CAMPO_LIVRE,\n"
          "       S.CODIGO_AGENCIA_FORNECEDOR, S.DIGITO_AGENCIA_FORNECEDOR, S.CODIGO_BANCO_FORNECEDOR,\n"
          "       S.CONTA_CORRENTE_FORNECEDOR, S.DIGITO_CONTA_FORNECEDOR, S.TIPO_DOCUMENTO, S.FINALIDADE_DOC,\n"
          "       S.TIPO_CONTA, S.INSTRUCAO, S.CARTEIRA, S.FATOR_VENCIMENTO, S.DIGITO_CODIGO_BARRA, S.NOSSO_NUMERO\n"
          "  FROM TALVO_FIN.TITULO_PAGAR S WHERE S.SEQUENCIAL_TITULO_PAGAR = :s");
      ins->ParamByName("novo").SetAsFloat(novo);
      // The text has the same layout as the TO_DATE mask in the statement, so the result does not
      // depend on the session's date format.
      ins->ParamByName("vence").SetAsString(platform::FormatDateTime("dd/mm/yyyy", vence));
      ins->ParamByName("valor").SetAsFloat(parcela);
      ins->ParamByName("numero").SetAsString(numero);
      ins->ParamByName("origem").SetAsString(origem);
      ins->ParamByName("emissao").SetAsString(
          previsao ? platform::FormatDateTime("dd/mm/yyyy", cxDateEdit2->Date()) : std::string());
      ins->ParamByName("local").SetValue(previsao ? Variant(platform::StrToFloat(platform::Trim(EditEmpresaLocal->Text())))
                                                  : Variant::Null());
      ins->ParamByName("s").SetValue(s);
      ins->ExecSQL();
      // the source's cost rows, the last taking the difference to the installment's value
      auto custos = core::NovaQuery();
      custos->SQL.SetText("SELECT /*PRG#6123*/ CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR\n"
                          "  FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :s\n"
                          " ORDER BY ID_CUSTO_TITULO_PAGAR");
      custos->ParamByName("s").SetValue(s);
      custos->Open();
      // Summed as Currency and not as double, so that binary rounding errors do not build up and
      // end in the difference.
      platform::Currency soma;
      for (custos->First(); !custos->Eof(); custos->Next())
        soma = soma + platform::Currency::FromDouble(valorDe(custos->FieldByName("VALOR").Value()));
      // With an installment of 333.34 and source rows of 200.00 and 133.33 the sum is 333.33 and
      // the difference 0.01, so the last row is stored as 133.34. The difference may also be
      // negative.
      const platform::Currency diferencaCusto = platform::Currency::FromDouble(parcela) - soma;
      const int linhas = custos->RecordCount();
      int linha = 0;
      for (custos->First(); !custos->Eof(); custos->Next()) {
        platform::Currency v = platform::Currency::FromDouble(valorDe(custos->FieldByName("VALOR").Value()));
        // The count is raised before the comparison, so it equals linhas exactly on the last row.
        // The ORDER BY on the key fixes which row that is.
        if (++linha == linhas) v = v + diferencaCusto;
        auto c2 = core::NovaQuery();
        c2->SQL.SetText(
            "INSERT /*PRG#6123*/ INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR,\n"
            "  CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR)\n"
            "VALUES (TALVO_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :t, :objeto, :empenho, :origem, :historico, :valor)");
        // Ties the cost row to the new title, while the object, commitment, origin and history are
        // taken over from the source row.
        c2->ParamByName("t").SetAsFloat(novo);
        c2->ParamByName("objeto").SetValue(custos->FieldByName("CODIGO_OBJETO_CUSTO").Value());
        c2->ParamByName("empenho").SetValue(custos->FieldByName("CODIGO_EMPENHO").Value());
        c2->ParamByName("origem").SetValue(custos->FieldByName("ORIGEM").Value());
        c2->ParamByName("historico").SetValue(custos->FieldByName("ID_HISTORICO").Value());
        c2->ParamByName("valor").SetAsFloat(v.ToDouble());
        c2->ExecSQL();
      }
      tx.Commit();
      // Set after Commit, so the key does not point at a title whose transaction failed.
      v_new_sequencial = novo;
    } catch (...) {
      // An exception resets the key even when earlier passes have committed, and it is thrown on
      // so that the success message is not reached.
      v_new_sequencial = 0;
      throw;
    }
  }
  // 7
  MessageDlg("Parcelas geradas com sucesso !", TMsgDlgType::mtInformation, mbOK);
  foca(Edit1);
}

}  // namespace payables
