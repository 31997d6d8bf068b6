// AnexoTemporario.cpp - the private temporary copy of an attachment.
#include "entry_invoice/AnexoTemporario.h"

#include "core/RotinasBanco.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/os/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <cstring>
#include <vector>

namespace entry_invoice {

// Both separators count, whatever system stored the name: "C:\notas\danfe.pdf" gives "danfe.pdf".
// A name ending in a separator, such as "docs/", leaves an empty rest and so becomes "anexo".
std::string NomeAnexoSeguro(std::string_view nome) {
  const auto barra = nome.find_last_of("/\\");
  std::string r(barra == std::string_view::npos ? nome : nome.substr(barra + 1));
  // A NUL inside the name would end the C string given to rename early, and the file on disk would
  // not match the path returned.
  for (char& c : r)
    if (c == '\0') c = '_';
  if (r.empty() || r == "." || r == "..") r = "anexo";
  return r;
}

// The content goes into a temporary file first and takes its final name in the last step, so a
// failure on the way leaves an older copy under that name untouched.
std::string GravaAnexoTemporario(std::string_view nome, std::string_view conteudo) {
  using platform::os::EInOutError;
  const std::string pasta = platform::os::PrivateTempDir();
  const std::string destino = platform::os::JoinPath(pasta, NomeAnexoSeguro(nome));
  // The temporary file lies in the same folder as the target, which keeps the rename within one
  // file system. mkstemp overwrites the six X in place, hence the writable, NUL-terminated buffer.
  std::string modelo = platform::os::JoinPath(pasta, ".anexo.XXXXXX");
  std::vector<char> buf(modelo.begin(), modelo.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());  // 0600, made exclusively: nothing planted is opened
  if (fd < 0) throw EInOutError("Não foi possível gravar o arquivo " + destino + ": " + std::strerror(errno));
  const std::string temporario(buf.data());
  auto falha = [&](const char* passo) {
    // errno is saved first because close and unlink may change it. This lambda always throws, so
    // the write loop never goes on with a negative count.
    const int e = errno;
    ::close(fd);
    ::unlink(temporario.c_str());
    throw EInOutError(std::string("Não foi possível gravar o arquivo ") + destino + " (" + passo +
                      "): " + std::strerror(e));
  };
  // write may take fewer bytes than asked: of 10000 bytes, if 4096 are taken, the next turn asks
  // for 5904 from offset 4096. Empty content skips the loop and gives an empty file.
  for (std::size_t feito = 0; feito < conteudo.size();) {
    const ssize_t n = ::write(fd, conteudo.data() + feito, conteudo.size() - feito);
    if (n < 0) {
      // Interrupted before any byte was taken: feito has not moved, so the same range is tried
      // again.
      if (errno == EINTR) continue;
      falha("write");
    }
    feito += static_cast<std::size_t>(n);
  }
  // close can still report a failed write, so it is checked before the rename. The descriptor must
  // not be closed a second time, which is why falha is not used from here on.
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(temporario.c_str());
    throw EInOutError("Não foi possível gravar o arquivo " + destino + ": " + std::strerror(e));
  }
  // rename replaces whatever the name is (a link included) without following it.
  if (::rename(temporario.c_str(), destino.c_str()) != 0) {
    const int e = errno;
    ::unlink(temporario.c_str());
    throw EInOutError("Não foi possível gravar o arquivo " + destino + ": " + std::strerror(e));
  }
  return destino;
}

std::string LeAnexo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw platform::os::EInOutError("Não foi possível ler o arquivo " + caminho);
  std::ostringstream s;
  // An empty file sets the fail state of s, not of f, and the result is an empty string rather
  // than an error.
  s << f.rdbuf();
  if (f.bad()) throw platform::os::EInOutError("Não foi possível ler o arquivo " + caminho);
  return std::move(s).str();
}

// The two NOT EXISTS keep the first select of titles apart from the next two, since UNION ALL
// removes no duplicates. An invoice with any due-date link gets nothing from that first select,
// even for a title that names it directly.
std::string SqlAnexosNota() {
  // Shared head of the three title selects. It stops inside the FROM list so that each can add its
  // tables before WHERE, and its NULLs keep the columns aligned with the invoice's select.
  const char* titulo =
      "SELECT 'T' TIPO, 'Título' || ' - ' || T.NUMERO_TITULO ORIGEM, A.DESCRICAO, A.NOME_ARQUIVO,\n"
      "       NULL ID_NOTA_ENTRADA_ANEXOS, NULL SEQUENCIAL_NOTA_ENTRADA, A.ID_TITULO_PAGAR_ANEXOS ID_ANEXO\n"
      "  FROM TALVO_FIN.TITULO_PAGAR_ANEXOS A, TALVO_FIN.TITULO_PAGAR T";
  return std::string(
             "SELECT /*PRG #1754*/ 'N' TIPO, 'Nota Entrada' ORIGEM, A.DESCRICAO, A.NOME_ARQUIVO,\n"
             "       A.ID_NOTA_ENTRADA_ANEXOS, A.SEQUENCIAL_NOTA_ENTRADA, A.ID_NOTA_ENTRADA_ANEXOS ID_ANEXO\n"
             "  FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS A\n"
             " WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
             "UNION ALL\n") +
         titulo +
         "\n WHERE T.SEQUENCIAL_TITULO_PAGAR = A.SEQUENCIAL_TITULO_PAGAR\n"
         "   AND T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA VN\n"
         "                    WHERE VN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_PEC.ACERTO_FORMA_PAGAMENTO AF\n"
         "                    WHERE AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
         "UNION ALL\n" +
         titulo +
         ", TALVO_MAT.VENCIMENTOS_NOTA VN\n"
         " WHERE T.SEQUENCIAL_TITULO_PAGAR = A.SEQUENCIAL_TITULO_PAGAR\n"
         "   AND VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
         "   AND VN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "UNION ALL\n" +
         titulo +
         ", TALVO_PEC.ACERTO_FORMA_PAGAMENTO AF, TALVO_PEC.ACERTO AC, TALVO_PEC.ACERTO_NOTA_FISCAL AN\n"
         " WHERE T.SEQUENCIAL_TITULO_PAGAR = A.SEQUENCIAL_TITULO_PAGAR\n"
         "   AND AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
         "   AND AC.ID_ACERTO = AF.ID_ACERTO\n"
         "   AND AN.ID_ACERTO = AC.ID_ACERTO\n"
         "   AND AN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA";
}

void AbreAnexo(bool daNota, const platform::Variant& id) {
  auto q = core::NovaQuery();
  // Both texts return the same two columns and take the same :ID, so the code below serves either
  // table. The keys belong to separate tables, so daNota must match the row's TIPO.
  q->SQL.SetText(daNota ? "SELECT NOME_ARQUIVO, ARQUIVO FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS\n"
                          " WHERE ID_NOTA_ENTRADA_ANEXOS = :ID"
                        : "SELECT NOME_ARQUIVO, ARQUIVO FROM TALVO_FIN.TITULO_PAGAR_ANEXOS\n"
                          " WHERE ID_TITULO_PAGAR_ANEXOS = :ID");
  q->ParamByName("ID").SetValue(id);
  q->Open();
  if (q->IsEmpty()) return;
  std::string outro;
  const std::string caminho = GravaAnexoTemporario(q->FieldByName("NOME_ARQUIVO").AsString(),
                                                   q->FieldByName("ARQUIVO").AsStringView(outro));
  // Nothing here deletes the copy after opening it; a later attachment with the same name replaces
  // it.
  platform::os::Shell().Open(caminho);
}

}  // namespace entry_invoice
