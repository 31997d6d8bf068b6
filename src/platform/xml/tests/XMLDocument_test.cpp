// XMLDocument_test.cpp - the XML runtime: lookup, create-on-demand, leaf
// text, collections, root binding, loading and encodings.
#include "platform/xml/XMLDocument.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace platform::xml;

namespace {

// A small binding: <root> registers <item> as TItem and hosts TItemList.
class TItem : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  // Declared here and defined below the classes, because the tables refer to one another by
  // address.
  static const NodeClass kClass;
};
// Neither method names an element or an item class. Both come from kClass below, so changing what
// the list holds means changing the table, not these forwards.
class TItemList : public TXMLNodeCollection {
 public:
  using TXMLNodeCollection::TXMLNodeCollection;
  static const NodeClass kClass;
  TXMLNode* Add() { return AddItem(); }
  TXMLNode* Insert(int i) { return InsertItem(i); }
};
// Here items are exchanged as strings: Add takes the text of the new element and Item returns the
// text at an index.
class TTextList : public TXMLNodeCollection {
 public:
  using TXMLNodeCollection::TXMLNodeCollection;
  static const NodeClass kClass;
  TXMLNode* Add(std::string_view t) { return AddTextItem(t); }
  std::string Item(int i) { return ItemText(i); }
};
class TRoot : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  static const NodeClass kClass;
  // The static_cast is unchecked. It holds because the factory in TItemList::kClass is
  // CreateNode<TItemList>, so the table passed and the type cast to must be changed together.
  TItemList* Items() { return static_cast<TItemList*>(HostedCollection(TItemList::kClass)); }
  TTextList* Codes() { return static_cast<TTextList*>(HostedCollection(TTextList::kClass)); }
};
const NodeClass TItem::kClass = {"TItem", &CreateNode<TItem>, nullptr, 0, nullptr, nullptr, TextItemRead::Text, false};
// "item" is the element name the list counts and creates, and &TItem::kClass the class its nodes
// get. The final flag is true in the two collection tables and false in the element tables.
const NodeClass TItemList::kClass = {"TItemList", &CreateNode<TItemList>, nullptr, 0, "item", &TItem::kClass,
                                     TextItemRead::Text, true};
// No item class is given, and the read mode is NodeValue instead of Text; the
// TextItemsReadTheirNodeValue test relies on that mode.
const NodeClass TTextList::kClass = {"TTextList", &CreateNode<TTextList>, nullptr, 0, "code", nullptr,
                                     TextItemRead::NodeValue, true};
// The namespace field is null, and such an entry binds only in the parent's own namespace, as the
// XMLRegistration test checks with o:item.
const ChildRegistration kRootRegs[] = {{"item", &TItem::kClass, nullptr}};
// The 1 after kRootRegs is the length of that array and has to grow with it.
const NodeClass TRoot::kClass = {"TRoot", &CreateNode<TRoot>, kRootRegs, 1, nullptr, nullptr, TextItemRead::Text, false};

constexpr const char* kNs = "urn:test";

// Loads first and binds second, so malformed text throws EDOMParseError before any binding. The
// text needs a <root> in urn:test, or Supports throws EIntfCastError. The pointer returned is good
// only until the document is reloaded or bound again.
TRoot* bind(TXMLDocument& doc, std::string_view text) {
  doc.LoadFromXML(text);
  return Supports<TRoot>(doc.GetDocBinding("root", TRoot::kClass, kNs));
}

// The process id keeps test processes running at the same time from writing over each other's
// files. Within one process the same name gives the same path.
std::string tempPath(const char* name) {
  return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

// Binary mode keeps the bytes untranslated, which the encoding test needs for its exact
// comparison. A file that can't be opened yields an empty string, so the caller's comparison fails
// instead of throwing.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(XMLLookup, QualifiedOrLocalNameWithinTheParentsNamespace) {
  TXMLDocument doc;
  TRoot* root = bind(doc,
                     "<p:root xmlns:p='urn:test' xmlns:o='urn:other'>"
                     "<p:a>1</p:a><o:b>2</o:b><p:b>3</p:b></p:root>");
  EXPECT_EQ(root->ChildText("a"), "1");     // local name
  EXPECT_EQ(root->ChildText("p:a"), "1");   // qualified name
  EXPECT_EQ(root->ChildText("b"), "3");     // o:b is in another namespace
  // Three children, the same as in the text: the lookups above found theirs. Had "b" missed p:b,
  // create-on-demand would have appended a fourth.
  EXPECT_EQ(root->ChildNodes().Count(), 3);
  EXPECT_EQ(root->ChildNodes().FindNode("b", "urn:other")->Text(), "2");
}

// The order of the calls matters. ChildNodes() builds the child list, so the first ChildText has
// to come before it to exercise the search that works without a list.
TEST(XMLLookup, AChildInAnotherDefaultNamespaceIsSkippedWithOrWithoutAChildList) {
  const char* xml = "<root xmlns='urn:test'><a xmlns='urn:other'>x</a><a>y</a></root>";
  TXMLDocument doc;
  TRoot* root = bind(doc, xml);
  EXPECT_EQ(root->ChildText("a"), "y");  // before the child list is built
  EXPECT_EQ(root->ChildNodes().Count(), 2);
  EXPECT_EQ(root->ChildText("a"), "y");  // and through it
  EXPECT_EQ(root->ChildNodes().FindNode("a", "urn:other")->Text(), "x");
}

TEST(XMLLookup, NamespaceUrisCompareWithoutCaseAndAParentWithoutOneMatchesAny) {
  TXMLDocument doc;
  TRoot* root = bind(doc, "<root xmlns='URN:TEST'><a>1</a></root>");
  EXPECT_EQ(root->ChildText("a"), "1");
  // This reload replaces the tree that root points into, so root is not used from here on. <plain>
  // has no namespace, which lets the local name "a" match x:a.
  doc.LoadFromXML("<plain><x:a xmlns:x='urn:any'>7</x:a></plain>");
  EXPECT_EQ(doc.DocumentElement()->ChildText("a"), "7");
}

TEST(XMLLookup, TheFirstOfItsNameWhateverTheOrderOfReads) {
  // a repeated name, names alike in length and ends (axb, ayb), between
  // elements nothing, a comment or a processing instruction named like one
  // of them, and a child created on demand in the middle of it all
  const char* reads = "a b a c axb ayb z b c a ayb z axb";
  // One answer per name in reads. The third read asks for "a" again and still gets 1, not the 4 of
  // the second <a>. "_" stands for empty text: z is absent at first, is created by its first read
  // and is found by the second.
  const char* expected = "1 2 1 6 3 5 _ 2 6 1 5 _ 3";
  for (const char* between : {"", "<!--c-->", "<?ayb p?>"}) {
    SCOPED_TRACE(between);
    TXMLDocument doc;
    doc.LoadFromXML(std::string("<r><a>1</a><b>2</b><axb>3</axb><a>4</a>") + between + "<ayb>5</ayb><c>6</c></r>");
    TXMLNode* r = doc.DocumentElement();
    std::istringstream names(reads);
    std::string got, name;
    while (names >> name) {
      const std::string text = r->ChildText(name);
      got += (got.empty() ? "" : " ") + (text.empty() ? std::string("_") : text);
    }
    EXPECT_EQ(got, expected);
    // The text has six elements, and z makes seven. A comment or processing instruction in between
    // is a child node too, which makes eight. Reading z twice must not add another.
    const int made = *between ? 8 : 7;  // the one z made, after the others
    EXPECT_EQ(r->ChildNodes().Count(), made);
    EXPECT_EQ(r->ChildNodes().Nodes(made - 1)->NodeName(), "z");
  }
}

TEST(XMLLookup, AProcessingInstructionNamedLikeAChildIsNoChild) {
  TXMLDocument doc;
  TRoot* root = bind(doc, "<root xmlns='urn:test'><?item p?><?a q?><item><x>1</x></item><a>2</a><item/></root>");
  // Two <item> elements; the instruction <?item p?> is a child node but must not shift the
  // collection's indexes, so Nodes(0) is the item holding <x>.
  EXPECT_EQ(root->Items()->Count(), 2);
  EXPECT_EQ(root->Items()->Nodes(0)->ChildText("x"), "1");
  EXPECT_EQ(root->Child("item"), root->Items()->Nodes(0));
  EXPECT_EQ(root->FindChildText("a"), "2");
  EXPECT_EQ(root->FindChild("a")->GetNodeType(), NodeType::Element);
}

// Nodes can be made one at a time by Child or all together by ChildNodes(). Callers hold raw
// pointers, so both ways must give the same object for the same element. The four Child calls
// therefore come before the first ChildNodes().
TEST(XMLLookup, AChildKeepsOneObjectBeforeAndAfterTheChildListIsBuilt) {
  TXMLDocument doc;
  TRoot* root = bind(doc, "<root xmlns='urn:test'><a><x>1</x></a><item><x>2</x></item><item/></root>");
  TXMLNode* a = root->Child("a");
  TXMLNode* item = root->Child("item");
  TXMLNode* x = item->Child("x");
  TXMLNode* made = root->Child("b");  // created on demand
  EXPECT_EQ(root->Child("a"), a);
  EXPECT_EQ(&item->Class(), &TItem::kClass);
  // a, the two items and the created b. The second item had no object until now.
  ASSERT_EQ(root->ChildNodes().Count(), 4);  // the list adopts the objects made so far
  EXPECT_EQ(root->ChildNodes().Nodes(0), a);
  EXPECT_EQ(root->ChildNodes().Nodes(3), made);
  EXPECT_EQ(root->Items()->Nodes(0), item);
  EXPECT_EQ(a->NextSibling(), item);
  // removing an item detaches what was made below it
  root->Items()->Delete(0);
  EXPECT_THROW(x->Text(), EXMLDocError);
  EXPECT_EQ(a->ChildText("x"), "1");
  // a later registration rebuilds the children with the new class
  TXMLNode* other = a->Child("x");
  // Registration replaces the objects of children already made, so a pointer such as other is
  // detached even though its element stays in the tree.
  a->RegisterChildNode("x", TItem::kClass);
  EXPECT_THROW(other->Text(), EXMLDocError);
  EXPECT_EQ(&a->Child("x")->Class(), &TItem::kClass);
}

TEST(XMLCreateOnDemand, AbsentChildIsAppendedLastInTheParentsPrefixAndNamespace) {
  TXMLDocument doc;
  TRoot* root = bind(doc, "<p:root xmlns:p='urn:test'><p:a>1</p:a></p:root>");
  // A plain read changes the document here: the missing child is added and its empty text
  // returned. The attribute read below does the same, which is why versao="" shows up in the
  // serialised text.
  EXPECT_EQ(root->ChildText("z"), "");
  TXMLNode* z = root->ChildNodes().Last();
  EXPECT_EQ(z->NodeName(), "p:z");
  EXPECT_EQ(z->NamespaceURI(), "urn:test");
  EXPECT_EQ(root->GetAttribute("versao"), "");
  EXPECT_EQ(doc.XML(), "<p:root xmlns:p=\"urn:test\" versao=\"\"><p:a>1</p:a><p:z/></p:root>");
  EXPECT_TRUE(doc.Modified());
  // the text as received stays available
  EXPECT_EQ(doc.OriginalXML(), "<p:root xmlns:p='urn:test'><p:a>1</p:a></p:root>");
}

TEST(XMLCreateOnDemand, FindNodeNeverCreatesAndAutoCreateOffRaisesNotFound) {
  TXMLDocument doc;
  TRoot* root = bind(doc, "<root xmlns='urn:test'><a/></root>");
  EXPECT_EQ(root->ChildNodes().FindNode("b"), nullptr);
  EXPECT_EQ(root->ChildNodes().Count(), 1);
  EXPECT_FALSE(doc.Modified());
  // From here on, reading a missing child or attribute throws, and so does SetChildText on a
  // missing child, since it too depends on creation. SetAttribute is the exception and still adds.
  doc.SetNodeAutoCreate(false);
  try {
    root->ChildText("b");
    FAIL() << "no error";
  } catch (const EXMLDocError& e) {
    EXPECT_STREQ(e.what(), "Node \"b\" not found");
  }
  EXPECT_THROW(root->GetAttribute("versao"), EXMLDocError);
  EXPECT_THROW(root->SetChildText("b", "x"), EXMLDocError);
  root->SetAttribute("versao", "4.00");  // an attribute write adds it
  EXPECT_EQ(root->GetAttribute("versao"), "4.00");
}

// Text can be read or written only on an element that is empty or holds a single text or CDATA
// node. Each case is wrapped in <r> and reached through its parent, and where the read throws, the
// write must throw as well.
TEST(XMLLeafText, Rule) {
  struct Case {
    const char* name;
    const char* xml;
    const char* text;  // nullptr: the not-a-text-element error
  };
  const Case cases[] = {
      {"empty element", "<a/>", ""},
      {"empty pair", "<a></a>", ""},
      {"text", "<a>12.50</a>", "12.50"},
      {"white space kept", "<a>  </a>", "  "},
      {"cdata", "<a><![CDATA[x<y]]></a>", "x<y"},
      {"escaped", "<a>A &amp; B</a>", "A & B"},
      // not a leaf
      {"element child", "<a><b/></a>", nullptr},
      {"text and comment", "<a>x<!--c--></a>", nullptr},
      {"comment only", "<a><!--c--></a>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLDocument doc;
    doc.LoadFromXML(std::string("<r>") + c.xml + "</r>");
    TXMLNode* r = doc.DocumentElement();
    if (c.text) {
      EXPECT_EQ(r->ChildText("a"), c.text);
    } else {
      try {
        r->ChildText("a");
        ADD_FAILURE() << "no error";
      } catch (const EXMLDocError& e) {
        EXPECT_STREQ(e.what(), "Element \"a\" does not contain a single text node");
      }
      EXPECT_THROW(r->SetChildText("a", "v"), EXMLDocError);
    }
  }
}

TEST(XMLLoad, WhiteSpaceBetweenElementsMakesNoNodeUnlessPreserved) {
  const char* xml = "<r>\n  <a>  </a>\n  <b> x </b>\n  <c>1<d/> </c>\n</r>";
  TXMLDocument doc;
  doc.LoadFromXML(xml);
  TXMLNode* r = doc.DocumentElement();
  EXPECT_EQ(r->ChildNodes().Count(), 3);
  EXPECT_EQ(r->ChildText("a"), "  ");  // a leaf of white space keeps it
  EXPECT_EQ(r->ChildText("b"), " x ");
  // The blank after <d/> is dropped although its parent also holds real text, so only "1" and <d/>
  // remain.
  EXPECT_EQ(r->ChildNodes().Nodes("c")->ChildNodes().Count(), 2);  // "1" and <d/>
  EXPECT_EQ(doc.OriginalXML(), xml);
  doc.SetPreserveWhiteSpace(true);
  doc.LoadFromXML(xml);
  // Three elements plus the four runs of white space around them: before a, between a and b,
  // between b and c, and after c.
  EXPECT_EQ(doc.DocumentElement()->ChildNodes().Count(), 7);
  EXPECT_EQ(doc.XML(), xml);
}

TEST(XMLLeafText, SetTextReplacesAndReadsBackThroughAnotherView) {
  TXMLDocument doc;
  doc.LoadFromXML("<r><a>old</a><b><![CDATA[c]]></b></r>");
  TXMLNode* r = doc.DocumentElement();
  r->SetChildText("a", "new");
  r->SetChildText("b", "d");
  r->SetChildText("c", "created");
  EXPECT_EQ(r->ChildNodes().Nodes("a")->Text(), "new");
  r->SetChildText("a", "");
  // Writing "" to a leaves it without a text node, so it is written as <a/>. Writing to b changes
  // the content of its CDATA section and keeps the section, and c is appended by its first write.
  EXPECT_EQ(doc.XML(), "<r><a/><b><![CDATA[d]]></b><c>created</c></r>");
}

TEST(XMLCollection, LiveViewOverSameNamedChildrenInDocumentOrder) {
  TXMLDocument doc;
  // Must be set before bind, which does the loading.
  doc.SetPreserveWhiteSpace(true);  // keeps a text node among the items
  TRoot* root = bind(doc, "<root xmlns='urn:test'><item>1</item><other/>\n<item>2</item><o:item xmlns:o='urn:o'/></root>");
  TItemList* items = root->Items();
  EXPECT_EQ(items, root->Items());  // the same object every time
  ASSERT_EQ(items->Count(), 2);     // other names and other namespaces do not count
  EXPECT_EQ(items->Nodes(1)->Text(), "2");
  EXPECT_EQ(&items->Nodes(0)->Class(), &TItem::kClass);
  try {
    // With two items the valid indexes are 0 and 1, so the count itself is the first index
    // refused.
    items->Nodes(2);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  // The items read 0, 1, 2, 3 after these two calls, which is why Nodes(2) below is the one with
  // text "2" and Remove returns 2.
  items->Add()->SetText("3");
  items->Insert(0)->SetText("0");
  ASSERT_EQ(items->Count(), 4);
  EXPECT_EQ(items->Nodes(0)->Text(), "0");
  EXPECT_EQ(items->Nodes(3)->Text(), "3");
  TXMLNode* two = items->Nodes(2);
  EXPECT_EQ(items->Remove(two), 2);
  EXPECT_FALSE(two->IsAttached());
  EXPECT_THROW(two->Text(), EXMLDocError);  // detached, not freed memory
  items->Delete(0);
  // Four items less the removed "2" and the deleted "0" leaves "1" and "3".
  EXPECT_EQ(items->Count(), 2);
  EXPECT_THROW(items->Delete(5), EListError);
  items->Clear();
  EXPECT_EQ(items->Count(), 0);
  // Clear takes out only what the collection counts; the other element, the text node and the item
  // of another namespace stay.
  EXPECT_EQ(doc.XML(), "<root xmlns=\"urn:test\"><other/>\n<o:item xmlns:o=\"urn:o\"/></root>");
}

// Count is read once before the child exists, so a collection that kept its first answer would
// fail the second check.
TEST(XMLCollection, FollowsChildrenCreatedThroughTheChildList) {
  TXMLDocument doc;
  TRoot* root = bind(doc, "<root xmlns='urn:test'/>");
  EXPECT_EQ(root->Items()->Count(), 0);
  root->Child("item");
  EXPECT_EQ(root->Items()->Count(), 1);
}

TEST(XMLCollection, TextItemsReadTheirNodeValue) {
  TXMLDocument doc;
  TRoot* root = bind(doc, "<root xmlns='urn:test'><code>A1</code><code/></root>");
  TTextList* codes = root->Codes();
  ASSERT_EQ(codes->Count(), 2);
  EXPECT_EQ(codes->Item(0), "A1");
  EXPECT_EQ(codes->Item(1), "");
  codes->Add("B2");
  EXPECT_EQ(codes->Item(2), "B2");
}

TEST(XMLRegistration, BindsOnlyWithinTheElementsNamespace) {
  TXMLDocument doc;
  TRoot* root = bind(doc, "<root xmlns='urn:test'><o:item xmlns:o='urn:o'/><item/></root>");
  // Nodes(0) is the o:item. It falls outside root's namespace, so it gets the plain node class
  // until it is registered with urn:o below.
  EXPECT_EQ(&root->ChildNodes().Nodes(0)->Class(), &TXMLNode::kClass);
  EXPECT_EQ(&root->ChildNodes().Nodes(1)->Class(), &TItem::kClass);
  // run-time registration rebuilds the child list with the new class
  root->RegisterChildNode("item", TItem::kClass, "urn:o");
  EXPECT_EQ(&root->ChildNodes().Nodes(0)->Class(), &TItem::kClass);
}

// The roots are wrong by name, by having no namespace and by having another one. GetDocBinding is
// called outside the try block: it returns a node even on a mismatch, and the error comes from
// Supports.
TEST(XMLRootBinding, WrongRootFailsWithInterfaceConversion) {
  const char* roots[] = {"<other xmlns='urn:test'/>", "<root/>", "<root xmlns='urn:else'/>"};
  for (const char* xml : roots) {
    SCOPED_TRACE(xml);
    TXMLDocument doc;
    doc.LoadFromXML(xml);
    TXMLNode* r = doc.GetDocBinding("root", TRoot::kClass, kNs);
    try {
      Supports<TRoot>(r);
      ADD_FAILURE() << "no error";
    } catch (const EIntfCastError& e) {
      EXPECT_STREQ(e.what(), "Interface not supported");
    }
  }
}

TEST(XMLRootBinding, EmptyDocumentGetsTheRootAndRebindingDetachesOldNodes) {
  TXMLDocument doc;
  doc.SetXML("");
  // With no root element present, the binding creates one with the given name and namespace
  // instead of failing.
  TRoot* root = Supports<TRoot>(doc.GetDocBinding("root", TRoot::kClass, kNs));
  EXPECT_EQ(root->NamespaceURI(), "urn:test");
  EXPECT_EQ(root->ChildText("a"), "");
  // Binding again makes new node objects over the same elements. The old root object throws from
  // then on, while the <a> it created is still there for the new one.
  TRoot* again = Supports<TRoot>(doc.GetDocBinding("root", TRoot::kClass, kNs));
  EXPECT_NE(root, again);
  EXPECT_THROW(root->ChildText("a"), EXMLDocError);
  EXPECT_EQ(again->ChildNodes().Count(), 1);  // the element created through the first root
}

// NextSibling moves to the next node whatever its name. The loop stops after the third dup only
// because the run is last in its parent; with other elements after it, the caller would have to
// check the name.
TEST(XMLSiblings, FindNodeThenNextSiblingWalksTheRun) {
  TXMLDocument doc;
  doc.LoadFromXML("<cobr><fat/><dup>1</dup><dup>2</dup><dup>3</dup></cobr>");
  std::string seen;
  for (TXMLNode* n = doc.DocumentElement()->ChildNodes().FindNode("dup"); n; n = n->NextSibling())
    seen += n->Text();
  EXPECT_EQ(seen, "123");
  EXPECT_EQ(doc.DocumentElement()->ChildNodes().FindNode("dup")->PreviousSibling()->NodeName(), "fat");
}

TEST(XMLLoad, MalformedTextFailsWithLineAndColumn) {
  // Lines and columns count from 1. In "<a><b></a>" the fault is reported at column 9, the name
  // inside the closing tag: <a> takes 1 to 3, <b> 4 to 6 and "</" 7 and 8.
  struct Case {
    const char* name;
    const char* xml;
    int line;
    int column;
  };
  const Case cases[] = {
      {"truncated", "<a>\n<b>1</b>\n<c>", 3, 3},
      {"mismatched", "<a><b></a>", 1, 9},
      {"two roots", "<a/>\n<b/>", 2, 1},
      {"text before root", "hello<a/>", 1, 1},
      {"text after root", "<a/>tail", 1, 5},
      {"bad attribute", "<a x=1/>", 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLDocument doc;
    XMLLoadResult r = doc.TryLoadFromXML(c.xml);
    EXPECT_EQ(r.status, XMLLoadStatus::Malformed);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.column, c.column);
    EXPECT_NE(r.Message().find("line " + std::to_string(c.line)), std::string::npos) << r.Message();
    // A failed load leaves the document inactive. The same text then goes through the throwing
    // form, which must refuse it too.
    EXPECT_FALSE(doc.Active());
    EXPECT_THROW(doc.LoadFromXML(c.xml), EDOMParseError);
  }
}

TEST(XMLLoad, Iso88591FileIsDecodedAndSavedBackInItsEncoding) {
  // \xE7 and \xE3 are one byte each in ISO-8859-1 and become the pairs C3 A7 and C3 A3 in the
  // UTF-8 that the nodes return. Saving turns them back, so the output file must equal this string
  // byte for byte.
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><x>Cora\xE7\xE3o</x></r>";
  const std::string path = tempPath("latin1.xml");
  { std::ofstream(path, std::ios::binary) << latin1; }
  TXMLDocument doc;
  doc.LoadFromFile(path);
  EXPECT_EQ(doc.Encoding(), "ISO-8859-1");
  EXPECT_EQ(doc.DocumentElement()->ChildText("x"), "Cora\xC3\xA7\xC3\xA3o");
  const std::string out = tempPath("latin1_out.xml");
  doc.SaveToFile(out);
  EXPECT_EQ(readFile(out), latin1);
  // the raw bytes handed over as text are decoded by their declaration
  TXMLDocument doc2;
  doc2.LoadFromXML(latin1);
  EXPECT_EQ(doc2.DocumentElement()->ChildText("x"), "Cora\xC3\xA7\xC3\xA3o");
  // The checks above are non-fatal, so a mismatch still gets as far as removing the files; an
  // exception does not.
  std::remove(path.c_str());
  std::remove(out.c_str());
}

TEST(XMLLoad, EncodingsAcceptedAndRefused) {
  struct Case {
    const char* name;
    // A std::string and not a char pointer, because the UTF-16 case contains zero bytes. It is
    // built with an explicit length of 10: two for the byte order mark and two for each of four
    // characters.
    std::string bytes;
    XMLLoadStatus status;
  };
  const Case cases[] = {
      {"utf-8 with bom", "\xEF\xBB\xBF<r>\xC3\xA7</r>", XMLLoadStatus::Ok},
      {"us-ascii", "<?xml version='1.0' encoding='US-ASCII'?><r/>", XMLLoadStatus::Ok},
      {"utf-16le bom", std::string("\xFF\xFE<\0r\0/\0>\0", 10), XMLLoadStatus::Ok},
      // refused
      {"unknown encoding", "<?xml version='1.0' encoding='EBCDIC'?><r/>", XMLLoadStatus::UnsupportedEncoding},
      {"bad utf-8", "<r>\xC3</r>", XMLLoadStatus::InvalidEncoding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLDocument doc;
    EXPECT_EQ(doc.TryLoadFromBytes(c.bytes).status, c.status);
  }
  TXMLDocument doc;
  EXPECT_EQ(doc.TryLoadFromFile(tempPath("does_not_exist.xml")).status, XMLLoadStatus::FileError);
  // \xC3 opens a two-byte sequence, but "<" follows it. Loading as text refuses this just as
  // loading as bytes does.
  EXPECT_EQ(doc.TryLoadFromXML("<r>\xC3</r>").status, XMLLoadStatus::InvalidEncoding);
}

TEST(XMLLoad, FaultsPrefixesAndInstructionsAreSeenAnywhereInALongText) {
  // the load looks at the text in 64-byte blocks: put each thing before, on
  // and after a block's end
  for (int pad = 0; pad < 130; pad += pad < 20 || pad > 60 ? 10 : 1) {
    // pad runs 0, 10, 20, then one by one to 61, then by tens to 121. The single steps cover the
    // first block's end: the \xC3 below sits at offset 13 + pad, so pad 50 puts it at 63, the last
    // byte of the block, and pad 51 at 64.
    SCOPED_TRACE(pad);
    const std::string filler = "<f>" + std::string(std::size_t(pad), 'x') + "</f>";
    TXMLDocument doc;
    const XMLLoadResult bad = doc.TryLoadFromXML("<r>" + filler + "<x>\xC3(</x></r>");
    EXPECT_EQ(bad.status, XMLLoadStatus::InvalidEncoding);
    // "<r>", the filler and "<x>" come before the bad byte, and columns start at 1. With pad 0 the
    // filler is 7 long, giving column 14.
    EXPECT_EQ(bad.column, int(3 + filler.size() + 3) + 1);
    // A two-byte and a three-byte character. At pad 50 the block ends between \xC3 and \xA7, so a
    // check that forgot the open sequence at the boundary would refuse valid text.
    doc.LoadFromXML("<r>" + filler + "<x>\xC3\xA7\xE2\x82\xAC</x></r>");
    EXPECT_EQ(doc.DocumentElement()->ChildText("x"), "\xC3\xA7\xE2\x82\xAC");
    doc.LoadFromXML("<r xmlns:p='urn:test'>" + filler + "<p:a>1</p:a></r>");  // the one prefix, late
    EXPECT_EQ(doc.DocumentElement()->ChildText("a"), "1");
    doc.LoadFromXML("<r>" + filler + "<?a q?><a>2</a></r>");
    EXPECT_EQ(doc.DocumentElement()->FindChild("a")->GetNodeType(), NodeType::Element);
    EXPECT_EQ(doc.DocumentElement()->FindChildText("a"), "2");
  }
}

TEST(XMLLoad, ReloadStartsAFreshTree) {
  TXMLDocument doc;
  doc.LoadFromXML("<a><b>1</b></a>");
  // Creates <c> and so changes the first tree. After the reload neither the element nor the
  // modified state may remain.
  doc.DocumentElement()->ChildText("c");
  doc.LoadFromXML("<a><b>2</b></a>");
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(doc.DocumentElement()->ChildText("b"), "2");
  EXPECT_EQ(doc.XML(), "<a><b>2</b></a>");
  {  // a new document takes over no text of one gone before it
    TXMLDocument gone;
    gone.LoadFromXML("<gone/>");
  }
  TXMLDocument after;
  EXPECT_EQ(after.OriginalXML(), "");
  EXPECT_EQ(after.XML(), "");
}

// FindChild gives null and FindChildText gives "" for a missing child, so an empty string alone
// does not tell an absent element from an empty one. Modified() stays false, which shows that the
// misses on z added nothing.
TEST(XMLNodeFindChild, FindsWithoutCreating) {
  platform::xml::TXMLDocument doc;
  doc.LoadFromXML("<a xmlns=\"urn:x\"><b>1</b><c><d/></c><b>2</b></a>");
  platform::xml::TXMLNode* a = doc.DocumentElement();
  EXPECT_EQ(a->FindChildText("b"), "1");
  EXPECT_EQ(a->FindChild("z"), nullptr);
  EXPECT_EQ(a->FindChildText("z"), "");
  EXPECT_FALSE(doc.Modified());
  ASSERT_NE(a->FindChild("c"), nullptr);
  EXPECT_EQ(a->FindChild("c")->FindChild("d")->Text(), "");
  EXPECT_THROW(a->FindChildText("c"), platform::xml::EXMLDocError);  // not a leaf
  a->ChildNodes().Count();  // with the child list built, the same answers
  EXPECT_EQ(a->FindChildText("b"), "1");
  EXPECT_EQ(a->FindChild("z"), nullptr);
  EXPECT_FALSE(doc.Modified());
}
