// Office.h - the office suites' automation objects as the document templates
// drive them: a mail merge over documents of flat text formats.
//
// A template is a file the suite's user wrote (RTF, plain text, flat ODF
// .fodt, HTML, Word 2003 XML): the stand-in holds its bytes as text and
// replaces placeholders in it, Word's way (Find and Execute, one occurrence
// a call) or OpenOffice's (replaceAll); zipped formats (.docx, .odt) are
// refused, their text parts being compressed. Documents are shown with the
// desktop's opener and printed with lp (platform/os/Shell.h), the wait for
// the spooler being for our own job and bounded.
#pragma once

#include "platform/Exception.h"

#include <memory>
#include <string>

namespace platform::print {

class EOfficeError : public platform::Exception {
 public:
  using Exception::Exception;
};

enum class TOfficeKind { Word, OpenOffice };

/// One document opened from a file.
class TOfficeDocument {
 public:
  /// Reads the file; EOfficeError when it cannot be read or is zipped.
  explicit TOfficeDocument(std::string path);
  const std::string& Path() const { return m_path; }
  const std::string& Text() const { return m_text; }
  /// Word's Find.Execute with FindText and ReplaceWith: the next `find` at or
  /// after the end of the last replacement is replaced; false when none is
  /// left. A replacement is never searched again, so a value holding its own
  /// placeholder ends the loop like any other.
  bool ReplaceNext(const std::string& find, const std::string& with);
  /// OpenOffice's replaceAll: every `find` in one pass; the number replaced.
  int ReplaceAll(const std::string& find, const std::string& with);
  /// Writes the text to `path`, the document's file from then on; EOfficeError when it cannot.
  void SaveAs(const std::string& path);
  void Save() { SaveAs(m_path); }
  /// Saves and hands the file to the desktop's opener.
  void Show();
  /// Saves and sends the file to `printer` ("" the default) through lp,
  /// `copies` copies; waits up to `timeoutMs` for lp to take our job.
  /// EOfficeError when lp cannot start.
  void Print(const std::string& printer, int copies, int timeoutMs);

 private:
  std::string m_path, m_text;
  std::size_t m_from = 0;
  std::string m_lastFind;
};

/// A started suite (Word.Application, com.sun.star.ServiceManager).
class TOfficeApplication {
 public:
  /// EOfficeError when this system cannot start it (Available false).
  static std::unique_ptr<TOfficeApplication> Create(TOfficeKind kind);
  /// What the stand-in can do: both suites, unless turned off.
  static bool Available(TOfficeKind kind);
  /// Turns a suite off or on (a machine without it, in tests).
  static void SetAvailable(TOfficeKind kind, bool available);
  TOfficeKind Kind() const { return m_kind; }
  /// Documents.Open / LoadComponentFromURL: the document of `path`.
  std::unique_ptr<TOfficeDocument> Open(const std::string& path) const;

 private:
  explicit TOfficeApplication(TOfficeKind kind) : m_kind(kind) {}
  TOfficeKind m_kind;
};

}  // namespace platform::print
