/*
 * Copies the text before each %NAME% pair, then the variable's value, and resumes after the
 * closing '%', so a '%' inside a value is never expanded again. Any unpaired '%' or unset name
 * fails the whole text.
 */
#include "scanners/apps/expanded_text.h"

namespace kelpa {

std::optional<std::string> expand_variables(const platform::Environment& env, std::string_view text) {
  std::string out;
  for (;;) {
    size_t open = text.find('%');
    if (open == std::string_view::npos) return out + std::string(text);
    size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    auto value = env.var(text.substr(open + 1, close - open - 1));
    if (!value) return std::nullopt;
    out += text.substr(0, open);
    out += *value;
    text.remove_prefix(close + 1);
  }
}

}  // namespace kelpa
