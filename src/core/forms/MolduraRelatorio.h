// MolduraRelatorio.h - the frame every listing report prints, and its columns.
//
// The frame: A4 upright, 10 mm margins, the first page's header and the
// last page's footer printed, nothing when the data is empty, the preview
// maximised and zoomed to the whole page; a page header with the company's
// logo, the title aligned right on the band and a line under it; a page
// footer with a line, the system's name, "Emissão:" with the date and time
// of printing and "Página:" with the page number, at the right.
//
// A column of a listing is a bold label on the column header and a field
// text under it on the detail band, each placed 10 pixels right of the
// last; a column that passes the right margin turns an upright page (the
// footer's date and page move 328 pixels right with it), and one that still
// does not fit is left out. For the listing units of this folder.
#pragma once

#include <string>

namespace platform::db {
class TDataSet;
}
namespace platform::print {
class TQRBand;
class TQRImage;
class TQRLabel;
class TQRShape;
class TQRSysData;
class TQuickRep;
}  // namespace platform::print
namespace platform::vcl {
enum class TAlignment;
}

namespace core {

/// The frame's parts; the two base reports inherit them as their members.
struct TMolduraRelatorio {
  platform::print::TQRBand* QRBand2;  ///< page header
  platform::print::TQRImage* QRImage1;
  platform::print::TQRLabel* QRLabel1;
  platform::print::TQRShape* QRShape1;
  platform::print::TQRBand* QRBand4;  ///< page footer
  platform::print::TQRShape* LinhaRodape;
  platform::print::TQRLabel* QRLabel4;
  platform::print::TQRLabel* QRLabel5;
  platform::print::TQRSysData* QRSysData1;
  platform::print::TQRLabel* QRLabel6;
  platform::print::TQRSysData* QRSysData2;
};

/// Builds the frame on `rep`; `sistema` is the footer's text and
/// `linhaRodape` the name of the footer's line.
TMolduraRelatorio MontaMoldura(platform::print::TQuickRep& rep, const char* sistema,
                               const char* linhaRodape);

/// A listing's bands: the frame's two lines disabled, a silver column
/// header of 18 pixels and a white detail band of 14.
struct TBandasListagem {
  platform::print::TQRBand* ColumnHeaderBand1;
  platform::print::TQRBand* DetailBand1;
};
TBandasListagem MontaListagem(platform::print::TQuickRep& rep, TMolduraRelatorio& moldura);

/// The logo rule: when QRImage1 is enabled and its tag is still 0, the tag
/// becomes 1 and the current company's logo its picture; failures are ignored.
void CarregaLogotipo(platform::print::TQRImage& imagem);

/// A column of a listing; false when it is left out (see above).
bool AdicionaColuna(platform::print::TQuickRep& rep, TMolduraRelatorio& moldura,
                    platform::print::TQRBand& cabecalho, platform::print::TQRBand& detalhe,
                    platform::db::TDataSet* dados, const std::string& titulo,
                    const std::string& campo, int largura, platform::vcl::TAlignment alinhamentoTitulo,
                    platform::vcl::TAlignment alinhamentoTexto);

/// Pixels the footer's date and page move when the page turns.
constexpr int kAlargamentoPaisagem = 328;

}  // namespace core
