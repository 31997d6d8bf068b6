// NfeLayouts.h - the two older NF-e layouts as test parameters, so that a
// case common to both runs once per layout.
#pragma once

#include "documents/nfe_legacy/procNFe_v200.h"
#include "documents/nfe_legacy/procNFe_v310.h"

#include <gtest/gtest.h>

namespace documents::testing {

struct Layout310 {
  static constexpr bool k310 = true;
  static constexpr const char* kVersao = "3.10";
  static constexpr const char* kFixture = "tests/data/nfe310_autorizada.xml";
  static documents::nfe310::IXMLTNfeProc* Root(platform::xml::TXMLDocument& doc) {
    return documents::nfe310::GetnfeProc(doc);
  }
};

struct Layout200 {
  static constexpr bool k310 = false;
  static constexpr const char* kVersao = "2.00";
  static constexpr const char* kFixture = "tests/data/nfe200_autorizada.xml";
  static documents::nfe200::IXMLTNfeProc* Root(platform::xml::TXMLDocument& doc) {
    return documents::nfe200::GetnfeProc(doc);
  }
};

using LegacyLayouts = ::testing::Types<Layout310, Layout200>;

struct LegacyLayoutName {
  template <class L>
  static std::string GetName(int) {
    return L::k310 ? "v310" : "v200";
  }
};

}  // namespace documents::testing
