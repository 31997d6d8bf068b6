// Office.cpp - the mail-merge stand-in of the office suites.
#include "platform/print/Office.h"

#include "platform/os/Shell.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace platform::print {

namespace {

// Performs a mail merge on a document held wholly in memory as bytes. TOfficeApplication checks
// these flags when a suite is created and then opens documents; the replace methods change only
// the text in memory. Show and Print save first, because the opener and lp are given the file's
// path, not the text.
bool g_available[2] = {true, true};

}  // namespace

TOfficeDocument::TOfficeDocument(std::string path) : m_path(std::move(path)) {
  std::ifstream in(m_path, std::ios::binary);
  if (!in) throw EOfficeError("Não foi possível abrir o documento " + m_path + ".");
  std::stringstream s;
  s << in.rdbuf();
  m_text = s.str();
  // compare() looks at no more than four characters and copes with shorter text, so an empty file
  // is accepted.
  if (m_text.compare(0, 4, "PK\x03\x04") == 0)
    throw EOfficeError("O documento " + m_path +
                       " está compactado (docx ou odt); grave o modelo em um formato plano (rtf, fodt, txt).");
}

bool TOfficeDocument::ReplaceNext(const std::string& find, const std::string& with) {
  if (find.empty()) return false;
  // A different search string starts again from the top; the same one goes on from m_from.
  // Replacing "#" by "##" in "A#B#" gives "A##B#" with m_from = 3, so the next call finds the "#"
  // at 4.
  if (find != m_lastFind) {
    m_lastFind = find;
    m_from = 0;
  }
  const std::size_t at = m_text.find(find, m_from);
  if (at == std::string::npos) return false;
  m_text.replace(at, find.size(), with);
  m_from = at + with.size();
  return true;
}

// Builds the result apart from the source, so inserted text is never searched: "x#y#" with "1"
// becomes "x1y1" and returns 2.
int TOfficeDocument::ReplaceAll(const std::string& find, const std::string& with) {
  if (find.empty()) return 0;
  std::string out;
  int n = 0;
  std::size_t from = 0;
  for (std::size_t at; (at = m_text.find(find, from)) != std::string::npos; from = at + find.size(), ++n)
    out.append(m_text, from, at - from).append(with);
  if (!n) return 0;
  out.append(m_text, from, std::string::npos);
  m_text = std::move(out);
  return n;
}

void TOfficeDocument::SaveAs(const std::string& path) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << m_text;
    // Closing before the test flushes the buffer, so a write that fails only at that point is also
    // reported. m_path changes only after success.
    out.close();
    if (!out) throw EOfficeError("Não foi possível gravar o documento " + path + ".");
  }
  m_path = path;
}

void TOfficeDocument::Show() {
  Save();
  platform::os::Shell().Open(m_path);
}

void TOfficeDocument::Print(const std::string& printer, int copies, int timeoutMs) {
  Save();
  std::vector<std::string> args;
  if (!printer.empty()) args = {"-d", printer};
  // A count of 1 or less adds no option and leaves the number to lp.
  if (copies > 1) {
    args.push_back("-n");
    args.push_back(std::to_string(copies));
  }
  args.push_back(m_path);
  platform::os::TShell& shell = platform::os::Shell();
  const std::optional<platform::os::ProcessId> lp = shell.Start("lp", args, false);
  if (!lp) throw EOfficeError("Não foi possível enviar o documento à impressora: lp não pôde ser iniciado.");
  shell.Wait(*lp, timeoutMs);
}

std::unique_ptr<TOfficeApplication> TOfficeApplication::Create(TOfficeKind kind) {
  if (!Available(kind))
    throw EOfficeError(kind == TOfficeKind::Word ? "Word.Application não está disponível."
                                                 : "com.sun.star.ServiceManager não está disponível.");
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<TOfficeApplication>(new TOfficeApplication(kind));
}

// The enum value is the index: Word is 0 and OpenOffice is 1, so a new suite needs a larger array.
bool TOfficeApplication::Available(TOfficeKind kind) { return g_available[int(kind)]; }
void TOfficeApplication::SetAvailable(TOfficeKind kind, bool available) { g_available[int(kind)] = available; }

std::unique_ptr<TOfficeDocument> TOfficeApplication::Open(const std::string& path) const {
  return std::make_unique<TOfficeDocument>(path);
}

}  // namespace platform::print
