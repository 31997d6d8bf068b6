// Excecoes_test.cpp - one error family: a throw site of every error class of
// the project, caught as platform::Exception with its own class and message.
#include "core/RotinasBanco.h"
#include "core/tests/BancoSuite.h"

#include "banking/blCobranca.h"
#include "platform/Currency.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/Query.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Forms.h"
#include "platform/xml/XMLDocument.h"

#include <functional>
#include <string>

namespace core {
namespace {

using platform::Exception;

// Gives a table row a plain function pointer that tests for one class. The dynamic_cast accepts
// derived classes too, so a row proves that the error is an E, not that E is its exact type; the
// two Exception rows hold for whatever the loop catches.
template <class E>
bool eh(const Exception* e) {
  return dynamic_cast<const E*>(e) != nullptr;
}

struct Lancamento {
  const char* classe;
  bool (*daClasse)(const Exception*);
  // A std::function rather than a plain pointer, because the OracleError row captures this to
  // reach the fixture's session.
  std::function<void()> lanca;
  const char* mensagem;
};

class Excecoes : public teste::BancoSuite {};

TEST_F(Excecoes, CadaClasseEUmaExceptionComSuaMensagem) {
  namespace db = platform::db;
  namespace vcl = platform::vcl;
  namespace xml = platform::xml;
  // classe only labels the trace, while daClasse does the checking, so both must change together
  // when a row is edited.
  const Lancamento casos[] = {
      // general errors
      {"Exception", eh<Exception>, [] { BuscaSequencia("TALVO.SQ_NADA"); },
       "Sequence TALVO.SQ_NADA não existe!"},
      {"Exception", eh<Exception>, [] { InsereClausulaIn(1, platform::Variant(true)); },
       "Tipo de dado inválido!"},
      {"EAbort", eh<platform::EAbort>, [] { platform::Abort(); }, "Operation aborted"},
      {"EConvertError", eh<platform::EConvertError>, [] { platform::StrToInt("abc"); },
       "'abc' is not a valid integer value"},
      {"EZeroDivide", eh<platform::EZeroDivide>,
       [] { (void)(platform::Currency::FromRaw(10000) / platform::Currency()); },
       "Floating point division by zero"},
      {"EOverflow", eh<platform::EOverflow>, [] { platform::Round(1e300L); },
       "Invalid floating point operation"},
      {"EListError", eh<platform::EListError>, [] { banking::TblTituloList().GetItem(0); },
       "List index out of bounds (0)"},
      // values
      {"EVariantError", eh<platform::EVariantError>,
       [] { (void)platform::Variant::Null().AsInteger(); },
       "Could not convert variant of type (Null) into type (Integer)"},
      {"EStringListError", eh<platform::EStringListError>,
       [] {
         platform::TStringList l;
         // Sorting is switched on before the insert. Position 0 would fit an empty list, so the
         // refusal comes from the sorted flag and not from the index.
         l.SetSorted(true);
         l.Insert(0, "x");
       },
       "Operation not allowed on sorted list"},
      // database
      {"OracleError", eh<platform::oracle::OracleError>,
       [this] {
         platform::oracle::Binds b;
         session->Query("SELECT * FROM TALVO.NADA", b);
       },
       "ORA-00942: table or view does not exist: no such table: TALVO.NADA"},
      {"EDatabaseError", eh<db::EDatabaseError>,
       [] {
         db::TQuery q;
         // The same missing table as in the row above, reached by database name instead of the
         // fixture's session. The text must be identical and only the class differs.
         q.DatabaseName = "Data_Base";
         q.SQL.Add("SELECT * FROM TALVO.NADA");
         q.Open();
       },
       "ORA-00942: table or view does not exist: no such table: TALVO.NADA"},
      // XML
      {"EXMLDocError", eh<xml::EXMLDocError>,
       [] {
         xml::TXMLDocument d;
         d.LoadFromXML("<a/>");
         // Auto-creation must be off before the lookup, so that asking for the absent child b
         // raises an error.
         d.SetNodeAutoCreate(false);
         d.DocumentElement()->ChildText("b");
       },
       "Node \"b\" not found"},
      {"EDOMParseError", eh<xml::EDOMParseError>,
       [] { xml::TXMLDocument().LoadFromXML("<a>"); },
       "Start-end tags mismatch (line 1, column 3): >"},
      {"EListError", eh<platform::EListError>,
       [] {
         xml::TXMLDocument d;
         d.LoadFromXML("<a><b/></a>");
         // The root has a single child, at index 0, so 1 is the first index past the end.
         d.DocumentElement()->ChildNodes().Nodes(1);
       },
       "List index out of bounds (1)"},
      {"EIntfCastError", eh<xml::EIntfCastError>,
       [] { xml::RequireClass(nullptr, xml::TXMLNode::kClass); }, "Interface not supported"},
      // forms
      {"EComponentError", eh<vcl::EComponentError>,
       [] {
         // Both components get this same owner, and the name clash depends on it.
         vcl::TComponent dono(nullptr);
         (new vcl::TComponent(&dono))->SetName("B_Grava");
         (new vcl::TComponent(&dono))->SetName("B_Grava");
       },
       "A component named B_Grava already exists"},
      {"EInvalidOperation", eh<vcl::EInvalidOperation>,
       [] {
         // Created without an owner, so the lambda has to free the form itself when ShowModal
         // throws.
         auto* f = vcl::Create<vcl::TForm>(nullptr);
         f->Show();
         try {
           f->ShowModal();
         } catch (...) {
           f->Free();
           // A bare throw passes on the same exception object, so its class is intact when
           // daClasse looks at it.
           throw;
         }
       },
       "Cannot make a visible window modal"},
      // boletos
      {"EBoletoError", eh<banking::EBoletoError>,
       [] {
         banking::TblBanco b;
         b.SetCodigo("999");
         b.Nome();
       },
       "O banco 999 não está disponível"},
  };
  for (const Lancamento& c : casos) {
    SCOPED_TRACE(c.classe);
    try {
      c.lanca();
      // Reached only when the throw site returns normally. The failure is not fatal, so the
      // remaining rows still run.
      ADD_FAILURE() << "nothing thrown";
    } catch (const Exception& e) {
      // typeid on the reference names the class really thrown, which tells what went wrong when
      // the check fails.
      EXPECT_TRUE(c.daClasse(&e)) << typeid(e).name();
      EXPECT_EQ(e.Message(), c.mensagem);
      // The message has to be the same through what(), for callers that catch std::exception.
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
}

}  // namespace
}  // namespace core
