// U_MsgRegraNaoLocalizada.cpp - the missing-rule notice.
#include "entry_invoice/items/U_MsgRegraNaoLocalizada.h"

#include "entry_invoice/CriaControle.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;

// Builds a modal notice from hand-placed controls and fills it from two data sources. The
// constructor lays out every group at fixed coordinates and sorts the data-aware texts into two
// lists, because no data source is known at that point. The maker sets DS_Item and DS_Nota and
// then calls ChamaTela, which binds the lists, picks the visible groups, writes the decoded texts
// and blocks until the notice is closed.
TF_MsgRegraNaoLocalizada* F_MsgRegraNaoLocalizada = nullptr;

std::string NomeNaturezaEstabelecimento(double Natureza) {
  static const char* const nomes[] = {"Distribuidor", "Fabricante", "Operador Logístico", "Importador"};
  const int n = static_cast<int>(Natureza);
  // The last test refuses fractions: 2 gives nomes[1], "Fabricante", while 2.5 truncates to 2,
  // differs from the original and gives "". The range test comes before the index, so 0 never
  // reaches nomes[-1].
  return n >= 1 && n <= 4 && n == Natureza ? nomes[n - 1] : "";
}

TF_MsgRegraNaoLocalizada::TF_MsgRegraNaoLocalizada(TComponent* owner) : TForm(owner) {
  SetName("F_MsgRegraNaoLocalizada");
  SetCaption("ATENÇÃO");
  BorderStyle = TFormBorderStyle::bsSingle;
  Position = TPosition::poScreenCenter;
  SetBounds(0, 0, 618, 498);
  // The counters are captured by reference and raised before use, so the names run Label1, Label2
  // and so on. Component names must be unique within one owner, and this form owns all the
  // controls.
  int rotulos = 0;
  auto rotulo = [&](TWinControl* pai, const char* texto, int x, int y, int w = 100) {
    auto* l = CriaControle<TLabel>(this, pai, ("Label" + std::to_string(++rotulos)).c_str(), x, y, w, 13);
    l->SetCaption(texto);
    return l;
  };
  int textos = 0;
  // The list chosen here decides the row a text reads: ChamaTela binds m_doItem to the item and
  // m_daNota to the invoice header. A text put in the wrong list would look up its field in the
  // wrong dataset.
  auto dado = [&](std::vector<TDBText*>& lista, TWinControl* pai, const char* campo, int x, int y, int w) {
    auto* t = CriaControle<TDBText>(this, pai, ("DBText" + std::to_string(++textos)).c_str(), x, y, w, 17);
    t->SetDataField(campo);
    lista.push_back(t);
    return t;
  };
  auto grupo = [&](const char* nome, const char* titulo, int y, int h) {
    auto* g = CriaControle<TGroupBox>(this, this, nome, 8, y, 602, h);
    g->SetCaption(titulo);
    return g;
  };
  // Read-only boxes for values that need decoding or formatting; ChamaTela writes their text, so
  // they have no data field.
  auto caixa = [&](TWinControl* pai, const char* nome, int x, int y) {
    auto* e = CriaControle<TEdit>(this, pai, nome, x, y, 200, 21);
    e->SetReadOnly(true);
    return e;
  };

  auto* topo = CriaControle<TPanel>(this, this, "pnlTopo", 0, 0, 618, 60);
  topo->SetColor(clWhite);
  rotulo(topo, "Não foram localizadas todas as Regras de Impostos necessárias para realizar a entrada desse produto.",
         70, 20, 540);
  CriaControle<TImage>(this, topo, "Image1", 8, 8, 48, 48);

  // Each group starts 4 pixels below the previous one: this one ends at 66 + 90 = 156 and the next
  // starts at 160. Changing a height means moving all the groups below it and the footer at 456.
  // Positions inside a group are relative to the group.
  gbItem = grupo("gbItem", " Ítem da Nota Entrada ", 66, 90);
  rotulo(gbItem, "Produto", 8, 20);
  dado(m_doItem, gbItem, "CODIGO_MATERIAL", 110, 20, 80);
  dado(m_doItem, gbItem, "NOME_MATERIAL", 195, 20, 400);
  rotulo(gbItem, "Categoria", 8, 42);
  dado(m_daNota, gbItem, "SEQUENCIAL_CATEGORIA_ENTRADA", 110, 42, 80);
  dado(m_daNota, gbItem, "NOME_CATEGORIA", 195, 42, 400);
  rotulo(gbItem, "Data Entrada", 8, 64);
  edtDataEntrada = caixa(gbItem, "edtDataEntrada", 110, 62);

  gbICMS = grupo("gbICMS", " Regra de ICMS não localizada ", 160, 120);
  rotulo(gbICMS, "UF Origem", 8, 20);
  dado(m_daNota, gbICMS, "UF_CLIENTE_FORNECEDOR", 110, 20, 40);
  rotulo(gbICMS, "UF Destino", 300, 20);
  dado(m_daNota, gbICMS, "UF_EMPRESA", 400, 20, 40);
  rotulo(gbICMS, "Natureza", 8, 44);
  DBEdit6 = caixa(gbICMS, "DBEdit6", 110, 42);
  rotulo(gbICMS, "Enquadramento", 8, 68);
  DBEdit7 = caixa(gbICMS, "DBEdit7", 110, 66);
  rotulo(gbICMS, "NCM", 8, 92);
  dado(m_doItem, gbICMS, "CODIGO_NCM", 110, 92, 120);

  gbIPI = grupo("gbIPI", " Regra de IPI não localizada ", 284, 70);
  rotulo(gbIPI, "Fornecedor", 8, 20);
  dado(m_daNota, gbIPI, "CODIGO_FORNECEDOR", 110, 20, 80);
  dado(m_daNota, gbIPI, "RAZAO_SOCIAL_FORNECEDOR", 195, 20, 400);
  rotulo(gbIPI, "NCM", 8, 44);
  dado(m_doItem, gbIPI, "CODIGO_NCM", 110, 44, 120);

  gbPISCOFINS = grupo("gbPISCOFINS", " Regra de PIS/COFINS não localizada ", 358, 94);
  rotulo(gbPISCOFINS, "Fornecedor", 8, 20);
  dado(m_daNota, gbPISCOFINS, "CODIGO_FORNECEDOR", 110, 20, 80);
  dado(m_daNota, gbPISCOFINS, "RAZAO_SOCIAL_FORNECEDOR", 195, 20, 400);
  rotulo(gbPISCOFINS, "NCM", 8, 44);
  dado(m_doItem, gbPISCOFINS, "CODIGO_NCM", 110, 44, 120);
  rotulo(gbPISCOFINS, "Enquadramento", 8, 68);
  DBEdit15 = caixa(gbPISCOFINS, "DBEdit15", 110, 66);

  auto* rodape = CriaControle<TPanel>(this, this, "pnlRodape", 0, 456, 618, 42);
  cxButton1 = CriaControle<TButton>(this, rodape, "cxButton1", 266, 8, 86, 25);
  cxButton1->SetCaption("OK");

  cxButton1->OnClick = [this](TObject* s) { cxButton1Click(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  // Hooked up after SetBounds, so the refusal of resizes does not apply to the constructor's own
  // sizing.
  OnCanResize = [this](TObject* s, int& w, int& h, bool& r) { FormCanResize(s, w, h, r); };
}

// DS_Item and DS_Nota must be set before this call. Visibility and texts are settled first because
// ShowModal returns only once the notice is closed.
void TF_MsgRegraNaoLocalizada::ChamaTela(bool FaltaICMS, bool FaltaIPI, bool FaltaPISCOFINS) {
  for (TDBText* t : m_doItem) t->SetDataSource(DS_Item);
  for (TDBText* t : m_daNota) t->SetDataSource(DS_Nota);
  gbICMS->SetVisible(FaltaICMS);
  gbIPI->SetVisible(FaltaIPI);
  gbPISCOFINS->SetVisible(FaltaPISCOFINS);
  platform::db::TDataSet* nota = DS_Nota ? DS_Nota->DataSet() : nullptr;
  // Gives nullptr when there is no header source, no dataset or no such field, so the callers
  // below test the pointer before reading.
  auto campo = [nota](const char* c) -> platform::db::TField* { return nota ? nota->FindField(c) : nullptr; };
  auto valor = [&](const char* c) {
    platform::db::TField* x = campo(c);
    // Missing and null values become 0, which none of the decodings below knows, so the box stays
    // empty.
    return x && !x->IsNull() ? x->AsFloat() : 0.0;
  };
  DBEdit6->SetText(NomeNaturezaEstabelecimento(valor("NATUREZA_ESTABELECIMENTO")));
  // Each group's framing by its own names: the ICMS framings and the PIS/COFINS ones differ.
  const double enquadramento = valor("ENQUADRAMENTO");
  DBEdit7->SetText(enquadramento == 1 ? "Consumidor" : enquadramento == 2 ? "Simples Nacional" : "");
  // The same number reads differently in the two groups: 1 is "Consumidor" for ICMS and "Pessoa
  // Jurídica" here, and 3 has a name only here.
  DBEdit15->SetText(enquadramento == 1   ? "Pessoa Jurídica"
                    : enquadramento == 2 ? "Pessoa Física"
                    : enquadramento == 3 ? "Consumidor Final"
                                         : "");
  platform::db::TField* data = campo("DATA_ENTRADA");
  edtDataEntrada->SetText(data && !data->IsNull() ? platform::FormatDateTime("dd/mm/yyyy", data->AsDateTime()) : "");
  ShowModal();
}

// Close leads to OnClose, so the button ends the notice along the same path as the window frame.
void TF_MsgRegraNaoLocalizada::cxButton1Click(TObject*) { Close(); }

void TF_MsgRegraNaoLocalizada::FormClose(TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; }

void TF_MsgRegraNaoLocalizada::FormCanResize(TObject*, int&, int&, bool& Resize) { Resize = false; }

}  // namespace entry_invoice
