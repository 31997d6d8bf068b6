// Registrations_test.cpp - the child registrations of every layout as the
// runtime's lookup relies on them: names a class registers twice share one
// literal and one class, so the entry an accessor's literal finds first is
// the first of its name.
#include "documents/cte/procCTe_v104.h"
#include "documents/cte/procCTe_v200.h"
#include "documents/nfe400/procNFe_v400.h"
#include "documents/nfe_legacy/procNFe_v200.h"
#include "documents/nfe_legacy/procNFe_v310.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Registrations, EqualNamesOfAClassShareTheirLiteralAndClass) {
  for (const documents::LayoutInfo* layout :
       {&documents::cte104::Layout(), &documents::cte200::Layout(), &documents::nfe200::Layout(),
        &documents::nfe310::Layout(), &documents::nfe400::Layout()}) {
    for (std::size_t t = 0; t < layout->typeCount; ++t) {
      const platform::xml::NodeClass& cls = *layout->types[t].cls;
      for (std::size_t j = 0; j < cls.registrationCount; ++j)
        for (std::size_t i = 0; i < j; ++i) {
          const platform::xml::ChildRegistration& a = cls.registrations[i];
          const platform::xml::ChildRegistration& b = cls.registrations[j];
          if (std::strcmp(a.name, b.name) != 0) continue;
          SCOPED_TRACE(std::string(layout->name) + " " + cls.name + " " + a.name);
          EXPECT_EQ(a.name, b.name);
          const bool sameNs = (!a.ns && !b.ns) || (a.ns && b.ns && std::strcmp(a.ns, b.ns) == 0);
          if (sameNs) EXPECT_EQ(a.cls, b.cls);
        }
    }
  }
}

}  // namespace
