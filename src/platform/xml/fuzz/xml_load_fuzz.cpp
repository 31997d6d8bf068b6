// xml_load_fuzz.cpp - libFuzzer target: load arbitrary bytes, then walk.
//
// Loads the input as received bytes and as text, then walks the tree
// through the generic node operations (child lists, names, text, attributes,
// siblings, create-on-demand) with a bounded depth, and serialises it. Any
// crash, leak or sanitizer report is a fault; exceptions are expected.
#include "platform/xml/XMLDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace platform::xml;

namespace {

void walk(TXMLNode* node, int depth, std::size_t& budget) {
  if (!node || depth > 64 || budget == 0) return;
  --budget;
  (void)node->NodeName();
  (void)node->NamespaceURI();
  try {
    (void)node->Text();
  } catch (const EXMLDocError&) {
  }
  for (int i = 0; i < node->AttributeCount() && i < 8; ++i) (void)node->AttributeValue(i);
  if (node->GetNodeType() != NodeType::Element) return;
  TXMLNodeList& children = node->ChildNodes();
  for (int i = 0; i < children.Count() && budget; ++i) walk(children.Nodes(i), depth + 1, budget);
  if (TXMLNode* first = children.First()) (void)first->NextSibling();
  try {
    (void)node->ChildText("x");  // created on demand
    (void)node->GetAttribute("versao");
  } catch (const EXMLDocError&) {
  }
}

void exercise(TXMLDocument& doc) {
  if (!doc.Active()) return;
  std::size_t budget = 4096;
  walk(doc.DocumentElement(), 0, budget);
  (void)doc.XML();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    TXMLDocument doc;
    if (doc.TryLoadFromBytes(bytes)) exercise(doc);
  }
  {
    TXMLDocument doc;
    if (doc.TryLoadFromXML(bytes)) exercise(doc);
  }
  return 0;
}
