// MolduraRelatorio.cpp - the listing frame's bands and printables.
//
// Layout of the upright page (718 pixels between the margins):
//
//   header (50)  QRImage1 0,0 120x40 stretched   QRLabel1 right on the band, top 8, bold 14
//                QRShape1 line across at 44
//   footer (24)  line across at 2   QRLabel4 0,8   QRLabel5 "Emissão:" 430,8
//                QRSysData1 482,8 (date and time)   QRLabel6 "Página:" 620,8
//                QRSysData2 668,8 50 wide, right-aligned (page number)
#include "core/forms/MolduraRelatorio.h"

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/print/QuickRpt.h"

namespace core {

using namespace platform::print;
using platform::vcl::TAlignment;

namespace {

// Builds the bands and printables of a listing report and then adds its columns. MontaMoldura
// comes first, because MontaListagem and AdicionaColuna alter the parts it returns; MontaListagem
// supplies a header band and a detail band of the kind AdicionaColuna fills. The page starts
// upright and can turn once, when a column passes the right edge, and the footer parts held in
// TMolduraRelatorio move with it. CarregaLogotipo stands apart and keeps its state in the image's
// tag.
template <class T>
T* printable(TQuickRep& rep, TQRBand* band, const char* name, int left, int top, int width,
             int height) {
  T* p = new T(&rep);
  p->SetName(name);
  p->SetBand(band);
  p->Left = left;
  p->Top = top;
  p->Width = width;
  p->Height = height;
  return p;
}

TQRBand* band(TQuickRep& rep, const char* name, TQRBandType type, int height) {
  auto* b = new TQRBand(&rep);
  b->SetName(name);
  b->SetBandType(type);
  b->SetParentReport(&rep);
  b->Height = height;
  return b;
}

}  // namespace

TMolduraRelatorio MontaMoldura(TQuickRep& rep, const char* sistema, const char* linhaRodape) {
  // Replaces any page settings made earlier, so a caller's own must come after this call.
  rep.Page = TPageSetup{};  // A4 upright, 10 mm margins
  rep.FirstPageHeader = true;
  rep.LastPageFooter = true;
  rep.PrintIfEmpty = false;
  rep.PreviewInitialState = platform::vcl::TWindowState::wsMaximized;
  rep.PrevInitialZoom = qrZoomToFit;

  TMolduraRelatorio m{};
  m.QRBand2 = band(rep, "QRBand2", rbPageHeader, 50);
  m.QRImage1 = printable<TQRImage>(rep, m.QRBand2, "QRImage1", 0, 0, 120, 40);
  m.QRImage1->Stretch = true;
  m.QRLabel1 = printable<TQRLabel>(rep, m.QRBand2, "QRLabel1", 400, 8, 318, 22);
  m.QRLabel1->Caption = "Título do Relatório";
  m.QRLabel1->Alignment = TAlignment::taRightJustify;
  m.QRLabel1->AlignToBand = true;
  m.QRLabel1->Font.Size = 14;
  m.QRLabel1->Font.Style = platform::vcl::fsBold;
  // The line runs through the middle of the shape: top 40 plus half of 8 gives the 44 of the
  // layout above. The footer's line, 4 high at top 0, falls at 2 in the same way.
  m.QRShape1 = printable<TQRShape>(rep, m.QRBand2, "QRShape1", 0, 40, 718, 8);
  m.QRShape1->Shape = qrsHorLine;

  m.QRBand4 = band(rep, "QRBand4", rbPageFooter, 24);
  m.LinhaRodape = printable<TQRShape>(rep, m.QRBand4, linhaRodape, 0, 0, 718, 4);
  m.LinhaRodape->Shape = qrsHorLine;
  m.QRLabel4 = printable<TQRLabel>(rep, m.QRBand4, "QRLabel4", 0, 8, 200, 14);
  m.QRLabel4->Caption = sistema;
  m.QRLabel5 = printable<TQRLabel>(rep, m.QRBand4, "QRLabel5", 430, 8, 50, 14);
  m.QRLabel5->Caption = "Emissão:";
  m.QRSysData1 = printable<TQRSysData>(rep, m.QRBand4, "QRSysData1", 482, 8, 120, 14);
  m.QRSysData1->Data = qrsDateTime;
  m.QRLabel6 = printable<TQRLabel>(rep, m.QRBand4, "QRLabel6", 620, 8, 46, 14);
  m.QRLabel6->Caption = "Página:";
  m.QRSysData2 = printable<TQRSysData>(rep, m.QRBand4, "QRSysData2", 668, 8, 50, 14);
  m.QRSysData2->Data = qrsPageNumber;
  // The fixed width keeps the right edge at 668 + 50 = 718 however many digits the number has.
  m.QRSysData2->AutoSize = false;
  m.QRSysData2->Alignment = TAlignment::taRightJustify;
  return m;
}

TBandasListagem MontaListagem(TQuickRep& rep, TMolduraRelatorio& m) {
  m.QRShape1->Enabled = false;
  m.LinhaRodape->Enabled = false;
  TBandasListagem b;
  b.ColumnHeaderBand1 = band(rep, "ColumnHeaderBand1", rbColumnHeader, 18);
  b.ColumnHeaderBand1->Color = platform::vcl::clSilver;
  b.DetailBand1 = band(rep, "DetailBand1", rbDetail, 14);
  b.DetailBand1->Color = platform::vcl::clWhite;
  return b;
}

void CarregaLogotipo(TQRImage& imagem) {
  if (!imagem.Enabled || imagem.Tag() != 0) return;
  // Marked before the lookup, so a failed or empty search is not repeated for this image. A
  // disabled image returns earlier with its tag still 0 and can load its logo once enabled.
  imagem.SetTag(1);
  try {
    if (auto logo = BuscaLogotipoEmpresa()) imagem.Picture = *logo;
  } catch (const platform::Exception&) {
    // A logo is a nicety: the report prints without it.
  }
}

bool AdicionaColuna(TQuickRep& rep, TMolduraRelatorio& m, TQRBand& cabecalho, TQRBand& detalhe,
                    platform::db::TDataSet* dados, const std::string& titulo,
                    const std::string& campo, int largura, TAlignment alinhamentoTitulo,
                    TAlignment alinhamentoTexto) {
  auto* label = cabecalho.AddPrintable<TQRLabel>();
  label->Caption = titulo;
  // The width must stay as given, since the field text below copies it; sizing to the caption
  // would change the column.
  label->AutoSize = false;
  label->Width = largura;
  label->Font.Style = platform::vcl::fsBold;
  label->Transparent = true;
  label->Alignment = alinhamentoTitulo;
  auto* texto = detalhe.AddPrintable<TQRDBText>();
  texto->DataSet = dados;
  texto->DataField = campo;
  // Position and width come from the label, so heading and data line up and testing the text's
  // right edge covers both.
  texto->Left = label->Left;
  texto->Width = label->Width;
  texto->Alignment = alinhamentoTexto;
  // Example: a column at 680 with width 60 ends at 740, past the upright 718, so the page turns
  // and 740 fits within 718 + 328 = 1046. The orientation test lets this happen once; later
  // columns find the page turned and do not shift the footer again.
  if (texto->Right() > detalhe.Width() && rep.Page.Orientation == TPrinterOrientation::poPortrait) {
    rep.Page.Orientation = TPrinterOrientation::poLandscape;
    for (TReportElement* e : std::initializer_list<TReportElement*>{m.QRLabel5, m.QRSysData1, m.QRLabel6, m.QRSysData2})
      e->Left += kAlargamentoPaisagem;
  }
  // The band's width is read again, now for the turned page. A column from 1000 to 1100 still does
  // not fit, so label and text go together and no heading is left without its field.
  if (texto->Right() > detalhe.Width()) {
    label->Free();
    texto->Free();
    return false;
  }
  return true;
}

}  // namespace core
