#include "platform/text_case.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide.h"

namespace kelpa::platform {
namespace {

constexpr wchar_t kCapitalSigma = 0x03A3;
constexpr wchar_t kSmallSigma = 0x03C3;
constexpr wchar_t kFinalSigma = 0x03C2;
constexpr wchar_t kCapitalIWithDot = 0x0130;

// The OS maps one unit to one unit; the default Unicode mapping differs in two places, which this
// file adds: İ expands to i + combining dot, and Σ ending a word becomes ς.
class CaseContext {
 public:
  explicit CaseContext(const std::wstring& text) : text_(text), kinds_(text.size()), marks_(text.size()) {
    int n = static_cast<int>(text.size());
    GetStringTypeW(CT_CTYPE1, text.data(), n, kinds_.data());
    GetStringTypeW(CT_CTYPE3, text.data(), n, marks_.data());
  }

  // Final when a cased letter comes before and none after, looking past case-ignorable units.
  bool is_final_sigma(size_t at) const {
    bool cased_before = false;
    for (size_t i = at; i-- > 0;) {
      if (is_case_ignorable(i)) continue;
      cased_before = is_cased(i);
      break;
    }
    if (!cased_before) return false;
    for (size_t i = at + 1; i < text_.size(); ++i) {
      if (is_case_ignorable(i)) continue;
      return !is_cased(i);
    }
    return true;
  }

 private:
  bool is_cased(size_t i) const { return kinds_[i] & (C1_UPPER | C1_LOWER); }
  bool is_case_ignorable(size_t i) const {
    switch (text_[i]) {
      case L'\'':
      case L'.':
      case L':':
      case L'^':
      case L'`':
      case 0x00A8:
      case 0x00AD:
      case 0x00AF:
      case 0x00B4:
      case 0x00B7:
      case 0x00B8:
      case 0x2018:
      case 0x2019:
      case 0x2024:
      case 0x2027: return true;
      default: return marks_[i] & (C3_NONSPACING | C3_DIACRITIC);
    }
  }

  const std::wstring& text_;
  std::vector<WORD> kinds_;
  std::vector<WORD> marks_;
};

}  // namespace

std::string lower_with_host_tables(std::string_view text) {
  std::wstring wide = widen(text);
  int n = static_cast<int>(wide.size());
  std::wstring mapped(wide.size(), L'\0');
  if (n == 0 || LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), n, mapped.data(), n, nullptr,
                              nullptr, 0) != n) {
    return narrow(wide);
  }
  CaseContext context(wide);
  std::wstring out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == kCapitalIWithDot) {
      out += L"i\x0307";
    } else if (wide[i] == kCapitalSigma) {
      out.push_back(context.is_final_sigma(i) ? kFinalSigma : kSmallSigma);
    } else {
      out.push_back(mapped[i]);
    }
  }
  return narrow(out);
}

}  // namespace kelpa::platform
