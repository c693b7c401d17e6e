// The network-neutral address and its report. For every text that
// NewFromString accepts and GetAllFormats converts:
// - each of the four address texts of the report reads back, with
//   NewFromString, as the same type and payload, and as the same network,
//   except that the legacy and Copay texts of a regression-test address read
//   as the main network (no version byte names that network);
// - a text that reads back as the same network has the same report (the
//   report is a fixed point); a legacy text of a regression-test address
//   has the same legacy, Copay and hash forms;
// - the hash form is Hex of the address.
// A conversion may fail only with "invalid address size", for a payload
// that the CashAddr encoder cannot hold.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "morbex/address/address.hpp"
#include "morbex/cmd/common/common.hpp"

namespace {

using morbex::fuzz::Check;
using morbex::fuzz::Printable;
namespace address = morbex::address;
namespace common = morbex::common;

std::string describe(const address::Address& addr) {
  return morbex::fuzz::DescribeRecord("network", addr.Network, addr.Version, addr.Payload);
}

using morbex::fuzz::payloadSizes;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto addr = address::NewFromString(text);
  if (!addr) return 0;
  const auto context = [&] { return "text \"" + Printable(text) + "\": " + describe(*addr); };

  Check(addr->Network == address::MainNet || addr->Network == address::TestNet ||
            addr->Network == address::RegTest,
        "NewFromString gives one of the three networks", context);
  Check(addr->Version == address::P2KH || addr->Version == address::P2SH,
        "NewFromString gives one of the two types", context);

  const auto report = common::GetAllFormats(*addr);
  if (!report) {
    Check(report.error().Message == "invalid address size" &&
              std::ranges::find(payloadSizes, addr->Payload.size()) == payloadSizes.end(),
          "a conversion fails only for a payload size CashAddr cannot hold",
          [&] { return context() + "; error \"" + report.error().Message + "\""; });
    return 0;
  }
  Check(report->Hash == address::Hex(*addr), "the hash form is Hex of the address", context);

  const bool regTest = addr->Network == address::RegTest;
  const struct {
    std::string_view Name;
    const std::string& Text;
    bool KeepsNetwork;
  } forms[] = {
      {"ecashaddr", report->ECashAddr, true},
      {"bitcoincashaddr", report->BitcoinCashAddr, true},
      {"legacy", report->Legacy, !regTest},
      {"copay", report->Copay, !regTest},
  };
  for (const auto& form : forms) {
    const auto detail = [&] {
      return context() + "; " + std::string(form.Name) + " \"" + form.Text + "\"";
    };
    const auto again = address::NewFromString(form.Text);
    Check(again.has_value(), "each form of the report reads back",
          [&] { return detail() + "; error \"" + again.error().Message + "\""; });
    Check(again->Version == addr->Version && again->Payload == addr->Payload,
          "each form reads back as the same type and payload",
          [&] { return detail() + "; got " + describe(*again); });
    const std::string_view network = form.KeepsNetwork ? addr->Network : address::MainNet;
    Check(again->Network == network, "each form reads back as the expected network",
          [&] { return detail() + "; got " + describe(*again); });

    const auto againReport = common::GetAllFormats(*again);
    Check(againReport.has_value(), "the report of a form converts", detail);
    if (form.KeepsNetwork) {
      Check(*againReport == *report, "the report of each form is the same report", detail);
    } else {
      Check(againReport->Legacy == report->Legacy && againReport->Copay == report->Copay &&
                againReport->Hash == report->Hash,
            "a legacy form of a regression-test address keeps the legacy forms and the hash",
            detail);
    }
  }
  return 0;
}
